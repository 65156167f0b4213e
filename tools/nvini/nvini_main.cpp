// nvini: reads and changes INI files through the by-name INI functions,
// exactly as the installer and the uninstaller reach them (every load
// normalisation on; --keep-quotes keeps quotes as the install-script steps do).
//
//   nvini [--keep-quotes] FILE get SECTION KEY [DEFAULT]
//   nvini [--keep-quotes] FILE get-int SECTION KEY [DEFAULT]
//   nvini [--keep-quotes] FILE get-bool SECTION KEY [DEFAULT]
//   nvini [--keep-quotes] FILE sections | section SECTION | section-values SECTION
//   nvini [--keep-quotes] FILE set SECTION KEY VALUE | delete SECTION KEY | erase SECTION
//
// Texts pass through as bytes. Changes are written when the files are closed
// at exit.
#include <cstdio>
#include <string>
#include <vector>

#include "installer_common/nvIniFile.h"
#include "tools/common/usage.h"

namespace {

int usage(bool requested = false) {
    return tools::printUsage(
        "usage: nvini [--keep-quotes] [--preserve] FILE get SECTION KEY [DEFAULT] | get-int SECTION KEY [DEFAULT] |\n"
        "       get-bool SECTION KEY [DEFAULT] | sections | section SECTION | section-values SECTION |\n"
        "       set SECTION KEY VALUE | delete SECTION KEY | erase SECTION\n",
        requested);
}

void printLines(const TStrings& lines) {
    for (const std::string& line : lines) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
}

int run(const std::string& file, const std::vector<std::string>& a) {
    const std::string& command = a[0];
    const size_t n = a.size();
    if ((command == "get" || command == "get-int" || command == "get-bool") && (n == 3 || n == 4)) {
        if (command == "get") {
            printLines({IniReadString(file, a[1], a[2], n == 4 ? a[3] : std::string())});
        } else if (command == "get-int") {
            int32_t fallback = 0;
            if (n == 4 && !TryStrToInt(a[3], fallback)) return usage();
            std::printf("%d\n", IniReadInteger(file, a[1], a[2], fallback));
        } else {
            const bool fallback = n == 4 && a[3] == "1";
            std::printf("%d\n", IniReadBool(file, a[1], a[2], fallback) ? 1 : 0);
        }
        return 0;
    }
    TStrings lines;
    if (command == "sections" && n == 1) {
        IniReadSections(file, lines);
    } else if (command == "section" && n == 2) {
        IniReadSection(file, a[1], lines);
    } else if (command == "section-values" && n == 2) {
        IniReadSectionValues(file, a[1], lines);
    } else if (command == "set" && n == 4 && !a[2].empty()) {
        IniWriteString(file, a[1], a[2], a[3]);
    } else if (command == "delete" && n == 3) {
        IniDeleteKey(file, a[1], a[2]);
    } else if (command == "erase" && n == 2 && !a[1].empty()) {
        IniWriteString(file, a[1], "", "");  // an empty key erases the section
    } else {
        return usage();
    }
    printLines(lines);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::asksForHelp(argc, argv)) return usage(true);
    std::vector<std::string> args(argv + 1, argv + argc);
    // --preserve keeps every line of the file that is not written or
    // deleted byte for byte, as the installer changes the user's files.
    while (!args.empty() && (args[0] == "--keep-quotes" || args[0] == "--preserve")) {
        if (args[0] == "--keep-quotes") IniSetKeepQuotes(true);
        else IniSetPreserving(true);
        args.erase(args.begin());
    }
    if (args.size() < 2) return usage();
    const std::string file = args[0];
    args.erase(args.begin());
    int result;
    try {
        result = run(file, args);
        IniCloseAll();
    } catch (const ENvError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return result;
}
