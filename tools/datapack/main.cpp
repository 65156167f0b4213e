// datapack: builds, lists and unpacks the game's resource packs.
//
//   datapack create PACK FILE...   a pack with one entry per file, named as given
//   datapack list PACK             one line per entry: name, a tab, size in bytes
//   datapack extract PACK NAME OUT the data of entry NAME written to OUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/render/data_pack.h"
#include "tools/common/usage.h"

namespace {

// Prints the usage text to standard output with exit code 0 when it was asked for, otherwise to
// standard error with exit code 2.
int usage(bool requested = false) {
    return tools::printUsage(
        "usage: datapack create PACK FILE...\n"
        "       datapack list PACK\n"
        "       datapack extract PACK NAME OUT\n",
        requested);
}

// Reads the whole file as raw bytes. An empty file gives an empty vector and true; only a file
// that cannot be opened or a stream that went bad gives false.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Each entry is named exactly as its path was typed, so "art/a.tga" keeps its directory part.
// Every file is read before the pack is written, so an unreadable file stops the run with no call
// to DataPack::write.
int create(const std::string& pack, int count, char** files) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> bytes;
        if (!readFile(files[i], bytes)) {
            std::fprintf(stderr, "datapack: cannot read %s\n", files[i]);
            return 1;
        }
        entries.emplace_back(files[i], std::move(bytes));
    }
    std::string error;
    if (!DataPack::write(pack, entries, &error)) {
        std::fprintf(stderr, "datapack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Entries are printed even when DataPack::list fails partway, so a damaged pack still shows what
// was read before the error.
int list(const std::string& pack) {
    std::FILE* f = std::fopen(pack.c_str(), "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "datapack: cannot open %s\n", pack.c_str());
        return 1;
    }
    std::vector<DataPackEntry> entries;
    std::string error;
    const bool ok = DataPack::list(f, entries, &error);
    std::fclose(f);
    for (const auto& e : entries) std::printf("%s\t%u\n", e.name.c_str(), e.size);
    if (!ok) {
        std::fprintf(stderr, "datapack: %s: %s\n", pack.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

int extract(const std::string& pack, const std::string& name, const std::string& outPath) {
    std::FILE* f = std::fopen(pack.c_str(), "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "datapack: cannot open %s\n", pack.c_str());
        return 1;
    }
    uint32_t size = 0;
    if (!DataPack::lookup(f, name.c_str(), &size)) {
        std::fclose(f);
        std::fprintf(stderr, "datapack: %s: no entry named %s\n", pack.c_str(), name.c_str());
        return 1;
    }
    // The bytes are read from wherever the lookup left the stream, so this depends on the lookup
    // stopping at the start of the entry's data.
    std::vector<uint8_t> data(size);
    // A zero-size entry skips fread and gives an empty OUT file.
    const bool readOk = size == 0 || std::fread(data.data(), 1, size, f) == size;
    std::fclose(f);
    if (!readOk) {
        std::fprintf(stderr, "datapack: %s: entry %s cut short\n", pack.c_str(), name.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "datapack: cannot create %s\n", outPath.c_str());
        return 1;
    }
    const bool ok = (size == 0 || std::fwrite(data.data(), 1, size, out) == size);
    // fclose runs first so the output file is always closed, and it is checked because buffered
    // write errors can appear only on close.
    if ((std::fclose(out) != 0) || !ok) {
        std::fprintf(stderr, "datapack: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::asksForHelp(argc, argv)) return usage(true);
    // "create PACK" with no files passes a count of 0 and writes a pack with no entries; list and
    // extract need exact argument counts.
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "create") return create(argv[2], argc - 3, argv + 3);
    if (command == "list" && argc == 3) return list(argv[2]);
    if (command == "extract" && argc == 5) return extract(argv[2], argv[3], argv[4]);
    return usage();
}
