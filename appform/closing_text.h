#pragma once
// The four lines shown after the file is closed: what to do with the file,
// where to upload it, and the program's credits.
#include <array>
#include <string>
#include <string_view>

#include "settings.h"

namespace appform {

inline constexpr std::string_view kProgramCreditLine = "Zendrath Membership Application Form - v0.01";  // 44
inline constexpr std::string_view kAuthorCreditLine = "Coded by Zendrath Staff";  // 23

std::array<std::string, 4> ClosingText(const AppformSettings& settings);

}  // namespace appform
