// soundgen OUTDIR: writes the menu sound effects as PCM WAVE files into OUTDIR.
#include <cstdio>
#include <string>

#include "tools/artgen/image_out.h"
#include "tools/common/usage.h"
#include "tools/soundgen/effects.h"

int main(int argc, char** argv) {
  const char* usage = "usage: soundgen OUTDIR\n";
  if (tools::asksForHelp(argc, argv)) return tools::printUsage(usage, true);
  if (argc != 2) return tools::printUsage(usage, false);
  for (const soundgen::NamedSound& s : soundgen::menuSounds())
    if (!artgen::writeFile(std::string(argv[1]) + "/" + s.name, soundgen::encodeWave(s.sound))) return 1;
  return 0;
}
