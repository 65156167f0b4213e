// An Ogg Vorbis file decoded to 16-bit signed little-endian PCM.
//
// The decoder (vorbisfile) hands out pieces of up to 4,096 bytes; what does not
// fit into a request waits in the leftover buffer for the next one. The file's
// own rate and channel count are not looked at: the game's music is 44.1 kHz
// stereo and is played as such.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct OggVorbis_File;

namespace game {

class OggSource {
public:
    static constexpr int32_t kPieceBytes = 4096;  // one decode call, and the leftover's size

    OggSource();
    // Closes the decoder if it is still open (which closes the file).
    virtual ~OggSource();
    OggSource(const OggSource&) = delete;
    OggSource& operator=(const OggSource&) = delete;

    // Clears endOfStream, opens the file ("rb") and the decoder on it; false
    // when either fails (the file is then closed again). An open decoder is
    // closed first.
    bool open(const std::string& path);

    // Delivers up to `length` bytes: the leftover first, then decoded pieces.
    // Fewer bytes than asked only at the end of the stream or on a decoding
    // error, which both set endOfStream. Nothing is delivered without an open
    // decoder.
    int32_t read(uint8_t* destination, int32_t length);

    // Closes, forgets the leftover and opens the kept path again.
    void restart();

    // Closes the decoder and its file; nothing when not open.
    void close();

    bool isOpen() const { return decoderOpen_; }
    bool endOfStream() const { return endOfStream_; }
    int32_t leftoverCount() const { return leftoverCount_; }
    const std::string& path() const { return path_; }

private:
    bool endOfStream_ = false;                        // the decoder delivered its last sample
    std::unique_ptr<OggVorbis_File> decoder_;         // vorbisfile state
    bool decoderOpen_ = false;                        // decoder_ holds an open file
    std::array<uint8_t, kPieceBytes> leftover_{};     // decoded bytes not yet delivered
    int32_t leftoverCount_ = 0;                       // bytes waiting in leftover_
    std::string path_;                                // kept for reopening
};

}  // namespace game
