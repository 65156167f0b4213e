// nvarchive: packs, lists, extracts and appends the installer's archives.
//
//   nvarchive create OUT DIR               pack DIR (its Presetup folder first)
//   nvarchive list ARCHIVE                 one line per entry
//   nvarchive extract ARCHIVE DIR          unpack every entry below DIR
//   nvarchive append PROGRAM ARCHIVE OUT   OUT = PROGRAM followed by ARCHIVE
//
// ARCHIVE may be a stand-alone archive or a program carrying one; it is read
// exactly as the installer reads its own file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "installer/Unpack.h"
#include "installer_common/nvStrUtils.h"
#include "platform/sysroot/sysroot.h"
#include "platform/text/codepage.h"
#include "tools/common/usage.h"
#include "tools/nvarchive/archive_writer.h"

namespace {

int usage(bool requested = false) {
    return tools::printUsage(
        "usage: nvarchive create OUT DIR | list ARCHIVE | extract ARCHIVE DIR | append PROGRAM ARCHIVE OUT\n",
        requested);
}

std::string utf8(const std::string& ansi) { return platform::codePageToUtf8(ansi, 1252); }

int fail(const std::string& ansiMessage) {
    std::fprintf(stderr, "%s\n", utf8(ansiMessage).c_str());
    return 1;
}

std::string dosTimeText(uint32_t dos) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", ((dos >> 25) & 0x7F) + 1980,
                  (dos >> 21) & 0x0F, (dos >> 16) & 0x1F, (dos >> 11) & 0x1F, (dos >> 5) & 0x3F,
                  (dos & 0x1F) * 2);
    return text;
}

int list(const std::string& file) {
    TArchive archive(file);
    std::printf("offset %llu\n", static_cast<unsigned long long>(archive.Zip().BaseOffset));
    while (!archive.Eof) {
        std::printf("%10u %10u %08X %s %s\n", archive.Size, archive.PackedSize, archive.Attributes,
                    dosTimeText(archive.DateTime).c_str(), utf8(archive.Name).c_str());
        archive.Extract(true, std::string(), nullptr);  // skip to the next entry
    }
    return 0;
}

int extract(const std::string& file, const std::string& folder) {
    TArchive archive(file);
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr) return fail("Cannot open folder " + folder);
    const std::string base = resolved;
    std::free(resolved);
    while (!archive.Eof) {
        const std::string name = archive.Name;
        bool good = IsSafeEntryName(name);
        if (good) {
            std::string relative = utf8(name);
            std::replace(relative.begin(), relative.end(), '\\', '/');
            const std::string dest = base + "/" + relative;
            // A link already in the folder must not carry the entry elsewhere.
            if (!platform::changeStaysBelow(dest, base, false)) {
                return fail(ReplaceFirstS("Can't extract file \"%s\": its folder leads outside the destination.",
                                          name));
            }
            const size_t slash = dest.find_last_of('/');
            good = HostForceDirectories(dest.substr(0, slash)) && archive.Extract(false, dest, nullptr);
        }
        if (!good) return fail(ReplaceFirstS("Can't extract file \"%s\".", name));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::asksForHelp(argc, argv)) return usage(true);
    if (argc < 2) return usage();
    const std::string command = argv[1];
    try {
        if (command == "create" && argc == 4) {
            std::string error;
            if (!CreateArchiveFromFolder(argv[3], argv[2], error)) return fail(error);
            return 0;
        }
        if (command == "list" && argc == 3) return list(argv[2]);
        if (command == "extract" && argc == 4) return extract(argv[2], argv[3]);
        if (command == "append" && argc == 5) {
            std::string error;
            if (!AppendArchive(argv[2], argv[3], argv[4], error)) return fail(error);
            TArchive check(argv[4]);  // the installer must find what was appended
            return 0;
        }
    } catch (const ENvError& e) {
        return fail(e.what());
    }
    return usage();
}
