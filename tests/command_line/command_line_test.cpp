/*
 * Checks how command-line arguments become a Request: run the program, show help, show the
 * version, or refuse. Each table row names a ProgramUsage and the arguments, and the loop compares
 * the kind of request, the operand, the text and the exit code. One usage takes an operand and the
 * other does not, so the same argument can be accepted for one and refused for the other. The last
 * test covers Printable, which turns bytes into text that can be shown on a terminal.
 */
#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command_line {
namespace {

const ProgramUsage kWithOperand{"kelvo002", "DIRECTORY", "What it does.\n"};
const ProgramUsage kWithoutOperand{"appform", "", "What it does.\n"};
// A help: the usage lines, the program's own text, then the options.
const std::string kHelpBody =
    "What it does.\n\n  --help     show this help and exit\n  --version  show the version and exit\n";

// An operand is shown in brackets because it may be left out. The second line is indented to stand
// under the first.
const std::string kReaderUsage = "Usage: kelvo002 [DIRECTORY]\n       kelvo002 --help | --version\n";
const std::string kAppformUsage = "Usage: appform\n       appform --help | --version\n";

struct Case {
  const char* name;
  const ProgramUsage* usage;
  // The views point at string literals, which live as long as the program.
  std::vector<std::string_view> arguments;
  Asked asked;
  std::optional<std::string> operand;
  // The whole text for a help or a refusal; its start for a version.
  std::string text;
};

// An unknown option is refused even beside --help, and --help wins over --version whatever their
// order. After \"--\" a leading dash no longer marks an option, so \"--help\" there is an ordinary
// argument, one too many for a program without an operand.
TEST(ReadCommandLine, TellsWhatTheArgumentsAskFor) {
  const Case cases[] = {
      {"nothing runs as always", &kWithOperand, {}, Asked::Run, std::nullopt, ""},
      {"nothing runs the form", &kWithoutOperand, {}, Asked::Run, std::nullopt, ""},
      {"one operand is the directory", &kWithOperand, {"issue/002"}, Asked::Run, "issue/002", ""},
      {"a lone dash is an operand", &kWithOperand, {"-"}, Asked::Run, "-", ""},
      {"after -- a dash starts an operand", &kWithOperand, {"--", "-odd"}, Asked::Run, "-odd", ""},
      {"-- alone changes nothing", &kWithoutOperand, {"--"}, Asked::Run, std::nullopt, ""},
      {"help", &kWithOperand, {"--help"}, Asked::Help, std::nullopt, kReaderUsage + kHelpBody},
      {"help without an operand", &kWithoutOperand, {"--help"}, Asked::Help, std::nullopt,
       kAppformUsage + kHelpBody},
      {"help wins over version", &kWithOperand, {"--version", "--help"}, Asked::Help, std::nullopt,
       kReaderUsage + kHelpBody},
      {"version", &kWithoutOperand, {"--version"}, Asked::Version, std::nullopt, "appform "},
      {"an unknown long option", &kWithOperand, {"--verbose"}, Asked::Refusal, std::nullopt,
       "kelvo002: unknown option '--verbose'\n" + kReaderUsage},
      {"a short option", &kWithoutOperand, {"-h"}, Asked::Refusal, std::nullopt,
       "appform: unknown option '-h'\n" + kAppformUsage},
      {"an abbreviation is no option", &kWithOperand, {"--vers"}, Asked::Refusal, std::nullopt,
       "kelvo002: unknown option '--vers'\n" + kReaderUsage},
      {"a wrong option beside help", &kWithOperand, {"--help", "--bogus"}, Asked::Refusal, std::nullopt,
       "kelvo002: unknown option '--bogus'\n" + kReaderUsage},
      {"an option after -- is an operand too many", &kWithoutOperand, {"--", "--help"}, Asked::Refusal,
       std::nullopt, "appform: unexpected argument '--help'\n" + kAppformUsage},
      {"a second operand", &kWithOperand, {"a", "b"}, Asked::Refusal, std::nullopt,
       "kelvo002: unexpected argument 'b'\n" + kReaderUsage},
      {"an operand where none is taken", &kWithoutOperand, {"Zendrath.app"}, Asked::Refusal, std::nullopt,
       "appform: unexpected argument 'Zendrath.app'\n" + kAppformUsage},
      {"terminal controls in an argument are shown, not sent", &kWithOperand, {"--\x1b]2;owned\x07"},
       Asked::Refusal, std::nullopt, "kelvo002: unknown option '--\\x1b]2;owned\\x07'\n" + kReaderUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Request request = ReadCommandLine(*c.usage, c.arguments);
    EXPECT_EQ(request.asked, c.asked);
    EXPECT_EQ(request.operand, c.operand);
    switch (c.asked) {
      case Asked::Run:
        EXPECT_EQ(request.exitCode, 0);
        break;
      case Asked::Help:
        EXPECT_EQ(request.text, c.text);
        EXPECT_EQ(request.exitCode, 0);
        break;
      case Asked::Version:
        EXPECT_TRUE(request.text.starts_with(c.text)) << request.text;
        // \"appform \" has 8 characters and the line end adds one, so more than 9 means that at
        // least one character stands between them. The version itself is left open, so a new
        // release does not break the test.
        EXPECT_GT(request.text.size(), c.text.size() + 1) << "a version number follows the name";
        EXPECT_TRUE(request.text.ends_with("\n")) << request.text;
        EXPECT_EQ(request.exitCode, 0);
        break;
      case Asked::Refusal:
        EXPECT_EQ(request.text, c.text);
        // A refusal ends with 2, apart from the 0 of the other three kinds.
        EXPECT_EQ(request.exitCode, 2);
        break;
    }
  }
}

TEST(Printable, KeepsPrintableAsciiAndWritesEveryOtherByteInHex) {
  // Bytes outside printable ASCII become \\x and two lower-case hex digits, one group per byte, so
  // a two-byte letter gives two groups. A backslash stays as it is. The case with a zero byte
  // states its length of 3, because a view made from the bare literal would end at that byte.
  const std::pair<std::string_view, std::string> cases[] = {
      {"plain text, with 'quotes' and \\", "plain text, with 'quotes' and \\"},
      {"\x1b[2J", "\\x1b[2J"},
      {std::string_view("a\0b", 3), "a\\x00b"},
      {"\x7f\x9b\xff", "\\x7f\\x9b\\xff"},
      {"M\xc3\xa4rz", "M\\xc3\\xa4rz"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(Printable(bytes), shown);
}

}  // namespace
}  // namespace command_line
