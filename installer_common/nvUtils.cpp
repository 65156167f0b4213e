#include "installer_common/nvUtils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/sysroot/sysroot.h"

namespace {

bool looksLikeWindowsPath(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return true;
    return path.find('\\') != std::string::npos;
}

}  // namespace

bool IsWindowsPath(const std::string& path) { return looksLikeWindowsPath(path); }

std::string HostPath(const std::string& path) {
    if (!looksLikeWindowsPath(path)) return path;
    std::string host;
    // A path the machine cannot hold (UNC, an undefined drive) maps to no
    // file, so opening it fails and creating it is refused.
    if (!platform::currentSystemRoot().toHost(path, host)) return std::string();
    return host;
}

std::string FullPathName(const std::string& path) {
    if (looksLikeWindowsPath(path)) {
        std::string full;
        return platform::currentSystemRoot().fullPath(path, full) ? full : path;
    }
    if (path.empty() || path[0] == '/') return path;
    std::vector<char> buffer(4096);
    if (!::getcwd(buffer.data(), buffer.size())) return path;
    return std::string(buffer.data()) + "/" + path;
}

bool HostForceDirectories(const std::string& hostFolder) {
    if (hostFolder.empty()) return false;
    struct stat st;
    if (::stat(hostFolder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = hostFolder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !HostForceDirectories(hostFolder.substr(0, slash)))
        return false;
    return ::mkdir(hostFolder.c_str(), 0777) == 0 || errno == EEXIST;
}

bool HostWriteFileAtomic(const std::string& linkOrPath, const std::string& data, const HostWriteFunction& write) {
    // A symbolic link keeps pointing at the file: the file is replaced, not the link.
    std::string hostPath = linkOrPath;
    struct stat link;
    if (::lstat(linkOrPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* target = ::realpath(linkOrPath.c_str(), nullptr);
        if (!target) return false;
        hostPath = target;
        std::free(target);
    }
    const size_t slash = hostPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : hostPath.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + base + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    temp = name.data();

    struct stat st;
    mode_t mode;
    if (::stat(hostPath.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    const size_t block = 65536;
    for (size_t at = 0; ok && at < data.size(); at += block) {
        const size_t n = data.size() - at < block ? data.size() - at : block;
        ok = write(fd, data.data() + at, n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), hostPath.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool TByteReader::U8(uint8_t& value) {
    if (Remaining() < 1) return false;
    value = data_[pos_++];
    return true;
}

bool TByteReader::U16(uint16_t& value) {
    if (Remaining() < 2) return false;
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
    if (Remaining() < 8) return false;
    U32(low);
    U32(high);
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
    if (position > size_) return false;
    pos_ = position;
    return true;
}

bool HostReadAt(int fd, uint64_t offset, void* buffer, size_t size) {
    char* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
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
    return attributes == platform::kInvalidAttributes ? -1 : static_cast<int64_t>(attributes);
}
