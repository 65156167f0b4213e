// Entry of the uninstaller: UnNarvi [/S] LOG [/LOG=FILE].
#include <cstdio>
#include <cstdlib>
#include <string>

#include "installer_common/nvStrUtils.h"
#include "uninstaller/Uninstall.h"

int main(int argc, char** argv) {
    TUninstallOptions options;
    std::string report;
    // Arguments may come in any order. /S and /LOG= are matched without regard to letter case, the
    // first other argument becomes the log, and later ones are dropped.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h" || a == "/?") {
            std::printf(
                "Usage: UnNarvi [/S] LOG [/LOG=FILE]\n"
                "Removes the program that the install log LOG records.\n"
                "  /S          unattended: no confirmation; shared-file questions take their\n"
                "              default (keep) or the answers of PIRKEL_ANSWERS\n"
                "  /LOG=FILE   write the progress texts to FILE (a host file)\n"
                "Exit codes: 0 removed, 1 failed, 2 cancelled, 4 removed, some files are\n"
                "            deleted at the next restart of the system (\"sysroot restart\").\n");
            return 0;
        }
        if (SameText(a, "/S")) {
            options.Unattended = true;
        } else if (a.size() > 5 && SameText(a.substr(0, 5), "/LOG=")) {
            report = a.substr(5);
        } else if (options.LogFile.empty()) {
            options.LogFile = a;  // further arguments are ignored
        }
    }
    // The unattended mode is also exported through the environment, replacing any value already
    // set.
    if (options.Unattended) ::setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    // Each progress text goes to standard output, flushed at once, and is then appended to the
    // report file. That file is opened and closed per line, so text written before a crash is
    // kept; if it cannot be opened, the line is skipped silently.
    options.Progress = [&](const std::string& text) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
        if (report.empty()) return;
        if (std::FILE* out = std::fopen(report.c_str(), "ab")) {
            std::fprintf(out, "%s\n", text.c_str());
            std::fclose(out);
        }
    };
    // The result code of Uninstall becomes the process exit status.
    return Uninstall(options);
}
