/*
 * Builds a complete PCM WAVE image in memory: the "RIFF" and "WAVE" tags, a 16-byte "fmt " chunk,
 * then one "data" chunk of 16-bit samples. Three small helpers append little-endian integers and
 * four-character tags, and encodeWave calls them in the exact order of the header fields, so the
 * 44 header bytes come before the samples.
 */
#include "tools/soundgen/wave_out.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::vector<uint8_t> encodeWave(const Sound& sound) {
  const uint32_t dataBytes = static_cast<uint32_t>(sound.samples.size() * 2);
  const uint16_t align = static_cast<uint16_t>(sound.channels * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  put32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, static_cast<uint16_t>(sound.channels));
  put32(out, static_cast<uint32_t>(sound.rate));
  put32(out, static_cast<uint32_t>(sound.rate) * align);
  put16(out, align);
  put16(out, 16);
  putTag(out, "data");
  put32(out, dataBytes);
  for (float s : sound.samples) {
    // Each value is clipped to -1..1 and scaled by 32767, so 0.5 gives 16384 (16383.5 rounded away
    // from zero) and -1 gives -32767.
    const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
    put16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  // Sample data is always an even number of bytes, so no pad byte is needed.
  return out;
}

}  // namespace soundgen
