// pirkel_setup: one modal dialog that edits the game's display settings.
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/message_box.h"
#include "setup_tool/settings_dialog.h"

#include <cstdio>

int main() {
    if (!platform::dialogDisplayAvailable()) {
        std::fprintf(stderr, "pirkel_setup: no display to show the settings dialog on (is DISPLAY set?)\n");
        return 1;
    }
    platform::installDialogMessageBoxes();
    auto dialog = setup_tool::CreateSettingsDialog();
    dialog->runModal();
    return 0;
}
