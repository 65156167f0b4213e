// Conversion of one scene texture frame (8-bit palette or 24-bit BGR, rows
// bottom-up) to RGBA with colour-keyed transparency and soft edges.
#pragma once

#include <cstdint>
#include <vector>

namespace game {

// Depth 8: `palette` is 768 bytes (B, G, R per entry), `pixels` one index per
// pixel; entry (B 252, G 2, R 4) is transparent. Depth 24: `pixels` holds B, G,
// R per pixel; pure blue (255, 0, 0) is transparent. Transparent pixels become
// (0, 0, 0, 0). Then every pixel off the outermost rows and columns gets alpha
// = sum of the 3 x 3 mask values around it / 9, so the edge of a transparent
// region turns into a dark, partly transparent fringe; border pixels keep their
// own mask. `rgba` is resized to width * height * 4.
void convertSceneFrame(uint32_t width, uint32_t height, int depth, const uint8_t* palette,
                       const uint8_t* pixels, std::vector<uint8_t>& rgba);

}  // namespace game
