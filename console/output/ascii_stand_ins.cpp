#include "console/output/ascii_stand_ins.h"

#include <string_view>

namespace console {
namespace {

// By code, 64 a line; the glyphs themselves are in cp437.cpp, in the same order.
constexpr std::string_view kStandIns =
    " oo****.#o#*****><|!PS#|^v><L-^v !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>:::|++++++|+++++"
    "++++-++++++++-+++++++++++++#####aBGpSsutFOOd8oen=+><||/~o..vn2# ";
static_assert(kStandIns.size() == 256);

}  // namespace

char AsciiStandIn(std::uint8_t code) { return kStandIns[code]; }

}  // namespace console
