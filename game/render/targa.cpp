#include "game/render/targa.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/render/byte_stream.h"
#include "game/render/data_pack.h"

// ---- flsImageClass: the operations a reader does not provide ----

int flsImageClass::open(const char*, int) {
    std::printf("flsImageClass::open(): null pointered virtual function called !\n");
    return 0;
}

void flsImageClass::close() {
    std::printf("flsImageClass::close(): null pointered virtual function called !\n");
}

int flsImageClass::read_image(uint8_t*) {
    std::printf("flsImageClass::read_image(): null pointered virtual function called !\n");
    return 0;
}

int flsImageClass::read_line(uint8_t*) {
    std::printf("flsImageClass::read_line(): null pointered virtual function called !\n");
    return 0;
}

int flsImageClass::write_image(const uint8_t*) {
    std::printf("flsImageClass::write_image(): null pointered virtual function called !\n");
    return 0;
}

int flsImageClass::write_line(const uint8_t*) {
    std::printf("flsImageClass::write_line(): null pointered virtual function called !\n");
    return 0;
}

// ---- flsTargaClass ----

flsTargaClass::~flsTargaClass() {
    if (file != nullptr) std::fclose(file);
}

void flsTargaClass::close() {
    if (openFlag) {
        std::fclose(file);
        // The handle is forgotten as well, so the destructor never closes it twice.
        file = nullptr;
        openFlag = 0;
    }
}

int flsTargaClass::open(const char* container, const char* name, int mode) {
    if (openFlag) return 0;
    if (mode != 0) return 0;
    if (file != nullptr) {  // a failed earlier open may still hold its file
        std::fclose(file);
        file = nullptr;
    }
    const bool packed = container != nullptr && container[0] != '\0';
    const char* path = packed ? container : name;
    if (path == nullptr) return 0;
    // Read-only: the reader never writes, so a pack without write permission
    // (an installed, read-only data folder) still opens.
    file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::printf("error\n");
        return 0;
    }
    if (packed) {
        uint32_t size = 0;
        if (name == nullptr || !DataPack::lookup(file, name, &size)) return 0;
        dataBytes = size;
    } else {
        dataBytes = bytesToEnd(file);
    }
    return readHeader();
}

int flsTargaClass::readHeader() {
    ByteStream in(file, dataBytes);
    colourMapped = 0;
    runLength = 0;
    if (!in.readBytes(header, sizeof header)) return 0;
    switch (header[2]) {
        case 1: colourMapped = 1; break;
        case 2:
        case 3: break;
        case 9: colourMapped = 1; runLength = 1; break;
        case 10: runLength = 1; break;
        default: return 0;
    }
    if (!in.skip(header[0])) return 0;

    std::memset(palette, 0, sizeof palette);
    if (header[1] == 1) {
        const unsigned first = header[3] | (header[4] << 8);
        const unsigned length = header[5] | (header[6] << 8);
        if (header[7] != 24 || first + length > 256) return 0;
        // A true-colour image with a colour map has its map read and ignored.
        if (!in.readBytes(palette + first * 3, length * 3)) return 0;
    }

    width = header[12] | (header[13] << 8);
    height = header[14] | (header[15] << 8);
    bitsPerPixel = header[16];
    topOrigin = (header[17] & 0x20) ? 1 : 0;
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels) return 0;
    dataBytes = in.remaining();

    std::printf("%d, %d, %d\n", width, height, bitsPerPixel);
    openFlag = 1;
    return 1;
}

size_t flsTargaClass::imageBufferSize() const {
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    return header[2] == 3 ? pixels : pixels * 4;
}

namespace {

// How one stored pixel becomes output bytes.
enum class PixelKind { None, SwapBgr, KeepBgr, KeepBgra, Palette, Grey };

PixelKind pixelKind(int type, int bits) {
    switch (type) {
        case 2: return bits == 24 ? PixelKind::SwapBgr : bits == 32 ? PixelKind::KeepBgra : PixelKind::None;
        case 10: return bits == 24 ? PixelKind::KeepBgr : bits == 32 ? PixelKind::KeepBgra : PixelKind::None;
        case 1:
        case 9: return bits == 8 ? PixelKind::Palette : PixelKind::None;
        case 3: return bits == 8 ? PixelKind::Grey : PixelKind::None;
        default: return PixelKind::None;
    }
}

// Reads one stored pixel (missing bytes read as 255) into `stored`.
void readStoredPixel(ByteStream& in, int bytes, uint8_t (&stored)[4]) {
    for (int i = 0; i < bytes; ++i) stored[i] = in.byteOr255();
}

// Writes the output bytes of one stored pixel `s`; returns the bytes written.
template <PixelKind kKind>
inline size_t writePixel(const uint8_t* s, const uint8_t* palette, uint8_t* out) {
    switch (kKind) {
        case PixelKind::SwapBgr:
            out[0] = s[2]; out[1] = s[1]; out[2] = s[0]; out[3] = 255;
            return 4;
        case PixelKind::KeepBgr:
            out[0] = s[0]; out[1] = s[1]; out[2] = s[2]; out[3] = 255;
            return 4;
        case PixelKind::KeepBgra:
            out[0] = s[0]; out[1] = s[1]; out[2] = s[2]; out[3] = s[3];
            return 4;
        case PixelKind::Palette: {
            const uint8_t* entry = palette + s[0] * 3;
            out[0] = entry[2]; out[1] = entry[1]; out[2] = entry[0]; out[3] = 255;
            return 4;
        }
        case PixelKind::Grey:
            out[0] = s[0];
            return 1;
        case PixelKind::None: break;
    }
    return 0;
}

// Writes `count` stored pixels from `in` (bits / 8 bytes each, as pixelKind
// chose the kind); returns the end of the output. One loop per kind, so no
// pixel pays for the choice.
template <PixelKind kKind>
uint8_t* writePixels(const uint8_t* in, uint64_t count, const uint8_t* palette, uint8_t* out) {
    constexpr int kBytes = kKind == PixelKind::KeepBgra                                   ? 4
                           : kKind == PixelKind::SwapBgr || kKind == PixelKind::KeepBgr ? 3
                                                                                          : 1;
    for (uint64_t i = 0; i < count; ++i, in += kBytes) out += writePixel<kKind>(in, palette, out);
    return out;
}

uint8_t* writePixels(PixelKind kind, const uint8_t* in, uint64_t count, const uint8_t* palette, uint8_t* out) {
    switch (kind) {
        case PixelKind::SwapBgr: return writePixels<PixelKind::SwapBgr>(in, count, palette, out);
        case PixelKind::KeepBgr: return writePixels<PixelKind::KeepBgr>(in, count, palette, out);
        case PixelKind::KeepBgra: return writePixels<PixelKind::KeepBgra>(in, count, palette, out);
        case PixelKind::Palette: return writePixels<PixelKind::Palette>(in, count, palette, out);
        case PixelKind::Grey: return writePixels<PixelKind::Grey>(in, count, palette, out);
        case PixelKind::None: break;
    }
    return out;
}

// One stored pixel written `count` times (a run-length packet); returns the end of the output.
uint8_t* repeatPixel(PixelKind kind, const uint8_t (&stored)[4], uint64_t count, const uint8_t* palette,
                     uint8_t* out) {
    uint8_t first[4];
    const size_t n = static_cast<size_t>(writePixels(kind, stored, 1, palette, first) - first);
    for (uint64_t i = 0; i < count; ++i, out += n) std::memcpy(out, first, n);
    return out;
}

}  // namespace

int flsTargaClass::read_image(uint8_t* buffer) {
    if (!openFlag) return 0;
    const PixelKind kind = pixelKind(header[2], bitsPerPixel);
    if (kind == PixelKind::None) return runLength ? 0 : 1;
    const int bytes = bitsPerPixel / 8;
    const uint64_t total = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    ByteStream in(file, dataBytes);
    uint8_t stored[4] = {0, 0, 0, 0};
    uint8_t* out = buffer;

    if (!runLength) {
        // Whole rows at a time; bytes past the end of the data read as 255.
        const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytes);
        std::vector<uint8_t> row(rowBytes);
        for (uint64_t y = 0; y < static_cast<uint64_t>(height); ++y) {
            const size_t got = in.readAvailable(row.data(), rowBytes);
            std::fill(row.begin() + static_cast<std::ptrdiff_t>(got), row.end(), 255);
            out = writePixels(kind, row.data(), static_cast<uint64_t>(width), palette, out);
        }
    } else {
        // Packets may cross row ends; one that runs past the last pixel is cut.
        uint64_t written = 0;
        while (written < total) {
            const uint8_t packet = in.byteOr255();
            if (packet < 128) {
                // A raw packet: its pixels as stored, up to 128 of them.
                uint8_t raw[128 * 4];
                const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(packet) + 1, total - written);
                const size_t want = static_cast<size_t>(count) * static_cast<size_t>(bytes);
                std::fill(raw + in.readAvailable(raw, want), raw + want, 255);
                out = writePixels(kind, raw, count, palette, out);
                written += count;
            } else {
                readStoredPixel(in, bytes, stored);
                const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(packet - 127), total - written);
                out = repeatPixel(kind, stored, count, palette, out);
                written += count;
            }
        }
    }
    dataBytes = in.remaining();
    return 1;
}
