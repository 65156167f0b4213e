// The game's bitmap font: which character goes into which of the 64 cells of
// the 8 x 8 glyph grid, and the rendering of both font images.
#pragma once

#include <string>
#include <vector>

#include "tools/artgen/image_out.h"

namespace fontgen {

// One glyph of the grid: the cell it fills and the Unicode character drawn there.
struct GlyphCell {
  int cell;        // 0..63, row-major from the top-left of the image
  char32_t code;   // character rendered into the cell (capitals for the accented ones)
};

// Every cell the game's character map sends a character to; cell 0 stays blank.
const std::vector<GlyphCell>& glyphCells();

// Where glyphs sit in a cell of `cell` pixels (rows counted from the cell's top).
struct GlyphLayout {
  int baseline;   // row just below the capitals' feet
  int capHeight;  // rows from the baseline up to the top of a capital without accent
  int margin;     // columns left free on each side of a glyph that fills its cell
  int firstRow;   // topmost row a glyph may ink
  int endRow;     // row below the lowest a glyph may ink (the rows below show in the next cell)
};
GlyphLayout glyphLayout(int cell);

// True for glyphs drawn across the whole cell width between the margins:
// capitals and digits (narrow capitals get slab serifs to fill it), and the
// signs as wide as a letter. Narrow punctuation keeps its own shape, centred.
bool fillsCell(char32_t code);

// Renders the glyph grid (grey, `size` x `size`, glyph shapes white on black)
// from the font file; empty image and a message in `error` on failure.
artgen::Image renderGlyphGrid(const std::string& fontPath, int size, std::string& error);

// The colour image: a soft warm pattern that tiles seamlessly in both directions.
artgen::Image renderColourPattern(int size);

}  // namespace fontgen
