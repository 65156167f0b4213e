// Raster output shared by the data generators: a plain RGB or grey image and
// the few Targa and PNG writes the data build needs. Targa files are written
// bottom row first (the usual bottom-left origin), which is what the game's
// loader maps to texture t = 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace artgen {

// An 8-bit-per-channel image, rows top to bottom, each row left to right.
struct Image {
  int width = 0;               // pixels per row
  int height = 0;              // rows
  int channels = 3;            // 3: red, green, blue; 1: grey
  std::vector<uint8_t> pixels; // width * height * channels bytes
};

// The colour the game keys out of uncompressed 24-bit pictures (pure red).
constexpr uint8_t kKeyRed = 255, kKeyGreen = 0, kKeyBlue = 0;

// Targa bytes: type 2 (24-bit true colour) for 3 channels, type 3 (8-bit grey)
// for 1 channel; no ID field, no colour map, bottom-left origin.
std::vector<uint8_t> encodeTarga(const Image& image);

// Writes bytes to path; false (with a message on stderr) when that fails.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes a PNG copy (for looking at the pictures); false on failure.
bool writePng(const Image& image, const std::string& path);

}  // namespace artgen
