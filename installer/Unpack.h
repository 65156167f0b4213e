// The installer's archive: zlib-compressed files appended to its own program.
//
// Layout (little-endian): the 5 magic letters, a 4-byte signature word, then
// entries back to back up to the end of the file, each a header (name length,
// name, packed size, size, DOS time stamp, attributes, flag) followed by one
// zlib stream. There is no directory: entries are visited in order only.
//
// The magic and the signature are kept and compared apart, so that this
// program's own image never holds the two together and the search for the
// appended archive cannot stop on the program's own constants.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "installer_common/nvUtils.h"

// "Can't open ZIP file!" or "It's a not Narv ZIP archive!".
class EZipError : public ENvError {
public:
    explicit EZipError(const std::string& message) : ENvError(message) {}
};

// The magic and the signature word at the start of an archive.
extern const char kNvZipMagic[5];
extern const uint32_t kNvZipSignature;

// Size of the archive header and of an entry header without its name.
const uint32_t kNvZipHeaderSize = 9;
const uint32_t kNvZipEntryFixedSize = 19;

// Number of bytes searched for an embedded archive, and the last start found.
const uint32_t kNvZipSearchSize = 0x20000;
const uint32_t kNvZipLastSearchedStart = kNvZipSearchSize - 11;

// Called for every chunk written: destination, chunk bytes, bytes written so
// far for the entry, the entry's size. False cancels the extraction.
using TExtractProgress =
    std::function<bool(const std::string& DestName, uint32_t Chunk, uint64_t Total, uint32_t Size)>;

// True for an entry name that may be extracted: a relative path of valid
// ANSI text that stays inside its target folder (no drive, no root, no "..").
bool IsSafeEntryName(const std::string& Name);

// Buffered reader of one entry's packed data.
class TEncoder {
public:
    TEncoder(int Handle, uint64_t Offset, uint32_t PackedSize);
    // Hands out up to Count bytes; 0 when the packed data is exhausted (or the
    // file ends early).
    size_t Read(char* Buffer, size_t Count);

private:
    int handle_;                        // the archive file
    uint64_t offset_;                   // file offset of the next refill
    uint32_t remaining_;                // packed bytes not yet read into the buffer
    std::unique_ptr<char[]> buffer_;    // 64 KiB of packed data
    size_t fill_ = 0;                   // bytes in the buffer
    size_t pos_ = 0;                    // bytes of the buffer handed out
};

class TnvZipArchive {
public:
    // Opens and validates the archive and positions it at the first entry.
    // Raises EZipError when the file cannot be opened or holds no archive.
    TnvZipArchive(const std::string& FileName, bool ReadOnly);
    ~TnvZipArchive();
    TnvZipArchive(const TnvZipArchive&) = delete;
    TnvZipArchive& operator=(const TnvZipArchive&) = delete;

    // Back to the first entry (Eof when the archive has none).
    void First();
    // Moves to the next entry; false (and Eof) when the current one is the
    // last. Raises EZipError when an entry's header or packed data runs past
    // the end of the file (a damaged archive).
    bool Next();
    // Extracts the current entry to DestName (a file name of the programs,
    // mapped to the host) with its time stamp and attributes. False when the
    // name is unsafe, the destination's folder leads out of the system root
    // through a link, the file cannot be created, Progress cancels, the disk
    // is full, or the entry is damaged: corrupt data, or data longer or
    // shorter than the declared Size, which is never written past (then the
    // partial file is deleted).
    // The archive stays on the entry.
    bool ExtractTo(const std::string& DestName, const TExtractProgress& Progress);

    int Handle = -1;              // the open archive file
    std::string FileName;         // the expanded path of the archive file
    std::string Name;             // name of the current entry
    uint32_t PackedSize = 0;      // packed size of the current entry
    uint32_t Size = 0;            // unpacked size of the current entry
    uint32_t DateTime = 0;        // DOS time stamp of the current entry (local time)
    uint32_t Attributes = 0;      // Windows attribute bits of the current entry
    uint8_t Flag = 0;             // flag byte of the current entry
    uint32_t HeaderSize = kNvZipEntryFixedSize;  // 19 + name length of the current entry
    bool ReadOnly = true;         // opened for reading
    bool Embedded = false;        // the archive was found inside a larger file
    uint64_t BaseOffset = 0;      // file offset of the magic when Embedded
    bool Eof = true;              // no current entry

    uint64_t FileSize() const { return fileSize_; }
    uint64_t Position() const { return position_; }

private:
    bool HasArchiveAt(uint64_t offset) const;
    bool FindEmbedded();
    bool FindAfterElfImage();
    void ReadHeader();
    void ClearEntry();

    uint64_t fileSize_ = 0;   // size of the archive file
    uint64_t position_ = 0;   // just behind the current entry's header
};

// Progress of TArchive::Extract: entry name (or destination), bytes, skipped.
using TArchiveProgress = std::function<bool(const std::string& Name, uint32_t Bytes, bool Skipped)>;

// The installer's view of its own archive: one pass over the entries.
class TArchive {
public:
    // Opens the running program's own file.
    TArchive();
    // Opens another file (a stand-alone archive or another program).
    explicit TArchive(const std::string& FileName);

    // With Skip, passes the entry over (the result is Progress(Name, Size,
    // true), or true without Progress); otherwise extracts it to DestName,
    // reporting every chunk as Progress(DestName, chunk, false). A true result
    // moves to the next entry; false stays.
    bool Extract(bool Skip, const std::string& DestName, const TArchiveProgress& Progress);

    TnvZipArchive& Zip() { return *zip_; }

    std::string Name;         // current entry's name
    uint32_t PackedSize = 0;  // current entry's packed size
    uint32_t Size = 0;        // current entry's unpacked size
    uint32_t DateTime = 0;    // current entry's DOS time stamp
    uint32_t Attributes = 0;  // current entry's attribute bits
    bool Eof = true;          // no current entry

private:
    void Refresh();
    std::unique_ptr<TnvZipArchive> zip_;  // the archive file
};

// Opens the running program's own file whatever its name is now: the link
// itself, not the name it shows (a renamed or deleted program shows a name
// that another file may have taken since).
extern const char kOwnProgramImage[];

// The name the running program's own file had, for messages; never opened.
std::string OwnProgramFile();

// DOS date/time (local time) to a host time stamp; false for an impossible date.
bool DosDateTimeToUnix(uint32_t dosDateTime, int64_t& unixTime);
// Host time stamp to DOS date/time (local time, 2-second steps).
uint32_t UnixToDosDateTime(int64_t unixTime);
