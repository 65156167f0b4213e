/*
 * Builds and installs a desktop entry and a 48-pixel PNG icon under the XDG data folder so that
 * the game beside this tool appears in the application menu, and removes them again.
 * desktopEntryCommand finds the game program beside the running tool and fills a DesktopTarget
 * with its path, working folder and optional system root. It hands that target to addDesktopEntry,
 * which writes the text from desktopEntryText and then draws and saves the icon. The Exec value
 * passes through two layers: quoteExecArgument quotes each argument, then escapeValue escapes the
 * whole value. Both file paths come from the same data home through desktopEntryPath and
 * desktopIconPath.
 */
#include "setup_tool/desktop_entry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "game/shell/data_folder.h"
#include "platform/png/png_file.h"
#include "platform/registry/atomic_file.h"
#include "platform/shell/shell.h"
#include "platform/sysroot/sysroot.h"
#include "setup_tool/program_icon.h"

namespace fs = std::filesystem;

namespace setup_tool {

namespace {

// Edge of the square icon in pixels; it sets both the hicolor folder name (48x48) and the size
// programIcon draws at, so the two always match.
constexpr int kIconSize = 48;

// A value of a desktop entry: the file escapes backslashes and line breaks.
std::string escapeValue(const std::string& value) {
    std::string out;
    // This runs after quoteExecArgument, so any backslash that quoting added is doubled again: the
    // argument a"b is quoted to "a\"b" and then written as "a\\"b".
    for (char c : value) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

// Writes `text` to a new file beside `path` that is flushed and renamed into place.
bool writeReplacing(const std::string& path, const std::string& text, std::string& error) {
    std::error_code ec;
    // A folder that cannot be made is not reported here; only the result of the write decides
    // success.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (platform::replaceFileAtomically(path, text)) return true;
    error = "cannot write " + path;
    return false;
}

bool removeIfPresent(const std::string& path, std::string& error) {
    std::error_code ec;
    // symlink_status makes a dangling link count as present, so it gets removed; an error while
    // checking reads as absent and counts as success.
    if (!fs::exists(fs::symlink_status(path, ec))) return true;
    // Both a false return and a set error code count as failure.
    if (!fs::remove(path, ec) || ec) {
        error = "cannot remove " + path;
        return false;
    }
    return true;
}

}  // namespace

std::string desktopEntryPath(const std::string& dataHome) { return dataHome + "/applications/pirkel.desktop"; }

// With dataHome /home/u/.local/share this gives
// /home/u/.local/share/icons/hicolor/48x48/apps/pirkel.png.
std::string desktopIconPath(const std::string& dataHome) {
    return dataHome + "/icons/hicolor/" + std::to_string(kIconSize) + "x" + std::to_string(kIconSize) +
           "/apps/pirkel.png";
}

// Every '%' is doubled first, so the text can never be read as a field code. The argument stays
// bare when it is non-empty and holds no reserved character. Otherwise it is wrapped in double
// quotes, and the four characters that stay special inside them get a backslash. An empty argument
// becomes "", so it still counts as one argument.
std::string quoteExecArgument(const std::string& argument) {
    // '%' starts a field code and must always be doubled.
    std::string doubled;
    for (char c : argument) {
        doubled += c;
        if (c == '%') doubled += '%';
    }
    const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    // The check runs on the doubled text; '%' is not reserved, so 50% becomes a bare 50%%, while
    // /opt/my game/pirkel gets quotes because of its space.
    if (!argument.empty() && doubled.find_first_of(reserved) == std::string::npos) return doubled;
    std::string quoted = "\"";
    for (char c : doubled) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string desktopEntryText(const DesktopTarget& target) {
    std::string exec;
    // With a system root the program runs through env, so the variable is set only for that start;
    // the whole NAME=value pair is one argument and is quoted when the root holds a reserved
    // character.
    if (!target.systemRoot.empty()) exec = "env " + quoteExecArgument("PIRKEL_SYSTEM_ROOT=" + target.systemRoot) + " ";
    exec += quoteExecArgument(target.program);
    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Pirkel\n"
        "GenericName=Platform game\n"
        "GenericName[hu]=Ugr\xC3\xA1l\xC3\xB3s j\xC3\xA1t\xC3\xA9k\n"
        "Comment=A little ant searches for its family through three levels\n"
        "Comment[hu]=Egy kis hangya h\xC3\xA1rom p\xC3\xA1ly\xC3\xA1n \xC3\xA1t keresi a csal\xC3\xA1" "dj\xC3\xA1t\n"
        "Icon=pirkel\n"
        "Categories=Game;ArcadeGame;\n"
        "Keywords=ant;platform;\n";
    // Exec and Path are the only values built from input, so they are the only values escaped;
    // Path makes the program start in its data folder.
    text += "Exec=" + escapeValue(exec) + "\n";
    text += "Path=" + escapeValue(target.folder) + "\n";
    return text;
}

bool addDesktopEntry(const std::string& dataHome, const DesktopTarget& target, std::string& error) {
    // The entry is written first; if the icon then fails, the entry stays in place and the call
    // returns false.
    if (!writeReplacing(desktopEntryPath(dataHome), desktopEntryText(target), error)) return false;
    const platform::DialogImage icon = programIcon(kIconSize);
    const std::string iconPath = desktopIconPath(dataHome);
    std::error_code ec;
    fs::create_directories(fs::path(iconPath).parent_path(), ec);
    // The PNG writer leaves no file behind when it fails.
    if (!platform::writePngFile(iconPath, icon.rgba.data(), icon.width, icon.height, 4)) {
        error = "cannot write " + iconPath;
        return false;
    }
    return true;
}

bool removeDesktopEntry(const std::string& dataHome, std::string& error) {
    // Both removals run even when the first fails, so one stuck file does not keep the other;
    // error then holds the message of the last failure.
    const bool entry = removeIfPresent(desktopEntryPath(dataHome), error);
    const bool icon = removeIfPresent(desktopIconPath(dataHome), error);
    return entry && icon;
}

int desktopEntryCommand(const std::string& action) {
    const std::string dataHome = platform::xdgDataHome();
    std::string error;
    if (action == "remove") {
        // The uninstaller stops at a pre-removal program that fails: an entry
        // that cannot be removed is reported but never keeps the game installed.
        if (!removeDesktopEntry(dataHome, error)) std::fprintf(stderr, "pirkel_setup: %s\n", error.c_str());
        return 0;
    }
    if (action != "add") {
        std::fprintf(stderr, "pirkel_setup: --desktop-entry takes add or remove\n");
        return 2;
    }
    DesktopTarget target;
    const std::string folder = platform::runningProgramFolder();
    // The installed game keeps the name it has on the original platform.
    for (const char* name : {"pirkel.exe", "pirkel"}) {
        const std::string path = folder + "/" + name;
        // The first name that this user can execute wins; pirkel.exe is tried before pirkel.
        if (::access(path.c_str(), X_OK) == 0) {
            target.program = path;
            break;
        }
    }
    if (target.program.empty()) {
        std::fprintf(stderr, "pirkel_setup: no game program beside %s\n", folder.c_str());
        return 1;
    }
    target.folder = findGameDataFolder(folder);
    // Falls back to the tool's own folder when no game data folder is found for it.
    if (target.folder.empty()) target.folder = folder;
    // An empty PIRKEL_SYSTEM_ROOT counts as unset.
    if (const char* root = std::getenv("PIRKEL_SYSTEM_ROOT"); root && *root) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(root, ec);
        // The root is made absolute against the current folder because the menu starts the game
        // from elsewhere; the raw value is kept if that fails. Example: in /home/u, ./root/../r
        // becomes /home/u/r.
        target.systemRoot = ec ? root : absolute.lexically_normal().string();
    }
    if (addDesktopEntry(dataHome, target, error)) return 0;
    std::fprintf(stderr, "pirkel_setup: %s\n", error.c_str());
    return 1;
}

}  // namespace setup_tool
