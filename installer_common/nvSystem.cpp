#include "installer_common/nvSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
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
    return Key + "\\'" + quoted + "'";
}

bool IsProtectedRegPath(const std::string& Path) {
    const TRegPath split = SplitRegPath(Path);
    if (!split.Supported) return true;
    if (RegValueExists(Path)) return false;  // a value, never a whole key
    // The key a deletion removes when no value of that name exists.
    std::string key = split.Key;
    if (!split.ValueName.empty()) key += (key.empty() ? "" : "\\") + split.ValueName;
    int elements = 1;  // the root
    for (const std::string& part : SplitTrimmed(key, '\\'))
        if (!part.empty()) ++elements;
    if (elements < 3) return true;
    const std::string root = Path.substr(0, Path.find('\\'));
    for (const char* shared : {kUninstallKey, kSharedDllsKey, kRunOnceKey, kFontsKey}) {
        const std::string sharedKey = std::string(shared).substr(5);  // without "HKLM\"
        if (root == "HKLM" && SameText(key, sharedKey)) return true;
    }
    return false;
}

std::string MakeTempFileName(const std::string& Folder, const std::string& Prefix) {
    static unsigned counter = 0;
    const std::string folder = IncludeTrailingBackslash(Folder);
    const unsigned start = (static_cast<unsigned>(::getpid()) * 2654435761u + counter++) & 0xFFFF;
    for (unsigned i = 0; i < 0x10000; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", (start + i) & 0xFFFF);
        const std::string name = folder + Prefix.substr(0, 3) + hex + ".tmp";
        const std::string host = HostPath(name);
        if (host.empty()) return "";
        const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) return "";
    }
    return "";
}

bool FileInUse(const std::string& Name) {
    const std::string host = HostPath(Name);
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}
