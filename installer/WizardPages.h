// The page driver of an attended set-up: the wizard's windows. Page
// sequences, the progress page of the copy, the version-conflict question,
// the pre-set-up progress and the message window are the dialogs of
// installer/Dialogs.h over the painted main window of installer/MainWindow.h.
#pragma once

#include <memory>

#include "installer/Pages.h"

namespace platform {
class Dialog;
}

class TWizardPageDriver : public TPageDriver {
public:
    // Installs the message window the set-up's steps show.
    TWizardPageDriver();
    ~TWizardPageDriver() override;

    bool RunSequence(const TStrings& Sequence) override;
    void RunProgressPage(TCopyJob& Job) override;
    TConflictAnswer AskVersionConflict(const std::string& FileName, const std::string& Folder) override;
    void PresetupShow() override;
    void PresetupProgress(int Percent) override;
    void PresetupClose() override;

private:
    // The main window, created (and shown when configured) once the
    // configuration has been read.
    void EnsureMainWindow();

    std::unique_ptr<platform::Dialog> presetup_;  // DLG_PRESETUP while shown
    bool mainWindowReady_ = false;
};
