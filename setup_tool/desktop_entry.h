// The game's entry in the Linux desktop's application menu, for a copy that
// the installer put into the system root: a desktop entry
// ($XDG_DATA_HOME/applications/pirkel.desktop) that starts the installed
// program in its folder, and the program icon
// ($XDG_DATA_HOME/icons/hicolor/48x48/apps/pirkel.png) it shows. The
// installer adds them with `pirkel_setup --desktop-entry add`; the
// uninstaller removes them with `--desktop-entry remove` before it deletes
// the program.
#pragma once

#include <string>

namespace setup_tool {

// What the desktop entry starts.
struct DesktopTarget {
    std::string program;     // host path of the game program
    std::string folder;      // host path of the folder it works in
    std::string systemRoot;  // PIRKEL_SYSTEM_ROOT to run it with; "" = the player's default root
};

// Host paths of the two files below `dataHome`.
std::string desktopEntryPath(const std::string& dataHome);
std::string desktopIconPath(const std::string& dataHome);

// The text of the desktop entry for `target`.
std::string desktopEntryText(const DesktopTarget& target);

// Quotes one argument of a desktop entry's Exec line (before the file's own
// escaping of backslashes), as the desktop entry format asks.
std::string quoteExecArgument(const std::string& argument);

// Writes the entry and the icon below `dataHome` (each to a new file renamed
// into place); false with `error` when either cannot be written.
bool addDesktopEntry(const std::string& dataHome, const DesktopTarget& target, std::string& error);

// Removes the entry and the icon; folders stay. False with `error` only when
// a file exists and cannot be removed.
bool removeDesktopEntry(const std::string& dataHome, std::string& error);

// The command line `pirkel_setup --desktop-entry add|remove`: the target is
// the game program beside the running tool. Returns the exit code: 0 done
// (always for remove, which the uninstaller runs before removing the game),
// 1 failed, 2 unknown action.
int desktopEntryCommand(const std::string& action);

}  // namespace setup_tool
