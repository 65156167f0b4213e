// Opening and creating a system root: its description file, its folders and
// the registry values Windows keeps about them.
#include "platform/sysroot/sysroot.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/registry/atomic_file.h"
#include "platform/registry/registry_file.h"
#include "platform/sysroot/sysroot_internal.h"
#include "platform/text/casefold.h"

namespace platform {

namespace {

// Each entry gives id, family, major, minor, build and display name; findWinVersion copies a whole
// entry, and createLayout builds version strings from it, e.g. Windows 98 gives "4.10.1998" on the
// 9x path and XP gives "5.1" with build "2600" on the NT path.
const WinVersion kVersions[] = {
    {"95", WinFamily::Win9x, 4, 0, 950, "Windows 95"},
    {"98", WinFamily::Win9x, 4, 10, 1998, "Windows 98"},
    {"nt4", WinFamily::NT, 4, 0, 1381, "Windows NT"},
    {"2000", WinFamily::NT, 5, 0, 2195, "Windows 2000"},
    {"xp", WinFamily::NT, 5, 1, 2600, "Windows XP"},
};

const char* const kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";
const char* const kNtCurrentVersion = "Software\\Microsoft\\Windows NT\\CurrentVersion";
// Shell Folders receives the full expanded paths; User Shell Folders receives the same paths, on
// 5.x and NT user entries written as REG_EXPAND_SZ with a variable prefix.
const char* const kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char* const kUserShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// A user name usable as a Windows folder name.
std::string windowsUserName() {
    // Takes the password-database name of the real user, falling back to $USER when that yields
    // nothing.
    std::string name;
    if (const passwd* pw = getpwuid(getuid())) name = pw->pw_name;
    if (name.empty()) {
        if (const char* env = std::getenv("USER")) name = env;
    }
    std::string clean;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        // Control characters, non-ASCII bytes and the characters Windows forbids in file names are
        // dropped, so "a:b" becomes "ab"; a name left empty becomes "User".
        if (u < 0x20 || u >= 0x80 || std::string("<>:\"/\\|?*").find(c) != std::string::npos) continue;
        clean += c;
    }
    return clean.empty() ? "User" : clean;
}

// One shell folder: its registry value name and its path relative to the base folder that
// shellFolder chooses.
struct ShellFolderEntry {
    const char* valueName;  // value name under Shell Folders
    const char* relative;   // below the profile (NT) or the Windows folder (9x)
};

// The shell folders of one user as each family lays them out.
std::vector<ShellFolderEntry> userShellFolders(const WinVersion& v) {
    // The 9x layout has no Personal entry, since shellFolder maps Personal to C:\My Documents for
    // that family, and spells StartUp and ShellNew its own way.
    if (v.family == WinFamily::Win9x) {
        return {{"Desktop", "Desktop"},
                {"Start Menu", "Start Menu"},
                {"Programs", "Start Menu\\Programs"},
                {"Startup", "Start Menu\\Programs\\StartUp"},
                {"Recent", "Recent"},
                {"SendTo", "SendTo"},
                {"Templates", "ShellNew"},
                {"NetHood", "NetHood"},
                {"Favorites", "Favorites"},
                {"AppData", "Application Data"}};
    }
    std::vector<ShellFolderEntry> list = {{"Desktop", "Desktop"},
                                          {"Start Menu", "Start Menu"},
                                          {"Programs", "Start Menu\\Programs"},
                                          {"Startup", "Start Menu\\Programs\\Startup"},
                                          {"Recent", "Recent"},
                                          {"SendTo", "SendTo"},
                                          {"Templates", v.major >= 5 ? "Templates" : "ShellNew"},
                                          {"NetHood", "NetHood"},
                                          {"Favorites", "Favorites"},
                                          {"AppData", "Application Data"}};
    // Personal comes only on NT: "My Documents" from 5.0 on, "Personal" under NT4.
    list.push_back({"Personal", v.major >= 5 ? "My Documents" : "Personal"});
    return list;
}

std::vector<ShellFolderEntry> commonShellFolders(const WinVersion& v) {
    // The 9x family has no all-users folders, so callers iterating this list do nothing for it.
    if (v.family == WinFamily::Win9x) return {};
    std::vector<ShellFolderEntry> list = {{"Common Desktop", "Desktop"},
                                          {"Common Start Menu", "Start Menu"},
                                          {"Common Programs", "Start Menu\\Programs"},
                                          {"Common Startup", "Start Menu\\Programs\\Startup"}};
    // Documents, Templates and Application Data for all users exist only from 5.0 on; NT4 gets the
    // four desktop and menu folders.
    if (v.major >= 5) {
        list.push_back({"Common Documents", "Documents"});
        list.push_back({"Common Templates", "Templates"});
        list.push_back({"Common AppData", "Application Data"});
    }
    return list;
}

std::string allUsersDir(const WinVersion& v) {
    return v.major >= 5 ? "C:\\Documents and Settings\\All Users" : "C:\\WINDOWS\\Profiles\\All Users";
}

// Strips spaces, tabs and carriage returns at both ends, so CRLF lines of system.ini parse like LF
// lines; an all-blank string gives "".
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

bool findWinVersion(const std::string& id, WinVersion& version) {
    // The numeric ids "5.0" and "5.1" are accepted as aliases of "2000" and "xp"; any other id
    // must match a table id through regNamesEqual.
    std::string key = id == "5.0" ? "2000" : id == "5.1" ? "xp" : id;
    for (const auto& v : kVersions) {
        if (regNamesEqual(key, v.id)) {
            version = v;
            return true;
        }
    }
    return false;
}

std::string xdgDataHome() {
    // XDG_DATA_HOME counts only when absolute; otherwise $HOME, then the password entry's home,
    // then /tmp supplies the base for ".local/share".
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    return std::string(home ? home : "/tmp") + "/.local/share";
}

std::string SystemRoot::defaultHostPath() {
    // A non-empty PIRKEL_SYSTEM_ROOT wins; runCommand sets this variable for programs it starts,
    // so they open the same root.
    if (const char* env = std::getenv("PIRKEL_SYSTEM_ROOT"); env && *env) return env;
    return xdgDataHome() + "/pirkel-system";
}

SystemRoot::SystemRoot(const std::string& hostPath) { open(hostPath, SystemRootSetup()); }

SystemRoot::SystemRoot(const std::string& hostPath, const SystemRootSetup& setup) { open(hostPath, setup); }

void SystemRoot::open(const std::string& hostPath, const SystemRootSetup& setup) {
    // A version is set before anything can fail, so a SystemRoot whose open fails still answers
    // windowsDir and similar queries.
    findWinVersion("2000", version_);
    if (!makeHostDirs(hostPath, 0700)) {
        error_ = "cannot create the system root folder \"" + hostPath + "\"";
        return;
    }
    // The canonical path is kept because attribute and free-space code compares host paths against
    // hostPath_ by prefix; if realpath fails, the given path is used unchanged.
    char* real = ::realpath(hostPath.c_str(), nullptr);
    hostPath_ = real ? real : hostPath;
    std::free(real);

    // An existing root is only read (it may be read-only to this user).
    struct stat st;
    // The fast path takes no lock, so a root that is read-only to this user can still be opened.
    if (::stat((hostPath_ + "/system.ini").c_str(), &st) == 0) {
        ok_ = load();
        return;
    }
    // Creation happens once, under the root's lock, so two programs starting
    // together do not both lay out a fresh root.
    FileLock lock(hostPath_ + "/system.lock");
    if (!lock.locked()) {
        error_ = "cannot lock the system root \"" + hostPath_ + "\"";
        return;
    }
    // Checked again under the lock: another process may have finished creating the root while this
    // one waited.
    if (::stat((hostPath_ + "/system.ini").c_str(), &st) == 0) {
        ok_ = load();
        return;
    }
    // The user name must be set before createLayout, since profileDir and RegisteredOwner use it.
    userName_ = windowsUserName();
    if (!findWinVersion(setup.version, version_)) {
        error_ = "unknown Windows version \"" + setup.version + "\"";
        return;
    }
    admin_ = setup.admin;
    // system.ini comes last: a program that finds it finds a complete root.
    ok_ = createLayout() && saveConfig();
    // createLayout sets a specific message for a folder or registry failure; this generic one
    // covers the remaining cases.
    if (!ok_ && error_.empty()) error_ = "cannot create the system root in \"" + hostPath_ + "\"";
}

// Reads key=value lines; section headers, lines without '=' and unknown keys are skipped, and a
// later line for the same key overrides an earlier one.
bool SystemRoot::load() {
    std::string text;
    if (!readWholeFile(hostPath_ + "/system.ini", text)) {
        error_ = "cannot read \"" + hostPath_ + "/system.ini\"";
        return false;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        if (regNamesEqual(key, "Version")) {
            if (!findWinVersion(value, version_)) {
                error_ = "unknown Windows version \"" + value + "\" in system.ini";
                return false;
            }
        } else if (regNamesEqual(key, "Admin")) {
            // Any value other than yes or no gives -1, which isAdmin resolves by probing write
            // access.
            admin_ = regNamesEqual(value, "yes") ? 1 : regNamesEqual(value, "no") ? 0 : -1;
        } else if (regNamesEqual(key, "CodePage")) {
            int cp = std::atoi(value.c_str());
            // A zero, negative or non-numeric code page leaves the current code page in place.
            if (cp > 0) codePage_ = cp;
        } else if (regNamesEqual(key, "User")) {
            userName_ = value;
        }
    }
    if (userName_.empty()) userName_ = "User";
    return true;
}

bool SystemRoot::saveConfig() const {
    // Admin -1 is written as "auto", which load reads back as -1, so the three states survive a
    // save and reload.
    std::string text = "[System]\nVersion=" + std::string(version_.id) + "\nAdmin=" +
                       (admin_ == 1 ? "yes" : admin_ == 0 ? "no" : "auto") +
                       "\nCodePage=" + std::to_string(codePage_) + "\nUser=" + userName_ + "\n";
    return replaceFileAtomically(hostPath_ + "/system.ini", text);
}

// Unlike creation in open, the configuration is saved before the layout, and folders and values
// are laid out again for the new version; ok_ records the outcome.
bool SystemRoot::configure(const SystemRootSetup& setup) {
    WinVersion v;
    if (!findWinVersion(setup.version, v)) {
        error_ = "unknown Windows version \"" + setup.version + "\"";
        return false;
    }
    FileLock lock(hostPath_ + "/system.lock");
    version_ = v;
    admin_ = setup.admin;
    ok_ = saveConfig() && createLayout();
    return ok_;
}

// An explicit yes or no wins; in auto mode the user counts as administrator when the root folder
// is writable, registry.reg is missing or writable, and the root's Windows folder is writable.
bool SystemRoot::isAdmin() const {
    if (admin_ >= 0) return admin_ == 1;
    std::string windows;
    if (!toHost(windowsDir(), windows)) return false;
    std::string reg = hostPath_ + "/registry.reg";
    struct stat st;
    bool registryWritable = ::access(hostPath_.c_str(), W_OK) == 0 &&
                            (::stat(reg.c_str(), &st) != 0 || ::access(reg.c_str(), W_OK) == 0);
    return registryWritable && ::access(windows.c_str(), W_OK) == 0;
}

std::unique_ptr<Registry> SystemRoot::openRegistry() const {
    // The root knows its code page: the store need not read system.ini again.
    auto reg = std::make_unique<Registry>(hostPath_, codePage_);
    // Machine keys become writable only for an administrator as isAdmin judges it.
    reg->setMachineWritable(isAdmin());
    return reg;
}

std::string SystemRoot::systemDir() const { return isNT() ? "C:\\WINDOWS\\SYSTEM32" : "C:\\WINDOWS\\SYSTEM"; }

std::string SystemRoot::profileDir() const {
    if (!isNT()) return "";
    // NT4 keeps profiles under the Windows folder, 5.x under Documents and Settings; the 9x family
    // has no profile, hence "".
    return version_.major >= 5 ? "C:\\Documents and Settings\\" + userName_ : "C:\\WINDOWS\\Profiles\\" + userName_;
}

// 9x uses C:\WINDOWS\TEMP, NT4 C:\TEMP, and 5.x a per-user folder, e.g. C:\Documents and
// Settings\User\Local Settings\Temp.
std::string SystemRoot::tempDir() const {
    if (!isNT()) return "C:\\WINDOWS\\TEMP";
    if (version_.major < 5) return "C:\\TEMP";
    return profileDir() + "\\Local Settings\\Temp";
}

// Resolves a value name to a Windows path: Fonts first, then Personal on 9x, then user folders
// below the profile (NT) or Windows folder (9x), then all-users folders; an unknown name gives "".
std::string SystemRoot::shellFolder(const std::string& valueName) const {
    if (regNamesEqual(valueName, "Fonts")) return fontsDir();
    if (!isNT() && regNamesEqual(valueName, "Personal")) return "C:\\My Documents";
    std::string base = isNT() ? profileDir() : windowsDir();
    for (const auto& e : userShellFolders(version_)) {
        if (regNamesEqual(valueName, e.valueName)) return base + "\\" + e.relative;
    }
    for (const auto& e : commonShellFolders(version_)) {
        if (regNamesEqual(valueName, e.valueName)) return allUsersDir(version_) + "\\" + e.relative;
    }
    return "";
}

// Lays out the folders of the version and writes their registry values.
bool SystemRoot::createLayout() {
    // Personal is pushed separately because the 9x user list lacks it; on NT it appears twice,
    // which repeats a harmless creation.
    if (!makeHostDirs(hostPath_ + "/C:", 0755)) return false;
    std::vector<std::string> folders = {windowsDir(), systemDir(), fontsDir(), programFilesDir(), commonFilesDir(),
                                        windowsDir() + "\\Temp"};
    if (isNT()) {
        folders.push_back(profileDir());
        for (const auto& e : commonShellFolders(version_)) folders.push_back(shellFolder(e.valueName));
    }
    for (const auto& e : userShellFolders(version_)) folders.push_back(shellFolder(e.valueName));
    folders.push_back(shellFolder("Personal"));
    for (const auto& f : folders) {
        std::string host;
        if (!toHost(f, host) || !makeHostDirs(host, 0755)) {
            error_ = "cannot create \"" + f + "\"";
            return false;
        }
    }
    std::string temp;
    // The temporary folder gets 0700 whether or not it already existed, because chmod runs after
    // makeHostDirs.
    if (!toHost(tempDir(), temp) || !makeHostDirs(temp, 0700) || ::chmod(temp.c_str(), 0700) != 0) {
        error_ = "cannot create the temporary folder";
        return false;
    }

    // All values are collected in writes and stored by one writeMany call at the end.
    Registry reg(hostPath_);  // the machine is set up with full rights
    std::vector<Registry::Write> writes;
    auto sz = [&](RegRoot root, const std::string& key, const std::string& name, const std::string& text,
                  uint32_t type = kRegSz) { writes.push_back({root, key, name, makeStringValue(text, type)}); };
    // An entry with an empty name, empty value and true flag creates the key itself, so RunOnce,
    // Run and others exist even with no values.
    auto key = [&](RegRoot root, const std::string& path) { writes.push_back({root, path, "", RegValue(), true}); };
    sz(RegRoot::LocalMachine, kCurrentVersion, "ProgramFilesDir", programFilesDir());
    sz(RegRoot::LocalMachine, kCurrentVersion, "CommonFilesDir", commonFilesDir());
    char number[32];
    if (isNT()) {
        std::snprintf(number, sizeof number, "%d.%d", version_.major, version_.minor);
        sz(RegRoot::LocalMachine, kNtCurrentVersion, "CurrentVersion", number);
        sz(RegRoot::LocalMachine, kNtCurrentVersion, "CurrentBuildNumber", std::to_string(version_.build));
        sz(RegRoot::LocalMachine, kNtCurrentVersion, "ProductName", std::string("Microsoft ") + version_.name);
        sz(RegRoot::LocalMachine, kNtCurrentVersion, "SystemRoot", windowsDir());
        sz(RegRoot::LocalMachine, kNtCurrentVersion, "RegisteredOwner", userName_);
        key(RegRoot::LocalMachine, std::string(kNtCurrentVersion) + "\\Fonts");
        key(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager");
        sz(RegRoot::CurrentUser, "Environment", "TEMP", tempDir());
        sz(RegRoot::CurrentUser, "Environment", "TMP", tempDir());
    } else {
        std::snprintf(number, sizeof number, "%d.%02d.%d", version_.major, version_.minor, version_.build);
        sz(RegRoot::LocalMachine, kCurrentVersion, "Version", version_.name);
        sz(RegRoot::LocalMachine, kCurrentVersion, "VersionNumber", number);
        sz(RegRoot::LocalMachine, kCurrentVersion, "ProductName", std::string("Microsoft ") + version_.name);
        sz(RegRoot::LocalMachine, kCurrentVersion, "SystemRoot", windowsDir());
        sz(RegRoot::LocalMachine, kCurrentVersion, "RegisteredOwner", userName_);
        key(RegRoot::LocalMachine, std::string(kCurrentVersion) + "\\Fonts");
    }
    for (const char* k : {"RunOnce", "Run", "Uninstall"}) {
        key(RegRoot::LocalMachine, std::string(kCurrentVersion) + "\\" + k);
    }
    key(RegRoot::CurrentUser, std::string(kCurrentVersion) + "\\RunOnce");

    std::vector<ShellFolderEntry> user = userShellFolders(version_);
    // Personal and Fonts are added with an empty relative path because only valueName is used
    // below; shellFolder resolves both by its own rules.
    user.push_back({"Personal", ""});
    user.push_back({"Fonts", ""});
    for (const auto& e : user) {
        std::string path = shellFolder(e.valueName);
        sz(RegRoot::CurrentUser, kShellFolders, e.valueName, path);
        // Skipped here before the prefix cut, since the Fonts folder does not sit below the
        // profile.
        if (regNamesEqual(e.valueName, "Fonts")) continue;  // Windows keeps Fonts out of User Shell Folders
        if (isNT()) {
            // The profile prefix is cut and replaced, e.g. "C:\Documents and
            // Settings\User\Desktop" becomes "%USERPROFILE%\Desktop".
            sz(RegRoot::CurrentUser, kUserShellFolders, e.valueName, "%USERPROFILE%" + path.substr(profileDir().size()),
               kRegExpandSz);
        } else {
            sz(RegRoot::CurrentUser, kUserShellFolders, e.valueName, path);
        }
    }
    for (const auto& e : commonShellFolders(version_)) {
        std::string path = shellFolder(e.valueName);
        sz(RegRoot::LocalMachine, kShellFolders, e.valueName, path);
        if (version_.major >= 5) {
            // On 5.x the all-users prefix is cut the same way; NT4 stores the plain path as
            // REG_SZ.
            sz(RegRoot::LocalMachine, kUserShellFolders, e.valueName,
               "%ALLUSERSPROFILE%" + path.substr(allUsersDir(version_).size()), kRegExpandSz);
        } else {
            sz(RegRoot::LocalMachine, kUserShellFolders, e.valueName, path);
        }
    }
    if (reg.writeMany(writes) != RegStatus::Ok) {
        error_ = "cannot write the registry of the system root";
        return false;
    }
    return true;
}

SystemRoot& currentSystemRoot() {
    // Roots stay open for the life of the process, so a reference handed out
    // earlier stays valid when the variable changes (tests switch roots).
    static std::mutex mutex;
    static std::vector<std::pair<std::string, std::unique_ptr<SystemRoot>>> opened;
    std::lock_guard<std::mutex> guard(mutex);
    // The path is read on every call, so changing PIRKEL_SYSTEM_ROOT switches roots.
    std::string path = SystemRoot::defaultHostPath();
    // Names compare by the letter case of the root's code page.
    for (auto& entry : opened) {
        if (entry.first == path) {
            // Each call makes the returned root's code page the active one, even for a root that
            // was already open.
            setActiveCodePage(entry.second->ansiCodePage());
            return *entry.second;
        }
    }
    // The root is opened while the mutex is held; one whose open failed is cached too and returned
    // again for the same path.
    opened.emplace_back(path, std::make_unique<SystemRoot>(path));
    setActiveCodePage(opened.back().second->ansiCodePage());
    return *opened.back().second;
}

}  // namespace platform
