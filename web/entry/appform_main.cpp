// appform in a web page: the same run on the browser's console. The two
// settings come from the page's query (?dial=...&password=...) and are
// checked exactly as the environment variables are; "Zendrath.app" is
// written into the page's memory, and the page offers it as a download once
// the run has ended, however it ended. A failure report goes to the screen
// at the cursor, where standard output would show it.
#include <string>
#include <string_view>
#include <variant>

#include "appform/application_file.h"
#include "appform/run_application_form.h"
#include "appform/settings.h"
#include "console/browser/browser_terminal.h"
#include "console/console.h"
#include "console/program_end.h"
#include "web/entry/page_hooks.h"

namespace {

constexpr int kBadSetting = 2;

// The environment variable each query parameter stands for.
struct QuerySetting {
  std::string_view variable;
  std::string_view parameter;
};
constexpr QuerySetting kQuerySettings[] = {
    {"APPFORM_DIAL_NUMBER", "dial"},
    {"APPFORM_UPLOAD_PASSWORD", "password"},
};

// The message about a bad setting, naming the query parameter instead of
// the variable.
std::string ForThePage(std::string message) {
  for (const QuerySetting& setting : kQuerySettings) {
    const auto at = message.find(setting.variable);
    if (at != std::string::npos) message.replace(at, setting.variable.size(), "the query's " + std::string(setting.parameter));
  }
  return message;
}

}  // namespace

int main() {
  std::string values[std::size(kQuerySettings)];
  const auto read = appform::ReadSettings([&values](const char* variable) -> const char* {
    for (std::size_t i = 0; i < std::size(kQuerySettings); ++i) {
      if (kQuerySettings[i].variable != variable) continue;
      const auto value = web::QueryParameter(std::string(kQuerySettings[i].parameter));
      if (!value) return nullptr;
      values[i] = *value;
      return values[i].c_str();
    }
    return nullptr;
  });
  if (const auto* message = std::get_if<std::string>(&read)) {
    web::ShowStartMessage(ForThePage(*message));
    web::ProgramEnded(kBadSetting);
    return kBadSetting;
  }
  const auto& settings = std::get<appform::AppformSettings>(read);

  console::BrowserTerminal terminal;
  appform::RunOutcome outcome;
  {
    console::Console console(terminal, appform::kConsoleSettings);
    try {
      outcome = appform::RunApplicationForm(console, settings, std::string(appform::kApplicationFileName));
    } catch (const console::ProgramEnd& end) {
      outcome = {end.exitCode, {}};
    }
    if (!outcome.failureReport.empty()) console.WritePlain(outcome.failureReport);
    console.Close();
  }
  web::ProgramEnded(outcome.exitCode, std::string(appform::kApplicationFileName));
  return outcome.exitCode;
}
