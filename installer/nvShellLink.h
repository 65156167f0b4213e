// Shortcuts as shell link (.lnk) files in the documented binary format: a
// header, the target's local path (link information) and the string data
// (working folder, arguments, icon location), readable by the system shell
// and by other tools that read links.
#pragma once

#include <cstdint>
#include <string>

struct TShellLink {
    std::string Target;       // the target's full Windows path
    std::string Arguments;    // command-line parameters
    std::string WorkingDir;   // working folder ("" = none)
    std::string Description;  // comment ("" = none)
    std::string IconFile;     // icon location ("" = none)
    int32_t IconIndex = 0;    // icon index in IconFile
    uint16_t HotKey = 0;      // key code in the low byte, modifier bits in the high byte
    uint32_t ShowCommand = 1; // 1 normal, 3 maximised, 7 minimised
};

// Writes Link to the Windows or host path FileName through a new file that is
// renamed into place; false when it cannot be written.
bool SaveShellLink(const TShellLink& Link, const std::string& FileName);
// Reads a link written by SaveShellLink (or any link with these parts);
// false when the file is not a shell link.
bool LoadShellLink(const std::string& FileName, TShellLink& Link);
