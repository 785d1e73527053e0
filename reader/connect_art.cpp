#include "connect_art.h"

#include "block_picture.h"

namespace reader {
namespace {

// K, E, L, V, O are 10, 9, 8, 12 and 10 columns wide with one blank column
// between them. Stems are three columns thick; ▄ makes the half-row steps.
// The O's right stem is four thick so that one column of it still shows on
// row 5, where the box's top edge takes art columns 51-53.
constexpr std::array<PictureRow<kConnectArtWidth>, kConnectArtRowCount> kPicture{{
    FromPicture<kConnectArtWidth>("▄▄▄    ▄▄▄ ▄▄▄▄▄▄▄▄▄ ▄▄▄      ▄▄▄      ▄▄▄  ▄▄▄▄▄▄▄▄ "),
    FromPicture<kConnectArtWidth>("███   ███  █████████ ███      ███      ███ ██████████"),
    FromPicture<kConnectArtWidth>("███  ███   ███       ███      ███▄    ▄███ ███   ████"),
    FromPicture<kConnectArtWidth>("███▄███    ███▄▄▄▄▄  ███       ███    ███  ███   ████"),
    FromPicture<kConnectArtWidth>( "█████▄    ████████  ███       ███▄  ▄███  ███   █"),
    FromPicture<kConnectArtWidth>("███  ███   ███       ███        ███  ███   ███   ████"),
    FromPicture<kConnectArtWidth>("███   ███  ███▄▄▄▄▄▄ ███▄▄▄▄▄   ███▄▄███   ███▄▄▄████"),
    FromPicture<kConnectArtWidth>("███    ███ █████████ ████████    ██████     ████████ "),
}};

static_assert(kPicture[0].size == kConnectArtWidth && kPicture[1].size == kConnectArtWidth &&
              kPicture[2].size == kConnectArtWidth && kPicture[3].size == kConnectArtWidth &&
              kPicture[4].size == kConnectArtWidth - 4 && kPicture[5].size == kConnectArtWidth &&
              kPicture[6].size == kConnectArtWidth && kPicture[7].size == kConnectArtWidth);

}  // namespace

constexpr std::array<std::string_view, kConnectArtRowCount> ConnectArt{
    kPicture[0].View(), kPicture[1].View(), kPicture[2].View(), kPicture[3].View(),
    kPicture[4].View(), kPicture[5].View(), kPicture[6].View(), kPicture[7].View(),
};

}  // namespace reader
