// Small pieces shared by the installer and the uninstaller: the error type the
// INI model, the archive reader and the inflate wrapper raise, and the mapping
// of the programs' file names to the files of the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// An error raised to the set-up flow, which shows its message in an error
// box. The message is an 8-bit text in the ANSI code page.
class ENvError : public std::runtime_error {
public:
    explicit ENvError(const std::string& message) : std::runtime_error(message) {}
};

// True for a path written the Windows way: a drive letter, or '\' separators.
bool IsWindowsPath(const std::string& path);

// The host file name for a file name used by the programs. Windows paths
// (with a drive letter, or with '\' separators) are resolved inside the
// system root; anything else is taken as a host path as it is.
std::string HostPath(const std::string& path);

// HostPath for a file or folder about to be written, created, renamed or
// deleted: "" when the machine cannot hold the path or when the change would
// leave the system root through a link on the way (see
// SystemRoot::changeStaysInside). With `followLast` a final element that is
// a link is written through and must lead inside the root as well. Host
// paths below the system root's folder are checked the same way.
std::string HostPathForChange(const std::string& path, bool followLast);

// The full form of a file name: a Windows path normalised by the system root
// ("c:/a/../B" gives "C:\B"), a relative host path taken from the current
// folder; absolute host paths are returned as they are.
std::string FullPathName(const std::string& path);

// Creates every missing folder of a host path; true when the folder exists
// afterwards.
bool HostForceDirectories(const std::string& hostFolder);

// Writes one block of the new content; false on failure.
using HostWriteFunction = std::function<bool(int fd, const char* data, size_t size)>;

// The plain HostWriteFunction: writes all `size` bytes to `fd`, going on after
// short and interrupted writes; false on a write error.
bool HostWriteBlock(int fd, const char* data, size_t size);

// Replaces the content of the host file `hostPath` (created when missing)
// with `data`, keeping the file itself: its mode, owner, extended attributes
// and other names. Where the folder allows it, the data goes to a new file
// beside it that is flushed and renamed over the old one only when complete,
// so a failing disk leaves the old file as it was. Where it does not (a
// folder the user cannot write, a file with several hard links, an owner the
// new file could not be given), the file is rewritten in place after its old
// content was copied to a backup file in the temporary folder; a failed
// rewrite puts the old content back (the backup stays when even that fails).
// A symbolic link keeps pointing at the file it names. False when it could
// not be done.
bool HostReplaceFileContent(const std::string& hostPath, const std::string& data, const HostWriteFunction& write);

// Bounds-checked reader of little-endian fields from a block of bytes. A read
// past the end fails (returns false) and leaves the output untouched.
class TByteReader {
public:
    TByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    bool U8(uint8_t& value);
    bool U16(uint16_t& value);
    bool U32(uint32_t& value);
    bool U64(uint64_t& value);
    bool Bytes(std::string& out, size_t count);
    bool Skip(size_t count);
    bool Seek(size_t position);
    size_t Position() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }

private:
    const uint8_t* data_;  // the bytes read
    size_t size_;          // their count
    size_t pos_ = 0;       // offset of the next read
};

// Reads `size` bytes at `offset` of an open file; false unless all arrived.
bool HostReadAt(int fd, uint64_t offset, void* buffer, size_t size);

// Applies Windows attribute bits (read-only 0x01, hidden 0x02, system 0x04,
// archive 0x20, ...) to a host file through the system root, which keeps all
// of them for files inside the root and the read-only bit elsewhere; false
// when the file is not there.
bool HostSetFileAttributes(const std::string& hostPath, uint32_t attributes);

// The Windows attribute bits of a host file; -1 when it does not exist.
int64_t HostGetFileAttributes(const std::string& hostPath);
