// Entry of the installer: the command line, then the set-up flow with the
// scripted page driver (the unattended mode, and the pages' defaults until
// the wizard windows exist).
#include <csignal>
#include <cstdlib>

#include "installer/Msg.h"
#include "installer/ScriptedPages.h"
#include "installer/Setup.h"
#include "installer/nvRegSvr.h"
#include "installer/SetupMain.h"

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
    TScriptedPageDriver pages;
    try {
        return Main(pages);
    } catch (const std::exception& error) {
        ErrorBox(error.what());
        return kExitFailed;
    }
}
