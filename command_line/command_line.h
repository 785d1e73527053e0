#pragma once
// A program's command line, read before the terminal or any file is touched.
// Both programs take --help and --version; a program may also take one
// operand (the reader's issue directory); "--" ends the options. Anything
// else is refused, and so is a command line with anything wrong in it, even
// beside --help.
//
// Reading is pure: it says what was asked and, for everything but a run, the
// text to print, where it goes and the exit code. Answer() prints it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

struct ProgramUsage {
  std::string_view program;      // the name in every message: "kelvo002"
  std::string_view operand;      // "DIRECTORY"; empty when the program takes none
  std::string_view description;  // the help's text below the usage lines, above the options
};

enum class Asked { Run, Help, Version, Refusal };

struct Request {
  Asked asked = Asked::Run;
  std::optional<std::string> operand;  // a run's operand, when one was given
  // Help and version: for standard output, exit code 0. A refusal: the reason
  // and the usage, for standard error, exit code 2.
  std::string text;
  int exitCode = 0;
};

inline constexpr int kUsageExitCode = 2;

Request ReadCommandLine(const ProgramUsage& usage, const std::vector<std::string_view>& arguments);

// Prints the text of a help, version or refusal where it belongs; returns the
// exit code to end with.
int Answer(const Request& request);

// Writes `message` to standard error, each of its lines after "program: ".
void ReportError(std::string_view program, std::string_view message);

// `bytes` with every byte outside printable ASCII written as \xHH: an
// argument quoted in a message never drives the terminal.
std::string Printable(std::string_view bytes);

// The version of both programs.
std::string_view Version();

}  // namespace command_line
