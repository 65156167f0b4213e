// fontgen FONT.ttf OUTDIR [PREVIEWDIR]: writes the game's font images
// "font_a.tga" (glyph grid, 8-bit grey) and "font_c.tga" (colour pattern).
#include <cstdio>
#include <string>

#include "tools/common/usage.h"

#include "tools/artgen/image_out.h"
#include "tools/fontgen/glyph_grid.h"

int main(int argc, char** argv) {
  const char* usage = "usage: fontgen FONT.ttf OUTDIR [PREVIEWDIR]\n";
  // A help request prints the usage as a success; fewer than two arguments print it as an error,
  // before any rendering is done.
  if (tools::asksForHelp(argc, argv)) return tools::printUsage(usage, true);
  if (argc < 3) return tools::printUsage(usage, false);
  const std::string outDir = argv[2];
  std::string error;
  // renderGlyphGrid reports failure by returning an image with no pixels and filling error, which
  // is printed here.
  const artgen::Image glyphs = fontgen::renderGlyphGrid(argv[1], 512, error);
  if (glyphs.pixels.empty()) {
    std::fprintf(stderr, "fontgen: %s\n", error.c_str());
    return 1;
  }
  const artgen::Image colour = fontgen::renderColourPattern(256);
  if (!artgen::writeFile(outDir + "/font_a.tga", artgen::encodeTarga(glyphs)) ||
      !artgen::writeFile(outDir + "/font_c.tga", artgen::encodeTarga(colour)))
    return 1;
  // The optional third argument adds PNG previews of both images; their write results are not
  // checked, so they never change the exit status.
  if (argc > 3) {
    artgen::writePng(glyphs, std::string(argv[3]) + "/font_a.png");
    artgen::writePng(colour, std::string(argv[3]) + "/font_c.png");
  }
  return 0;
}
