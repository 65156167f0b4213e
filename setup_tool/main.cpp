// pirkel_setup: one modal dialog that edits the game's display settings.
// `pirkel_setup --desktop-entry add|remove` instead adds or removes the
// installed game's entry in the desktop's application menu.
#include "game/shell/data_folder.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/message_box.h"
#include "setup_tool/desktop_entry.h"
#include "setup_tool/settings_dialog.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: pirkel_setup [--help | --desktop-entry add|remove]\n"
                 "\n"
                 "Shows the game's settings dialog: resolution, colour depth, full screen or\n"
                 "window, mipmaps and the music and sound volumes. OK and closing the window\n"
                 "save the settings in the registry of the system root (PIRKEL_SYSTEM_ROOT);\n"
                 "the game can be started from the dialog.\n"
                 "\n"
                 "--desktop-entry add|remove adds or removes the menu entry and icon of the\n"
                 "game beside this program in the desktop's XDG data folder (the installer\n"
                 "and the uninstaller run it).\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--desktop-entry") == 0) return setup_tool::desktopEntryCommand(argv[2]);
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        printUsage(help ? stdout : stderr);
        return help ? 0 : 2;
    }
    if (!platform::dialogDisplayAvailable()) {
        std::fprintf(stderr, "pirkel_setup: no display to show the settings dialog on (is DISPLAY set?)\n");
        return 1;
    }
    // The tool works in the game's folder, where the information page lies,
    // also when the desktop starts it from elsewhere.
    const std::string data = gameDataFolder();
    if (!data.empty() && ::chdir(data.c_str()) != 0) std::fprintf(stderr, "pirkel_setup: cannot enter %s\n", data.c_str());
    platform::installDialogMessageBoxes();
    auto dialog = setup_tool::CreateSettingsDialog();
    dialog->runModal();
    return 0;
}
