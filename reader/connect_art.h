#pragma once
// The connect screen's block letters KELVO: eight rows of 53 characters
// (█, ▄ and blank). Row 5 is kept as its art columns 2-50 only, because the
// box's top edge takes the other places on that row.
#include <array>
#include <string_view>

namespace reader {

inline constexpr int kConnectArtRowCount = 8;
inline constexpr int kConnectArtWidth = 53;
inline constexpr int kConnectArtBoxRow = 5;  // the row that is part of the box's top edge

// Code-page-437 bytes, one text per art row.
extern const std::array<std::string_view, kConnectArtRowCount> ConnectArt;

}  // namespace reader
