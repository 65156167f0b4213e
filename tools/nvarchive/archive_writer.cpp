/*
 * Writes the installer's archive: a magic block and signature, then for each entry a little-endian
 * header (name length, name, packed size, size, DOS time, attributes, flag) followed by that
 * entry's bytes. NvArchiveWriter holds one open FILE and a sticky failed_ flag; a write failure
 * sets it, after which later adds and finish() return false. Compressed entries are first written
 * with zero sizes, streamed through zlib, and then their two size fields are patched in place.
 * CollectArchiveSources orders a folder's files, CreateArchiveFromFolder feeds them to a writer
 * and ends with finish(), and AppendArchive joins a program and an archive into one output.
 */
#include "tools/nvarchive/archive_writer.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>
#include <zlib.h>

#include "installer/Unpack.h"
#include "installer_common/nvStrUtils.h"
#include "platform/text/codepage.h"

namespace fs = std::filesystem;

namespace {

// Little-endian, low byte first: 0x1234 becomes the bytes 0x34, 0x12.
void putU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Also low byte first: 0x01020304 is written as 04 03 02 01.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// When the open fails, file_ stays null, so ok() is false and each add returns false at once; a
// short header write sets failed_ with the same effect.
NvArchiveWriter::NvArchiveWriter(const std::string& hostPath, int level) : level_(level) {
    file_ = std::fopen(hostPath.c_str(), "wb");
    if (!file_) return;
    std::string head(kNvZipMagic, sizeof kNvZipMagic);
    putU32(head, kNvZipSignature);
    failed_ = std::fwrite(head.data(), 1, head.size(), file_) != head.size();
}

// Closes only when finish() was not called, since finish() clears file_; a close error here is not
// reported.
NvArchiveWriter::~NvArchiveWriter() {
    if (file_) std::fclose(file_);
}

bool NvArchiveWriter::writeHeader(const std::string& name, uint32_t packed, uint32_t size, uint32_t dosDateTime,
                                  uint32_t attributes, uint8_t flag) {
    // The name length is stored in 16 bits, so a longer name is refused before anything is
    // written.
    if (name.size() > 0xFFFF) return false;
    std::string head;
    putU16(head, static_cast<uint16_t>(name.size()));
    head += name;
    putU32(head, packed);
    putU32(head, size);
    putU32(head, dosDateTime);
    putU32(head, attributes);
    head.push_back(static_cast<char>(flag));
    // The result reflects failed_ as a whole, so an earlier failure also makes this call return
    // false.
    if (std::fwrite(head.data(), 1, head.size(), file_) != head.size()) failed_ = true;
    return !failed_;
}

bool NvArchiveWriter::addRaw(const std::string& name, const std::string& packed, uint32_t size,
                             uint32_t dosDateTime, uint32_t attributes, uint8_t flag) {
    // The packed bytes are written as they are; their count becomes the header's packed size,
    // while size, time, attributes and flag are stored unchanged.
    if (!ok() || !writeHeader(name, static_cast<uint32_t>(packed.size()), size, dosDateTime, attributes, flag))
        return false;
    if (std::fwrite(packed.data(), 1, packed.size(), file_) != packed.size()) failed_ = true;
    return !failed_;
}

// Streams one zlib stream from a file or from memory to the archive.
bool NvArchiveWriter::deflateFrom(std::FILE* in, const std::string* data, uint32_t& packed, uint32_t& size) {
    z_stream s{};
    // level_ goes straight to zlib; an init failure returns false without writing, and addEntry
    // then marks the writer failed.
    if (deflateInit(&s, level_) != Z_OK) return false;
    std::vector<unsigned char> input(1 << 16), output(1 << 16);
    // The totals are 64-bit so that more than 4 GiB is caught below instead of wrapping around.
    uint64_t packedTotal = 0, sizeTotal = 0;
    size_t dataPos = 0;
    int flush = Z_NO_FLUSH;
    bool good = true;
    do {
        size_t got;
        if (in) {
            got = std::fread(input.data(), 1, input.size(), in);
            if (std::ferror(in)) good = false;
            // A short read marks the last block. A file of exactly 131072 bytes reads two full 64
            // KiB blocks and then a third of 0 bytes, which finishes the stream with no further
            // input.
            if (got < input.size()) flush = Z_FINISH;
        } else {
            // From memory, an empty string gives got 0 and dataPos already equal to its size, so
            // the first pass finishes and an empty zlib stream is written.
            got = std::min(input.size(), data->size() - dataPos);
            std::copy(data->begin() + dataPos, data->begin() + dataPos + got, input.begin());
            dataPos += got;
            if (dataPos == data->size()) flush = Z_FINISH;
        }
        sizeTotal += got;
        s.next_in = input.data();
        s.avail_in = static_cast<uInt>(got);
        // A completely filled output buffer means deflate may hold more, so it is drained until a
        // call leaves room; this also empties all the output of the final Z_FINISH call.
        do {
            s.next_out = output.data();
            s.avail_out = static_cast<uInt>(output.size());
            deflate(&s, flush);
            const size_t have = output.size() - s.avail_out;
            if (std::fwrite(output.data(), 1, have, file_) != have) good = false;
            packedTotal += have;
        } while (s.avail_out == 0);
    } while (flush != Z_FINISH && good);
    deflateEnd(&s);
    // The header stores both sizes in 32 bits, so larger totals fail the entry.
    if (!good || packedTotal > 0xFFFFFFFFu || sizeTotal > 0xFFFFFFFFu) return false;
    packed = static_cast<uint32_t>(packedTotal);
    size = static_cast<uint32_t>(sizeTotal);
    return true;
}

bool NvArchiveWriter::addFile(const std::string& name, const std::string& hostFile, uint32_t dosDateTime,
                              uint32_t attributes) {
    if (!ok()) return false;
    // The host file is closed below whatever addEntry returns.
    std::FILE* in = std::fopen(hostFile.c_str(), "rb");
    if (!in) return false;
    const bool good = addEntry(name, in, nullptr, dosDateTime, attributes);
    std::fclose(in);
    return good;
}

bool NvArchiveWriter::addData(const std::string& name, const std::string& data, uint32_t dosDateTime,
                              uint32_t attributes) {
    if (!ok()) return false;
    return addEntry(name, nullptr, &data, dosDateTime, attributes);
}

bool NvArchiveWriter::addEntry(const std::string& name, std::FILE* in, const std::string* data, uint32_t dosDateTime,
                               uint32_t attributes) {
    // The packed size is known only afterwards: write the header, then patch it.
    const off_t headerAt = ::ftello(file_);
    uint32_t packed = 0, size = 0;
    // Placeholder sizes of 0 go out first; a failure in the header or the stream marks the whole
    // writer failed, because the file now holds a partial entry.
    if (!writeHeader(name, 0, 0, dosDateTime, attributes, 0) || !deflateFrom(in, data, packed, size)) {
        failed_ = true;
        return false;
    }
    // end is remembered so that, after patching, the position returns past the stream and the next
    // entry follows it.
    const off_t end = ::ftello(file_);
    std::string sizes;
    putU32(sizes, packed);
    putU32(sizes, size);
    // The packed and size fields lie right after the 2-byte length and the name: for a 7-byte name
    // they start 9 bytes after headerAt.
    if (::fseeko(file_, headerAt + 2 + static_cast<off_t>(name.size()), SEEK_SET) != 0 ||
        std::fwrite(sizes.data(), 1, sizes.size(), file_) != sizes.size() || ::fseeko(file_, end, SEEK_SET) != 0)
        failed_ = true;
    return !failed_;
}

bool NvArchiveWriter::finish() {
    if (!file_) return false;
    // fclose flushes buffered data, so a late write error shows up here; file_ is cleared so the
    // destructor does not close it a second time.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && !failed_;
}

bool CollectArchiveSources(const std::string& hostFolder, std::vector<NvArchiveSource>& sources,
                           std::string& error) {
    // The two groups are gathered and sorted apart so that Presetup entries come first.
    std::vector<NvArchiveSource> presetup, rest;
    std::error_code ec;
    fs::recursive_directory_iterator it(hostFolder, ec), end;
    if (ec) {
        error = "Cannot read folder " + hostFolder;
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            error = "Cannot read folder " + hostFolder;
            return false;
        }
        // Only regular files become entries; folders themselves, and so empty folders, are not
        // stored.
        if (!it->is_regular_file()) continue;
        const std::string relative = fs::relative(it->path(), hostFolder).generic_string();
        // The name must survive a round trip through Windows-1252; a character that code page
        // lacks comes back changed and the name is refused below.
        const std::string ansi = platform::utf8ToCodePage(relative, 1252);
        // '\' separates entry folders, so a host name holding one cannot be stored.
        if (relative.find('\\') != std::string::npos || platform::codePageToUtf8(ansi, 1252) != relative) {
            error = "File name cannot be stored: " + relative;
            return false;
        }
        std::string name = ansi;
        // Entry names use '\' between folders: the host path a/b.txt becomes a\b.txt.
        std::replace(name.begin(), name.end(), '/', '\\');
        // The size test requires something after the 9-character prefix "Presetup\", so a
        // top-level file that is merely named Presetup joins the other group.
        const bool isPresetup = name.size() > 9 && SameText(name.substr(0, 9), "Presetup\\");
        (isPresetup ? presetup : rest).push_back({name, it->path().string()});
    }
    // Plain byte order of the converted names, so letter case matters: "B" sorts before "a".
    auto byName = [](const NvArchiveSource& a, const NvArchiveSource& b) { return a.name < b.name; };
    std::sort(presetup.begin(), presetup.end(), byName);
    std::sort(rest.begin(), rest.end(), byName);
    sources = presetup;
    sources.insert(sources.end(), rest.begin(), rest.end());
    return true;
}

bool CreateArchiveFromFolder(const std::string& hostFolder, const std::string& archivePath, std::string& error,
                             int level) {
    std::vector<NvArchiveSource> sources;
    if (!CollectArchiveSources(hostFolder, sources, error)) return false;
    NvArchiveWriter writer(archivePath, level);
    if (!writer.ok()) {
        error = "Cannot create " + archivePath;
        return false;
    }
    for (const NvArchiveSource& s : sources) {
        struct stat st;
        // stat supplies the modification time stored as the entry's DOS date and time.
        if (::stat(s.hostPath.c_str(), &st) != 0) {
            error = "Cannot read " + s.hostPath;
            return false;
        }
        // A negative result means no attributes were found, and 0x20 is stored instead.
        const int64_t attributes = HostGetFileAttributes(s.hostPath);
        if (!writer.addFile(s.name, s.hostPath, UnixToDosDateTime(st.st_mtime),
                            static_cast<uint32_t>(attributes < 0 ? 0x20 : attributes))) {
            error = "Cannot pack " + s.hostPath;
            return false;
        }
    }
    // Even when every add succeeded, the final flush and close can still fail.
    if (!writer.finish()) {
        error = "Cannot write " + archivePath;
        return false;
    }
    return true;
}

bool AppendArchive(const std::string& program, const std::string& archive, const std::string& out,
                   std::string& error) {
    // Opening the output truncates it, so an output that is one of the inputs
    // (by any name: a link, a hard link) would destroy what it is made of.
    struct stat outStat;
    // The check runs only when out already exists; a file not yet created cannot be one of the
    // inputs.
    if (::stat(out.c_str(), &outStat) == 0) {
        for (const std::string& part : {program, archive}) {
            struct stat partStat;
            // The same device and inode is the same file, whatever path leads to it.
            if (::stat(part.c_str(), &partStat) == 0 && partStat.st_dev == outStat.st_dev &&
                partStat.st_ino == outStat.st_ino) {
                error = "The output " + out + " is the input " + part;
                return false;
            }
        }
    }
    std::FILE* out_ = std::fopen(out.c_str(), "wb");
    if (!out_) {
        error = "Cannot create " + out;
        return false;
    }
    bool good = true;
    for (const std::string& part : {program, archive}) {
        std::FILE* in = std::fopen(part.c_str(), "rb");
        if (!in) {
            error = "Cannot read " + part;
            good = false;
            break;
        }
        // Each part is copied in 64 KiB blocks, program first, so the archive sits at the end of
        // the output.
        std::vector<char> buffer(1 << 16);
        size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            if (std::fwrite(buffer.data(), 1, got, out_) != got) good = false;
        if (std::ferror(in)) good = false;
        std::fclose(in);
        if (!good) {
            error = "Cannot write " + out;
            break;
        }
    }
    // A close error is reported only when nothing failed before, so the first message is kept.
    if (std::fclose(out_) != 0 && good) {
        error = "Cannot write " + out;
        good = false;
    }
    struct stat st;
    if (good && ::stat(program.c_str(), &st) == 0) ::chmod(out.c_str(), st.st_mode & 07777);
    // A failed output is deleted rather than left half written.
    if (!good) std::remove(out.c_str());
    return good;
}
