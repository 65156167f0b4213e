// A small bounds-checked reader of little-endian fields over a C stream.
//
// The resource formats are read one byte at a time through the stream's own
// buffer. The reader never goes beyond a byte limit (the end of the file, or
// the end of one entry of a resource pack), so a damaged size field cannot make
// it read another entry's bytes or run past the data it was given.
#pragma once

#include <cstdint>
#include <cstdio>

class ByteStream {
public:
    // Reads from the stream's current position; at most `limit` bytes.
    ByteStream(std::FILE* stream, uint64_t limit);

    // Each returns false, leaving `out` untouched, when the bytes are not there.
    bool readU8(uint8_t& out);
    bool readU16(uint16_t& out);
    bool readU32(uint32_t& out);
    bool readBytes(uint8_t* out, uint64_t count);
    bool skip(uint64_t count);

    // One byte of image data; past the end it gives 255 and raises no error.
    uint8_t byteOr255();

    // Bytes that may still be read.
    uint64_t remaining() const { return remaining_; }

private:
    std::FILE* stream_;   // not owned
    uint64_t remaining_;  // bytes left before the limit
};

// Bytes from the stream's current position to the end of the file; 0 when the
// stream cannot be positioned. The position is left where it was.
uint64_t bytesToEnd(std::FILE* stream);
