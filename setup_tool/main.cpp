// pirkel_setup: one modal dialog that edits the game's display settings.
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/message_box.h"
#include "setup_tool/settings_dialog.h"

#include <cstdio>
#include <cstring>

namespace {

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: pirkel_setup [--help]\n"
                 "\n"
                 "Shows the game's settings dialog: resolution, colour depth, full screen or\n"
                 "window, mipmaps and the music and sound volumes. OK and closing the window\n"
                 "save the settings in the registry of the system root (PIRKEL_SYSTEM_ROOT);\n"
                 "the game can be started from the dialog.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
        printUsage(help ? stdout : stderr);
        return help ? 0 : 2;
    }
    if (!platform::dialogDisplayAvailable()) {
        std::fprintf(stderr, "pirkel_setup: no display to show the settings dialog on (is DISPLAY set?)\n");
        return 1;
    }
    platform::installDialogMessageBoxes();
    auto dialog = setup_tool::CreateSettingsDialog();
    dialog->runModal();
    return 0;
}
