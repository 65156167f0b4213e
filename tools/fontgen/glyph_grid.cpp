#include "tools/fontgen/glyph_grid.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace fontgen {

const std::vector<GlyphCell>& glyphCells() {
  static const std::vector<GlyphCell> cells = [] {
    std::vector<GlyphCell> v;
    const char32_t punct1[] = {U'!', U'?', U'#', U'%', U'&', U'@'};
    const int punct1Cells[] = {1, 2, 3, 5, 6, 7};
    for (int i = 0; i < 6; ++i) v.push_back({punct1Cells[i], punct1[i]});
    v.push_back({4, U'\u00CD'});  // Í
    for (int i = 0; i < 10; ++i) v.push_back({8 + i, static_cast<char32_t>(U'0' + i)});
    for (int i = 0; i < 26; ++i) v.push_back({18 + i, static_cast<char32_t>(U'A' + i)});
    const char32_t punct2[] = {U'.', U':', U'*', U'/', U'(', U')', U'+', U'-', U','};
    const int punct2Cells[] = {44, 46, 47, 48, 50, 51, 52, 53, 54};
    for (int i = 0; i < 9; ++i) v.push_back({punct2Cells[i], punct2[i]});
    v.push_back({45, U'\u00DC'});  // Ü
    const char32_t accented[] = {U'\u00C1', U'\u00C9', U'\u00D3', U'\u00D6', U'\u0150', U'\u00DA', U'\u0170'};
    for (int i = 0; i < 7; ++i) v.push_back({57 + i, accented[i]});  // Á É Ó Ö Ő Ú Ű
    return v;
  }();
  return cells;
}

namespace {

// Copies a rendered glyph bitmap into the image, keeping the brighter value.
void blit(artgen::Image& img, const FT_Bitmap& bm, int left, int top) {
  for (unsigned r = 0; r < bm.rows; ++r) {
    const int y = top + static_cast<int>(r);
    if (y < 0 || y >= img.height) continue;
    for (unsigned c = 0; c < bm.width; ++c) {
      const int x = left + static_cast<int>(c);
      if (x < 0 || x >= img.width) continue;
      uint8_t& dst = img.pixels[static_cast<size_t>(y) * img.width + x];
      dst = std::max(dst, bm.buffer[r * bm.pitch + c]);
    }
  }
}

// Every character advances one whole cell, so narrow letters leave wide gaps;
// glyphs are widened (up to a quarter) to fill their cells more evenly.
bool widenToCell(FT_GlyphSlot slot, int maxWidth) {
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  const double width = (box.xMax - box.xMin) / 64.0;
  const double scale = width > 0 ? std::min(1.25, maxWidth / width) : 1.0;
  FT_Matrix m = {static_cast<FT_Fixed>(scale * 65536), 0, 0, 0x10000};
  FT_Outline_Transform(&slot->outline, &m);
  return true;
}

}  // namespace

artgen::Image renderGlyphGrid(const std::string& fontPath, int size, std::string& error) {
  artgen::Image img;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    error = "cannot start FreeType";
    return img;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(lib, fontPath.c_str(), 0, &face) != 0) {
    error = "cannot open font " + fontPath;
    FT_Done_FreeType(lib);
    return img;
  }
  const int cell = size / 8;
  // The game shows each cell from 1/100 of the image above its grid line to
  // that much above the next line, so a glyph must keep clear of the bottom
  // of its cell; capitals sit on a common baseline with room above for accents.
  const int baseline = cell * 52 / 64;
  const int capHeight = cell * 40 / 64;
  const int margin = std::max(1, cell / 32);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(capHeight / 0.729 + 0.5));

  img.width = img.height = size;
  img.channels = 1;
  img.pixels.assign(static_cast<size_t>(size) * size, 0);
  for (const GlyphCell& g : glyphCells()) {
    const FT_UInt index = FT_Get_Char_Index(face, g.code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || !widenToCell(face->glyph, cell - 2 * margin - cell / 16) ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      error = "font lacks character U+" + std::to_string(static_cast<unsigned>(g.code));
      FT_Done_Face(face);
      FT_Done_FreeType(lib);
      return artgen::Image{};
    }
    const FT_GlyphSlot slot = face->glyph;
    const int cx = (g.cell % 8) * cell;
    const int cy = (g.cell / 8) * cell;
    const int w = static_cast<int>(slot->bitmap.width);
    int left = cx + (cell - w) / 2;
    left = std::clamp(left, cx + margin, cx + cell - margin - w);
    int top = cy + baseline - slot->bitmap_top;
    // The game draws a comma 5 units lower than other characters (at 14-unit
    // glyphs about a third of a cell), so its shape sits higher in the cell.
    if (g.code == U',') top -= cell * 14 / 64;
    top = std::clamp(top, cy + margin, cy + cell - cell * 8 / 64 - static_cast<int>(slot->bitmap.rows));
    blit(img, slot->bitmap, left, top);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return img;
}

artgen::Image renderColourPattern(int size) {
  artgen::Image img;
  img.width = img.height = size;
  img.channels = 3;
  img.pixels.resize(static_cast<size_t>(size) * size * 3);
  const double tau = 6.283185307179586;
  // Warm stops: honey, apricot, cream, rose-gold.
  const double stops[4][3] = {{255, 214, 120}, {255, 168, 88}, {255, 240, 200}, {250, 190, 150}};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
      // Whole periods in both directions so the pattern repeats without a seam.
      double t = 0.5 + 0.22 * std::sin(tau * (u + 2 * v)) + 0.18 * std::sin(tau * (3 * u - v) + 1.3) +
                 0.1 * std::sin(tau * (2 * u + 3 * v) + 0.4);
      t = std::clamp(t, 0.0, 0.999) * 3;
      const int i = static_cast<int>(t);
      const double f = t - i, s = f * f * (3 - 2 * f);
      for (int c = 0; c < 3; ++c) {
        const double val = stops[i][c] + (stops[i + 1][c] - stops[i][c]) * s;
        img.pixels[(static_cast<size_t>(y) * size + x) * 3 + c] = static_cast<uint8_t>(std::lround(val));
      }
    }
  }
  return img;
}

}  // namespace fontgen
