#include "tools/fontgen/glyph_grid.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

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

// The grid's capitals: A to Z and the accented ones (all above U+00C0).
bool isCapital(char32_t code) { return (code >= U'A' && code <= U'Z') || code >= 0xC0; }

}  // namespace

GlyphLayout glyphLayout(int cell) {
  // The game shows each cell from 1/100 of the image above its grid line to
  // that much above the next line, so a glyph must keep clear of the bottom
  // of its cell; capitals sit on a common baseline with room above for accents.
  return GlyphLayout{cell * 52 / 64, cell * 40 / 64, std::max(1, cell * 3 / 32), std::max(1, cell / 32),
                     cell - cell * 8 / 64};
}

bool fillsCell(char32_t code) {
  if (isCapital(code) || (code >= U'0' && code <= U'9')) return true;
  for (char32_t wide : {U'#', U'%', U'&', U'@', U'?', U'*', U'+'})
    if (code == wide) return true;
  return false;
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

// Every character advances one whole cell, so a glyph narrower than its cell
// reads letter-spaced. Letters are therefore stretched horizontally to the
// cell's margins, and a capital that reaches below the baseline (the bold
// face's J) is drawn up onto it so that every capital stands on one line.
//
// Two capitals are too slim to stretch: the bare stem of I would become a
// block and the hook of J a blot. They keep their own width and get slab
// serifs across the cell instead, as a typewriter face draws them.
enum class Serifs {
  None,        // stretched to the margins
  TopAndFoot,  // I and Í: the stem centred between a bar at the cap line and one on the baseline
  Top,         // J: the hook against the right margin under a bar at the cap line
};

Serifs serifsOf(char32_t code) {
  if (code == U'I' || code == U'\u00CD') return Serifs::TopAndFoot;
  if (code == U'J') return Serifs::Top;
  return Serifs::None;
}

void transformOutline(FT_Outline& outline, double scaleX, double scaleY) {
  FT_Matrix m = {static_cast<FT_Fixed>(std::lround(scaleX * 65536)), 0, 0,
                 static_cast<FT_Fixed>(std::lround(scaleY * 65536))};
  FT_Outline_Transform(&outline, &m);
}

// Squeezes what reaches past the cap line or below the baseline into the room
// the cell has there, leaving the body of the glyph between the two lines as
// it is: accents of the round capitals (Ó, Ő, Ü) and the tail of Q would
// otherwise push the whole glyph off the common baseline.
void fitBetweenLines(FT_Outline& outline, FT_Pos capLine, FT_Pos roomAbove, FT_Pos roomBelow) {
  FT_BBox box;
  FT_Outline_Get_BBox(&outline, &box);
  const bool squeezeTop = box.yMax > capLine + roomAbove;
  const bool squeezeFoot = box.yMin < -roomBelow;
  for (int i = 0; i < outline.n_points; ++i) {
    FT_Pos& y = outline.points[i].y;
    if (squeezeTop && y > capLine) y = capLine + (y - capLine) * roomAbove / (box.yMax - capLine);
    if (squeezeFoot && y < 0) y = y * roomBelow / -box.yMin;
  }
}

// Shapes one glyph outline for its cell: sets a capital on the baseline and
// fits it between the cell's lines, then widens or narrows it. A glyph that
// fills its cell ends up in the box from x = 0 to x = `fillWidth`, the part of
// the cell between the margins.
void shapeGlyph(FT_Outline& outline, char32_t code, const GlyphLayout& layout, int cell) {
  const int fillWidth = cell - 2 * layout.margin;
  const int narrowWidth = fillWidth - cell / 16;
  FT_BBox box;
  FT_Outline_Get_BBox(&outline, &box);
  // Round shapes dip a hair below the baseline by design; a real descender
  // (the J) is lifted whole, only Q keeps a short tail.
  if (isCapital(code) && code != U'Q' && box.yMin < -box.yMax / 20 && box.yMax > 0) {
    const double squeeze = static_cast<double>(box.yMax) / (box.yMax - box.yMin);
    FT_Outline_Translate(&outline, 0, -box.yMin);
    transformOutline(outline, 1.0, squeeze);
  }
  if (isCapital(code))
    fitBetweenLines(outline, layout.capHeight * 64, (layout.baseline - layout.capHeight - layout.firstRow) * 64,
                    (layout.endRow - layout.baseline) * 64);
  FT_Outline_Get_BBox(&outline, &box);
  const double width = (box.xMax - box.xMin) / 64.0;
  if (width <= 0) return;
  if (!fillsCell(code)) {
    transformOutline(outline, std::min(1.25, narrowWidth / width), 1.0);
    return;
  }
  const Serifs serifs = serifsOf(code);
  if (serifs == Serifs::None) transformOutline(outline, fillWidth / width, 1.0);
  if (serifs == Serifs::Top) transformOutline(outline, std::min(1.5, fillWidth / width), 1.0);
  FT_Outline_Get_BBox(&outline, &box);
  const FT_Pos room = fillWidth * 64 - (box.xMax - box.xMin);
  const FT_Pos shift = serifs == Serifs::TopAndFoot ? room / 2 : serifs == Serifs::Top ? room : 0;
  // Whole pixels, so the edges stay as sharp as the font draws them.
  FT_Outline_Translate(&outline, (shift - box.xMin) & ~63, 0);
}

// Bars across the cell between the margins, at the cap line and, for I, on the baseline.
void drawSlabSerifs(artgen::Image& img, int cx, int cy, const GlyphLayout& layout, int cell, Serifs serifs) {
  if (serifs == Serifs::None) return;
  const int thickness = std::max(2, layout.capHeight * 5 / 32);
  const int top = cy + layout.baseline - layout.capHeight;
  const int foot = cy + layout.baseline - thickness;
  for (int y : {top, foot}) {
    if (y == foot && serifs != Serifs::TopAndFoot) continue;
    for (int r = y; r < y + thickness; ++r)
      for (int x = cx + layout.margin; x < cx + cell - layout.margin; ++x)
        img.pixels[static_cast<size_t>(r) * img.width + x] = 255;
  }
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
  const GlyphLayout layout = glyphLayout(cell);
  // DejaVu's capitals are 0.729 em tall.
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(layout.capHeight / 0.729 + 0.5));

  img.width = img.height = size;
  img.channels = 1;
  img.pixels.assign(static_cast<size_t>(size) * size, 0);
  for (const GlyphCell& g : glyphCells()) {
    const FT_UInt index = FT_Get_Char_Index(face, g.code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      error = "font lacks character U+" + std::to_string(static_cast<unsigned>(g.code));
      FT_Done_Face(face);
      FT_Done_FreeType(lib);
      return artgen::Image{};
    }
    shapeGlyph(face->glyph->outline, g.code, layout, cell);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      error = "cannot draw character U+" + std::to_string(static_cast<unsigned>(g.code));
      FT_Done_Face(face);
      FT_Done_FreeType(lib);
      return artgen::Image{};
    }
    const FT_GlyphSlot slot = face->glyph;
    const int cx = (g.cell % 8) * cell;
    const int cy = (g.cell / 8) * cell;
    const int w = static_cast<int>(slot->bitmap.width);
    int left = cx + (cell - w) / 2;
    if (fillsCell(g.code)) left = cx + layout.margin + slot->bitmap_left;
    left = std::clamp(left, cx + layout.margin, cx + cell - layout.margin - w);
    int top = cy + layout.baseline - slot->bitmap_top;
    // The game draws a comma 5 units lower than other characters (at 14-unit
    // glyphs about a third of a cell), so its shape sits higher in the cell.
    if (g.code == U',') top -= cell * 14 / 64;
    top = std::clamp(top, cy + layout.firstRow, cy + layout.endRow - static_cast<int>(slot->bitmap.rows));
    blit(img, slot->bitmap, left, top);
    drawSlabSerifs(img, cx, cy, layout, cell, serifsOf(g.code));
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
