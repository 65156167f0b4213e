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
#include <string>

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--desktop-entry") return setup_tool::desktopEntryCommand(argv[2]);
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
