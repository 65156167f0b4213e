// soundgen OUTDIR: writes the menu sound effects as PCM WAVE files into OUTDIR.
#include <cstdio>
#include <string>

#include "tools/artgen/image_out.h"
#include "tools/soundgen/effects.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen OUTDIR\n");
    return 2;
  }
  for (const soundgen::NamedSound& s : soundgen::menuSounds())
    if (!artgen::writeFile(std::string(argv[1]) + "/" + s.name, soundgen::encodeWave(s.sound))) return 1;
  return 0;
}
