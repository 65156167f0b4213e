// Entry of the installer: the command line, then the set-up flow with the
// wizard's windows, or with the scripted page driver in the unattended mode
// (/S), when PIRKEL_PAGES scripts the pages, or when there is no display.
#include <csignal>
#include <cstdlib>
#include <memory>

#include "installer/Msg.h"
#include "installer/ScriptedPages.h"
#include "installer/Setup.h"
#include "installer/nvRegSvr.h"
#include "installer/SetupMain.h"
#include "installer/WizardPages.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/message_box.h"

int main(int argc, char** argv) {
    // Installed as the system's "regsvr32.exe", this program registers servers.
    if (argc > 0 && IsRegSvr32Name(argv[0])) return RegSvr32Main(argc, argv);
    bool unattended = false;
    const int early = ParseSetupArguments(argc, argv, unattended);
    if (early >= 0) return early;
    // Unattended runs never wait for a user: boxes are written and answered.
    if (unattended) ::setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    // A write beyond the file-size limit fails like a full disk instead of
    // ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    SetUiThread();
    InstallCancelSignals();
    const char* scripted = std::getenv("PIRKEL_PAGES");
    const bool wizard = !unattended && (scripted == nullptr || scripted[0] == '\0') &&
                        platform::dialogDisplayAvailable();
    std::unique_ptr<TPageDriver> pages;
    if (wizard) {
        // Boxes look like the pages they belong to.
        platform::installDialogMessageBoxes();
        pages = std::make_unique<TWizardPageDriver>();
    } else {
        pages = std::make_unique<TScriptedPageDriver>();
    }
    try {
        return Main(*pages);
    } catch (const std::exception& error) {
        ErrorBox(error.what());
        return kExitFailed;
    }
}
