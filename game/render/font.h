// Font data held by the Renderer: eight fonts of two textures each (glyph
// shapes as alpha, a colour image drifting under the letters), the texture
// position of each of the 64 glyph cells of the 8 × 8 grid, and the map from
// Windows-1250 character codes to cells.
//
// Texts are written in capitals; the accented capitals are stored as the
// lower-case accented codes, which the map sends to the capital glyphs. Every
// code without a glyph (space and lower-case Latin letters included) maps to
// cell 0, the blank.
#pragma once

#include <cstdint>

struct FontData {
    static constexpr int kFontCount = 8;

    // Fills the glyph cells and the character map; the textures stay empty.
    inline FontData();

    unsigned int fontAlpha[kFontCount] = {};   // glyph shapes of fonts 0 to 7 (alpha textures; 0 = none)
    unsigned int fontColour[kFontCount] = {};  // colour images of fonts 0 to 7 (RGBA textures; 0 = none)
    float glyphCell[256][2] = {};              // (u, v) of each cell's upper left corner; cells 0 to 63 used
    float cellWidth = 0.125f;                  // width of one cell in texture coordinates
    float cellHeight = 0.125f;                 // height of one cell in texture coordinates
    uint8_t charMap[256] = {};                 // glyph cell for each character code
};

inline FontData::FontData() {
    for (int i = 0; i < 64; ++i) {
        glyphCell[i][0] = static_cast<float>(i % 8) * 0.125f;
        // Row 0 of the grid is the top of the image, which has the largest t;
        // the extra 0.01 lifts each cell's upper edge above its grid line (intended).
        glyphCell[i][1] = 1.01f - static_cast<float>(i / 8) * 0.125f;
    }
    for (int c = 'A'; c <= 'Z'; ++c) charMap[c] = static_cast<uint8_t>(18 + (c - 'A'));
    for (int c = '0'; c <= '9'; ++c) charMap[c] = static_cast<uint8_t>(8 + (c - '0'));
    const struct {
        unsigned char code;
        uint8_t cell;
    } singles[] = {
        {'!', 1},  {'?', 2},  {'#', 3},  {'%', 5},  {'&', 6},  {'@', 7},  {0xED, 4},  // í
        {'.', 44}, {':', 46}, {'*', 47}, {'/', 48}, {'(', 50}, {')', 51}, {'+', 52}, {'-', 53},
        {',', 54}, {'=', 54}, {0xFC, 45},  // ü
        {0xE1, 57}, {0xE9, 58}, {0xF3, 59}, {0xF6, 60}, {0xF5, 61}, {0xFA, 62}, {0xFB, 63},  // á é ó ö ő ú ű
    };
    for (const auto& s : singles) charMap[s.code] = s.cell;
}
