/*
 * Runs the set-up's pages on the wizard's windows. The main window is created once, on the first
 * sequence or progress page. Each run copies the set-up state into the pages' state beforehand and
 * hands the reboot flag back afterwards. The progress page works the copy job through the handlers
 * of DialogState().CopyThread and polls its status. The pre-set-up dialog is shown, advanced and
 * closed through presetup_, and those calls do nothing when no dialog was shown.
 */
#include "installer/WizardPages.h"

#include "installer/Common.h"
#include "installer/Dialogs.h"
#include "installer/MainWindow.h"
#include "installer/Msg.h"
#include "installer/Setup.h"
#include "installer/WizardScript.h"
#include "installer_common/nvFileUtils.h"
#include "platform/dialogs/dialog.h"

namespace {

// The progress bar of DLG_PRESETUP.
constexpr int kPresetupBar = 101;
// Steps show their message at least this long.
constexpr int kMessageMinimumMs = 750;

// The pages' state follows the set-up's before a sequence and the choices
// made on the pages go back after it.
void takeSetupState() {
    // Only the cancel confirmation, the reboot flag and the language list go to the pages.
    const TSetupState& s = SetupState();
    TDialogState& d = DialogState();
    d.ConfirmCancel = s.ConfirmCancel;
    d.NeedReboot = s.NeedReboot;
    d.LanguageList = s.LanguageList;
}

// NeedReboot is the only choice copied back, so a page that sets it still counts after the
// sequence ends.
void giveSetupState() { SetupState().NeedReboot = DialogState().NeedReboot; }

}  // namespace

TWizardPageDriver::TWizardPageDriver() {
    // Step messages go to the message dialog and stay up at least kMessageMinimumMs (750 ms).
    MessageWindow().Show = [](const std::string& Text) { ShowMessageDialog(Text, kMessageMinimumMs); };
    MessageWindow().Hide = [] { HideMessageDialog(); };
    InstallWizardScript();
}

TWizardPageDriver::~TWizardPageDriver() {
    // The hooks set in the constructor and EnsureMainWindow are cleared before their windows are
    // destroyed, so no later call reaches a destroyed window.
    MessageWindow() = TMessageWindow{};
    DestroyMessageDialog();
    CommonState().OnProgramNameChanged = nullptr;
    DestroyMainWindow();
}

void TWizardPageDriver::EnsureMainWindow() {
    if (mainWindowReady_) return;
    // The flag is set before creation, so a failed CreateMainWindow is not tried again and the
    // pages run without a main window.
    mainWindowReady_ = true;
    const TCommonState& c = CommonState();
    DisplaySettings() = ReadDisplaySettings(c.ConfigFile, c.PresetupFolder);
    if (!CreateMainWindow()) return;
    MainWindow()->SetCaption(c.ProgramName);
    CommonState().OnProgramNameChanged = [](const std::string& name) {
        if (TMainWindow* main = MainWindow()) main->SetCaption(name);
    };
    if (DisplaySettings().ShowMainWindow) MainWindow()->ShowMaximized();
}

bool TWizardPageDriver::RunSequence(const TStrings& Sequence) {
    // An empty sequence counts as finished and creates no main window.
    if (Sequence.empty()) return true;
    EnsureMainWindow();
    takeSetupState();
    const bool finished = ::RunSequence(Sequence);
    giveSetupState();
    return finished;
}

void TWizardPageDriver::RunProgressPage(TCopyJob& Job) {
    EnsureMainWindow();
    takeSetupState();
    bool started = false;
    TCopyThreadControl& thread = DialogState().CopyThread;
    thread.Resume = [&Job, &started] {
        // The first Resume starts the job and later ones lift the pause.
        if (!started) {
            started = true;
            Job.Start();
        } else {
            Job.SetPaused(false);
        }
    };
    thread.Suspend = [&Job] { Job.SetPaused(true); };
    thread.Cancel = [&Job] { Job.Cancel(); };
    thread.Poll = [&Job](TProgressView& view) {
        // The copy thread's questions (version conflicts) wait for this thread.
        ServiceUiCalls(0);
        TCopyStatus& status = Job.Progress();
        {
            std::lock_guard<std::mutex> hold(status.Lock);
            // Action is copied under the status lock.
            view.Action = status.Action;
        }
        view.FilePercent = ProgressPercent(status.FileDone, status.FileTotal);
        view.TotalPercent = ProgressPercent(status.AllDone, status.AllTotal);
        view.Finished = Job.Finished();
    };
    ::RunSequence({"DLG_PROGRESS"});
    // The handlers capture Job and the local started by reference, so they are cleared before this
    // function returns.
    thread = TCopyThreadControl{};
    giveSetupState();
}

TConflictAnswer TWizardPageDriver::AskVersionConflict(const std::string& FileName, const std::string& Folder) {
    return ::AskVersionConflict(IncludeTrailingBackslash(Folder) + FileName);
}

void TWizardPageDriver::PresetupShow() {
    // Without a display presetup_ stays empty, and PresetupProgress and PresetupClose return at
    // once.
    if (!platform::dialogDisplayAvailable()) return;
    platform::DialogTemplate t;
    t.name = "DLG_PRESETUP";
    t.caption = "Narv Installer initializing...";
    t.width = 200;
    t.height = 40;
    t.codePage = 1252;
    t.controls = {
        {100, platform::ControlKind::Icon, "", 8, 10, 20, 20, platform::kStyleNone},
        {kPresetupBar, platform::ControlKind::ProgressBar, "", 36, 14, 156, 12, platform::kStyleNone},
    };
    presetup_ = std::make_unique<platform::Dialog>(t);
    presetup_->setImage(100, ToDialogImage(MainIconImage()));
    presetup_->setWindowIcon(ToDialogImage(MainIconImage()));
    presetup_->setProgressRange(kPresetupBar, 0, 100);
    presetup_->onClose([] {});
    presetup_->show();
}

void TWizardPageDriver::PresetupProgress(int Percent) {
    if (!presetup_) return;
    presetup_->setProgress(kPresetupBar, Percent);
    // Pumping events lets the bar repaint while the caller keeps extracting.
    platform::pumpDialogEvents();
}

void TWizardPageDriver::PresetupClose() {
    if (!presetup_) return;
    presetup_->end(0);
    presetup_.reset();
    platform::pumpDialogEvents();
}
