#include "installer/Unpack.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "installer/nvZLib.h"
#include "platform/text/codepage.h"

const char kNvZipMagic[5] = {'N', 'V', 'Z', 'I', 'P'};
const uint32_t kNvZipSignature = 0x178D0100u;  // the bytes 00 01 8D 17

namespace {

const size_t kChunkSize = 65536;
const char kCannotOpen[] = "Can't open ZIP file!";
const char kNotArchive[] = "It's a not Narv ZIP archive!";

// Magic and signature are compared apart (see the header).
bool isArchiveStart(const uint8_t* p) {
    if (std::memcmp(p, kNvZipMagic, sizeof kNvZipMagic) != 0) return false;
    uint32_t word = 0;
    TByteReader(p + sizeof kNvZipMagic, 4).U32(word);
    return word == kNvZipSignature;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry names

bool IsSafeEntryName(const std::string& Name) {
    if (Name.empty()) return false;
    for (unsigned char c : Name)
        if (c < 0x20 || std::strchr(":*?\"<>|", c) != nullptr) return false;  // ':' also rules out drives
    // Bytes that the ANSI code page leaves undefined are not text.
    if (platform::codePageToUtf8(Name, 1252).find("\xEF\xBF\xBD") != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t end = Name.find_first_of("\\/", start);
        const std::string part = Name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty()) return false;  // root, doubled or final separator
        if (part.find_first_not_of(". ") == std::string::npos && part != ".") return false;  // "..", "... "
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// ---------------------------------------------------------------------------
// TEncoder

TEncoder::TEncoder(int Handle, uint64_t Offset, uint32_t PackedSize)
    : handle_(Handle), offset_(Offset), remaining_(PackedSize), buffer_(new char[kChunkSize]) {}

size_t TEncoder::Read(char* Buffer, size_t Count) {
    if (pos_ == fill_) {
        const size_t want = remaining_ < kChunkSize ? remaining_ : kChunkSize;
        if (want == 0) return 0;
        ssize_t got;
        do {
            got = ::pread(handle_, buffer_.get(), want, static_cast<off_t>(offset_));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            remaining_ = 0;  // the file ended before the packed data did
            return 0;
        }
        offset_ += static_cast<uint64_t>(got);
        remaining_ -= static_cast<uint32_t>(got);
        fill_ = static_cast<size_t>(got);
        pos_ = 0;
    }
    const size_t n = fill_ - pos_ < Count ? fill_ - pos_ : Count;
    std::memcpy(Buffer, buffer_.get() + pos_, n);
    pos_ += n;
    return n;
}

// ---------------------------------------------------------------------------
// TnvZipArchive

TnvZipArchive::TnvZipArchive(const std::string& fileName, bool readOnly) : ReadOnly(readOnly) {
    FileName = FullPathName(fileName);
    Handle = ::open(HostPath(FileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (Handle < 0) throw EZipError(kCannotOpen);
    struct stat st;
    if (::fstat(Handle, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(Handle);
        Handle = -1;
        throw EZipError(kCannotOpen);
    }
    fileSize_ = static_cast<uint64_t>(st.st_size);
    if (fileSize_ == 0 || !(HasArchiveAt(0) || FindEmbedded() || FindAfterElfImage())) {
        ::close(Handle);
        Handle = -1;
        throw EZipError(kNotArchive);
    }
    try {
        First();
    } catch (...) {
        ::close(Handle);
        Handle = -1;
        throw;
    }
}

TnvZipArchive::~TnvZipArchive() {
    if (Handle >= 0) ::close(Handle);
}

bool TnvZipArchive::HasArchiveAt(uint64_t offset) const {
    uint8_t head[kNvZipHeaderSize];
    if (offset + kNvZipHeaderSize > fileSize_ || !HostReadAt(Handle, offset, head, sizeof head)) return false;
    return isArchiveStart(head);
}

bool TnvZipArchive::FindEmbedded() {
    const size_t size = fileSize_ < kNvZipSearchSize ? static_cast<size_t>(fileSize_) : kNvZipSearchSize;
    std::vector<uint8_t> head(size);
    if (!HostReadAt(Handle, 0, head.data(), size)) return false;
    // Starts up to 131,061 only: the last few positions of the searched block
    // are never tried (intended; stored installers rely on nothing else).
    for (size_t at = 0; at <= kNvZipLastSearchedStart && at + kNvZipHeaderSize <= size; ++at) {
        const void* hit = std::memchr(head.data() + at, kNvZipMagic[0], size - at);
        if (!hit) return false;
        at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - head.data());
        if (at > kNvZipLastSearchedStart || at + kNvZipHeaderSize > size) return false;
        if (isArchiveStart(head.data() + at)) {
            Embedded = true;
            BaseOffset = at;
            return true;
        }
    }
    return false;
}

// A program file of the host is far larger than the searched block, so the
// archive appended to it is looked for where the image ends: behind the last
// byte its ELF headers account for (segments, sections, header tables).
bool TnvZipArchive::FindAfterElfImage() {
    uint8_t ident[64];
    if (fileSize_ < sizeof ident || !HostReadAt(Handle, 0, ident, sizeof ident)) return false;
    if (std::memcmp(ident, "\x7F" "ELF", 4) != 0 || ident[5] != 1) return false;  // little-endian only
    const bool is64 = ident[4] == 2;
    if (!is64 && ident[4] != 1) return false;
    TByteReader header(ident, sizeof ident);
    uint64_t phoff = 0, shoff = 0;
    uint16_t ehsize = 0, phentsize = 0, phnum = 0, shentsize = 0, shnum = 0;
    header.Seek(is64 ? 32 : 28);
    if (is64) {
        header.U64(phoff);
        header.U64(shoff);
    } else {
        uint32_t p = 0, s = 0;
        header.U32(p);
        header.U32(s);
        phoff = p;
        shoff = s;
    }
    header.Skip(4);  // flags
    if (!header.U16(ehsize) || !header.U16(phentsize) || !header.U16(phnum) || !header.U16(shentsize) ||
        !header.U16(shnum))
        return false;

    uint64_t end = ehsize;
    auto extend = [&](uint64_t offset, uint64_t size) {
        if (offset <= fileSize_ && size <= fileSize_ - offset && offset + size > end) end = offset + size;
    };
    // A header table is read only when the file holds it, so that damaged
    // counts never ask for more memory than the file's size.
    auto readTable = [this](uint64_t offset, uint64_t size, std::vector<uint8_t>& table) {
        if (offset > fileSize_ || size > fileSize_ - offset) return false;
        table.resize(static_cast<size_t>(size));
        return HostReadAt(Handle, offset, table.data(), table.size());
    };
    // Program headers: offset at 8 (64-bit: u64) / 4 (32-bit: u32), file size at 32 / 16.
    const uint16_t minPh = is64 ? 56 : 32;
    if (phnum > 0 && phentsize >= minPh) {
        const uint64_t tableSize = static_cast<uint64_t>(phnum) * phentsize;
        extend(phoff, tableSize);
        std::vector<uint8_t> table;
        if (readTable(phoff, tableSize, table)) {
            for (uint16_t i = 0; i < phnum; ++i) {
                TByteReader r(table.data() + static_cast<size_t>(i) * phentsize, phentsize);
                uint64_t offset = 0, filesz = 0;
                if (is64) {
                    r.Seek(8);
                    r.U64(offset);
                    r.Seek(32);
                    r.U64(filesz);
                } else {
                    uint32_t o = 0, f = 0;
                    r.Seek(4);
                    r.U32(o);
                    r.Seek(16);
                    r.U32(f);
                    offset = o;
                    filesz = f;
                }
                extend(offset, filesz);
            }
        }
    }
    // Section headers: type at 4, offset at 24 / 16, size at 32 / 20.
    const uint16_t minSh = is64 ? 64 : 40;
    if (shnum > 0 && shentsize >= minSh) {
        const uint64_t tableSize = static_cast<uint64_t>(shnum) * shentsize;
        extend(shoff, tableSize);
        std::vector<uint8_t> table;
        if (readTable(shoff, tableSize, table)) {
            for (uint16_t i = 0; i < shnum; ++i) {
                TByteReader r(table.data() + static_cast<size_t>(i) * shentsize, shentsize);
                uint32_t type = 0;
                uint64_t offset = 0, size = 0;
                r.Seek(4);
                r.U32(type);
                if (is64) {
                    r.Seek(24);
                    r.U64(offset);
                    r.U64(size);
                } else {
                    uint32_t o = 0, s = 0;
                    r.Seek(16);
                    r.U32(o);
                    r.U32(s);
                    offset = o;
                    size = s;
                }
                if (type != 8) extend(offset, size);  // SHT_NOBITS occupies no file space
            }
        }
    }
    if (!HasArchiveAt(end)) return false;
    Embedded = true;
    BaseOffset = end;
    return true;
}

void TnvZipArchive::ClearEntry() {
    Name.clear();
    PackedSize = Size = DateTime = Attributes = 0;
    Flag = 0;
    HeaderSize = kNvZipEntryFixedSize;
}

void TnvZipArchive::First() {
    position_ = BaseOffset + kNvZipHeaderSize;
    if (position_ < fileSize_) {
        ReadHeader();
        Eof = false;
    } else {
        ClearEntry();
        Eof = true;
    }
}

bool TnvZipArchive::Next() {
    if (Eof || position_ + PackedSize >= fileSize_) {
        Eof = true;
        return false;
    }
    position_ += PackedSize;
    ReadHeader();
    Eof = false;
    return true;
}

// Reads the header at position_ and moves position_ behind it. A header cut
// off by the end of the file means the archive is damaged.
void TnvZipArchive::ReadHeader() {
    uint8_t lengthBytes[2];
    if (position_ + 2 > fileSize_ || !HostReadAt(Handle, position_, lengthBytes, 2)) throw EZipError(kNotArchive);
    uint16_t length = 0;
    TByteReader(lengthBytes, 2).U16(length);
    const size_t rest = static_cast<size_t>(length) + 17;
    std::vector<uint8_t> bytes(rest);
    if (position_ + 2 + rest > fileSize_ || !HostReadAt(Handle, position_ + 2, bytes.data(), rest))
        throw EZipError(kNotArchive);
    TByteReader r(bytes.data(), bytes.size());
    r.Bytes(Name, length);
    r.U32(PackedSize);
    r.U32(Size);
    r.U32(DateTime);
    r.U32(Attributes);
    r.U8(Flag);
    HeaderSize = static_cast<uint32_t>(length) + kNvZipEntryFixedSize;
    // Packed data running past the end of the file is a damaged archive, not
    // the end of the list: the entries it would hide must not go unnoticed.
    if (PackedSize > fileSize_ - (position_ + HeaderSize)) throw EZipError(kNotArchive);
    position_ += HeaderSize;
}

bool TnvZipArchive::ExtractTo(const std::string& DestName, const TExtractProgress& Progress) {
    if (Eof || !IsSafeEntryName(Name)) return false;
    // A destination whose folder leads out of the system root through a link
    // is refused.
    const std::string host = HostPathForChange(DestName, false);
    if (host.empty()) return false;
    // A read-only file cannot be created over, as on Windows. Anything else
    // is unlinked first, so that a link planted at the destination is
    // replaced instead of written through.
    struct stat existing;
    if (::lstat(host.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return false;
        if (S_ISREG(existing.st_mode) && (HostGetFileAttributes(host) & 0x01) != 0) return false;
        if (::unlink(host.c_str()) != 0) return false;
    }
    const int out = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) return false;

    TEncoder encoder(Handle, position_, PackedSize);
    uint64_t total = 0;
    const std::string& dest = DestName;
    const uint32_t size = Size;
    auto source = [&encoder](char* buffer, size_t count) { return encoder.Read(buffer, count); };
    // The entry's declared size is what the free-space check counted: a
    // stream holding more is damaged and is not written past that size.
    bool damaged = false;
    auto sink = [&](const char* data, size_t count) -> size_t {
        if (count > size - total) {
            damaged = true;
            return 0;
        }
        size_t done = 0;
        while (done < count) {
            const ssize_t put = ::write(out, data + done, count - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return done;  // disk full: a short write stops the inflate
            done += static_cast<size_t>(put);
        }
        total += count;
        if (Progress && !Progress(dest, static_cast<uint32_t>(count), total, size)) return 0;
        return count;
    };
    bool complete = false;
    try {
        uint32_t adler = 0;
        complete = InflateStream(source, sink, adler);
    } catch (const ENvError&) {
        damaged = true;
    }
    if (damaged || (complete && total != size)) {
        // Corrupt data, or a stream shorter or longer than declared.
        ::close(out);
        ::unlink(host.c_str());
        return false;
    }
    if (!complete) {
        ::close(out);  // the partial file stays
        return false;
    }
    const bool closed = ::close(out) == 0;
    int64_t stamp = 0;
    if (DosDateTimeToUnix(DateTime, stamp)) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(stamp);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, host.c_str(), times, 0);
    }
    HostSetFileAttributes(host, Attributes);
    return closed;
}

// ---------------------------------------------------------------------------
// TArchive

TArchive::TArchive() : zip_(new TnvZipArchive(kOwnProgramImage, true)) { Refresh(); }

TArchive::TArchive(const std::string& FileName) : zip_(new TnvZipArchive(FileName, true)) { Refresh(); }

void TArchive::Refresh() {
    Name = zip_->Name;
    PackedSize = zip_->PackedSize;
    Size = zip_->Size;
    DateTime = zip_->DateTime;
    Attributes = zip_->Attributes;
    Eof = zip_->Eof;
}

bool TArchive::Extract(bool Skip, const std::string& DestName, const TArchiveProgress& Progress) {
    bool result;
    if (Skip) {
        result = Progress ? Progress(Name, Size, true) : true;
    } else {
        TExtractProgress chunkProgress;
        if (Progress)
            chunkProgress = [&Progress](const std::string& dest, uint32_t chunk, uint64_t, uint32_t) {
                return Progress(dest, chunk, false);
            };
        result = zip_->ExtractTo(DestName, chunkProgress);
    }
    if (result) {
        zip_->Next();
        Refresh();
    }
    return result;
}

const char kOwnProgramImage[] = "/proc/self/exe";

std::string OwnProgramFile() {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (got <= 0) return std::string();
    return std::string(buffer.data(), static_cast<size_t>(got));
}

bool DosDateTimeToUnix(uint32_t dosDateTime, int64_t& unixTime) {
    const uint32_t date = dosDateTime >> 16;
    const uint32_t time = dosDateTime & 0xFFFF;
    struct tm t {};
    t.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
    t.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    t.tm_mday = static_cast<int>(date & 0x1F);
    t.tm_hour = static_cast<int>((time >> 11) & 0x1F);
    t.tm_min = static_cast<int>((time >> 5) & 0x3F);
    t.tm_sec = static_cast<int>(time & 0x1F) * 2;
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 59)
        return false;
    t.tm_isdst = -1;
    const time_t result = ::mktime(&t);
    if (result == static_cast<time_t>(-1)) return false;
    unixTime = static_cast<int64_t>(result);
    return true;
}

uint32_t UnixToDosDateTime(int64_t unixTime) {
    const time_t value = static_cast<time_t>(unixTime);
    struct tm t {};
    ::localtime_r(&value, &t);
    if (t.tm_year < 80) return (1u << 5 | 1u) << 16;  // DOS time starts in 1980
    const uint32_t date = (static_cast<uint32_t>(t.tm_year - 80) << 9) | (static_cast<uint32_t>(t.tm_mon + 1) << 5) |
                          static_cast<uint32_t>(t.tm_mday);
    const uint32_t time = (static_cast<uint32_t>(t.tm_hour) << 11) | (static_cast<uint32_t>(t.tm_min) << 5) |
                          static_cast<uint32_t>(t.tm_sec / 2);
    return date << 16 | time;
}
