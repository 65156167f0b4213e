/*
 * Reads and writes resource packs. lookup and list each rewind the stream, wrap it in a ByteStream
 * bounded by the bytes to the end of the file, check the header with readPackHeader, then walk the
 * entries with readEntryHeader, skipping each entry's data. Because the ByteStream seeks the
 * stream back to its first undelivered byte when it goes away, a successful lookup leaves the
 * stream at the found entry's data. write builds the pack under a temporary name and renames it
 * over the target.
 */
#include "game/render/data_pack.h"

#include <cstring>

#include "game/render/byte_stream.h"

namespace {

enum class EntryRead { Ok, End, Damaged };

// Reads one entry header (name and size). End: the file ends cleanly before
// the entry. Damaged: the name or the size is cut short, the name has no zero
// within the 128-byte buffer, or the size runs past the end of the file.
EntryRead readEntryHeader(ByteStream& in, char (&name)[DataPack::kNameBufferSize], uint32_t& size,
                          std::string* error) {
    // No byte left where an entry would start is the clean end of the pack, not damage.
    if (in.remaining() == 0) return EntryRead::End;
    int length = 0;
    for (;;) {
        uint8_t c;
        if (!in.readU8(c)) {
            if (error) *error = "entry name cut short by the end of the file";
            return EntryRead::Damaged;
        }
        if (c == 0) break;
        // The buffer keeps 127 name bytes and the zero: a 127-byte name followed by its zero
        // loads, a 128th non-zero byte is damage.
        if (length == DataPack::kNameBufferSize - 1) {
            if (error) *error = "entry name without its zero byte within 128 bytes";
            return EntryRead::Damaged;
        }
        name[length++] = static_cast<char>(c);
    }
    name[length] = '\0';
    if (!in.readU32(size)) {
        if (error) *error = std::string("size of entry \"") + name + "\" cut short";
        return EntryRead::Damaged;
    }
    // remaining() now counts the bytes after the size field, so an entry whose data ends exactly
    // at the end of the file is accepted.
    if (size > in.remaining()) {
        if (error) *error = std::string("entry \"") + name + "\" runs past the end of the file";
        return EntryRead::Damaged;
    }
    return EntryRead::Ok;
}

// Checks the magic and skips the unused field; the stream then stands at the
// first entry.
bool readPackHeader(ByteStream& in, std::string* error) {
    uint8_t magic[4];
    if (!in.readBytes(magic, 4) || std::memcmp(magic, DataPack::kMagic, 4) != 0) {
        if (error) *error = "not a resource pack (wrong magic)";
        return false;
    }
    if (!in.skip(4)) {
        if (error) *error = "pack header cut short";
        return false;
    }
    return true;
}

}  // namespace

bool DataPack::lookup(std::FILE* stream, const char* name, uint32_t* size) {
    if (stream == nullptr || name == nullptr || std::fseek(stream, 0, SEEK_SET) != 0) return false;
    ByteStream in(stream, bytesToEnd(stream));
    if (!readPackHeader(in, nullptr)) return false;
    char entryName[kNameBufferSize];
    for (;;) {
        uint32_t entrySize = 0;
        if (readEntryHeader(in, entryName, entrySize, nullptr) != EntryRead::Ok) return false;
        if (std::strcmp(entryName, name) == 0) {
            if (size) *size = entrySize;
            // Returning destroys in, which seeks the stream back to the byte after the size field,
            // the entry's first data byte.
            return true;
        }
        if (!in.skip(entrySize)) return false;
    }
}

bool DataPack::list(std::FILE* stream, std::vector<DataPackEntry>& entries, std::string* error) {
    entries.clear();
    if (stream == nullptr || std::fseek(stream, 0, SEEK_SET) != 0) {
        if (error) *error = "cannot read the pack";
        return false;
    }
    const uint64_t total = bytesToEnd(stream);
    ByteStream in(stream, total);
    if (!readPackHeader(in, error)) return false;
    char entryName[kNameBufferSize];
    for (;;) {
        uint32_t entrySize = 0;
        switch (readEntryHeader(in, entryName, entrySize, error)) {
            case EntryRead::End: return true;
            case EntryRead::Damaged: return false;
            case EntryRead::Ok: break;
        }
        // total - remaining() is the offset of the byte after the size field: for a first entry
        // named "a" that is 8 header bytes, 2 name bytes and 4 size bytes, offset 14.
        entries.push_back({entryName, entrySize, total - in.remaining()});
        if (!in.skip(entrySize)) {
            if (error) *error = "cannot read the pack";
            return false;
        }
    }
}

bool DataPack::write(const std::string& path,
                     const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries,
                     std::string* error) {
    // All names and sizes are checked before the temporary file is opened, so a bad entry leaves
    // no file behind.
    for (const auto& entry : entries) {
        const std::string& name = entry.first;
        if (name.empty() || name.size() > kNameBufferSize - 1 || name.find('\0') != std::string::npos) {
            if (error) *error = "entry name \"" + name + "\" must be 1 to 127 bytes without a zero byte";
            return false;
        }
        if (entry.second.size() > UINT32_MAX) {
            if (error) *error = "entry \"" + name + "\" is larger than 4 GiB";
            return false;
        }
    }
    // Written beside the target and renamed into place, so a failed write
    // never leaves a half-written pack under the real name.
    const std::string temp = path + ".tmp";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) {
        if (error) *error = "cannot create " + temp;
        return false;
    }
    bool ok = std::fwrite(kMagic, 1, 4, out) == 4;
    const uint8_t unused[4] = {0, 0, 0, 0};
    ok = ok && std::fwrite(unused, 1, 4, out) == 4;
    for (const auto& entry : entries) {
        if (!ok) break;
        const uint32_t size = static_cast<uint32_t>(entry.second.size());
        const uint8_t sizeBytes[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                      static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
        // Each entry writes its name with the zero byte (size() + 1 bytes), the size
        // little-endian, then the data; an empty entry writes no data bytes.
        ok = std::fwrite(entry.first.c_str(), 1, entry.first.size() + 1, out) == entry.first.size() + 1 &&
             std::fwrite(sizeBytes, 1, 4, out) == 4 &&
             (size == 0 || std::fwrite(entry.second.data(), 1, size, out) == size);
    }
    // The file is closed even after a failed write, and a failing close counts as a failed write
    // too, since buffered bytes may not have reached the file.
    ok = (std::fclose(out) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        // The temporary file is removed on any failure, a failed rename included.
        std::remove(temp.c_str());
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}
