// The menu sound effects, synthesised: short, soft and light-hearted.
#pragma once

#include <string>
#include <vector>

#include "tools/soundgen/wave_out.h"

namespace soundgen {

// One named effect of "sounds.dat".
struct NamedSound {
  std::string name;  // entry name, e.g. "Select.wav"
  Sound sound;       // 44.1 kHz stereo
};

// "Select.wav", "Enter.wav", "Back.wav" and "Die.wav", always the same samples.
std::vector<NamedSound> menuSounds();

}  // namespace soundgen
