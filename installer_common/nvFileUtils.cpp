/*
 * Provides Windows-style path helpers and file operations carried out on host files. Names are
 * mapped through HostPath for reads or HostPathForChange for changes, and any operation whose
 * mapping comes back "" fails without touching the disk. Folder deletion collects each listing
 * before it deletes anything. Copying works in fixed chunks and reports progress after each chunk.
 * Unique names come from the local time in base 32, while free space, short names and restart-time
 * replacement go through the current SystemRoot.
 */
#include "installer_common/nvFileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "installer_common/nvUtils.h"
#include "platform/sysroot/sysroot.h"

namespace {

// This is also the unit that each progress report describes.
constexpr size_t kCopyChunk = 0x20000;  // 131,072 bytes
// The first Windows 95 releases lack the extended free-space query.
constexpr int kLastBuildWithoutExtendedQuery = 1110;

// Matches a drive root such as "C:\\".
bool isDriveRoot(const std::string& path) {
    return path.size() == 3 && path[1] == ':' && path[2] == '\\';
}

// Matches a drive letter with no separator, such as "C:".
bool isBareDrive(const std::string& path) { return path.size() == 2 && path[1] == ':'; }

// The host name of a caller's name; "" when the machine cannot hold it.
std::string host(const std::string& name) { return HostPath(name); }

// The host name of a name about to change; "" when the change would leave
// the system root through a link (see HostPathForChange).
std::string hostForChange(const std::string& name, bool followLast) { return HostPathForChange(name, followLast); }

// Makes a host file or folder writable again (clears read-only).
void clearReadOnly(const std::string& hostPath) {
    // A negative value means the attributes could not be read, and then nothing is changed.
    int64_t attributes = HostGetFileAttributes(hostPath);
    if (attributes >= 0 && (attributes & platform::kAttrReadOnly)) {
        HostSetFileAttributes(hostPath, static_cast<uint32_t>(attributes & ~platform::kAttrReadOnly));
    }
}

// Names are gathered before any deletion so the folder is not changed while it is being listed.
// errno is reset so that a readdir error can be told apart from the end of the list. The folder
// itself is removed only when every entry went, the listing was complete, and the folder is not a
// bare drive.
bool deleteHostTree(const std::string& folder, bool removeFolder, bool bareDrive) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool result = true;
    std::vector<std::string> names;
    errno = 0;
    while (dirent* e = ::readdir(dir)) names.push_back(e->d_name);
    bool enumeratedAll = errno == 0;
    ::closedir(dir);
    for (const auto& name : names) {
        // Only the folder's own entries are skipped; names that merely begin
        // with '.' are ordinary files to delete.
        if (name == "." || name == "..") continue;
        std::string path = folder + "/" + name;
        struct stat st;
        // lstat does not follow links. An entry that cannot be examined marks the result as
        // failed, and the walk goes on.
        if (::lstat(path.c_str(), &st) != 0) {
            result = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            clearReadOnly(path);
            // The recursive call comes first in the expression, so it still runs after an earlier
            // failure.
            result = deleteHostTree(path, true, false) && result;
        } else {
            clearReadOnly(path);  // a symbolic link is removed itself, its target stays
            HostSetFileAttributes(path, platform::kAttrNormal);
            result = ::unlink(path.c_str()) == 0 && result;
        }
    }
    if (removeFolder && result && enumeratedAll && !bareDrive) {
        clearReadOnly(folder);
        // The result here reflects only the removal of the folder itself.
        result = ::rmdir(folder.c_str()) == 0;
    }
    return result;
}

}  // namespace

std::string IncludeTrailingBackslash(const std::string& Path) {
    // An empty path stays empty.
    if (Path.empty() || Path.back() == '\\') return Path;
    return Path + "\\";
}

std::string ExcludeTrailingBackslash(const std::string& Path) {
    // A drive root keeps its backslash. "C:\\A\\" becomes "C:\\A", but "C:\\" stays as it is.
    if (Path.empty() || Path.back() != '\\' || isDriveRoot(Path)) return Path;
    return Path.substr(0, Path.size() - 1);
}

// Only '\\' counts as a separator. "C:\\A\\B.TXT" gives "C:\\A\\", and a name without one gives
// "".
std::string ExtractFilePath(const std::string& Path) {
    const size_t at = Path.rfind('\\');
    return at == std::string::npos ? std::string() : Path.substr(0, at + 1);
}

std::string ExtractFileName(const std::string& Path) {
    const size_t at = Path.rfind('\\');
    return at == std::string::npos ? Path : Path.substr(at + 1);
}

bool DirectoryExists(const std::string& Path) {
    std::string h = host(Path);
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder.
    return !h.empty() && ::stat(h.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& Path) {
    std::string h = host(Path);
    struct stat st;
    return !h.empty() && ::stat(h.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(const std::string& Path) {
    std::string h = host(Path);
    struct stat st;
    // lstat makes a link count as present even when its target is gone.
    return !h.empty() && ::lstat(h.c_str(), &st) == 0;
}

bool ForceDirectories(const std::string& Path) {
    std::string path = ExcludeTrailingBackslash(Path);
    if (path.empty()) return false;
    if (DirectoryExists(path)) return true;
    // Each level resolves against what exists, so an existing folder of
    // another letter case is used rather than made twice.
    size_t sep = path.find_last_of("\\/");
    // A leading separator (sep 0) has no parent to make, and a bare drive such as "C:" is never
    // created.
    if (sep != std::string::npos && sep > 0) {
        std::string parent = path.substr(0, sep);
        if (!isBareDrive(parent) && !ForceDirectories(parent)) return false;
    }
    std::string h = hostForChange(path, false);
    if (h.empty()) return false;
    // When mkdir fails, the folder is still accepted if it exists by now.
    return ::mkdir(h.c_str(), 0755) == 0 || DirectoryExists(path);
}

bool DeleteFileForce(const std::string& Name) {
    std::string h = hostForChange(Name, false);
    if (h.empty()) return false;
    HostSetFileAttributes(h, platform::kAttrNormal);
    return ::unlink(h.c_str()) == 0;
}

bool DeleteTree(const std::string& Folder, bool RemoveFolder) {
    std::string folder = ExcludeTrailingBackslash(Folder);
    std::string h = hostForChange(folder, false);
    if (h.empty()) return false;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    // A link is never entered: what it leads to is not this folder's content.
    struct stat st;
    // A link is only unlinked when RemoveFolder asks for that. Otherwise the call succeeds without
    // doing anything.
    if (::lstat(h.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return !RemoveFolder || ::unlink(h.c_str()) == 0;
    // A drive root or bare drive is emptied but never removed.
    return deleteHostTree(h, RemoveFolder, isBareDrive(folder) || isDriveRoot(Folder));
}

// Builds three base-32 digits for the day within a ten-year span and five for the hundredths of
// the day, so names repeat every ten years. For tm_yday 0, year digit 0, 00:00:01 and 250 ms, the
// day is 1 and the hundredths are 125 = 3×32+29, giving "001" + "0003T".
std::string UniqueNameFor(const std::tm& LocalTime, int Milliseconds) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    int yearMod10 = (LocalTime.tm_year + 1900) % 10;
    long day = (LocalTime.tm_yday + 1) + 365L * yearMod10 + yearMod10 / 4;
    long hundredths = LocalTime.tm_hour * 360000L + LocalTime.tm_min * 6000L + LocalTime.tm_sec * 100L +
                      Milliseconds / 10;
    auto base32 = [&](long value, int width) {
        std::string out(static_cast<size_t>(width), '0');
        for (int i = width - 1; i >= 0; --i) {
            out[static_cast<size_t>(i)] = digits[value % 32];
            value /= 32;
        }
        return out;
    };
    return base32(day, 3) + base32(hundredths, 5);
}

std::string UniqueName(const std::string& Folder) {
    const bool windows = IsWindowsPath(Folder);
    // A Windows folder gets a backslash, and a host folder gets '/'.
    std::string prefix = windows ? IncludeTrailingBackslash(Folder)
                                 : (Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/");
    for (;;) {
        auto now = std::chrono::system_clock::now();
        std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        int millis = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        std::tm local{};
        localtime_r(&seconds, &local);
        std::string name = UniqueNameFor(local, millis);
        std::string h = host(prefix + name);
        struct stat st;
        // A name is returned when it cannot be mapped or nothing exists under it. A dangling link
        // still counts as taken.
        if (h.empty() || ::lstat(h.c_str(), &st) != 0) return name;
        // The name changes every hundredth of a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int64_t FileSize(const std::string& Name) {
    std::string h = host(Name);
    struct stat st;
    if (h.empty() || ::stat(h.c_str(), &st) != 0) return -1;
    // Returns -1 when the file is missing and 0 for anything that is not a regular file, such as a
    // folder.
    return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

std::string ShortPathName(const std::string& Path) {
    if (!IsWindowsPath(Path)) return Path;
    std::string shortName = platform::currentSystemRoot().shortPathName(Path);
    // Falls back to the given path when no short name is known.
    return shortName.empty() ? Path : shortName;
}

int64_t DiskFreeKB(const std::string& Path) {
    if (!IsWindowsPath(Path)) {
        struct statvfs vfs;
        // Host paths use the space available to unprivileged users, in fragment-size units. Any
        // error gives 0.
        if (::statvfs(Path.c_str(), &vfs) != 0) return 0;
        return static_cast<int64_t>(static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize / 1024);
    }
    platform::SystemRoot& system = platform::currentSystemRoot();
    const platform::WinVersion& v = system.version();
    // Only Windows 9x 4.0 with a build up to 1110 takes the cluster-based query below.
    bool extended = !(v.family == platform::WinFamily::Win9x && v.major == 4 && v.minor == 0 &&
                      v.build <= kLastBuildWithoutExtendedQuery);
    if (extended) {
        uint64_t freeBytes = 0, total = 0;
        if (!system.diskFree(Path, freeBytes, total)) return 0;
        return static_cast<int64_t>(freeBytes / 1024);
    }
    std::string full;
    if (!system.fullPath(Path, full)) return 0;
    uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    // The first three characters of the full path form the drive root, for example "C:\\".
    if (!system.diskFreeClusters(full.substr(0, 3), sectorsPerCluster, bytesPerSector, freeClusters, totalClusters)) {
        return 0;
    }
    // The bytes per sector are widened to 64 bits before multiplying, so the product of three
    // 32-bit values cannot wrap.
    return static_cast<int64_t>(uint64_t(bytesPerSector) * sectorsPerCluster * freeClusters / 1024);
}

bool CopyFileWithProgress(const std::string& Source, const std::string& Dest, const TCopyProgress& Progress,
                          bool Append) {
    // A destination that is a link is written through only when it leads to
    // a file inside the system root.
    std::string src = host(Source), dst = hostForChange(Dest, true);
    if (src.empty() || dst.empty()) return false;
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat srcStat;
    // A folder as source is refused.
    if (::fstat(in, &srcStat) != 0 || S_ISDIR(srcStat.st_mode)) {
        ::close(in);
        return false;
    }
    // Copying a file onto itself would truncate it before reading it.
    struct stat dstStat;
    // The same device and inode mean both names lead to one file.
    if (::stat(dst.c_str(), &dstStat) == 0 && dstStat.st_dev == srcStat.st_dev && dstStat.st_ino == srcStat.st_ino) {
        ::close(in);
        return false;
    }
    // In append mode, writes go to the end of an existing file. Otherwise the file is emptied, and
    // a new file gets mode 0644.
    int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (Append ? O_APPEND : O_TRUNC), 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    const int64_t size = static_cast<int64_t>(srcStat.st_size);
    int64_t copied = 0;
    std::vector<char> buffer(kCopyChunk);
    bool ok = true;
    for (;;) {
        // Fill a whole chunk unless the file ends first.
        size_t got = 0;
        while (got < kCopyChunk) {
            ssize_t n = ::read(in, buffer.data() + got, kCopyChunk - got);
            // An interrupted read is retried.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        if (!ok || got == 0) break;
        // Written straight to the system with no buffer of our own, so each
        // chunk is flushed when write returns.
        ssize_t written = ::write(out, buffer.data(), got);
        if (written != static_cast<ssize_t>(got)) {
            ok = false;
            break;
        }
        copied += static_cast<int64_t>(got);
        // Progress receives the chunk size, the source size and the bytes copied so far. Returning
        // false stops the copy and leaves the partly written destination in place.
        if (Progress && !Progress(Source, Dest, static_cast<int64_t>(got), size, copied)) {
            ok = false;
            break;
        }
        // A short chunk means the source ended, so no further read is needed.
        if (got < kCopyChunk) break;
    }
    ::close(in);
    // An error reported on closing counts as a failed copy.
    if (::close(out) != 0) ok = false;
    if (!ok) return false;
    // Only the modification time is taken from the source, and the access time is left untouched.
    // A failure here does not change the result.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = srcStat.st_mtim;
    ::utimensat(AT_FDCWD, dst.c_str(), times, 0);
    int64_t attributes = HostGetFileAttributes(src);
    // The source's attributes are copied after the data, when they can be read.
    if (attributes >= 0) HostSetFileAttributes(dst, static_cast<uint32_t>(attributes));
    return true;
}

bool ReplaceOnRestart(const std::string& Source, const std::string& Dest) {
    platform::SystemRoot& system = platform::currentSystemRoot();
    if (system.isNT()) {
        // The removal of Dest is queued before the move of Source onto it. Both are attempted, and
        // the result is true only when both were queued.
        bool deleted = system.moveFileOnRestart(Dest, "", false);
        return system.moveFileOnRestart(Source, Dest, false) && deleted;
    }
    std::string shortDest = ShortPathName(Dest);
    // The Windows 9x path uses short names. The NUL entry deletes Dest, then Source is renamed
    // onto it, and the second entry is added only when the first succeeded.
    return system.addWininitRename("NUL", shortDest) &&
           system.addWininitRename(shortDest, ShortPathName(Source));
}

bool DeleteOnRestart(const std::string& Name) {
    platform::SystemRoot& system = platform::currentSystemRoot();
    if (system.isNT()) return system.moveFileOnRestart(Name, "", false);
    return system.addWininitRename("NUL", ShortPathName(Name));
}

bool RestartComputer() {
    // The shutdown privilege needs no enabling here: the machine is ours.
    platform::SystemRoot& system = platform::currentSystemRoot();
    // Once the system root is usable, the restart counts as started. Any lines it logs go to
    // stderr.
    if (!system.ok()) return false;
    std::vector<std::string> log;
    system.restart(log);
    for (const auto& line : log) std::fprintf(stderr, "restart: %s\n", line.c_str());
    return true;
}
