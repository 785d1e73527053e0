// make_site_icon ATLAS SIZE ICON.png: writes the site's icon (site_icon.h) of
// SIZE x SIZE pixels, drawn from the font atlas file, as a PNG (libpng).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/site_icon/site_icon.h"

namespace {

// Accepts only a file of exactly the atlas's size: a shorter one fails the read, a longer one
// still has a byte where the end is expected. After a failure the atlas may be partly filled.
bool ReadAtlas(const char* path, font_atlas::Atlas& atlas) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  const bool whole = std::fread(atlas.data(), 1, atlas.size(), in) == atlas.size() && std::fgetc(in) == EOF;
  std::fclose(in);
  return whole;
}

bool WritePng(const site_icon::Picture& picture, const char* path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.size);
  image.height = static_cast<png_uint_32>(picture.size);
  image.format = PNG_FORMAT_RGB;
  // The zero row stride tells libpng that the rows are packed without padding, as MakeIcon lays
  // them out.
  const bool written = png_image_write_to_file(&image, path, 0, picture.rgb.data(), 0, nullptr) != 0;
  if (!written) std::fprintf(stderr, "make_site_icon: %s\n", image.message);
  png_image_free(&image);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_site_icon ATLAS SIZE ICON.png\n");
    return 2;
  }
  font_atlas::Atlas atlas{};
  if (!ReadAtlas(argv[1], atlas)) {
    std::fprintf(stderr, "make_site_icon: %s is not a font atlas of %zu bytes\n", argv[1], atlas.size());
    return 1;
  }
  const int size = std::atoi(argv[2]);
  // Text that is no number becomes 0 and is refused here too. The lower limit also keeps
  // MakeIcon's scale, by which it divides, above zero: (32 - 8) / 16 = 1.
  if (size < 32 || size > 4096) {
    std::fprintf(stderr, "make_site_icon: a size of 32 to 4096 pixels, not %s\n", argv[2]);
    return 2;
  }
  return WritePng(site_icon::MakeIcon(atlas, size), argv[3]) ? 0 : 1;
}
