#include "game/render/byte_stream.h"

#include <climits>

ByteStream::ByteStream(std::FILE* stream, uint64_t limit) : stream_(stream), remaining_(limit) {}

bool ByteStream::readU8(uint8_t& out) {
    if (remaining_ == 0) return false;
    const int c = std::getc(stream_);
    if (c == EOF) {
        remaining_ = 0;
        return false;
    }
    --remaining_;
    out = static_cast<uint8_t>(c);
    return true;
}

bool ByteStream::readU16(uint16_t& out) {
    uint8_t b[2];
    if (!readBytes(b, 2)) return false;
    out = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ByteStream::readU32(uint32_t& out) {
    uint8_t b[4];
    if (!readBytes(b, 4)) return false;
    out = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
          (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool ByteStream::readBytes(uint8_t* out, uint64_t count) {
    if (count > remaining_) {
        remaining_ = 0;
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        if (!readU8(out[i])) return false;
    }
    return true;
}

bool ByteStream::skip(uint64_t count) {
    if (count > remaining_) {
        remaining_ = 0;
        return false;
    }
    // count lies within the limit, which never passes the end of the file.
    if (count > static_cast<uint64_t>(LONG_MAX) || std::fseek(stream_, static_cast<long>(count), SEEK_CUR) != 0) {
        remaining_ = 0;
        return false;
    }
    remaining_ -= count;
    return true;
}

uint8_t ByteStream::byteOr255() {
    uint8_t b;
    return readU8(b) ? b : 255;
}

uint64_t bytesToEnd(std::FILE* stream) {
    const long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(stream);
    std::fseek(stream, here, SEEK_SET);
    return end > here ? static_cast<uint64_t>(end - here) : 0;
}
