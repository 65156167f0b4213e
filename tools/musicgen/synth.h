// A small synthesiser that renders a parsed score to stereo samples. The
// track is rendered as a loop: every note's tail and the room's echo that run
// past the end are folded back onto the beginning, so the last sample leads
// into the first without a click when the game plays the file round and round.
#pragma once

#include <vector>

#include "tools/musicgen/score.h"

namespace musicgen {

// Rendered stereo samples, -1..1.
struct Audio {
  int rate = 44100;         // samples per second
  std::vector<float> left;  // one value per sample frame
  std::vector<float> right; // as many as left
};

// Renders the whole loop, normalised to a peak of about -1 dB.
Audio renderScore(const Score& score, int rate = 44100);

}  // namespace musicgen
