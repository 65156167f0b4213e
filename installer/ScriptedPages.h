// The page driver of the unattended mode (and of the installer until its
// wizard windows exist): every page takes its defaults, questions are
// answered by the message boxes' own non-interactive answers, and what
// happens is written to the run's report.
//
// PIRKEL_PAGES may script page results for one run: a comma-separated list
// of PAGE=next|back|cancel|no entries, each used by the next visit of that
// page ("no" is DLG_LICENSE's refusal). An interrupt signal (SIGINT, SIGTERM)
// stands for the Cancel button.
#pragma once

#include "installer/Pages.h"

class TScriptedPageDriver : public TPageDriver {
public:
    TScriptedPageDriver();
    bool RunSequence(const TStrings& Sequence) override;
    void RunProgressPage(TCopyJob& Job) override;
    TConflictAnswer AskVersionConflict(const std::string& FileName, const std::string& Folder) override;
    void PresetupShow() override;
    void PresetupProgress(int Percent) override;
    void PresetupClose() override;

    // True when a page's Cancel ended a sequence.
    bool Cancelled() const { return cancelled_; }

private:
    // The Cancel confirmation (message 1); true when the page ends with Cancel.
    bool ConfirmCancel(const std::string& Question);
    // Page-specific work when a page is left with Back or Next.
    void LeavePage(const std::string& Page);

    TStrings script_;          // remaining "PAGE=action" entries
    bool cancelled_ = false;   // a Cancel ended a sequence
    int lastPercent_ = -1;     // DLG_PRESETUP's bar
};

// Installs the handlers that turn SIGINT and SIGTERM into a Cancel request.
void InstallCancelSignals();
// True once per received interrupt.
bool TakeCancelRequest();
