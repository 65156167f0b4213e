// Fuzz entry for the resource pack and the Targa reader: the input is read as a
// pack (every listed entry looked up and opened as a Targa image) and as a
// stand-alone Targa file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/render/data_pack.h"
#include "game/render/targa.h"

namespace {

// Images larger than this are opened but not read, to keep each run short.
constexpr uint64_t kMaxReadPixels = 1u << 20;

void readImage(const char* container, const char* name) {
    flsTargaClass reader;
    if (!reader.open(container, name, 0)) return;
    if (static_cast<uint64_t>(reader.width) * static_cast<uint64_t>(reader.height) > kMaxReadPixels) return;
    std::vector<uint8_t> buffer(reader.imageBufferSize());
    reader.read_image(buffer.data());
    reader.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;  // the header lines
    (void)quiet;
    const int fd = memfd_create("fuzz-input", 0);
    if (fd < 0) return 0;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::vector<DataPackEntry> entries;
        DataPack::list(f, entries);
        std::fclose(f);
        for (size_t i = 0; i < entries.size() && i < 4; ++i) readImage(path.c_str(), entries[i].name.c_str());
        readImage(path.c_str(), "missing");
    }
    readImage("", path.c_str());
    close(fd);
    return 0;
}
