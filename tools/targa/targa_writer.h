// Writes Targa images of every kind the game's reader accepts: true colour
// (types 2 and 10, 24 or 32 bits), colour-mapped (types 1 and 9, 8-bit indices
// into a map of 24-bit entries) and greyscale (type 3). Used by the tests and
// the content generators; the game itself never writes images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace targa {

// One image as it is stored: pixels uncompressed, in file order.
struct TargaImage {
    int type = 2;                   // 1, 2, 3, 9 or 10
    int width = 0;                  // pixels per row
    int height = 0;                 // rows
    int bitsPerPixel = 24;          // 8 (types 1, 3, 9), 24 or 32 (types 2, 10)
    uint8_t descriptor = 0;         // descriptor byte; 0x20 marks a top-left origin
    std::string id;                 // the ID field, at most 255 bytes
    int colourMapFirst = 0;         // index of the first stored colour-map entry
    std::vector<uint8_t> colourMap; // stored entries, 3 bytes each (blue, green, red)
    std::vector<uint8_t> pixels;    // width × height stored pixels (bytes per pixel each), rows as stored
};

// The 18-byte header followed by the ID field and the colour map.
std::vector<uint8_t> encodeTargaHeader(const TargaImage& image);

// The whole file; types 9 and 10 are run-length coded with packets that may
// cross row ends. Throws std::invalid_argument when the image does not fit its
// own description (sizes, pixel count, a colour map that is too large).
std::vector<uint8_t> encodeTarga(const TargaImage& image);

// Writes encodeTarga(image) to `path`; false when the file cannot be written.
bool writeTarga(const std::string& path, const TargaImage& image);

// A true-colour image (type 2, or 10 with runLength) from RGBA pixels given top
// row first; it is stored bottom row first, as blue, green, red (and alpha for
// 32 bits).
TargaImage trueColourFromRgba(int width, int height, const std::vector<uint8_t>& rgbaTopDown, int bitsPerPixel,
                              bool runLength = false);

// A greyscale image (type 3) from grey values given top row first.
TargaImage greyFromTopDown(int width, int height, const std::vector<uint8_t>& greyTopDown);

}  // namespace targa
