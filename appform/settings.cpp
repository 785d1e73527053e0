/*
 * Starts from the defaults and replaces each setting whose variable is set, once its form is
 * checked; the first bad value ends the reading, so the caller gets either complete settings or
 * one message.
 */
#include "settings.h"

#include <string_view>

namespace appform {
namespace {

bool IsDialNumber(std::string_view value) {
  constexpr std::string_view kForm = "ddd-ddd-dddd";
  if (value.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const bool wantDigit = kForm[i] == 'd';
    const bool isDigit = value[i] >= '0' && value[i] <= '9';
    // The lengths already match here; 5555550-0142 fails at index 3, where the form wants a
    // hyphen.
    if (wantDigit ? !isDigit : value[i] != '-') return false;
  }
  return true;
}

bool IsUploadPassword(std::string_view value) {
  if (value.size() != 8) return false;
  for (char c : value) {
    // Where char is signed, bytes from 128 up are negative and fail the first test, otherwise the
    // second.
    if (c < 32 || c > 126) return false;  // also every byte of a non-ASCII character
  }
  return true;
}

}  // namespace

std::variant<AppformSettings, std::string> ReadSettings(const EnvironmentLookup& lookup) {
  AppformSettings settings;
  if (const char* dial = lookup("APPFORM_DIAL_NUMBER")) {
    if (!IsDialNumber(dial)) {
      return std::string("appform: APPFORM_DIAL_NUMBER (DialNumber) must have the form ddd-ddd-dddd");
    }
    settings.DialNumber = dial;
  }
  if (const char* password = lookup("APPFORM_UPLOAD_PASSWORD")) {
    if (!IsUploadPassword(password)) {
      return std::string(
          "appform: APPFORM_UPLOAD_PASSWORD (UploadPassword) must be exactly 8 printable ASCII characters");
    }
    settings.UploadPassword = password;
  }
  return settings;
}

}  // namespace appform
