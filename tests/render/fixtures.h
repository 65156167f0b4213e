// Small fixtures for the rendering tests: a fresh temporary folder, packs and
// Targa files written by our own writers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <utility>
#include <vector>

#include "game/render/data_pack.h"
#include "tools/targa/targa_writer.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// A new, uniquely named folder under /tmp that is deleted with its contents when the object goes
// away; removal errors are ignored.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/pirkel-render-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Only joins the path; nothing is created. file("") gives the folder itself with a trailing
    // separator.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Replaces any existing file, in binary mode so bytes go out unchanged.
inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a missing file gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writePack(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries) {
    std::string error;
    // Throws so that a pack the writer refuses stops the test instead of leaving a missing file.
    if (!DataPack::write(path, entries, &error)) throw std::runtime_error(error);
}

// Raw pack bytes: magic, unused field, then the given entry bytes as they are.
inline Bytes rawPack(const Bytes& entryBytes) {
    // Eight header bytes: "VEK", 0x02, then four zero bytes.
    Bytes out = {'V', 'E', 'K', 0x02, 0, 0, 0, 0};
    out.insert(out.end(), entryBytes.begin(), entryBytes.end());
    return out;
}

// One entry's bytes: name, zero, u32 size, data.
inline Bytes rawEntry(const std::string& name, const Bytes& data) {
    Bytes out(name.begin(), name.end());
    out.push_back(0);
    const uint32_t n = static_cast<uint32_t>(data.size());
    // Little-endian: a size of 258 is written as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// `type` is the Targa image type as stored in the header; these tests use 1, 2, 3, 9 and 10
// (colour-mapped, true colour and grey, plain or run-length).
inline targa::TargaImage image(int type, int width, int height, int bits, Bytes pixels, Bytes colourMap = {},
                               int colourMapFirst = 0) {
    targa::TargaImage img;
    img.type = type;
    img.width = width;
    img.height = height;
    img.bitsPerPixel = bits;
    img.pixels = std::move(pixels);
    img.colourMap = std::move(colourMap);
    img.colourMapFirst = colourMapFirst;
    return img;
}

}  // namespace fixtures
