/*
 * Implements the buffered reader: refill fetches growing pieces into buffer_, the reads and skip
 * hand bytes out of it or go to the stream directly, and the destructor seeks back over what was
 * fetched but not handed out. remaining_ drops only as bytes are handed out or skipped, and a
 * failed read or skip sets it to 0, so every later read fails too.
 */
#include "game/render/byte_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>

ByteStream::ByteStream(std::FILE* stream, uint64_t limit) : stream_(stream), remaining_(limit) {}

ByteStream::~ByteStream() {
    // Buffered bytes lie behind the stream's position; seeking back by their count leaves it at
    // the first byte not delivered.
    if (buffered() > 0) std::fseek(stream_, -static_cast<long>(buffered()), SEEK_CUR);
}

bool ByteStream::refill() {
    next_ = end_ = buffer_;
    if (remaining_ == 0) return false;
    // Pieces run 512, 1024, 2048 up to 16384 bytes, each cut to the limit: with 300 bytes left,
    // 300 are asked for.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(piece_, remaining_));
    piece_ = std::min(piece_ * 2, kBufferSize);
    const size_t got = std::fread(buffer_, 1, want, stream_);
    end_ = buffer_ + got;
    if (got < want) remaining_ = got;  // the file ends before the limit
    return got > 0;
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
    // A count past the limit fails before anything is read; a short read also empties remaining_.
    if (count > remaining_ || readAvailable(out, static_cast<size_t>(count)) < count) {
        remaining_ = 0;
        return false;
    }
    return true;
}

size_t ByteStream::readAvailable(uint8_t* out, size_t count) {
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, remaining_));
    size_t done = 0;
    while (done < wanted) {
        if (next_ == end_) {
            // What the buffer held is handed out; a large rest comes straight from the stream.
            if (wanted - done >= kBufferSize) {
                const size_t got = std::fread(out + done, 1, wanted - done, stream_);
                done += got;
                remaining_ -= got;
                if (done < wanted) remaining_ = 0;  // the file ends before the limit
                break;
            }
            if (!refill()) break;
        }
        // Copies from the buffer at most what is still wanted; the loop refills until done or
        // until the file ends.
        const size_t n = std::min(wanted - done, buffered());
        std::memcpy(out + done, next_, n);
        next_ += n;
        remaining_ -= n;
        done += n;
    }
    return done;
}

bool ByteStream::skip(uint64_t count) {
    if (count > remaining_) {
        remaining_ = 0;
        return false;
    }
    if (count <= buffered()) {
        next_ += count;
        remaining_ -= count;
        return true;
    }
    // Past the buffer: the stream stands at the end of the buffered bytes.
    const uint64_t beyond = count - buffered();
    next_ = end_ = buffer_;
    piece_ = kFirstPiece;
    // count lies within the limit, which never passes the end of the file.
    if (beyond > static_cast<uint64_t>(LONG_MAX) || std::fseek(stream_, static_cast<long>(beyond), SEEK_CUR) != 0) {
        remaining_ = 0;
        return false;
    }
    remaining_ -= count;
    return true;
}

uint64_t bytesToEnd(std::FILE* stream) {
    // A stream whose position cannot be read or moved gives 0.
    const long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(stream);
    std::fseek(stream, here, SEEK_SET);
    return end > here ? static_cast<uint64_t>(end - here) : 0;
}
