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

// Renders the glyph grid (grey, `size` x `size`, glyph shapes white on black)
// from the font file; empty image and a message in `error` on failure.
artgen::Image renderGlyphGrid(const std::string& fontPath, int size, std::string& error);

// The colour image: a soft warm pattern that tiles seamlessly in both directions.
artgen::Image renderColourPattern(int size);

}  // namespace fontgen
