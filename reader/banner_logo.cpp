#include "banner_logo.h"

#include "block_picture.h"

namespace reader {
namespace {

// K, E, L, V, O are 6, 5, 5, 7 and 7 columns wide with one ─ column between
// them. The letters start half a row down (▄) and end half a row up (▀), so
// they sit centred between the full rules above and below.
constexpr std::array<PictureRow<kBannerLogoWidth>, kBannerLogoRowCount> kPicture{{
    FromPicture<kBannerLogoWidth>("▄▄▄──▄─▄▄▄▄▄─▄▄▄───▄▄▄─▄▄▄──▄▄▄▄▄─"),
    FromPicture<kBannerLogoWidth>("███─▄█─███▀▀─███───███─███─███▀███"),
    FromPicture<kBannerLogoWidth>("███▄█▀─███▄──███───▀██▄██▀─███─███"),
    FromPicture<kBannerLogoWidth>("███▀█▄─███▀──███────█████──███─███"),
    FromPicture<kBannerLogoWidth>("███─▀█─███▄▄─███▄▄──▀███▀──███▄███"),
    FromPicture<kBannerLogoWidth>("▀▀▀──▀─▀▀▀▀▀─▀▀▀▀▀───▀▀▀────▀▀▀▀▀─"),
}};

static_assert(kPicture[0].size == kBannerLogoWidth && kPicture[1].size == kBannerLogoWidth &&
              kPicture[2].size == kBannerLogoWidth && kPicture[3].size == kBannerLogoWidth &&
              kPicture[4].size == kBannerLogoWidth && kPicture[5].size == kBannerLogoWidth);

}  // namespace

constexpr std::array<std::string_view, kBannerLogoRowCount> BannerLogo{
    kPicture[0].View(), kPicture[1].View(), kPicture[2].View(),
    kPicture[3].View(), kPicture[4].View(), kPicture[5].View(),
};

}  // namespace reader
