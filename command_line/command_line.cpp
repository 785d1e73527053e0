#include "command_line/command_line.h"

#include <cstdio>

namespace command_line {
namespace {

std::string UsageLines(const ProgramUsage& usage) {
  std::string text = "Usage: " + std::string(usage.program);
  if (!usage.operand.empty()) text += " [" + std::string(usage.operand) + "]";
  text += "\n       " + std::string(usage.program) + " --help | --version\n";
  return text;
}

// The options every program takes, at the end of its help.
constexpr std::string_view kOptionLines =
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

Request Refuse(const ProgramUsage& usage, std::string_view reason, std::string_view argument) {
  Request request;
  request.asked = Asked::Refusal;
  request.exitCode = kUsageExitCode;
  request.text = std::string(usage.program) + ": " + std::string(reason) + " '" + Printable(argument) + "'\n" +
                 UsageLines(usage);
  return request;
}

}  // namespace

Request ReadCommandLine(const ProgramUsage& usage, const std::vector<std::string_view>& arguments) {
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  std::optional<std::string> operand;
  for (const std::string_view argument : arguments) {
    const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
    if (isOption && argument == "--") {
      optionsEnded = true;
    } else if (isOption && argument == "--help") {
      help = true;
    } else if (isOption && argument == "--version") {
      version = true;
    } else if (isOption) {
      return Refuse(usage, "unknown option", argument);
    } else if (usage.operand.empty() || operand) {
      return Refuse(usage, "unexpected argument", argument);
    } else {
      operand = std::string(argument);
    }
  }

  Request request;
  if (help) {
    request.asked = Asked::Help;
    request.text = UsageLines(usage) + std::string(usage.description) + std::string(kOptionLines);
  } else if (version) {
    request.asked = Asked::Version;
    request.text = std::string(usage.program) + " " + std::string(Version()) + "\n";
  } else {
    request.operand = std::move(operand);
  }
  return request;
}

int Answer(const Request& request) {
  std::FILE* stream = request.asked == Asked::Refusal ? stderr : stdout;
  std::fwrite(request.text.data(), 1, request.text.size(), stream);
  // A help or version that cannot be written (a full disk) is a failure.
  if (std::fflush(stream) != 0 && request.exitCode == 0) return 1;
  return request.exitCode;
}

void ReportError(std::string_view program, std::string_view message) {
  std::string text;
  while (!message.empty()) {
    const std::size_t end = message.find('\n');
    text += std::string(program) + ": " + std::string(message.substr(0, end)) + "\n";
    message.remove_prefix(end == std::string_view::npos ? message.size() : end + 1);
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string Printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      text.push_back(c);
    } else {
      text += "\\x";
      text.push_back(kHex[byte >> 4]);
      text.push_back(kHex[byte & 0xf]);
    }
  }
  return text;
}

std::string_view Version() { return KELVO_VERSION; }

}  // namespace command_line
