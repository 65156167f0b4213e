/*
 * Turns an Image into Targa bytes and writes byte buffers or PNG copies to disk. A grey image goes
 * straight to the grey Targa encoder. A three-channel image is widened to RGBA with alpha 255 and
 * handed to the true-colour encoder at 24 bits.
 */
#include "tools/artgen/image_out.h"

#include <cstdio>

#include "platform/png/png_file.h"
#include "tools/targa/targa_writer.h"

namespace artgen {

std::vector<uint8_t> encodeTarga(const Image& image) {
  if (image.channels == 1) return targa::encodeTarga(targa::greyFromTopDown(image.width, image.height, image.pixels));
  std::vector<uint8_t> rgba(static_cast<size_t>(image.width) * image.height * 4);
  for (size_t i = 0, n = static_cast<size_t>(image.width) * image.height; i < n; ++i) {
    rgba[i * 4] = image.pixels[i * 3];
    rgba[i * 4 + 1] = image.pixels[i * 3 + 1];
    rgba[i * 4 + 2] = image.pixels[i * 3 + 2];
    rgba[i * 4 + 3] = 255;
  }
  return targa::encodeTarga(targa::trueColourFromRgba(image.width, image.height, rgba, 24));
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  // A short write and a failed fclose both count as failure, since buffered bytes may only reach
  // the file when it is closed.
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

bool writePng(const Image& image, const std::string& path) {
  return platform::writePngFile(path, image.pixels.data(), image.width, image.height, image.channels);
}

}  // namespace artgen
