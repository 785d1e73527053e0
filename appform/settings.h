#pragma once
// The two settings of the closing text, read from the environment at start:
//   APPFORM_DIAL_NUMBER      DialNumber, ddd-ddd-dddd     default 555-555-0142
//   APPFORM_UPLOAD_PASSWORD  UploadPassword, exactly 8   default Wildfern
//                            printable ASCII characters
// A variable that is set, even to an empty value, must have the right form.
#include <functional>
#include <string>
#include <variant>

namespace appform {

struct AppformSettings {
  std::string DialNumber = "555-555-0142";
  std::string UploadPassword = "Wildfern";
};

// Looks up one environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The settings, or a one-line message (no line end) naming the setting that
// has the wrong form.
std::variant<AppformSettings, std::string> ReadSettings(const EnvironmentLookup& lookup);

}  // namespace appform
