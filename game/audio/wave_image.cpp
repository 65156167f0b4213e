#include "game/audio/wave_image.h"

#include <cstring>

namespace game {

namespace {

// A bounds-checked little-endian view of an image in memory.
class LeView {
public:
    LeView(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}

    bool has(uint64_t offset, uint64_t count) const { return offset <= length_ && count <= length_ - offset; }

    bool u16(uint64_t offset, uint16_t& out) const {
        if (!has(offset, 2)) return false;
        out = static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
        return true;
    }

    bool u32(uint64_t offset, uint32_t& out) const {
        if (!has(offset, 4)) return false;
        out = static_cast<uint32_t>(bytes_[offset]) | (static_cast<uint32_t>(bytes_[offset + 1]) << 8) |
              (static_cast<uint32_t>(bytes_[offset + 2]) << 16) | (static_cast<uint32_t>(bytes_[offset + 3]) << 24);
        return true;
    }

    bool tagIs(uint64_t offset, const char tag[4]) const {
        return has(offset, 4) && std::memcmp(bytes_ + offset, tag, 4) == 0;
    }

private:
    const uint8_t* bytes_;
    size_t length_;
};

}  // namespace

WaveChunk findWaveChunk(const uint8_t* bytes, size_t length, const char id[4]) {
    WaveChunk result;
    if (bytes == nullptr) return result;
    const LeView view(bytes, length);
    if (!view.tagIs(0, "RIFF") || !view.tagIs(8, "WAVE")) return result;
    // 64-bit positions: a 32-bit size near 4 GB cannot wrap the walk around.
    uint64_t pos = 12;
    while (pos < length) {
        uint32_t size = 0;
        if (!view.has(pos, 8) || !view.u32(pos + 4, size)) {
            // A chunk header cut short by the end: the image is truncated.
            result.status = ChunkStatus::Damaged;
            return result;
        }
        if (view.tagIs(pos, id)) {
            if (!view.has(pos + 8, size)) {
                result.status = ChunkStatus::Damaged;
                return result;
            }
            result.status = ChunkStatus::Found;
            result.data = bytes + pos + 8;
            result.size = size;
            return result;
        }
        pos += 8 + static_cast<uint64_t>(size);  // no pad byte after an odd size (intended)
    }
    return result;
}

WaveImage readWaveImage(const uint8_t* bytes, size_t length) {
    WaveImage image;
    const WaveChunk fmt = findWaveChunk(bytes, length, "fmt ");
    if (fmt.status == ChunkStatus::Damaged) {
        image.status = WaveStatus::Damaged;
        return image;
    }
    if (fmt.status == ChunkStatus::Found) {
        // The format is the chunk's first 16 bytes; the extra-size field and
        // anything after it are not read.
        if (fmt.size < 16) {
            image.status = WaveStatus::Damaged;
            return image;
        }
        const LeView f(fmt.data, fmt.size);
        f.u16(0, image.format.formatTag);
        f.u16(2, image.format.channels);
        f.u32(4, image.format.samplesPerSec);
        f.u32(8, image.format.avgBytesPerSec);
        f.u16(12, image.format.blockAlign);
        f.u16(14, image.format.bitsPerSample);
    }
    // Without a "fmt " chunk the format stays all zero, which is not PCM.
    if (image.format.formatTag != platform::kWaveFormatPcm) {
        image.status = WaveStatus::NotPcm;
        return image;
    }
    const WaveChunk data = findWaveChunk(bytes, length, "data");
    if (data.status == ChunkStatus::Damaged) {
        image.status = WaveStatus::Damaged;
        return image;
    }
    if (data.status == ChunkStatus::Found) {
        image.samples = data.data;
        image.sampleBytes = data.size;
    }
    image.status = WaveStatus::Ok;
    return image;
}

}  // namespace game
