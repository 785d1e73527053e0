#pragma once
// The banner's block-letter logo KELVO: six rows of 34 cells, drawn at
// screen rows 2-7, columns 21-54. Letter cells are █, ▄ or ▀; every other
// cell is ─, so the banner's rules run on through and between the letters.
#include <array>
#include <string_view>

namespace reader {

inline constexpr int kBannerLogoRowCount = 6;
inline constexpr int kBannerLogoWidth = 34;
inline constexpr int kBannerLogoTopRow = 2;
inline constexpr int kBannerLogoLeftColumn = 21;

// Code-page-437 bytes, one text per logo row.
extern const std::array<std::string_view, kBannerLogoRowCount> BannerLogo;

}  // namespace reader
