// artgen FONT.ttf OUTDIR [PREVIEWDIR]: draws every picture of "menu.dat" (except
// the font) into OUTDIR as Targa files; PNG copies go to PREVIEWDIR if given.
// artgen --hero OUTDIR: draws the frames of the hero figure as PNG files with
// transparency, for the hero scene's source.
#include <cstdio>
#include <string>

#include "tools/common/usage.h"

#include "tools/artgen/draw.h"
#include "tools/artgen/hero.h"
#include "tools/artgen/pictures.h"

int main(int argc, char** argv) {
  const char* usage = "usage: artgen FONT.ttf OUTDIR [PREVIEWDIR]\n       artgen --hero OUTDIR\n";
  if (tools::asksForHelp(argc, argv)) return tools::printUsage(usage, true);
  if (argc == 3 && std::string(argv[1]) == "--hero") return artgen::writeHeroFrames(argv[2]) ? 0 : 1;
  if (argc < 3) return tools::printUsage(usage, false);
  artgen::setTextFont(argv[1]);
  const std::string outDir = argv[2];
  for (const artgen::Picture& p : artgen::allPictures()) {
    const artgen::Image img = artgen::renderPicture(p);
    if (!artgen::writeFile(outDir + "/" + p.name, artgen::encodeTarga(img))) return 1;
    if (argc > 3) {
      const std::string png = std::string(argv[3]) + "/" + p.name.substr(0, p.name.size() - 4) + ".png";
      artgen::writePng(img, png);
    }
  }
  return 0;
}
