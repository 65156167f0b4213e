// Extraction throughput of the installer's archive reader next to plain zlib
// inflating the same compressed bytes into the same files (the anchor), and
// next to `gzip -dc` and `unzip` of the same data, in the same run on the same
// machine.
//
//   bench_extract [MEGABYTES]   (default 200)
//
// Generates mixed files (text, structured binary, incompressible bytes,
// sparse data) in a temporary folder, packs them into an archive, one gzip
// file and (where `zip` exists) a zip file, then times extracting every entry
// against the others. Each side runs three times; the best time counts.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "installer/Unpack.h"
#include "tools/nvarchive/archive_writer.h"

namespace fs = std::filesystem;

namespace {

std::string makeContent(int kind, size_t size, std::mt19937& rng) {
    std::string data(size, '\0');
    switch (kind % 4) {
        case 0: {  // text
            static const char* words[] = {"the ", "ant ", "walks ", "over ", "a ", "leaf ", "and ", "finds ",
                                          "its ", "family\r\n", "queen ", "court ", "Pirkel ", "level ", "= ", "1, "};
            size_t at = 0;
            while (at < size) {
                const char* w = words[rng() % 16];
                for (; *w && at < size; ++w) data[at++] = *w;
            }
            break;
        }
        case 1:  // structured binary: small little-endian numbers
            for (size_t i = 0; i + 4 <= size; i += 4) {
                const uint32_t v = static_cast<uint32_t>(i / 4 % 1000 + rng() % 16);
                data[i] = static_cast<char>(v & 0xFF);
                data[i + 1] = static_cast<char>(v >> 8);
            }
            break;
        case 2:  // incompressible
            for (size_t i = 0; i + 4 <= size; i += 4) {
                const uint32_t v = rng();
                std::memcpy(&data[i], &v, 4);
            }
            break;
        default:  // sparse
            for (size_t i = 0; i < size; i += 97) data[i] = static_cast<char>(rng());
            break;
    }
    return data;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Where an entry's compressed bytes lie in the archive file.
struct EntryData {
    std::string name;      // host-style relative name
    uint64_t offset = 0;   // first byte of the zlib stream
    uint32_t packed = 0;   // bytes of the zlib stream
};

// The anchor: inflates one entry's zlib stream with plain zlib, 64 KiB at a
// time, into a new file.
bool inflateEntry(int archive, const EntryData& e, const std::string& path) {
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) return false;
    std::vector<unsigned char> in(65536), buf(65536);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    uint64_t at = e.offset, left = e.packed;
    int result = Z_OK;
    bool ok = true;
    while (ok && result != Z_STREAM_END) {
        if (z.avail_in == 0) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(left, in.size()));
            const ssize_t got = want ? ::pread(archive, in.data(), want, static_cast<off_t>(at)) : 0;
            if (got <= 0) break;
            at += static_cast<uint64_t>(got);
            left -= static_cast<uint64_t>(got);
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(got);
        }
        z.next_out = buf.data();
        z.avail_out = static_cast<uInt>(buf.size());
        result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) ok = false;
        const size_t produced = buf.size() - z.avail_out;
        if (produced > 0 && ::write(out, buf.data(), produced) != static_cast<ssize_t>(produced)) ok = false;
    }
    inflateEnd(&z);
    return ::close(out) == 0 && ok && result == Z_STREAM_END;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    char templ[] = "/tmp/bench_extract.XXXXXX";
    const std::string dir = ::mkdtemp(templ);
    const std::string source = dir + "/source";
    fs::create_directories(source + "/Data");
    ::setenv("PIRKEL_SYSTEM_ROOT", (dir + "/root").c_str(), 1);

    std::printf("generating %zu MB of mixed files in %s\n", megabytes, dir.c_str());
    std::mt19937 rng(12345);
    const size_t total = megabytes << 20;
    std::vector<std::string> files;
    size_t made = 0;
    for (int i = 0; made < total; ++i) {
        // sizes from a few KB to 16 MB
        size_t size = (i % 5 == 0) ? (16u << 20) : (i % 5 == 1) ? (3u << 20) : (4096u + rng() % (512u << 10));
        if (size > total - made) size = total - made;
        const std::string name = "Data/file" + std::to_string(i) + ".bin";
        std::ofstream(source + "/" + name, std::ios::binary) << makeContent(i, size, rng);
        files.push_back(name);
        made += size;
    }
    std::string error;
    const std::string archive = dir + "/payload.nvz";
    if (!CreateArchiveFromFolder(source, archive, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The same bytes as one gzip stream at the same compression level.
    std::string list;
    for (const std::string& f : files) list += " " + f;
    const std::string gz = dir + "/payload.gz";
    if (std::system(("cd " + source + " && cat" + list + " | gzip -6 > " + gz).c_str()) != 0) return 1;

    const bool haveZip = std::system("command -v zip >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1") == 0;
    const std::string zipFile = dir + "/payload.zip";
    if (haveZip && std::system(("cd " + source + " && zip -q -6 " + zipFile + list).c_str()) != 0) return 1;

    // The entries' compressed bytes, located once before any timing.
    std::vector<EntryData> entries;
    {
        TArchive reader(archive);
        TnvZipArchive& zip = reader.Zip();
        for (; !zip.Eof; zip.Next()) {
            std::string name = zip.Name;
            for (char& c : name)
                if (c == '\\') c = '/';
            entries.push_back({name, zip.Position(), zip.PackedSize});
        }
    }

    double bestArchive = 1e9, bestZlib = 1e9, bestGzip = 1e9, bestUnzip = 1e9;
    const std::string out = dir + "/out";
    auto freshOut = [&] {
        fs::remove_all(out);
        fs::create_directories(out + "/Data");
    };
    for (int round = 0; round < 3; ++round) {
        freshOut();
        auto start = std::chrono::steady_clock::now();
        TArchive reader(archive);
        while (!reader.Eof) {
            std::string name = reader.Name;
            for (char& c : name)
                if (c == '\\') c = '/';
            if (!reader.Extract(false, out + "/" + name, nullptr)) {
                std::fprintf(stderr, "Can't extract file \"%s\".\n", reader.Name.c_str());
                return 1;
            }
        }
        bestArchive = std::min(bestArchive, seconds(start));

        freshOut();
        start = std::chrono::steady_clock::now();
        {
            const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
            for (const EntryData& e : entries) {
                if (!inflateEntry(fd, e, out + "/" + e.name)) {
                    std::fprintf(stderr, "zlib cannot inflate \"%s\".\n", e.name.c_str());
                    return 1;
                }
            }
            ::close(fd);
        }
        bestZlib = std::min(bestZlib, seconds(start));

        start = std::chrono::steady_clock::now();
        if (std::system(("gzip -dc " + gz + " > " + dir + "/gunzipped.bin").c_str()) != 0) return 1;
        bestGzip = std::min(bestGzip, seconds(start));
        fs::remove(dir + "/gunzipped.bin");

        if (haveZip) {
            freshOut();
            start = std::chrono::steady_clock::now();
            if (std::system(("unzip -q -o " + zipFile + " -d " + out).c_str()) != 0) return 1;
            bestUnzip = std::min(bestUnzip, seconds(start));
        }
    }
    const double mb = static_cast<double>(total) / (1 << 20);
    std::printf("data            %.0f MB in %zu files, archive %.1f MB, gzip %.1f MB\n", mb, files.size(),
                static_cast<double>(fs::file_size(archive)) / (1 << 20),
                static_cast<double>(fs::file_size(gz)) / (1 << 20));
    std::printf("archive extract %.3f s  %.1f MB/s\n", bestArchive, mb / bestArchive);
    std::printf("zlib inflate    %.3f s  %.1f MB/s  (anchor: same bytes, same files)\n", bestZlib, mb / bestZlib);
    std::printf("gzip -dc        %.3f s  %.1f MB/s\n", bestGzip, mb / bestGzip);
    if (haveZip) std::printf("unzip           %.3f s  %.1f MB/s\n", bestUnzip, mb / bestUnzip);
    std::printf("ratio           %.2f x the zlib anchor's time (goal <= 1.05)\n", bestArchive / bestZlib);
    std::printf("ratio           %.2f x gzip's throughput\n", bestGzip / bestArchive);
    fs::remove_all(dir);
    return 0;
}
