// The resource pack container of "menu.dat" and "sounds.dat".
//
// Layout (little-endian): the magic "VEK" 0x02, four unused bytes, then entries
// up to the end of the file. An entry is a name of Windows-1250 bytes ended by
// a zero byte (at most 127 bytes before the zero), a u32 size, and that many
// bytes of one whole file. Names compare byte for byte, so letter case counts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One entry as listed by DataPack::list.
struct DataPackEntry {
    std::string name;     // entry name, the bytes as stored without the zero
    uint32_t size = 0;    // data bytes
    uint64_t offset = 0;  // file offset of the first data byte
};

class DataPack {
public:
    static constexpr uint8_t kMagic[4] = {'V', 'E', 'K', 0x02};
    static constexpr int kNameBufferSize = 128;  // name bytes including the zero

    // Positions `stream` at the first data byte of the first entry named
    // `name` and returns true; `size` receives the entry's data size. Returns
    // false when the magic is wrong, the name is not there, or the pack is
    // damaged before the entry is reached: a name without its zero within 128
    // bytes, a size field cut short, or the entry's data running past the end.
    static bool lookup(std::FILE* stream, const char* name, uint32_t* size = nullptr);

    // Reads the whole entry table. False with a message in `error` when the
    // pack is damaged; `entries` then holds the entries read before the damage.
    static bool list(std::FILE* stream, std::vector<DataPackEntry>& entries, std::string* error = nullptr);

    // Writes a pack holding `entries` (name, data) in order. A name must be
    // 1 to 127 bytes without a zero byte. False with a message when it fails.
    static bool write(const std::string& path, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries,
                      std::string* error = nullptr);
};
