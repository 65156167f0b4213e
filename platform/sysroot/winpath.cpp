// Windows paths of a system root and the host paths they map to.
//
// "C:\Program Files\Pirkel\pirkel.exe" lives at "<root>/C:/Program Files/
// Pirkel/pirkel.exe". Existing elements are found without regard to letter
// case (ASCII, Latin-1 and Latin Extended-A letters) and by their short
// names, as Windows finds them; elements that do not exist yet keep the
// spelling the caller gave, so creating a file keeps its case.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/sysroot/sysroot.h"
#include "platform/sysroot/sysroot_internal.h"
#include "platform/text/casefold.h"
#include "platform/text/codepage.h"

namespace platform {

namespace {

bool allowedInName(unsigned char c) {
    return c >= 0x20 && c != 0x7F && c != '<' && c != '>' && c != ':' && c != '"' && c != '|' && c != '?' &&
           c != '*';
}

bool hostExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool makeHostDirs(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeHostDirs(path.substr(0, slash), mode)) return false;
    if (::mkdir(path.c_str(), mode) == 0) return true;
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> listHostDir(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    return names;
}

namespace {

// Next code point of UTF-8 text; an invalid byte stands for itself.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return c;
    }
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((t & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

}  // namespace

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (lowerCodePoint(nextCodePoint(a, i)) != lowerCodePoint(nextCodePoint(b, j))) return false;
    }
    return i == a.size() && j == b.size();
}

bool SystemRoot::resolveDrive(char drive, std::string& hostDrive) const {
    hostDrive = hostPath_ + "/" + std::string(1, drive) + ":";
    struct stat st;
    return ::stat(hostDrive.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder relative paths start from: the running program's folder when
// it lies inside the root (an installed program), otherwise C:\.
std::string SystemRoot::programFolderBase() const {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = 0;
        std::string exe(buf);
        std::string win;
        size_t slash = exe.find_last_of('/');
        if (slash != std::string::npos && toWindows(exe.substr(0, slash), win)) return win;
    }
    return "C:\\";
}

bool SystemRoot::normalise(const std::string& winPath, char& drive, std::vector<std::string>& elements) const {
    elements.clear();
    if (winPath.empty()) return false;
    std::string s = winPath;
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') return false;  // UNC and device paths
    std::string rest;
    if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') {
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        rest = s.substr(2);  // "C:name" has no current folder of its own here: it starts at the drive's root
    } else {
        std::string base = programFolderBase();
        drive = base[0];
        rest = s[0] == '\\' ? s : base.substr(2) + "\\" + s;
    }
    size_t pos = 0;
    while (pos <= rest.size()) {
        size_t end = rest.find('\\', pos);
        if (end == std::string::npos) end = rest.size();
        std::string element = rest.substr(pos, end - pos);
        pos = end + 1;
        if (element.empty() || element == ".") continue;
        if (element == "..") {
            if (!elements.empty()) elements.pop_back();  // never above the drive's folder
            continue;
        }
        // Windows drops trailing dots and spaces of a name.
        while (!element.empty() && (element.back() == '.' || element.back() == ' ')) element.pop_back();
        if (element.empty()) continue;
        for (unsigned char c : element) {
            if (!allowedInName(c)) return false;
        }
        elements.push_back(element);
    }
    std::string hostDrive;
    return resolveDrive(drive, hostDrive);
}

bool SystemRoot::fullPath(const std::string& winPath, std::string& full) const {
    char drive;
    std::vector<std::string> elements;
    if (!normalise(winPath, drive, elements)) return false;
    full = std::string(1, drive) + ":";
    if (elements.empty()) full += "\\";
    for (const auto& e : elements) full += "\\" + e;
    return true;
}

bool SystemRoot::toHost(const std::string& winPath, std::string& hostPath) const {
    char drive;
    std::vector<std::string> elements;
    if (!normalise(winPath, drive, elements)) return false;
    std::string cur;
    resolveDrive(drive, cur);
    bool missing = false;
    for (const auto& element : elements) {
        std::string name = codePageToUtf8(element, codePage_);
        if (!missing && !hostExists(cur + "/" + name)) {
            std::vector<std::string> siblings = listHostDir(cur);
            std::string found;
            for (const auto& s : siblings) {
                if (sameNameIgnoringCase(s, name)) {
                    found = s;
                    break;
                }
            }
            if (found.empty() && element.find('~') != std::string::npos) {
                std::vector<std::string> acp;
                for (const auto& s : siblings) acp.push_back(utf8ToCodePage(s, codePage_));
                for (size_t i = 0; i < acp.size(); ++i) {
                    if (!isShortName(acp[i]) && sameNameIgnoringCase(shortNameAmong(acp[i], acp), element)) {
                        found = siblings[i];
                        break;
                    }
                }
            }
            if (found.empty()) {
                missing = true;
            } else {
                name = found;
            }
        }
        cur += "/" + name;
    }
    hostPath = cur;
    return true;
}

namespace {

// True when `real` (a resolved path) is `root` or lies below it.
bool resolvedInside(const char* real, const std::string& root) {
    const size_t n = root.size();
    return std::strncmp(real, root.c_str(), n) == 0 && (real[n] == '\0' || real[n] == '/');
}

}  // namespace

bool changeStaysBelow(const std::string& hostPath, const std::string& realBase, bool followLast) {
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.compare(0, realBase.size() + 1, realBase + "/") != 0) return false;
    // The folder the last element lives in: its nearest existing ancestor
    // must resolve below the base, and nothing on the way may be a link that
    // leads nowhere (creating through it would create wherever it points).
    std::string folder = path.substr(0, path.find_last_of('/'));
    for (;;) {
        if (char* real = ::realpath(folder.c_str(), nullptr)) {
            const bool inside = resolvedInside(real, realBase);
            std::free(real);
            if (!inside) return false;
            break;
        }
        struct stat st;
        if (::lstat(folder.c_str(), &st) == 0) return false;  // there, yet unresolvable: a dangling link
        if (errno != ENOENT) return false;
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos || slash < realBase.size()) return false;
        folder.resize(slash);
    }
    struct stat st;
    if (!followLast || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    const bool inside = resolvedInside(real, realBase);
    std::free(real);
    return inside;
}

bool SystemRoot::changeStaysInside(const std::string& hostPath, bool followLast) const {
    if (hostPath.compare(0, hostPath_.size() + 1, hostPath_ + "/") != 0) return true;
    return changeStaysBelow(hostPath, hostPath_, followLast);
}

bool SystemRoot::toHostForChange(const std::string& winPath, std::string& hostPath, bool followLast) const {
    std::string host;
    if (!toHost(winPath, host) || !changeStaysInside(host, followLast)) return false;
    hostPath = host;
    return true;
}

bool SystemRoot::toWindows(const std::string& hostPath, std::string& winPath) const {
    namespace fs = std::filesystem;
    auto convert = [&](const fs::path& p) {
        std::string s = p.lexically_normal().string();
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        std::string prefix = hostPath_ + "/";
        if (s.compare(0, prefix.size(), prefix) != 0) return false;
        std::string rest = s.substr(prefix.size());
        if (rest.size() < 2 || !std::isalpha(static_cast<unsigned char>(rest[0])) || rest[1] != ':' ||
            (rest.size() > 2 && rest[2] != '/')) {
            return false;
        }
        std::string out = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])))) + ":";
        std::string tail = rest.size() > 3 ? rest.substr(3) : "";
        if (tail.empty()) {
            out += "\\";
        } else {
            for (char& c : tail) {
                if (c == '/') c = '\\';
            }
            out += "\\" + utf8ToCodePage(tail, codePage_);
        }
        winPath = out;
        return true;
    };
    fs::path p(hostPath);
    if (p.is_relative()) {
        std::error_code ec;
        p = fs::current_path(ec) / p;
    }
    if (convert(p)) return true;
    // The caller may have named the root through a link; compare real paths.
    char* real = ::realpath(hostPath.c_str(), nullptr);
    if (!real) return false;
    bool ok = convert(fs::path(real));
    std::free(real);
    return ok;
}

}  // namespace platform
