// The system root: the Windows machine the programs run on, kept in one host
// folder. It holds the registry file ("registry.reg", platform/registry), one
// folder per drive ("C:"), the machine's description ("system.ini": Windows
// version, administrator flag, ANSI code page, user name), the side table of
// file attributes for files that cannot carry them as extended attributes
// ("attributes.tab", see fileattr.cpp) and the lock files of these stores.
//
// PIRKEL_SYSTEM_ROOT names the folder; by default it is
// $XDG_DATA_HOME/pirkel-system or ~/.local/share/pirkel-system. A root is
// created on first use with the Windows folder, the system folder, the
// temporary folder, Program Files, Common Files, Fonts and the shell folders of
// the chosen Windows version, and the registry values Windows keeps for them.
//
// Windows paths given to and returned by this module are 8-bit texts in the
// root's ANSI code page (1252 unless system.ini says otherwise); host paths are
// UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace platform {

enum class WinFamily { Win9x, NT };

struct WinVersion {
    const char* id;        // "95", "98", "nt4", "2000", "xp" (the tools' --version names)
    WinFamily family;      // 9x or NT family
    int major;             // 4 or 5
    int minor;             // 0, 10 or 1
    int build;             // build number (950, 1998, 1381, 2195, 2600)
    const char* name;      // "Windows 95", ... as the version values name it
};

// Looks up a version by id (any letter case; "5.0" and "5.1" are accepted for
// 2000 and xp). False when unknown.
bool findWinVersion(const std::string& id, WinVersion& version);

// File attribute bits, numbered as Windows numbers them.
constexpr uint32_t kAttrReadOnly = 0x1;
constexpr uint32_t kAttrHidden = 0x2;
constexpr uint32_t kAttrSystem = 0x4;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrNormal = 0x80;
constexpr uint32_t kAttrTemporary = 0x100;
constexpr uint32_t kAttrNotContentIndexed = 0x2000;
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// How a root is set up by create/configure.
struct SystemRootSetup {
    std::string version = "2000";  // a WinVersion id
    int admin = -1;                // 1 administrator, 0 not, -1 decided by write access
};

class SystemRoot {
public:
    // The folder PIRKEL_SYSTEM_ROOT names, or the XDG default.
    static std::string defaultHostPath();

    // Opens the root at `hostPath`, creating it with the default setup when it
    // holds no system.ini yet. ok() tells whether that worked.
    explicit SystemRoot(const std::string& hostPath);
    // Same, creating a new root with `setup` instead of the default one.
    SystemRoot(const std::string& hostPath, const SystemRootSetup& setup);
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Sets the version and administrator flag and (re)creates the folders and
    // registry values of that version. Existing files and values stay (a root
    // changed from the NT to the 9x family keeps its NT folders and values).
    bool configure(const SystemRootSetup& setup);

    const std::string& hostPath() const { return hostPath_; }
    const WinVersion& version() const { return version_; }
    bool isNT() const { return version_.family == WinFamily::NT; }
    // Recorded flag, or when "auto": the registry and the Windows folder are writable.
    bool isAdmin() const;
    int ansiCodePage() const { return codePage_; }
    const std::string& userName() const { return userName_; }

    // A registry object for this root; changes below HKLM are refused when
    // the user is not an administrator.
    std::unique_ptr<Registry> openRegistry() const;

    // Folders as Windows paths without a final '\'.
    std::string windowsDir() const { return "C:\\WINDOWS"; }
    std::string systemDir() const;
    std::string tempDir() const;          // the user's private temporary folder
    std::string programFilesDir() const { return "C:\\Program Files"; }
    std::string commonFilesDir() const { return "C:\\Program Files\\Common Files"; }
    std::string fontsDir() const { return "C:\\WINDOWS\\Fonts"; }
    std::string profileDir() const;       // the user's profile ("" on the 9x family)
    // A shell folder by its registry value name ("Desktop", "Programs",
    // "Common Startup", ...); "" when this version has none of that name.
    std::string shellFolder(const std::string& valueName) const;

    // --- paths -----------------------------------------------------------
    // The absolute, normalised Windows path ("C:\A\B"): '/' and '\' both
    // separate, "." and ".." are applied (never above the drive), a relative
    // path starts at the running program's folder when it lies in the root,
    // else at C:\. False for UNC and device paths, undefined drives and names
    // with characters Windows does not allow.
    bool fullPath(const std::string& winPath, std::string& full) const;
    // The host path of a Windows path. Existing elements resolve without
    // regard to letter case, and short (8.3) names find their long names;
    // missing elements are appended as given.
    bool toHost(const std::string& winPath, std::string& hostPath) const;
    // The Windows path of a host path inside the root; false outside a drive.
    bool toWindows(const std::string& hostPath, std::string& winPath) const;
    // Whether a change (write, create, delete, rename) of the host path stays
    // inside the root: every folder on the way, links followed, resolves to
    // a place inside the root, and a dangling link is never passed through.
    // With `followLast` a final element that is a link must lead inside the
    // root too (writing through it); without, the link itself is what
    // changes. Host paths that do not lie below the root are not its
    // business (true).
    bool changeStaysInside(const std::string& hostPath, bool followLast) const;
    // toHost for a path that is about to change: false when the change would
    // leave the root through a link (see changeStaysInside).
    bool toHostForChange(const std::string& winPath, std::string& hostPath, bool followLast) const;

    // --- files -----------------------------------------------------------
    // Attributes of an existing file or folder; kInvalidAttributes when missing.
    uint32_t getAttributes(const std::string& winPath) const;
    // Read-only maps to the host's write bits; the other bits are kept in an
    // extended attribute of the file, or in the side table where the file
    // cannot have one. kAttrNormal alone clears them all.
    bool setAttributes(const std::string& winPath, uint32_t attributes) const;
    // Same, by host path (for code that already mapped the path).
    uint32_t getHostAttributes(const std::string& hostPath) const;
    bool setHostAttributes(const std::string& hostPath, uint32_t attributes) const;
    // The 8.3 form of an existing path; "" when it does not exist.
    std::string shortPathName(const std::string& winPath) const;
    // Bytes free to the caller and total bytes of the host file system
    // holding the path (its nearest existing folder).
    bool diskFree(const std::string& winPath, uint64_t& freeToCaller, uint64_t& total) const;
    // The older cluster form, limited to 2 GB as the first Windows 95 releases report it.
    bool diskFreeClusters(const std::string& winPath, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                          uint32_t& freeClusters, uint32_t& totalClusters) const;

    // --- restart -----------------------------------------------------------
    // NT family: records a move of `from` to `to` ("" = delete `from`) for the
    // next restart in PendingFileRenameOperations. Needs administrator rights
    // (it writes HKLM); false on the 9x family, which has no such service.
    bool moveFileOnRestart(const std::string& from, const std::string& to, bool replaceExisting) const;
    // 9x family: appends "key=value" to the [Rename] section of wininit.ini in
    // the Windows folder. Lines are appended, never merged, so several "NUL"
    // lines all stay.
    bool addWininitRename(const std::string& key, const std::string& value) const;
    // "Restarts the computer": applies the recorded moves and deletions (both
    // forms), then runs and removes the RunOnce entries of HKLM and HKCU. Each
    // step is described in `log`, one line each. True when every step worked.
    bool restart(std::vector<std::string>& log) const;

    // Runs a command line the way the shell would run it on this machine and
    // waits for it: the program is a Windows path (quoted, or the longest
    // space-separated prefix naming a file), ".exe" may stand for a host
    // program without the extension. Returns the exit code, -1 when it could
    // not be started.
    int runCommand(const std::string& commandLine) const;

private:
    void open(const std::string& hostPath, const SystemRootSetup& setup);
    bool load();
    bool saveConfig() const;
    bool createLayout();
    bool resolveDrive(char drive, std::string& hostDrive) const;
    bool normalise(const std::string& winPath, char& drive, std::vector<std::string>& elements) const;
    std::string programFolderBase() const;

    std::string hostPath_;
    bool ok_ = false;
    std::string error_;
    WinVersion version_{};
    int admin_ = -1;
    int codePage_ = 1252;
    std::string userName_;
};

// The system root of PIRKEL_SYSTEM_ROOT (or the default), opened on first use
// and opened again when the variable changes. The programs call this where
// they would call the machine's own services.
SystemRoot& currentSystemRoot();

// Whether a change of `hostPath` stays below the folder `realBase` (a path
// with no links in it, such as realpath gives): the path lies lexically below
// it and its folders, links followed, resolve below it with no dangling link
// on the way; with `followLast` a final link must lead below it too.
bool changeStaysBelow(const std::string& hostPath, const std::string& realBase, bool followLast);

// The user's XDG data folder: $XDG_DATA_HOME when it is an absolute path,
// else .local/share in the home folder ($HOME, or the account's).
std::string xdgDataHome();

// Short (8.3) name of one element among the names of its folder, by the
// deterministic rule: a valid 8.3 name stays; otherwise the upper-case first
// six characters, "~N" and the first three of the extension, N counting the
// folder's names of the same stem in sorted order. Exposed for tests.
std::string shortNameAmong(const std::string& name, const std::vector<std::string>& siblings);
// True for a name that is its own short name.
bool isShortName(const std::string& name);

}  // namespace platform
