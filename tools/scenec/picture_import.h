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

// Frames stored exactly as they are ("exact" frames of a source) travel as
// opaque 8-bit RGB PNG files, which hold every pixel unchanged both ways.
//
// Reads such a PNG of width x height pixels into frame pixels (no keying);
// false with `error` set when it cannot be read, has another size or has an
// alpha channel.
bool readExactFrame(const std::string& path, uint32_t width, uint32_t height, std::vector<uint8_t>& pixels,
                    std::string& error);
// The PNG file bytes of frame pixels of width x height.
std::vector<uint8_t> exactFramePng(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height);

}  // namespace scenec
