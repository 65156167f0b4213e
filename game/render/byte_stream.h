// A small bounds-checked reader of little-endian fields over a C stream.
//
// The resource formats are read through a buffer of the reader's own, filled
// with one fread call per piece (not one locked getc per byte). Pieces start
// small after a start or a skip (a pack's entry headers are a few bytes among
// large entries) and double while reading goes on. The reader never
// goes beyond a byte limit (the end of the file, or the end of one entry of a
// resource pack), so a damaged size field cannot make it read another entry's
// bytes or run past the data it was given. When the reader goes away, the
// stream is put back to the first byte it did not hand out, so code that goes
// on with the stream (the data of a pack entry after its header) finds it where
// a byte-by-byte reader would have left it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class ByteStream {
public:
    // Reads from the stream's current position; at most `limit` bytes.
    ByteStream(std::FILE* stream, uint64_t limit);
    // Puts the stream back to the first byte not handed out.
    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // Each returns false, leaving `out` untouched, when the bytes are not there.
    bool readU8(uint8_t& out) {
        if (next_ == end_ && !refill()) return false;
        out = *next_++;
        --remaining_;
        return true;
    }
    bool readU16(uint16_t& out);
    bool readU32(uint32_t& out);
    bool readBytes(uint8_t* out, uint64_t count);
    // Up to `count` bytes, as many as the limit and the file still hold; the
    // number delivered.
    size_t readAvailable(uint8_t* out, size_t count);
    bool skip(uint64_t count);

    // One byte of image data; past the end it gives 255 and raises no error.
    uint8_t byteOr255() {
        uint8_t b;
        return readU8(b) ? b : 255;
    }

    // Bytes that may still be read.
    uint64_t remaining() const { return remaining_; }

private:
    static constexpr size_t kBufferSize = 16384;  // largest piece fetched per fread
    static constexpr size_t kFirstPiece = 512;    // first piece after a start or a skip

    // Fetches the next piece (at most up to the limit); false at the limit or
    // the end of the file, which then ends the reading.
    bool refill();
    size_t buffered() const { return static_cast<size_t>(end_ - next_); }

    std::FILE* stream_;              // not owned
    uint64_t remaining_;             // bytes left before the limit, the buffered ones included
    uint8_t buffer_[kBufferSize];    // bytes fetched from the stream
    const uint8_t* next_ = buffer_;  // next byte to hand out
    const uint8_t* end_ = buffer_;   // end of the fetched bytes
    size_t piece_ = kFirstPiece;     // bytes the next fetch asks for: doubles while reading goes on
};

// Bytes from the stream's current position to the end of the file; 0 when the
// stream cannot be positioned. The position is left where it was.
uint64_t bytesToEnd(std::FILE* stream);
