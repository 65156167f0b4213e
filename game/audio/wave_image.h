// Reading a WAVE image held in memory: chunk search and the PCM format.
//
// The chunk search walks the chunks from offset 12 and advances by 8 + the
// chunk's size, without the pad byte that RIFF asks for after an odd-sized
// chunk. This is intended: the game's sound files were written that way, so an
// odd chunk before "data" is followed directly by the next chunk, and a file
// whose writer did add the pad byte is not read correctly (its later chunks
// are not found).
//
// Everything is bounds-checked: a chunk header cut short by the end of the
// image, or a wanted chunk whose data runs past the end, makes the image
// damaged. A walk that steps past the end finds no chunk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sound/sound_device.h"

namespace game {

enum class ChunkStatus {
    Found,    // data and size are valid and inside the image
    Missing,  // no such chunk (or not a RIFF WAVE image at all)
    Damaged,  // the image ends inside a chunk header, or inside the wanted chunk's data
};

struct WaveChunk {
    ChunkStatus status = ChunkStatus::Missing;  // outcome of the search
    const uint8_t* data = nullptr;              // first data byte when Found
    uint32_t size = 0;                          // data bytes as the chunk header says
};

// Finds the first chunk named `id` (4 characters, e.g. "fmt ", "data").
WaveChunk findWaveChunk(const uint8_t* bytes, size_t length, const char id[4]);

enum class WaveStatus {
    Ok,          // format and samples are valid
    NotPcm,      // no "fmt " chunk, or a format tag other than 1
    Damaged,     // a chunk runs past the end, or "fmt " is shorter than 16 bytes
};

// What an effect is built from.
struct WaveImage {
    WaveStatus status = WaveStatus::NotPcm;   // outcome of reading
    platform::WaveFormat format;              // the first 16 bytes of "fmt "
    const uint8_t* samples = nullptr;         // the "data" chunk; nullptr when there is none
    uint32_t sampleBytes = 0;                 // its size; 0 without a "data" chunk
};

// Reads the format and the sample data of a whole WAVE image. A missing
// "data" chunk is not an error: the image then has no samples.
WaveImage readWaveImage(const uint8_t* bytes, size_t length);

}  // namespace game
