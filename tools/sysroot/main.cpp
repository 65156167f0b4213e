// sysroot: creates, describes and "restarts" the system root named by
// PIRKEL_SYSTEM_ROOT (or the default folder).
//
//   sysroot create [--version 95|98|nt4|2000|xp] [--admin yes|no|auto]
//   sysroot restart     applies delayed moves and deletions, runs RunOnce entries
//   sysroot info        prints the root's folder, version, rights and folders
//   sysroot path WINPATH  prints the host path a Windows path maps to
//   sysroot apps        lists the installed programs of the uninstall key
//   sysroot uninstall NAME  runs the uninstall string registered for NAME
//
// Exit status 0 on success; 1 with "ERROR: ..." on standard error otherwise
// (for restart: when any recorded step failed; every step is still tried).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/sysroot/sysroot.h"
#include "platform/text/codepage.h"
#include "tools/common/usage.h"

using namespace platform;

namespace {

// The system's uninstall key below HKLM.
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The key of one registered program below HKLM.
std::string uninstallKeyOf(const std::string& name) { return std::string(kUninstallKey) + "\\" + name; }

int fail(const std::string& message) {
    std::fprintf(stderr, "ERROR: %s\n", message.c_str());
    return 1;
}

const char kUsage[] =
    "Usage: sysroot create [--version 95|98|nt4|2000|xp] [--admin yes|no|auto]\n"
    "       sysroot restart\n"
    "       sysroot info\n"
    "       sysroot path WINPATH\n"
    "       sysroot apps\n"
    "       sysroot uninstall NAME\n";

int usage() {
    std::fputs("ERROR: ", stderr);
    return tools::printUsage(kUsage, false, 1);
}

void printInfo(const SystemRoot& root) {
    const WinVersion& v = root.version();
    int cp = root.ansiCodePage();
    auto out = [&](const char* label, const std::string& text) {
        std::printf("%-16s %s\n", label, codePageToUtf8(text, cp).c_str());
    };
    out("Folder:", root.hostPath());
    out("Windows:", std::string(v.name) + " " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                        std::to_string(v.build) + (root.isNT() ? " (NT family)" : " (9x family)"));
    out("Administrator:", root.isAdmin() ? "yes" : "no");
    out("User:", root.userName());
    out("Code page:", std::to_string(cp));
    out("Windows folder:", root.windowsDir());
    out("System folder:", root.systemDir());
    out("Temp folder:", root.tempDir());
    out("Program Files:", root.programFilesDir());
    out("Common Files:", root.commonFilesDir());
    out("Fonts:", root.fontsDir());
    for (const char* name : {"Desktop", "Programs", "Startup", "Personal"}) {
        out((std::string(name) + ":").c_str(), root.shellFolder(name));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::asksForHelp(argc, argv)) return tools::printUsage(kUsage, true);
    if (argc < 2) return usage();
    std::string command = argv[1];
    std::string path = SystemRoot::defaultHostPath();
    if (command == "create") {
        SystemRootSetup setup;
        for (int i = 2; i < argc; ++i) {
            std::string a = argv[i];
            if (i + 1 >= argc) return usage();
            std::string v = argv[++i];
            if (a == "--version") {
                WinVersion version;
                if (!findWinVersion(v, version)) return fail("unknown Windows version \"" + v + "\"");
                setup.version = version.id;
            } else if (a == "--admin") {
                if (v == "yes") {
                    setup.admin = 1;
                } else if (v == "no") {
                    setup.admin = 0;
                } else if (v == "auto") {
                    setup.admin = -1;
                } else {
                    return usage();
                }
            } else {
                return usage();
            }
        }
        SystemRoot root(path, setup);
        if (!root.ok()) return fail(root.error());
        if (!root.configure(setup)) return fail(root.error());
        printInfo(root);
        return 0;
    }
    if (command == "path" && argc == 3) {
        SystemRoot root(path);
        if (!root.ok()) return fail(root.error());
        std::string host;
        if (!root.toHost(utf8ToCodePage(argv[2], root.ansiCodePage()), host)) {
            return fail("the path cannot be held by this machine");
        }
        std::printf("%s\n", host.c_str());
        return 0;
    }
    if (command == "uninstall" && argc == 3) {
        // As the system's software removal function does: the registered
        // command line runs and its exit code is ours.
        SystemRoot root(path);
        if (!root.ok()) return fail(root.error());
        std::unique_ptr<Registry> registry = root.openRegistry();
        const std::string name = utf8ToCodePage(argv[2], root.ansiCodePage());
        std::string command;
        if (!registry || !registry->readString(RegRoot::LocalMachine, uninstallKeyOf(name), "UninstallString", command) ||
            command.empty())
            return fail("no program named \"" + std::string(argv[2]) + "\" is installed");
        const int code = root.runCommand(command);
        if (code < 0) return fail("the uninstall command could not be started: " + codePageToUtf8(command, root.ansiCodePage()));
        return code;
    }
    if (argc != 2) return usage();
    SystemRoot root(path);
    if (!root.ok()) return fail(root.error());
    if (command == "info") {
        printInfo(root);
        return 0;
    }
    if (command == "apps") {
        // NAME, display name and uninstall command of every registered program.
        std::unique_ptr<Registry> registry = root.openRegistry();
        std::vector<std::string> names;
        if (registry) registry->enumSubkeys(RegRoot::LocalMachine, kUninstallKey, names);
        for (const std::string& name : names) {
            std::string display, command;
            const std::string key = uninstallKeyOf(name);
            registry->readString(RegRoot::LocalMachine, key, "DisplayName", display);
            registry->readString(RegRoot::LocalMachine, key, "UninstallString", command);
            const int cp = root.ansiCodePage();
            std::printf("%s\t%s\t%s\n", codePageToUtf8(name, cp).c_str(), codePageToUtf8(display, cp).c_str(),
                        codePageToUtf8(command, cp).c_str());
        }
        return 0;
    }
    if (command == "restart") {
        std::vector<std::string> log;
        bool ok = root.restart(log);
        for (const auto& line : log) std::printf("%s\n", codePageToUtf8(line, root.ansiCodePage()).c_str());
        return ok ? 0 : fail("some of the work left for the restart could not be done");
    }
    return usage();
}
