// Fixtures for the audio tests: WAVE images chunk by chunk, PCM signals, Ogg
// Vorbis files encoded with libvorbisenc, the SDL disk driver's output file,
// and level measurements.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/sound/sound_device.h"

namespace fixtures {

// One RIFF chunk: 4-character id and data.
struct Chunk {
    std::string id;              // exactly 4 characters
    std::vector<uint8_t> data;   // the chunk's bytes; its size is written before them
};

// The 16 bytes of a "fmt " chunk (plus `extra` bytes after them).
std::vector<uint8_t> fmtBytes(const platform::WaveFormat& format, size_t extra = 0);

// "RIFF" size "WAVE" and the chunks. With `padOdd`, a pad byte follows every
// odd-sized chunk as RIFF asks; without, chunks follow each other directly.
std::vector<uint8_t> riffWave(const std::vector<Chunk>& chunks, bool padOdd = false);

// A plain PCM WAVE: "fmt " then "data".
std::vector<uint8_t> pcmWave(const platform::WaveFormat& format, const std::vector<uint8_t>& samples);

platform::WaveFormat pcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);

// Interleaved 16-bit stereo sine, `seconds` long, amplitude 0..1.
std::vector<int16_t> stereoSine(double frequency, double seconds, double amplitude, uint32_t rate = 44100);

// 16-bit samples as little-endian bytes.
std::vector<uint8_t> toBytes(const std::vector<int16_t>& samples);

// Encodes interleaved 16-bit stereo at 44.1 kHz to an Ogg Vorbis file; false
// when encoding fails.
bool writeOgg(const std::string& path, const std::vector<int16_t>& stereo, float quality = 0.6f);

// Decodes a whole Ogg Vorbis file to interleaved 16-bit samples (as the game
// would read it); empty when it cannot be opened.
std::vector<int16_t> decodeOgg(const std::string& path);

// A file's bytes; empty when missing.
std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// Sets an environment variable for the object's life.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();

private:
    std::string name_, old_;
    bool hadOld_ = false;
};

// Routes SDL audio into a file through the disk driver. With `realTime` the
// driver paces itself like a sound card; otherwise it writes as fast as it can.
class DiskAudio {
public:
    DiskAudio(const std::string& file, bool realTime);
    // Interleaved 16-bit stereo written so far (read after the device closed).
    std::vector<int16_t> samples() const;

private:
    std::string file_;
    ScopedEnv driver_, out_, delay_;
};

// Energy (sum of squares) of the samples.
double energy(const std::vector<int16_t>& samples);

// 10 * log10(a / b).
double decibels(double energyA, double energyB);

}  // namespace fixtures
