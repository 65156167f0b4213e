/*
 * Turns one scene texture frame into RGBA in two passes. The first pass resolves each pixel to a
 * colour plus a 0/1 opacity mask, through a 256-entry lookup for 8-bit input or directly for
 * 24-bit input. The second pass rebuilds the alpha channel from that mask. Inner pixels get a
 * box-filtered alpha over their 3 x 3 neighbourhood, built from per-column sums of three rows so
 * that each pixel adds three numbers instead of nine.
 */
#include "game/scene/texture_convert.h"

#include <cstring>

namespace game {

void convertSceneFrame(uint32_t width, uint32_t height, int depth, const uint8_t* palette,
                       const uint8_t* pixels, std::vector<uint8_t>& rgba) {
    // The product is taken in size_t, so a width times height above 32 bits does not wrap.
    const size_t count = static_cast<size_t>(width) * height;
    rgba.resize(count * 4);
    uint8_t* out = rgba.data();
    // Mask as 0/1 so the 3 x 3 sums are small counts; alpha = count * 255 / 9.
    std::vector<uint8_t> mask(count);
    // Any depth other than 8 is read as 24-bit input, three bytes per pixel.
    if (depth == 8) {
        // Resolve the palette once: RGBA per entry and its key flag.
        uint8_t lut[256][4];
        for (int i = 0; i < 256; ++i) {
            const uint8_t b = palette[i * 3], g = palette[i * 3 + 1], r = palette[i * 3 + 2];
            const bool key = (b == 252 && g == 2 && r == 4);
            lut[i][0] = key ? 0 : r;
            lut[i][1] = key ? 0 : g;
            lut[i][2] = key ? 0 : b;
            // The fourth lookup slot holds the mask bit (0 or 1), not an alpha; alpha is written
            // only after both branches.
            lut[i][3] = key ? 0 : 1;
        }
        for (size_t p = 0; p < count; ++p) {
            const uint8_t* e = lut[pixels[p]];
            out[p * 4] = e[0];
            out[p * 4 + 1] = e[1];
            out[p * 4 + 2] = e[2];
            mask[p] = e[3];
        }
    } else {
        for (size_t p = 0; p < count; ++p) {
            const uint8_t b = pixels[p * 3], g = pixels[p * 3 + 1], r = pixels[p * 3 + 2];
            const bool key = (b == 255 && g == 0 && r == 0);
            out[p * 4] = key ? 0 : r;
            out[p * 4 + 1] = key ? 0 : g;
            out[p * 4 + 2] = key ? 0 : b;
            mask[p] = key ? 0 : 1;
        }
    }
    // Entry n is n * 255 / 9, truncated: 5 opaque pixels give 1275 / 9 = 141.7, stored as 141.
    static const uint8_t kAlphaOfCount[10] = {0, 28, 56, 85, 113, 141, 170, 198, 226, 255};
    // Border pixels take their own mask value.
    for (size_t p = 0; p < count; ++p) out[p * 4 + 3] = mask[p] ? 255 : 0;
    // A frame narrower or lower than 3 has no inner pixels, so it keeps the hard 0/255 alpha.
    if (width < 3 || height < 3) return;
    std::vector<uint8_t> columnSums(width);
    for (uint32_t y = 1; y + 1 < height; ++y) {
        const uint8_t* above = &mask[static_cast<size_t>(y - 1) * width];
        const uint8_t* row = above + width;
        const uint8_t* below = row + width;
        // Each column sum is 0 to 3, so the three sums added below always index the table within 0
        // to 9.
        for (uint32_t x = 0; x < width; ++x) columnSums[x] = above[x] + row[x] + below[x];
        uint8_t* line = out + static_cast<size_t>(y) * width * 4;
        for (uint32_t x = 1; x + 1 < width; ++x) {
            // Example: the left column keyed and the other two opaque sum to 0 + 3 + 3 = 6, so the
            // pixel gets alpha 170.
            line[x * 4 + 3] = kAlphaOfCount[columnSums[x - 1] + columnSums[x] + columnSums[x + 1]];
        }
    }
}

}  // namespace game
