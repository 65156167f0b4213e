// Reads a scene file that is stored either plain or packed with zlib, behind
// one fread-like interface. A packed file starts with "VEK" 0x01, four unused
// bytes, then one zlib stream whose inflated bytes are the plain file from
// offset 0. Any other file (also one shorter than four bytes) is plain.
//
// A large packed file can be inflated ahead on a worker thread
// (startReadAhead), so that inflating the next piece overlaps whatever the
// caller does with this one; read() keeps its contract either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <zlib.h>

namespace game {

class PackedReader {
public:
    static constexpr size_t kInputSize = 0x20000;  // compressed bytes fetched per refill

    PackedReader();
    virtual ~PackedReader();  // does not close the file: close() does
    PackedReader(const PackedReader&) = delete;
    PackedReader& operator=(const PackedReader&) = delete;

    // Opens the file for binary reading and detects its form. False when it
    // cannot be opened or, when packed, the inflater cannot be set up.
    bool open(const std::string& path);
    // Same as open() for a stream that is already open (the reader takes it
    // over and closes it in close()); used for in-memory streams.
    bool openStream(std::FILE* stream);

    // The fread contract: fills up to itemSize * itemCount bytes and returns
    // the number of whole items delivered. A partly filled last item is not
    // counted, but its bytes are in the destination.
    size_t read(void* destination, size_t itemSize, size_t itemCount);

    // From now on a worker thread inflates up to a few pieces ahead of read().
    // Only for a packed file, before its first read(); false (and nothing
    // changes) otherwise. close() and the destructor stop the worker.
    bool startReadAhead();

    // Closes the file, ends the inflater and frees the input buffer. Always true.
    bool close();

    bool eof() const { return eof_ != 0; }
    bool packed() const { return packed_ != 0; }

private:
    struct ReadAhead;

    // The packed path of read(): inflates up to `requested` bytes and sets
    // `loadedLast` once the last chunk of the file has been loaded. Runs on
    // the worker while reading ahead, on the caller's thread otherwise.
    size_t inflateInto(unsigned char* out, size_t requested, int32_t& loadedLast);
    void stopReadAhead();

    int32_t eof_ = 0;             // end of input reached (packed: last chunk loaded)
    int32_t packed_ = 0;          // 1 when the file carries the packed magic
    std::FILE* file_ = nullptr;   // the open file
    z_stream inflater_;           // valid only while packed_ is 1 and open
    bool inflaterReady_ = false;  // inflateInit succeeded and inflateEnd is due
    unsigned char* input_ = nullptr;  // kInputSize bytes of compressed input
    bool readStarted_ = false;    // read() was called at least once
    std::unique_ptr<ReadAhead> ahead_;  // the worker and its pieces, while reading ahead
};

}  // namespace game
