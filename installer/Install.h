// The installation proper: install scripts, the copy of the application's
// files on a worker thread, the uninstaller and its registration, and the
// registry, INI, font, shortcut, OLE and run actions, all recorded in the
// install log that the uninstaller reads.
#pragma once

#include <cstdint>
#include <string>

#include "installer_common/nvStrUtils.h"

// Runs the whole installation; false when it failed or was cancelled
// (SetupState().CancelledCopying tells the latter).
bool Install();

// The names of the running system in install-script file names and in
// [Config] SupportedOS: "nt", then "nt4" or "2k" for versions 4 and 5, on the
// NT family; "9x", then "95" or "98", otherwise.
TStrings SystemTokens();

// '*' matches any run of characters, '?' one; letter case is ignored.
bool WildcardMatch(const std::string& Pattern, const std::string& Text);
// A copy-list key matches a file name: equal without regard to case, or a
// pattern whose file part matches the name's file part (a '.' appended to a
// name without an extension) and whose folder is made of whole leading
// folders of the name's folder.
bool CopyKeyMatches(const std::string& Key, const std::string& Name);

// The file version of a program file (the fixed version block of its version
// resource): most and least significant words; false when it has none.
bool FileVersion(const std::string& Name, uint32_t& MostSignificant, uint32_t& LeastSignificant);
// "a.b.c.d" packed as two words; missing or invalid parts count 0.
void ParseVersionText(const std::string& Text, uint32_t& MostSignificant, uint32_t& LeastSignificant);
// Comparisons of a source (version text, or time stamp in host seconds)
// with an existing destination.
bool ExistingIsNewer(const std::string& VersionText, const std::string& Dest, int64_t SourceTime);
bool SameVersion(const std::string& VersionText, const std::string& Dest, int64_t SourceTime);
bool SourceIsNewer(const std::string& Source, const std::string& Dest);

