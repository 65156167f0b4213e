/*
 * Offers system services over the host file system and the registry. It builds registry value
 * paths that name files and treats top-level or shared registry keys as protected. It also creates
 * temporary files with unique names, detects and deletes files that another open file holds an
 * flock on, and calls a library's self-registration entry. Installer paths become host paths
 * through the HostPath helpers before any POSIX call.
 */
#include "installer_common/nvSystem.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "installer_common/nvFileUtils.h"
#include "installer_common/nvRegIni.h"
#include "installer_common/nvStrUtils.h"
#include "installer_common/nvUtils.h"

const char kUninstallKey[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kSharedDllsKey[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char kRunOnceKey[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const char kFontsKey[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts";

std::string RegFileValuePath(const std::string& Key, const std::string& FilePath) {
    std::string quoted;
    for (char c : FilePath) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    // The file path is always quoted, even without special characters, so its '\' stay inside the
    // value name: Key + "\'C:\x.dll'".
    return Key + "\\'" + quoted + "'";
}

bool IsProtectedRegKey(const std::string& KeyPath) {
    TStrings parts;
    for (const std::string& part : SplitTrimmed(KeyPath, '\\'))
        if (!part.empty()) parts.push_back(part);
    // Paths with fewer than three non-empty elements count as protected: "HKLM\SOFTWARE" is,
    // "HKLM\SOFTWARE\Vendor" is not. An unsupported root also counts as protected.
    if (parts.size() < 3 || !SplitRegPath(KeyPath).Supported) return true;
    const std::string key = ExcludeTrailingBackslash(KeyPath);
    // Only the shared keys themselves match (case-insensitively, trailing '\' removed); their
    // subkeys are not protected here.
    for (const char* shared : {kUninstallKey, kSharedDllsKey, kRunOnceKey, kFontsKey})
        if (SameText(key, shared)) return true;
    return false;
}

std::string MakeTempFileName(const std::string& Folder, const std::string& Prefix) {
    static unsigned counter = 0;
    const std::string folder = IncludeTrailingBackslash(Folder);
    // The starting slot varies with the process id and a per-process counter. The loop then tries
    // each of the 65,536 four-hex-digit names at most once.
    const unsigned start = (static_cast<unsigned>(::getpid()) * 2654435761u + counter++) & 0xFFFF;
    for (unsigned i = 0; i < 0x10000; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", (start + i) & 0xFFFF);
        const std::string name = folder + Prefix.substr(0, 3) + hex + ".tmp";
        const std::string host = HostPathForChange(name, false);
        if (host.empty()) return "";
        // With O_EXCL, creation fails when the name exists, so two creators never receive the same
        // name. O_NOFOLLOW refuses a symbolic link at that name.
        const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Any error other than an existing name ends the search with an empty result.
        if (errno != EEXIST) return "";
    }
    return "";
}

bool FileInUse(const std::string& Name) { return HostFileInUse(HostPath(Name)); }

bool HostDeleteFile(const std::string& HostName) {
    // A regular file's attributes live in the file and go with it (a table
    // line of an old file never matches a new one: it names the inode), and
    // the host deletes read-only files alike; links keep theirs in the table.
    struct stat st;
    if (::lstat(HostName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) HostSetFileAttributes(HostName, 0x80);
    return ::unlink(HostName.c_str()) == 0;
}

int HostDeleteUnusedFile(const std::string& HostName) {
    const size_t slash = HostName.rfind('/');
    if (slash == std::string::npos) return HostDeleteUnusedFileAt(AT_FDCWD, HostName);
    const int dir = ::open(slash == 0 ? "/" : HostName.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A missing parent folder means the file is gone as well, which counts as 0, not a failure.
    if (dir < 0) return errno == ENOENT ? 0 : -1;
    const int result = HostDeleteUnusedFileAt(dir, HostName.substr(slash + 1));
    ::close(dir);
    return result;
}

int HostDeleteUnusedFileAt(int Folder, const std::string& Name) {
    const int fd = ::openat(Folder, Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return 0;
        // A link (never followed) or a file we may not read: deleted as it is;
        // a link's attributes live in the table, which drops lines of files gone.
        return ::unlinkat(Folder, Name.c_str(), 0) == 0 ? 1 : -1;
    }
    // O_NONBLOCK keeps the open from blocking on special files. Only EWOULDBLOCK counts as busy,
    // so any other flock error lets the delete go ahead. The lock taken on fd is held across
    // unlinkat and released by close. The result is 1 when deleted and -1 when busy or the unlink
    // failed.
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    const bool deleted = !busy && ::unlinkat(Folder, Name.c_str(), 0) == 0;
    ::close(fd);
    return deleted ? 1 : -1;
}

bool HostFileInUse(const std::string& host) {
    if (host.empty()) return false;
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // A file that cannot be opened (missing, a link, unreadable) counts as not in use.
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

bool CallServerRegistration(const std::string& File, bool Unregister) {
    void* library = ::dlopen(HostPath(File).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    using Entry = long (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(library, Unregister ? "DllUnregisterServer" : "DllRegisterServer"));
    // The result reports only whether the entry was found and called; its return value is not
    // looked at.
    if (entry != nullptr) entry();
    ::dlclose(library);
    return entry != nullptr;
}
