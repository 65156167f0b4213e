// Turns a picture file (SVG or PNG) into one 24-bit scene texture frame:
// rasterised at the texture set's size, rows bottom first, blue-green-red,
// with the transparent parts replaced by the scene's colour key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>

namespace scenec {

// The colour the scene loader keys out of 24-bit frames (B, G, R).
constexpr uint8_t kKeyBlue = 255, kKeyGreen = 0, kKeyRed = 0;

// Rasterises `path` (".svg" through librsvg, anything else as PNG through
// cairo) to width x height pixels and converts it with keyFrame. An SVG keeps
// its aspect ratio and is centred; a PNG is stretched to the size. Returns
// false with `error` set when the file cannot be read.
bool importPicture(const std::string& path, uint32_t width, uint32_t height, std::vector<uint8_t>& pixels,
                   std::string& error);

// Converts an ARGB32 cairo surface to frame pixels (bottom row first, B G R).
// The loader cuts keyed pixels out and softens the cut by averaging the 3 x 3
// opacity around every pixel, darkening the fringe. So a pixel that is at
// least half covered keeps its own (unpremultiplied) colour, one that is less
// than half covered becomes the key, and a visible pixel that happens to be
// the key colour is nudged off it. This puts the cut on the drawing's outline,
// where the fringe's darkening blends into the ink.
std::vector<uint8_t> keyFrame(cairo_surface_t* surface);

// The frame pixels of an opaque RGB image given top row first (exact copy, no
// keying): used for frames stored exactly as they are.
std::vector<uint8_t> frameFromRgbRows(const uint8_t* rgb, uint32_t width, uint32_t height);

}  // namespace scenec
