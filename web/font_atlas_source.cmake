# cmake -DATLAS=vga8x16.font -DOUTPUT=font_atlas.cpp -P font_atlas_source.cmake:
# OUTPUT, a C++ source that holds the font atlas's bytes, for the page's
# canvas to take from the program's module (kelvo_font_atlas) rather than
# fetch as a file of its own.
file(READ ${ATLAS} hex HEX)
string(LENGTH "${hex}" digits)
if(NOT digits EQUAL 8192)
  message(FATAL_ERROR "${ATLAS}: ${digits} hex digits, not the 4096 bytes of 256 glyphs of 16 rows")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(atlas_name ${ATLAS} NAME)
file(WRITE ${OUTPUT} "// Made by web/font_atlas_source.cmake from ${atlas_name}.
#include <emscripten.h>

#include <cstdint>

namespace {

// 256 glyphs of 16 rows, one bit a pixel, the leftmost pixel in the high bit.
constexpr std::uint8_t kFontAtlas[4096] = {
    ${bytes}};

}  // namespace

extern \"C\" EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelvo_font_atlas() { return kFontAtlas; }
")
