// The uninstaller: undoes what an install log records, in a fixed order,
// asking before it removes shared files that no other program counts.
//
// The log is read whole into memory after the confirmation, so removing the
// log (before the folders) changes nothing for the later steps and [RunApp].
#pragma once

#include <functional>
#include <string>

#include "installer_common/nvStrUtils.h"

// Exit codes of UnNarvi (those of the installer's unattended mode).
enum TUninstallResult {
    kUninstalled = 0,           // removed
    kUninstallFailed = 1,       // no log, or an error
    kUninstallCancelled = 2,    // the user said No, or a [PreRunApp] program refused
    kUninstallNeedsRestart = 4, // removed; some files go at the next restart
};

struct TUninstallOptions {
    std::string LogFile;      // the install log (a Windows or host path)
    bool Unattended = false;  // /S: no confirmation, questions take their defaults
    std::function<void(const std::string& Text)> Progress;  // DLG_UNINSTALL's list
};

// The uninstaller's own text N (1 to 22), "" for others.
std::string OwnText(int N);

// Runs the whole uninstallation.
TUninstallResult Uninstall(const TUninstallOptions& Options);
