/*
 * Decodes an Ogg Vorbis file through vorbisfile into 16-bit signed little-endian PCM and hands it
 * out in requests of any size. open keeps the path and the decoder state, and close releases them.
 * read first drains bytes left over from an earlier piece, then decodes more, and parks the
 * surplus of the last piece for the next call. restart reopens the kept path from the beginning.
 */
#include "game/audio/ogg_source.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace game {

OggSource::OggSource() : decoder_(new OggVorbis_File) {}

OggSource::~OggSource() { close(); }

bool OggSource::open(const std::string& path) {
    close();
    endOfStream_ = false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    // The path is kept even when the decoder then fails, so restart tries the same file again.
    path_ = path;
    if (ov_open(file, decoder_.get(), nullptr, 0) < 0) {
        // On failure the decoder does not take the file over.
        std::fclose(file);
        return false;
    }
    decoderOpen_ = true;
    return true;
}

int32_t OggSource::read(uint8_t* destination, int32_t length) {
    if (length <= 0) return 0;
    int32_t delivered = 0;
    if (leftoverCount_ > 0) {
        // A request smaller than the leftover takes only what fits; the rest waits.
        const int32_t n = std::min(leftoverCount_, length);
        std::memcpy(destination, leftover_.data(), n);
        // Shifting the rest to the front keeps the leftover starting at index 0; with 1000 bytes
        // waiting and a request of 300, 700 bytes move down.
        std::memmove(leftover_.data(), leftover_.data() + n, leftoverCount_ - n);
        leftoverCount_ -= n;
        delivered = n;
        if (delivered == length) return delivered;
    }
    if (!decoderOpen_) {
        endOfStream_ = true;
        return delivered;
    }
    char piece[kPieceBytes];
    for (;;) {
        int bitstream = 0;
        const long n = ov_read(decoder_.get(), piece, kPieceBytes, 0 /*little-endian*/, 2 /*16-bit*/,
                               1 /*signed*/, &bitstream);
        if (n <= 0) {
            // The end, or a decoding error, which the caller treats as the end.
            leftoverCount_ = 0;
            endOfStream_ = true;
            return delivered;
        }
        const int32_t got = static_cast<int32_t>(n);
        if (delivered + got <= length) {
            std::memcpy(destination + delivered, piece, got);
            delivered += got;
            if (delivered == length) return delivered;
        } else {
            // Example: length 5000, 2000 delivered and a 4096-byte piece give fits 3000, and 1096
            // bytes wait; a piece is at most kPieceBytes, so the surplus always fits in leftover_.
            const int32_t fits = length - delivered;
            std::memcpy(destination + delivered, piece, fits);
            leftoverCount_ = got - fits;
            std::memcpy(leftover_.data(), piece + fits, leftoverCount_);
            return length;
        }
    }
}

void OggSource::restart() {
    close();
    leftoverCount_ = 0;
    // open assigns path_ from its argument, so a local copy is passed rather than a reference to
    // that same member.
    const std::string path = path_;
    open(path);
}

void OggSource::close() {
    if (!decoderOpen_) return;
    ov_clear(decoder_.get());
    decoderOpen_ = false;
}

}  // namespace game
