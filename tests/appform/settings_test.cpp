/*
 * Checks how ReadSettings turns two environment variables into an AppformSettings or a one-line
 * message. The tests pass in a lookup function instead of changing the real environment, so the
 * cases do not affect each other. An unset variable gives the default, while a set one has to
 * match its form exactly or the whole reading is refused.
 */
#include "appform/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace appform {
namespace {

// No value means that the variable is unset, which is different from an empty string: the first
// selects the default, the second is refused.
struct Environment {
  std::optional<std::string> dial;
  std::optional<std::string> password;
};

std::variant<AppformSettings, std::string> ReadFrom(const Environment& environment) {
  return ReadSettings([&](const char* name) -> const char* {
    const std::optional<std::string>* value = nullptr;
    if (std::string(name) == "APPFORM_DIAL_NUMBER") value = &environment.dial;
    if (std::string(name) == "APPFORM_UPLOAD_PASSWORD") value = &environment.password;
    // Null stands for an unset variable. Otherwise the pointer leads into the caller's
    // environment, which outlives the call.
    return value != nullptr && value->has_value() ? (*value)->c_str() : nullptr;
  });
}

TEST(Settings, AcceptedValuesAndDefaults) {
  struct Case {
    Environment environment;
    std::string dial;
    std::string password;
  };
  const Case cases[] = {
      {{}, "555-555-0142", "Wildfern"},
      {{"416-555-0199", std::nullopt}, "416-555-0199", "Wildfern"},
      {{std::nullopt, "p@ss w0r"}, "555-555-0142", "p@ss w0r"},  // blanks and punctuation are printable
      {{"000-000-0000", "~~~~~~~~"}, "000-000-0000", "~~~~~~~~"},
  };
  for (const Case& c : cases) {
    const auto result = ReadFrom(c.environment);
    const auto* settings = std::get_if<AppformSettings>(&result);
    // The message text is evaluated only when the assertion fails, and then the result does hold a
    // string.
    ASSERT_NE(settings, nullptr) << std::get<std::string>(result);
    EXPECT_EQ(settings->DialNumber, c.dial);
    EXPECT_EQ(settings->UploadPassword, c.password);
  }
}

// The dial number needs digits in groups of 3, 3 and 4 with dashes between them; a length of 12
// alone is not enough, as the 4-2-4 case shows. The password needs exactly eight printable ASCII
// bytes, so seven, nine, a tab, 0x7F or a two-byte letter are refused.
TEST(Settings, AValueOfTheWrongFormIsRefusedNamingTheSetting) {
  struct Case {
    Environment environment;
    std::string named;
  };
  const Case cases[] = {
      {{"", std::nullopt}, "APPFORM_DIAL_NUMBER"},
      {{"5555550142", std::nullopt}, "APPFORM_DIAL_NUMBER"},
      {{"555-555-014", std::nullopt}, "APPFORM_DIAL_NUMBER"},
      {{"555-555-01420", std::nullopt}, "APPFORM_DIAL_NUMBER"},
      {{"555 555 0142", std::nullopt}, "APPFORM_DIAL_NUMBER"},
      {{"55a-555-0142", std::nullopt}, "APPFORM_DIAL_NUMBER"},
      {{"5555-55-0142", std::nullopt}, "APPFORM_DIAL_NUMBER"},
      {{std::nullopt, ""}, "APPFORM_UPLOAD_PASSWORD"},
      {{std::nullopt, "Wildfer"}, "APPFORM_UPLOAD_PASSWORD"},
      {{std::nullopt, "Wildferns"}, "APPFORM_UPLOAD_PASSWORD"},
      {{std::nullopt, "Wild\tfer"}, "APPFORM_UPLOAD_PASSWORD"},
      {{std::nullopt, "Wildf\xC3\xA9r"}, "APPFORM_UPLOAD_PASSWORD"},  // 8 bytes, 7 characters, one not ASCII
      {{std::nullopt, "Wil\x7F" "dfer"}, "APPFORM_UPLOAD_PASSWORD"},
      {{"bad", "Wildfern"}, "APPFORM_DIAL_NUMBER"},
  };
  for (const Case& c : cases) {
    const auto result = ReadFrom(c.environment);
    const auto* message = std::get_if<std::string>(&result);
    ASSERT_NE(message, nullptr) << "accepted " << c.environment.dial.value_or("-") << " / "
                                << c.environment.password.value_or("-");
    EXPECT_NE(message->find(c.named), std::string::npos) << *message;
    EXPECT_EQ(message->find('\n'), std::string::npos) << "one line";
  }
}

}  // namespace
}  // namespace appform
