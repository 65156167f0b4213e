#include "installer_common/nvUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool looksLikeWindowsPath(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return true;
    return path.find('\\') != std::string::npos;
}

}  // namespace

std::string HostPath(const std::string& path) {
    if (!looksLikeWindowsPath(path)) return path;
    std::string host(path);
    for (char& c : host)
        if (c == '\\') c = '/';
    return host;
}

std::string FullPathName(const std::string& path) {
    if (path.empty() || looksLikeWindowsPath(path) || path[0] == '/') return path;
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

bool HostWriteFileAtomic(const std::string& hostPath, const std::string& data, const HostWriteFunction& write) {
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
