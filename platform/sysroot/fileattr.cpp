// File attributes, short names and free space of a system root.
//
// The host keeps only one of the Windows attributes itself: read-only is the
// absence of the owner's write bit. The others (hidden, system, archive,
// temporary, not content indexed, ...) are kept in the extended attribute
// "user.pirkel.attributes" of the file (8 hex digits), which follows the file
// through renames and goes with it. Where the file system has no extended
// attributes (and for symbolic links) they live in "attributes.tab" in the
// root, one line per file: "<hex bits>\t<inode>\t<path below the root>"; a
// line applies only while the file keeps its inode, so a file deleted and
// made again starts with fresh attributes, as on Windows. A file with neither
// has the archive bit, which Windows sets on every file written.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/registry/atomic_file.h"
#include "platform/sysroot/sysroot.h"
#include "platform/sysroot/sysroot_internal.h"
#include "platform/text/codepage.h"

namespace platform {

namespace {

constexpr uint32_t kHostKeptBits = kAttrReadOnly | kAttrDirectory | kAttrNormal;
constexpr char kAttrXattr[] = "user.pirkel.attributes";

enum class XattrResult { Found, Absent, Unsupported };

XattrResult readAttrXattr(const std::string& path, uint32_t& bits) {
    char buf[16];
    ssize_t n = ::lgetxattr(path.c_str(), kAttrXattr, buf, sizeof buf - 1);
    if (n < 0) return errno == ENODATA ? XattrResult::Absent : XattrResult::Unsupported;
    buf[n] = 0;
    char* end = nullptr;
    bits = static_cast<uint32_t>(std::strtoul(buf, &end, 16));
    return end != buf ? XattrResult::Found : XattrResult::Absent;  // a damaged value counts as none
}

// Stores the bits (or removes them when they are the default); false when
// the file system cannot keep them.
bool writeAttrXattr(const std::string& path, uint32_t bits, bool isDefault) {
    if (isDefault) {
        if (::lremovexattr(path.c_str(), kAttrXattr) == 0 || errno == ENODATA) return true;
        return false;
    }
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%08x", bits);
    return ::lsetxattr(path.c_str(), kAttrXattr, buf, static_cast<size_t>(n), 0) == 0;
}

struct AttrLine {
    uint32_t bits;
    unsigned long long inode;
    std::string path;
};

std::vector<AttrLine> readAttrTable(const std::string& file) {
    std::vector<AttrLine> lines;
    std::string text;
    if (!readWholeFile(file, text)) return lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t t1 = line.find('\t');
        size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string::npos) continue;  // a damaged line only loses its own attributes
        AttrLine a;
        char* stop = nullptr;
        a.bits = static_cast<uint32_t>(std::strtoul(line.substr(0, t1).c_str(), &stop, 16));
        a.inode = std::strtoull(line.substr(t1 + 1, t2 - t1 - 1).c_str(), &stop, 10);
        a.path = line.substr(t2 + 1);
        lines.push_back(a);
    }
    return lines;
}

uint32_t defaultBits(bool isDir) { return isDir ? 0 : kAttrArchive; }

bool validShortChar(unsigned char c) {
    return c >= 0x80 || std::isalnum(c) || std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

std::string upperAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The upper-case base (up to six characters) and extension (up to three)
// that a generated short name starts from.
void shortStem(const std::string& name, std::string& base, std::string& ext) {
    std::string n = name;
    size_t lead = n.find_first_not_of('.');
    n = lead == std::string::npos ? "" : n.substr(lead);
    size_t dot = n.rfind('.');
    std::string b = dot == std::string::npos ? n : n.substr(0, dot);
    std::string e = dot == std::string::npos ? "" : n.substr(dot + 1);
    auto clean = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            unsigned char u = static_cast<unsigned char>(c);
            if (c == ' ' || c == '.') continue;
            out += validShortChar(u) ? static_cast<char>(std::toupper(u)) : '_';
        }
        return out;
    };
    base = clean(b).substr(0, 6);
    ext = clean(e).substr(0, 3);
    if (base.empty()) base = "_";
}

std::string makeShort(const std::string& base, const std::string& ext, int n) {
    std::string tail = "~" + std::to_string(n);
    std::string b = base.substr(0, std::min(base.size(), 8 - tail.size()));
    return b + tail + (ext.empty() ? "" : "." + ext);
}

}  // namespace

bool isShortName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    size_t dot = name.find('.');
    if (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos) return false;
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string::npos && ext.empty()) return false;
    for (unsigned char c : base + ext) {
        if (!validShortChar(c)) return false;
    }
    return true;
}

std::string shortNameAmong(const std::string& name, const std::vector<std::string>& siblings) {
    if (isShortName(name)) return name;
    std::string base, ext;
    shortStem(name, base, ext);
    std::set<std::string> taken;  // upper-case short names already present
    std::vector<std::string> group;
    bool listed = false;
    for (const auto& s : siblings) {
        if (isShortName(s)) {
            taken.insert(upperAscii(s));
            continue;
        }
        std::string b, e;
        shortStem(s, b, e);
        if (b == base && e == ext) group.push_back(s);
        if (s == name) listed = true;
    }
    if (!listed) group.push_back(name);
    std::sort(group.begin(), group.end());
    int n = 0;
    for (const auto& g : group) {
        std::string candidate;
        do {
            candidate = makeShort(base, ext, ++n);
        } while (taken.count(candidate));
        if (g == name) return candidate;
    }
    return name;  // not reached: the name is in its group
}

uint32_t SystemRoot::getAttributes(const std::string& winPath) const {
    std::string host;
    if (!toHost(winPath, host)) return kInvalidAttributes;
    return getHostAttributes(host);
}

bool SystemRoot::setAttributes(const std::string& winPath, uint32_t attributes) const {
    std::string host;
    return toHost(winPath, host) && setHostAttributes(host, attributes);
}

uint32_t SystemRoot::getHostAttributes(const std::string& hostPath) const {
    struct stat st;
    if (::lstat(hostPath.c_str(), &st) != 0) return kInvalidAttributes;
    bool isDir = S_ISDIR(st.st_mode);
    uint32_t bits = isDir ? kAttrDirectory : 0;
    if (!(st.st_mode & S_IWUSR)) bits |= kAttrReadOnly;
    uint32_t extra = defaultBits(isDir);
    if (readAttrXattr(hostPath, extra) != XattrResult::Found &&
        hostPath.compare(0, hostPath_.size() + 1, hostPath_ + "/") == 0) {
        std::string rel = hostPath.substr(hostPath_.size() + 1);
        for (const auto& line : readAttrTable(hostPath_ + "/attributes.tab")) {
            if (line.path == rel && line.inode == static_cast<unsigned long long>(st.st_ino)) {
                extra = line.bits;
            }
        }
    }
    bits |= extra & ~kHostKeptBits;
    return bits == 0 ? kAttrNormal : bits;
}

bool SystemRoot::setHostAttributes(const std::string& hostPath, uint32_t attributes) const {
    struct stat st;
    if (::lstat(hostPath.c_str(), &st) != 0) return false;
    if (attributes == kAttrNormal) attributes = 0;
    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (attributes & kAttrReadOnly) ? (mode & ~static_cast<mode_t>(0222))
                                                  : ((mode & 0222) ? mode : (mode | S_IWUSR));
    if (!S_ISLNK(st.st_mode) && wanted != mode && ::chmod(hostPath.c_str(), wanted) != 0) return false;

    bool isDir = S_ISDIR(st.st_mode);
    uint32_t extra = attributes & ~kHostKeptBits;
    bool isDefault = extra == defaultBits(isDir);
    bool xattrKept = writeAttrXattr(hostPath, extra, isDefault);
    if (hostPath.compare(0, hostPath_.size() + 1, hostPath_ + "/") != 0) {
        return true;  // outside the root only the host's own places exist
    }
    std::string rel = hostPath.substr(hostPath_.size() + 1);
    if (rel.find('\n') != std::string::npos) return xattrKept;  // cannot be a line of the table
    std::string table = hostPath_ + "/attributes.tab";
    struct stat tableStat;
    bool tableExists = ::stat(table.c_str(), &tableStat) == 0;
    bool useTable = !xattrKept && !isDefault;
    // With the bits in the file itself, the table only needs clearing of an
    // old line for this path, which would otherwise show through.
    if (!useTable && !tableExists) return true;
    FileLock lock(hostPath_ + "/attributes.lock");
    if (!lock.locked()) return false;
    std::vector<AttrLine> lines = readAttrTable(table);
    bool had = false;
    std::string text;
    for (const auto& line : lines) {
        if (line.path == rel) {
            had = true;
            continue;
        }
        struct stat other;
        std::string full = hostPath_ + "/" + line.path;
        if (::lstat(full.c_str(), &other) != 0 || static_cast<unsigned long long>(other.st_ino) != line.inode) {
            continue;  // the file is gone: drop its line
        }
        char head[64];
        std::snprintf(head, sizeof head, "%x\t%llu\t", line.bits, line.inode);
        text += head + line.path + "\n";
    }
    bool needed = useTable;
    if (!needed && !had) return true;  // nothing to record: the common case costs no write
    if (needed) {
        char head[64];
        std::snprintf(head, sizeof head, "%x\t%llu\t", extra, static_cast<unsigned long long>(st.st_ino));
        text += head + rel + "\n";
    }
    return replaceFileAtomically(table, text);
}

std::string SystemRoot::shortPathName(const std::string& winPath) const {
    char drive;
    std::vector<std::string> elements;
    if (!normalise(winPath, drive, elements)) return "";
    std::string host;
    std::string full;
    fullPath(winPath, full);
    if (!toHost(full, host)) return "";
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) return "";
    // Walk down again from the drive to learn each element's stored spelling.
    std::string cur;
    resolveDrive(drive, cur);
    std::string out = std::string(1, drive) + ":";
    for (const auto& element : elements) {
        std::vector<std::string> siblings = listHostDir(cur);
        std::vector<std::string> acp;
        for (const auto& s : siblings) acp.push_back(utf8ToCodePage(s, codePage_));
        std::string wanted = codePageToUtf8(element, codePage_);
        std::string stored;
        size_t index = siblings.size();
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i] == wanted) {
                index = i;
                break;
            }
            if (index == siblings.size() && sameNameIgnoringCase(siblings[i], wanted)) index = i;
        }
        if (index == siblings.size()) {
            // Reached through its short name.
            for (size_t i = 0; i < acp.size(); ++i) {
                if (sameNameIgnoringCase(shortNameAmong(acp[i], acp), element)) {
                    index = i;
                    break;
                }
            }
        }
        if (index == siblings.size()) return "";
        out += "\\" + shortNameAmong(acp[index], acp);
        cur += "/" + siblings[index];
    }
    if (elements.empty()) out += "\\";
    return out;
}

bool SystemRoot::diskFree(const std::string& winPath, uint64_t& freeToCaller, uint64_t& total) const {
    std::string host;
    if (!toHost(winPath, host)) return false;
    struct stat st;
    while (::stat(host.c_str(), &st) != 0) {
        size_t slash = host.find_last_of('/');
        if (slash == std::string::npos || slash < hostPath_.size()) return false;
        host.resize(slash);
    }
    struct statvfs vfs;
    if (::statvfs(host.c_str(), &vfs) != 0) return false;
    freeToCaller = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    return true;
}

bool SystemRoot::diskFreeClusters(const std::string& winPath, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                                  uint32_t& freeClusters, uint32_t& totalClusters) const {
    uint64_t freeBytes = 0, totalBytes = 0;
    if (!diskFree(winPath, freeBytes, totalBytes)) return false;
    // 32 KB clusters and at most 65,535 of them: the 2 GB ceiling of that query.
    bytesPerSector = 512;
    sectorsPerCluster = 64;
    const uint64_t cluster = 512 * 64;
    freeClusters = static_cast<uint32_t>(std::min<uint64_t>(freeBytes / cluster, 65535));
    totalClusters = static_cast<uint32_t>(std::min<uint64_t>(totalBytes / cluster, 65535));
    return true;
}

}  // namespace platform
