// Writer of the installer's archive format (see installer/Unpack.h): a header
// followed by entries, each a header and one zlib stream. Used by the
// nvarchive tool, the tests and the benchmark; the installer only reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class NvArchiveWriter {
public:
    // Creates `hostPath` and writes the archive header. ok() tells whether it worked.
    explicit NvArchiveWriter(const std::string& hostPath, int level = 6);
    ~NvArchiveWriter();
    NvArchiveWriter(const NvArchiveWriter&) = delete;
    NvArchiveWriter& operator=(const NvArchiveWriter&) = delete;

    bool ok() const { return file_ != nullptr && !failed_; }

    // Compresses a host file into an entry named `name` (ANSI, '\' separators).
    bool addFile(const std::string& name, const std::string& hostFile, uint32_t dosDateTime, uint32_t attributes);
    // Compresses bytes held in memory into an entry.
    bool addData(const std::string& name, const std::string& data, uint32_t dosDateTime, uint32_t attributes);
    // Writes an entry with the given packed bytes and header fields as they are
    // (for damaged test archives).
    bool addRaw(const std::string& name, const std::string& packed, uint32_t size, uint32_t dosDateTime,
                uint32_t attributes, uint8_t flag = 0);
    // Flushes and closes; false when anything failed.
    bool finish();

private:
    // One entry from a host file (`in`) or from memory (`data`).
    bool addEntry(const std::string& name, std::FILE* in, const std::string* data, uint32_t dosDateTime,
                  uint32_t attributes);
    bool writeHeader(const std::string& name, uint32_t packed, uint32_t size, uint32_t dosDateTime,
                     uint32_t attributes, uint8_t flag);
    bool deflateFrom(std::FILE* in, const std::string* data, uint32_t& packed, uint32_t& size);

    std::FILE* file_ = nullptr;  // the archive being written
    int level_;                  // zlib compression level
    bool failed_ = false;        // a write failed
};

// One file of a folder to pack: its entry name and its host path.
struct NvArchiveSource {
    std::string name;      // entry name, ANSI with '\' separators
    std::string hostPath;  // file to read
};

// Every file below `hostFolder`, entries of its "Presetup" folder first (any
// letter case), each group in name order. Host names are UTF-8 and become
// Windows-1252; false with `error` set when a name cannot be written so.
bool CollectArchiveSources(const std::string& hostFolder, std::vector<NvArchiveSource>& sources,
                           std::string& error);

// Packs a folder into a new archive with each file's time and attributes.
bool CreateArchiveFromFolder(const std::string& hostFolder, const std::string& archivePath, std::string& error,
                             int level = 6);

// Writes program + archive to `out`, executable like the program.
bool AppendArchive(const std::string& program, const std::string& archive, const std::string& out,
                   std::string& error);
