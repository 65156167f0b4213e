// Fuzz entry for the archive reader: any bytes open, walk and extract without
// crashing or reading out of bounds. Output per entry is capped so that a
// small stream that inflates hugely does not fill the disk.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "installer/Unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char name[] = "/tmp/fuzz_archive.XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return 0;
    const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    const std::string out = std::string(name) + ".out";
    if (written) {
        try {
            TnvZipArchive zip(name, true);
            for (int entries = 0; !zip.Eof && entries < 64; ++entries) {
                zip.ExtractTo(out, [](const std::string&, uint32_t, uint64_t total, uint32_t) {
                    return total < (1u << 20);
                });
                ::unlink(out.c_str());
                zip.Next();
            }
        } catch (const ENvError&) {
        }
    }
    ::unlink(out.c_str());
    ::unlink(name);
    return 0;
}
