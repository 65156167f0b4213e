// The installer's zlib wrapper: inflate of one zlib stream pulled from a
// source function and pushed to a sink function, 64 KiB at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "installer_common/nvUtils.h"

// "zlib: Compressed data is corrupted" or "zlib: Internal error. Code %d".
class EZLibError : public ENvError {
public:
    explicit EZLibError(const std::string& message) : ENvError(message) {}
};

// Fills `buffer` with up to `size` bytes of compressed input; 0 marks the end.
using TInflateSource = std::function<size_t(char* buffer, size_t size)>;
// Takes decompressed output; returns how many bytes it took (fewer stops the inflate).
using TInflateSink = std::function<size_t(const char* data, size_t size)>;

// Inflates one zlib stream. True when the stream ended, with the Adler-32 of
// the output in `adler`; false when the sink took fewer bytes than offered.
// Raises EZLibError for corrupt or truncated data and for zlib failures.
bool InflateStream(const TInflateSource& source, const TInflateSink& sink, uint32_t& adler);
