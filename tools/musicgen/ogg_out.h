// Ogg Vorbis encoding of rendered music (libvorbisenc), with a fixed stream
// serial number so the same samples always give the same file bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/musicgen/synth.h"

namespace musicgen {

// The whole Ogg file for stereo audio at `quality` (-0.1 .. 1); empty on failure.
std::vector<uint8_t> encodeOgg(const Audio& audio, float quality, const std::string& title);

}  // namespace musicgen
