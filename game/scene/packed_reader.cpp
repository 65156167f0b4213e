#include "game/scene/packed_reader.h"

#ifdef __linux__
#include <pthread.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace game {

namespace {
const unsigned char kPackedMagic[4] = {'V', 'E', 'K', 0x01};
}

// The worker inflates into a ring of pieces; read() copies out of them in
// order. A piece is either free (the worker's) or filled (the reader's).
// Memory stays at kPieceCount pieces whatever the file holds.
struct PackedReader::ReadAhead {
    static constexpr size_t kPieceSize = 256u << 10;
    static constexpr size_t kPieceCount = 4;

    struct Piece {
        std::vector<unsigned char> bytes = std::vector<unsigned char>(kPieceSize);
        size_t size = 0;          // bytes inflated into it
        int32_t loadedLast = 0;   // the file's last chunk was loaded when it was filled
        bool filled = false;      // holds bytes not yet handed to read()
    };

    Piece pieces[kPieceCount];
    std::mutex lock;
    std::condition_variable changed;  // a piece was filled or freed, or stop was asked
    bool stop = false;                // the reader is closing: the worker ends
    bool finished = false;            // the worker delivered its last piece
    size_t readPiece = 0;             // piece read() takes from next
    size_t readOffset = 0;            // bytes of it already handed out
    std::thread worker;

    // The worker: fills free pieces in ring order until the data ends (a
    // piece not filled to the brim) or stop is asked.
    void run(PackedReader& reader) {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "scene-inflate");  // tells it apart in profiles and debuggers
#endif
        int32_t loadedLast = 0;
        for (size_t next = 0;; next = (next + 1) % kPieceCount) {
            Piece& piece = pieces[next];
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stop || !piece.filled; });
                if (stop) return;
            }
            const size_t got = reader.inflateInto(piece.bytes.data(), kPieceSize, loadedLast);
            std::lock_guard<std::mutex> hold(lock);
            piece.size = got;
            piece.loadedLast = loadedLast;
            piece.filled = true;
            if (got < kPieceSize) finished = true;
            changed.notify_all();
            if (finished) return;
        }
    }

    // Copies up to `requested` bytes out of filled pieces, waiting for the
    // worker where it has not got that far; fewer only at the end of the data.
    size_t take(unsigned char* out, size_t requested, int32_t& eof) {
        size_t delivered = 0;
        std::unique_lock<std::mutex> hold(lock);
        while (delivered < requested) {
            Piece& piece = pieces[readPiece];
            changed.wait(hold, [&] { return piece.filled; });
            eof = piece.loadedLast;
            const size_t n = std::min(requested - delivered, piece.size - readOffset);
            hold.unlock();
            std::memcpy(out + delivered, piece.bytes.data() + readOffset, n);
            hold.lock();
            delivered += n;
            readOffset += n;
            if (readOffset < piece.size) continue;
            // The piece is used up. A short one was the last: the data ends here.
            const bool last = piece.size < kPieceSize;
            if (last) {
                eof = 1;
                readOffset = piece.size;
                break;
            }
            piece.filled = false;
            readPiece = (readPiece + 1) % kPieceCount;
            readOffset = 0;
            changed.notify_all();
        }
        return delivered;
    }
};

PackedReader::PackedReader() { std::memset(&inflater_, 0, sizeof(inflater_)); }

PackedReader::~PackedReader() {
    // The owner is expected to call close(); releasing the inflater and the
    // buffer here as well keeps a forgotten close from leaking memory.
    stopReadAhead();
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
    readStarted_ = true;
    if (!packed_) {
        size_t n = std::fread(destination, itemSize, itemCount, file_);
        eof_ = std::feof(file_) ? 1 : 0;
        return n;
    }
    if (!inflaterReady_) return 0;
    if (itemCount > SIZE_MAX / itemSize) itemCount = SIZE_MAX / itemSize;
    const size_t requested = itemSize * itemCount;
    unsigned char* out = static_cast<unsigned char*>(destination);
    const size_t delivered = ahead_ ? ahead_->take(out, requested, eof_) : inflateInto(out, requested, eof_);
    return delivered == requested ? itemCount : delivered / itemSize;
}

size_t PackedReader::inflateInto(unsigned char* out, size_t requested, int32_t& loadedLast) {
    // zlib counts output room in 32 bits; larger requests are filled in pieces.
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
                if (n < kInputSize) loadedLast = 1;
            }
            result = inflate(&inflater_, Z_NO_FLUSH);
            if (result != Z_OK || inflater_.avail_out == 0) break;
        }
        delivered += piece - inflater_.avail_out;
        if (result == Z_STREAM_END) {
            loadedLast = 1;
            return delivered;
        }
        if (result != Z_OK) return delivered;  // damaged or cut short
    }
    return delivered;
}

bool PackedReader::startReadAhead() {
    if (!packed_ || !inflaterReady_ || readStarted_ || ahead_) return false;
    try {
        auto ahead = std::make_unique<ReadAhead>();
        ahead->worker = std::thread([this, a = ahead.get()] { a->run(*this); });
        ahead_ = std::move(ahead);
    } catch (const std::exception&) {
        // No memory or no thread: reading goes on without the worker.
        return false;
    }
    return true;
}

void PackedReader::stopReadAhead() {
    if (!ahead_) return;
    {
        std::lock_guard<std::mutex> hold(ahead_->lock);
        ahead_->stop = true;
    }
    ahead_->changed.notify_all();
    ahead_->worker.join();
    ahead_.reset();
}

bool PackedReader::close() {
    stopReadAhead();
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
