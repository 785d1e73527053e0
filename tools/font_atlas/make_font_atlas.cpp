// make_font_atlas FONT.ttf ATLAS: writes the 4096-byte atlas (font_atlas.h)
// of the PC's 8 x 16 font for the web page, which draws its cells from it.
#include <cstdio>
#include <string>

#include "font_atlas.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_font_atlas FONT.ttf ATLAS\n");
    return 2;
  }
  std::string error;
  const auto atlas = font_atlas::MakeAtlas(argv[1], error);
  if (!atlas) {
    std::fprintf(stderr, "make_font_atlas: %s\n", error.c_str());
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(atlas->data(), 1, atlas->size(), out) != atlas->size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "make_font_atlas: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
