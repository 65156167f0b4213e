#include "installer/nvZLib.h"

#include <memory>
#include <zlib.h>

#include "installer_common/nvStrUtils.h"

namespace {

const size_t kBufferSize = 65536;

[[noreturn]] void raiseInternal(int code) {
    throw EZLibError(ReplaceFirstS("zlib: Internal error. Code %s", IntToStr(code)));
}

// Ends the inflate stream however the loop is left.
struct StreamGuard {
    z_stream* stream;
    ~StreamGuard() { inflateEnd(stream); }
};

}  // namespace

bool InflateStream(const TInflateSource& source, const TInflateSink& sink, uint32_t& adler) {
    std::unique_ptr<char[]> input(new char[kBufferSize]);
    std::unique_ptr<char[]> output(new char[kBufferSize]);
    z_stream stream{};
    // Streams are made by any zlib since 1.1.3; the library accepts the older
    // version name because only the major version must match.
    const int init = inflateInit_(&stream, "1.1.3", static_cast<int>(sizeof(z_stream)));
    if (init != Z_OK) raiseInternal(init);
    StreamGuard guard{&stream};

    adler = adler32(0L, Z_NULL, 0);
    bool sourceEnded = false;
    for (;;) {
        if (stream.avail_in == 0 && !sourceEnded) {
            const size_t got = source(input.get(), kBufferSize);
            if (got == 0) sourceEnded = true;
            stream.next_in = reinterpret_cast<Bytef*>(input.get());
            stream.avail_in = static_cast<uInt>(got);
        }
        stream.next_out = reinterpret_cast<Bytef*>(output.get());
        stream.avail_out = static_cast<uInt>(kBufferSize);
        const uInt inBefore = stream.avail_in;
        const int result = inflate(&stream, sourceEnded ? Z_FINISH : Z_NO_FLUSH);
        const size_t produced = kBufferSize - stream.avail_out;
        if (result == Z_DATA_ERROR) throw EZLibError("zlib: Compressed data is corrupted");
        if (result == Z_NEED_DICT) raiseInternal(result);
        if (result == Z_BUF_ERROR) {
            // Finishing with a full output buffer is no error: the loop goes on
            // with an empty one. No progress at all after the input ended
            // means the stream was cut short, which is damaged data.
            if (produced == 0 && stream.avail_in == inBefore && sourceEnded)
                throw EZLibError("zlib: Compressed data is corrupted");
        } else if (result < 0) {
            raiseInternal(result);
        }
        // Inflate keeps the Adler-32 of its output to check the stream's
        // trailer; it is taken from there rather than computed a second time.
        adler = static_cast<uint32_t>(stream.adler);
        if (produced > 0) {
            if (sink(output.get(), produced) < produced) return false;
        }
        if (result == Z_STREAM_END) return true;
    }
}
