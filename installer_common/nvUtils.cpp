/*
 * Maps the programs' file names to host paths through the system root and does the host-side file
 * work the set-up programs share: building folder chains, writing and reading exact byte counts,
 * and replacing a file's content. HostReplaceFileContent first resolves a symbolic link. It then
 * tries replaceByRename, which writes a fresh file beside the target, gives it the old owner, mode
 * and extended attributes, flushes it and renames it over the target. When that cannot be done, or
 * the file has several names, it uses rewriteInPlace, which keeps a flushed backup in the
 * temporary folder while the file itself is rewritten. Both paths hand the data in 64 KiB blocks
 * to the caller's write function. TByteReader parses little-endian fields with bounds checks, and
 * the attribute calls pass straight to the system root.
 */
#include "installer_common/nvUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/sysroot/sysroot.h"

namespace {

// A letter followed by ':' or any backslash anywhere marks a Windows path: "c:x" and "dir\file"
// qualify, "/usr/x" and "a/b" do not.
bool looksLikeWindowsPath(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return true;
    return path.find('\\') != std::string::npos;
}

}  // namespace

bool IsWindowsPath(const std::string& path) { return looksLikeWindowsPath(path); }

std::string HostPath(const std::string& path) {
    // Only Windows paths are translated; a failed translation gives "", which the callers treat as
    // a file that cannot exist.
    if (!looksLikeWindowsPath(path)) return path;
    std::string host;
    // A path the machine cannot hold (UNC, an undefined drive) maps to no
    // file, so opening it fails and creating it is refused.
    if (!platform::currentSystemRoot().toHost(path, host)) return std::string();
    return host;
}

std::string HostPathForChange(const std::string& path, bool followLast) {
    std::string host = HostPath(path);
    if (host.empty()) return host;
    // The root folder is canonicalised with realpath, and the compared prefix includes a trailing
    // '/', so for a root "/r" the path "/r2/x" is not below it while "/r/x" is.
    if (!looksLikeWindowsPath(path)) {
        // A host path is the root's business only when it lies below it.
        char* root = ::realpath(platform::SystemRoot::defaultHostPath().c_str(), nullptr);
        const bool below = root != nullptr && host.compare(0, std::strlen(root) + 1, std::string(root) + "/") == 0;
        std::free(root);
        if (!below) return host;
    }
    // Windows paths, and host paths below the root, must pass changeStaysInside; otherwise ""
    // refuses the change.
    return platform::currentSystemRoot().changeStaysInside(host, followLast) ? host : std::string();
}

std::string FullPathName(const std::string& path) {
    if (looksLikeWindowsPath(path)) {
        std::string full;
        // When the system root cannot normalise the path, the input comes back unchanged.
        return platform::currentSystemRoot().fullPath(path, full) ? full : path;
    }
    if (path.empty() || path[0] == '/') return path;
    // If the current folder does not fit in 4096 bytes, getcwd fails and the relative path is
    // returned as given.
    std::vector<char> buffer(4096);
    if (!::getcwd(buffer.data(), buffer.size())) return path;
    return std::string(buffer.data()) + "/" + path;
}

bool HostForceDirectories(const std::string& hostFolder) {
    if (hostFolder.empty()) return false;
    struct stat st;
    // An existing entry ends the recursion, and it counts only if it is a directory, so a regular
    // file in the way fails the whole chain.
    if (::stat(hostFolder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = hostFolder.find_last_of('/');
    // Parents are made first by recursing on the part before the last '/'; slash > 0 stops at "/",
    // and a name with no '/' is created relative to the current folder.
    if (slash != std::string::npos && slash > 0 && !HostForceDirectories(hostFolder.substr(0, slash)))
        return false;
    // EEXIST counts as success, which covers a folder made by someone else between the stat and
    // the mkdir; the umask reduces 0777.
    return ::mkdir(hostFolder.c_str(), 0777) == 0 || errno == EEXIST;
}

bool HostWriteBlock(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        // An interrupted write is retried, and a write of zero bytes counts as failure so the loop
        // cannot spin forever.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

namespace {

// Writes all of `data` through `write` in blocks of 64 KiB.
bool writeAll(int fd, const std::string& data, const HostWriteFunction& write) {
    const size_t block = 65536;
    for (size_t at = 0; at < data.size(); at += block) {
        // The last block is the remainder: 150000 bytes go as 65536, 65536 and 18928. Empty data
        // never calls write.
        const size_t n = data.size() - at < block ? data.size() - at : block;
        if (!write(fd, data.data() + at, n)) return false;
    }
    return true;
}

// Copies the extended attributes of one file to another (the Windows
// attributes the system root keeps there among them).
void copyExtendedAttributes(const std::string& from, int to) {
    // The first call, with no buffer, only asks for the length of the name list; a file with no
    // attributes, or an error, copies nothing.
    const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::vector<char> names(static_cast<size_t>(size));
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    // The list holds NUL-terminated names back to back; each step moves past one name and its
    // terminator.
    for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        const ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) continue;
        std::vector<char> value(static_cast<size_t>(length) + 1);
        const ssize_t read = ::getxattr(from.c_str(), name, value.data(), value.size());
        // Copying is best effort: an attribute whose value cannot be read is skipped, and the
        // result of fsetxattr is not checked.
        if (read >= 0) ::fsetxattr(to, name, value.data(), static_cast<size_t>(read), 0);
    }
}

// Reads the whole content of an open file from its start.
bool readAllAt(int fd, std::string& data) {
    data.clear();
    char buffer[65536];
    // pread reads from explicit offsets starting at 0, so the descriptor's own position does not
    // matter here; rewriteInPlace seeks back to 0 before it writes.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        data.append(buffer, static_cast<size_t>(got));
        at += got;
    }
}

// The folder for backup copies: $TMPDIR, else /tmp.
std::string backupFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty or relative TMPDIR is ignored, and "/tmp" is used instead.
    return tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
}

enum class Replace { Done, Failed, NotHere };

// The new content in a fresh file beside the old one, renamed over it.
// NotHere when the folder takes no new file or the file's owner cannot be
// kept, so the caller rewrites in place.
Replace replaceByRename(const std::string& path, const struct stat* old, const std::string& data,
                        const HostWriteFunction& write) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // The temporary file is hidden and sits in the target's folder, so the rename never crosses
    // file systems: "/d/app.ini" gives "/d/.app.ini.XXXXXX".
    std::string temp = folder + "." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    // A folder that refuses new files leads to NotHere only when the file already exists, because
    // only an existing file can be rewritten in place; otherwise the call fails.
    if (fd < 0) return old != nullptr && (errno == EACCES || errno == EPERM || errno == EROFS) ? Replace::NotHere
                                                                                                 : Replace::Failed;
    mode_t mode;
    if (old != nullptr) {
        // All 07777 bits are kept, the setuid, setgid and sticky bits among them.
        mode = old->st_mode & 07777;
        // When the process cannot give the new file the old owner and group, the renamed file
        // would change hands, so the in-place rewrite is used instead.
        if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return Replace::NotHere;
        }
        // A rename discards the old file's extended attributes along with its inode, so they are
        // copied onto the new file first.
        copyExtendedAttributes(path, fd);
    } else {
        // The umask can only be read by setting it, so it is set to 0 and put back at once; a new
        // file then gets 0666 without the masked bits, as open would give it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // fsync comes before the rename so the new content is on disk before it takes the old name.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data, write) && ::fsync(fd) == 0;
    // close always runs, and a failing close also fails the replacement.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    // On any failure only the temporary file is removed; the target stays as it was.
    if (!ok) ::unlink(temp.c_str());
    return ok ? Replace::Done : Replace::Failed;
}

// Rewrites the file itself, with its old content kept in a backup file
// until the new content is complete.
bool rewriteInPlace(const std::string& path, const std::string& data, const HostWriteFunction& write) {
    // Links are resolved by the caller, so O_NOFOLLOW makes the open fail on a link that appears
    // at this point.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    std::string old;
    if (!readAllAt(fd, old)) {
        ::close(fd);
        return false;
    }
    const size_t slash = path.find_last_of('/');
    // The backup is named after the file's last element, in the temporary folder: "/d/app.ini"
    // gives "$TMPDIR/app.ini.XXXXXX".
    std::string backup = backupFolder() + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    const int saved = ::mkstemp(backup.data());
    // The original is touched only after the backup is complete, flushed and closed; without that,
    // nothing is changed.
    bool backedUp = saved >= 0 && writeAll(saved, old, HostWriteBlock) && ::fsync(saved) == 0;
    if (saved >= 0) backedUp = ::close(saved) == 0 && backedUp;
    if (!backedUp) {
        if (saved >= 0) ::unlink(backup.c_str());
        ::close(fd);
        return false;
    }
    // The ftruncate after the write cuts off the old tail when the new content is shorter.
    bool ok = ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, data, write) &&
              ::ftruncate(fd, static_cast<off_t>(data.size())) == 0 && ::fsync(fd) == 0;
    if (!ok) {
        // Put the old content back; the backup stays when even that fails.
        const bool restored = ::pwrite(fd, old.data(), old.size(), 0) == static_cast<ssize_t>(old.size()) &&
                              ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0;
        if (restored) ::unlink(backup.c_str());
        ::close(fd);
        return false;
    }
    ok = ::close(fd) == 0;
    // If the final close fails, the backup is kept.
    if (ok) ::unlink(backup.c_str());
    return ok;
}

}  // namespace

bool HostReplaceFileContent(const std::string& linkOrPath, const std::string& data, const HostWriteFunction& write) {
    // A symbolic link keeps pointing at the file: the file is replaced, not the link.
    std::string hostPath = linkOrPath;
    struct stat link;
    // lstat detects the link and realpath gives the file it finally names; a dangling link makes
    // realpath fail, and so does the call.
    if (::lstat(linkOrPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* target = ::realpath(linkOrPath.c_str(), nullptr);
        if (!target) return false;
        hostPath = target;
        std::free(target);
    }
    struct stat st;
    const bool exists = ::stat(hostPath.c_str(), &st) == 0;
    // Only regular files are replaced; a folder or a device gives false.
    if (exists && !S_ISREG(st.st_mode)) return false;
    if (exists && st.st_nlink > 1) return rewriteInPlace(hostPath, data, write);  // keep every name on the file
    switch (replaceByRename(hostPath, exists ? &st : nullptr, data, write)) {
        case Replace::Done: return true;
        case Replace::Failed: return false;
        case Replace::NotHere: break;
    }
    // NotHere falls through to the in-place rewrite.
    return rewriteInPlace(hostPath, data, write);
}

bool TByteReader::U8(uint8_t& value) {
    if (Remaining() < 1) return false;
    value = data_[pos_++];
    return true;
}

bool TByteReader::U16(uint16_t& value) {
    if (Remaining() < 2) return false;
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    value = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
}

bool TByteReader::U32(uint32_t& value) {
    if (Remaining() < 4) return false;
    value = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
            (static_cast<uint32_t>(data_[pos_ + 2]) << 16) | (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return true;
}

bool TByteReader::U64(uint64_t& value) {
    uint32_t low = 0, high = 0;
    // All eight bytes are checked up front, so both U32 calls succeed and a short block leaves
    // value untouched.
    if (Remaining() < 8) return false;
    U32(low);
    U32(high);
    // The first four bytes are the low half.
    value = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

bool TByteReader::Bytes(std::string& out, size_t count) {
    if (Remaining() < count) return false;
    out.assign(reinterpret_cast<const char*>(data_ + pos_), count);
    pos_ += count;
    return true;
}

bool TByteReader::Skip(size_t count) {
    if (Remaining() < count) return false;
    pos_ += count;
    return true;
}

bool TByteReader::Seek(size_t position) {
    // position may equal size_, which leaves nothing to read.
    if (position > size_) return false;
    pos_ = position;
    return true;
}

bool HostReadAt(int fd, uint64_t offset, void* buffer, size_t size) {
    char* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // A zero-byte read means end of file before every byte arrived, and it counts as failure.
        if (got <= 0) return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool HostSetFileAttributes(const std::string& hostPath, uint32_t attributes) {
    return platform::currentSystemRoot().setHostAttributes(hostPath, attributes);
}

int64_t HostGetFileAttributes(const std::string& hostPath) {
    const uint32_t attributes = platform::currentSystemRoot().getHostAttributes(hostPath);
    // The root's invalid-attribute marker becomes -1; the 64-bit result keeps every 32-bit
    // attribute set non-negative.
    return attributes == platform::kInvalidAttributes ? -1 : static_cast<int64_t>(attributes);
}
