// Writing pictures as PNG files: screenshots of the game, pictures of dialogs
// in tests, copies of generated data to look at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Writes 8-bit rows, top row first, as a PNG file. `channels` is 1 (grey),
// 3 (RGB) or 4 (RGBA); `rowBytes` is the distance between rows (0: packed).
// False on any failure; a failed write leaves no file behind.
bool writePngFile(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
                  size_t rowBytes = 0);

}  // namespace platform
