/*
 * Builds WAVE images, PCM signals and Ogg files for the audio tests, and reads back and measures
 * what the audio code produced. Little-endian writers feed the "fmt " and RIFF builders, which
 * pcmWave combines into a plain PCM image. Ogg files go out through the music generator's encoder
 * and come back through libvorbisfile. TempDir and ScopedEnv tie a folder and an environment
 * variable to an object's lifetime. DiskAudio uses three ScopedEnv members to send SDL output to a
 * file, which samples() turns back into 16-bit values.
 */
#include "tests/audio/audio_fixtures.h"

#include "tools/musicgen/ogg_out.h"

#include <vorbis/vorbisfile.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fixtures {

namespace {

// Writes the low byte first and drops the upper 16 bits of v; for example 0x1234 becomes 0x34,
// 0x12.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// The low half goes first, so all four bytes end up least significant first.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

// Writes the fields in the order of the 16-byte fmt layout, then appends zero bytes; for example
// extra 3 gives a 19-byte, odd-sized chunk.
std::vector<uint8_t> fmtBytes(const platform::WaveFormat& f, size_t extra) {
    std::vector<uint8_t> out;
    put16(out, f.formatTag);
    put16(out, f.channels);
    put32(out, f.samplesPerSec);
    put32(out, f.avgBytesPerSec);
    put16(out, f.blockAlign);
    put16(out, f.bitsPerSample);
    out.resize(out.size() + extra, 0);
    return out;
}

// Each chunk is its id, its data size and its data. The RIFF size counts "WAVE" plus every chunk
// including pad bytes; for example one 3-byte chunk with padOdd gives 4 + 8 + 3 + 1 = 16.
std::vector<uint8_t> riffWave(const std::vector<Chunk>& chunks, bool padOdd) {
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    for (const Chunk& c : chunks) {
        // Copies exactly the first four characters, so c.id must hold at least four.
        body.insert(body.end(), c.id.begin(), c.id.begin() + 4);
        put32(body, static_cast<uint32_t>(c.data.size()));
        body.insert(body.end(), c.data.begin(), c.data.end());
        // The pad byte is not counted in the chunk's own size field, only in the RIFF size.
        if (padOdd && c.data.size() % 2 == 1) body.push_back(0);
    }
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> pcmWave(const platform::WaveFormat& format, const std::vector<uint8_t>& samples) {
    return riffWave({{"fmt ", fmtBytes(format)}, {"data", samples}});
}

// Stereo 16-bit at 44100 gives blockAlign 2 * 16 / 8 = 4 and avgBytesPerSec 176400. A 24-bit
// stereo format gives blockAlign 6.
platform::WaveFormat pcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    platform::WaveFormat f;
    f.formatTag = platform::kWaveFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    f.bitsPerSample = bits;
    return f;
}

std::vector<int16_t> stereoSine(double frequency, double seconds, double amplitude, uint32_t rate) {
    // The frame count is rounded, so 0.25 s at 44100 gives 11025 frames.
    const size_t frames = static_cast<size_t>(std::lround(seconds * rate));
    std::vector<int16_t> out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double s = amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate);
        // Both channels get the same value, and frame 0 is always exactly zero because sin(0) is
        // 0.
        out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(std::lround(s));
    }
    return out;
}

std::vector<uint8_t> toBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    // Casting to uint16_t keeps the two's-complement bit pattern, so -1 becomes FF FF.
    for (int16_t s : samples) put16(out, static_cast<uint16_t>(s));
    return out;
}

bool writeOgg(const std::string& path, const std::vector<int16_t>& stereo, float quality) {
    // The music generator's encoder: the same fixed serial number, so the same samples give the same file.
    musicgen::Audio audio;
    // An odd trailing sample is ignored, because frames is size / 2.
    const size_t frames = stereo.size() / 2;
    audio.left.resize(frames);
    audio.right.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        // Dividing by 32768 maps -32768..32767 onto -1..just below 1.
        audio.left[i] = stereo[2 * i] / 32768.0f;
        audio.right[i] = stereo[2 * i + 1] / 32768.0f;
    }
    const std::vector<uint8_t> bytes = musicgen::encodeOgg(audio, quality, "");
    if (bytes.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is the left operand, so the file is always closed. The result is false if either the
    // write or the close failed.
    return std::fclose(file) == 0 && written;
}

std::vector<int16_t> decodeOgg(const std::string& path) {
    std::vector<int16_t> out;
    OggVorbis_File vf;
    // ov_fopen returns 0 on success; any other result leaves out empty.
    if (ov_fopen(path.c_str(), &vf) != 0) return out;
    char piece[4096];
    int bitstream = 0;
    long n;
    std::vector<uint8_t> bytes;
    while ((n = ov_read(&vf, piece, sizeof piece, 0, 2, 1, &bitstream)) > 0) bytes.insert(bytes.end(), piece, piece + n);
    ov_clear(&vf);
    // An odd trailing byte is dropped.
    out.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
    return out;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // The extra parentheses stop the first argument from being parsed as a function declaration.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    // Failures are not reported, so callers see them only when they read the file back.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pirkel-audio-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp replaces the trailing X characters in place, so it needs this writable,
    // NUL-terminated copy. On failure dir_ stays empty and path() yields "/name".
    if (mkdtemp(buf.data())) dir_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        // The old value is copied into old_ before setenv runs, because setenv may invalidate the
        // pointer getenv returned.
        old_ = old;
        hadOld_ = true;
    }
    // A null value unsets the variable for the object's life instead of setting it.
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    // Puts back the earlier value, or removes the variable if there was none.
    if (hadOld_) {
        setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

// Members are built in declaration order and destroyed in reverse, so the three variables are
// restored after the object goes. Without realTime the delay is forced to "0"; with it the
// variable is unset.
DiskAudio::DiskAudio(const std::string& file, bool realTime)
    : file_(file),
      driver_("SDL_AUDIODRIVER", "disk"),
      out_("SDL_DISKAUDIOFILE", file.c_str()),
      delay_("SDL_DISKAUDIODELAY", realTime ? nullptr : "0") {}

std::vector<int16_t> DiskAudio::samples() const {
    // Reads the whole file on every call and treats it as little-endian 16-bit samples.
    const std::vector<uint8_t> bytes = readFile(file_);
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    }
    return out;
}

double energy(const std::vector<int16_t>& samples) {
    double sum = 0;
    // For example {3, -4} gives 25. Halving every sample quarters the energy, which is about -6.02
    // dB.
    for (int16_t s : samples) sum += static_cast<double>(s) * s;
    return sum;
}

double decibels(double energyA, double energyB) { return 10.0 * std::log10(energyA / energyB); }

}  // namespace fixtures
