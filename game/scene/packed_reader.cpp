#include "game/scene/packed_reader.h"

#include <cstring>
#include <new>

namespace game {

namespace {
const unsigned char kPackedMagic[4] = {'V', 'E', 'K', 0x01};
}

PackedReader::PackedReader() { std::memset(&inflater_, 0, sizeof(inflater_)); }

PackedReader::~PackedReader() {
    // The owner is expected to call close(); releasing the inflater and the
    // buffer here as well keeps a forgotten close from leaking memory.
    if (inflaterReady_) inflateEnd(&inflater_);
    delete[] input_;
}

bool PackedReader::open(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    return openStream(f);
}

bool PackedReader::openStream(std::FILE* stream) {
    if (!stream) return false;
    file_ = stream;
    eof_ = 0;
    unsigned char magic[4] = {0, 0, 0, 0};
    size_t got = std::fread(magic, 1, 4, file_);
    if (got == 4 && std::memcmp(magic, kPackedMagic, 4) == 0) {
        packed_ = 1;
        unsigned char unused[4];
        (void)std::fread(unused, 1, 4, file_);
        std::memset(&inflater_, 0, sizeof(inflater_));
        input_ = new (std::nothrow) unsigned char[kInputSize];
        if (!input_) return false;
        if (std::fseek(file_, 8, SEEK_SET) != 0) return false;
        inflater_.next_in = input_;
        inflater_.avail_in = 0;
        if (inflateInit(&inflater_) != Z_OK) return false;
        inflaterReady_ = true;
        return true;
    }
    // The probe read is undone by the rewind, so a plain file reads from offset 0.
    packed_ = 0;
    std::clearerr(file_);
    std::rewind(file_);
    return true;
}

size_t PackedReader::read(void* destination, size_t itemSize, size_t itemCount) {
    if (!file_ || itemSize == 0 || itemCount == 0) return 0;
    if (!packed_) {
        size_t n = std::fread(destination, itemSize, itemCount, file_);
        eof_ = std::feof(file_) ? 1 : 0;
        return n;
    }
    if (!inflaterReady_) return 0;
    const size_t requested = itemSize * itemCount;
    // zlib counts output room in 32 bits; larger requests are filled in pieces.
    unsigned char* out = static_cast<unsigned char*>(destination);
    size_t delivered = 0;
    while (delivered < requested) {
        size_t piece = requested - delivered;
        if (piece > 0x40000000u) piece = 0x40000000u;
        inflater_.next_out = out + delivered;
        inflater_.avail_out = static_cast<uInt>(piece);
        int result = Z_OK;
        for (;;) {
            if (inflater_.avail_in == 0) {
                size_t n = std::fread(input_, 1, kInputSize, file_);
                inflater_.next_in = input_;
                inflater_.avail_in = static_cast<uInt>(n);
                // The last chunk is loaded, even though it is not consumed yet.
                if (n < kInputSize) eof_ = 1;
            }
            result = inflate(&inflater_, Z_NO_FLUSH);
            if (result != Z_OK || inflater_.avail_out == 0) break;
        }
        delivered += piece - inflater_.avail_out;
        if (result == Z_STREAM_END) {
            eof_ = 1;
            return delivered / itemSize;
        }
        if (result != Z_OK) return delivered / itemSize;  // damaged or cut short
    }
    return itemCount;
}

bool PackedReader::close() {
    if (inflaterReady_) {
        inflateEnd(&inflater_);
        inflaterReady_ = false;
    }
    delete[] input_;
    input_ = nullptr;
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    return true;
}

}  // namespace game
