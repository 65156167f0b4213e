// musicgen SCORE OUT.ogg [--wav OUT.wav]: renders a score to an Ogg Vorbis
// track (44.1 kHz stereo), optionally also as WAVE for listening checks.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/artgen/image_out.h"
#include "tools/common/usage.h"
#include "tools/musicgen/ogg_out.h"
#include "tools/musicgen/score.h"
#include "tools/musicgen/synth.h"
#include "tools/soundgen/wave_out.h"

int main(int argc, char** argv) {
  const char* usage = "usage: musicgen SCORE OUT.ogg [--wav OUT.wav]\n";
  if (tools::asksForHelp(argc, argv)) return tools::printUsage(usage, true);
  // Only two forms are accepted: two arguments, or two followed by --wav and a path; anything else
  // prints the usage as an error.
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--wav")) return tools::printUsage(usage, false);
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "musicgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  musicgen::Score score;
  std::string error;
  if (!musicgen::parseScore(text.str(), score, error)) {
    // parseScore's text has the form "line N: message"; skipping its first four characters drops
    // the word line, so the file name takes its place.
    std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str() + 4);  // "file:N: message"
    return 1;
  }
  const musicgen::Audio audio = musicgen::renderScore(score);
  // 0.3 is the Vorbis quality on the -0.1 to 1 scale, and the score's title is stored as a comment
  // tag.
  const std::vector<uint8_t> ogg = musicgen::encodeOgg(audio, 0.3f, score.title);
  if (ogg.empty()) {
    std::fprintf(stderr, "musicgen: encoding failed\n");
    return 1;
  }
  if (!artgen::writeFile(argv[2], ogg)) return 1;
  if (argc == 5) {
    soundgen::Sound s;
    s.rate = audio.rate;
    s.channels = 2;
    // WAVE samples are interleaved frame by frame, left then right, so the sound gets two entries
    // per rendered frame.
    for (size_t i = 0; i < audio.left.size(); ++i) {
      s.samples.push_back(audio.left[i]);
      s.samples.push_back(audio.right[i]);
    }
    if (!artgen::writeFile(argv[4], soundgen::encodeWave(s))) return 1;
  }
  std::printf("%s: %.1f s\n", argv[2], static_cast<double>(audio.left.size()) / audio.rate);
  return 0;
}
