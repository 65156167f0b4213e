// PCM WAVE images as the game's sound effects read them: a "RIFF"/"WAVE"
// header, a 16-byte "fmt " chunk and one "data" chunk of 16-bit samples.
#pragma once

#include <cstdint>
#include <vector>

namespace soundgen {

// Samples in the range -1..1, interleaved by channel.
struct Sound {
  int rate = 44100;              // samples per second
  int channels = 2;              // 1 or 2
  std::vector<float> samples;    // frames * channels values
};

// The whole WAVE file: 16-bit signed PCM, values clipped to -1..1.
std::vector<uint8_t> encodeWave(const Sound& sound);

}  // namespace soundgen
