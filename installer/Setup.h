// The set-up's own state beyond variables and languages: what the
// configuration says about the flow, what the installation
// decided, and the page driver that stands for the user.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "installer_common/nvStrUtils.h"

class TPageDriver;

// Exit codes of the unattended mode.
enum TExitCode {
    kExitInstalled = 0,        // installed (or uninstalled)
    kExitFailed = 1,           // failed, or ended by an error
    kExitCancelled = 2,        // cancelled before installing
    kExitCancelledCopying = 3, // cancelled while copying
    kExitNeedsRestart = 4,     // installed; the system root must be restarted
};

struct TSetupState {
    bool UninstallEnabled = false;        // [Config] Uninstall and UnNarvi.exe in the pre-set-up folder
    bool CheckAdminRights = false;        // [Config] CheckAdminRights
    std::atomic<bool> NeedReboot{false};  // [Config] NeedReboot, or set by a file replaced at restart
    bool Success = false;                 // result of the installation and the post-install pages
    bool Installed = false;               // Install() succeeded
    bool CancelledCopying = false;        // the copy was cancelled by the user
    bool ConfirmCancel = true;            // Cancel on a page asks first (off for the final page)
    bool ShowFinalDialog = true;          // [Display] ShowFinalDialog
    TStrings DialogSequence;       // pages of the sequence run next
    TStrings LanguageList;         // "CODE=Name" of the offered languages
    TPageDriver* Pages = nullptr;  // the user's side of the pages and questions
    std::string LogFile;           // the install log (expanded), "" = nothing logged
    std::string ForcedInstallPath; // /D=PATH of the unattended mode
    std::string ForcedLanguage;    // /LANG=CODE of the unattended mode
    bool Unattended = false;       // /S: no restart, boxes answered without showing
    std::string RunLog;            // /LOG=FILE: host file of the run's report
};

// The process's set-up state.
TSetupState& SetupState();

// Appends one line to the run's report (/LOG=FILE); nothing without one.
void RunLogLine(const std::string& Text);
