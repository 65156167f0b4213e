// The installer's wizard pages and its other dialogs.
//
// A dialog sequence is a list of page names (DLG_WELCOME, DLG_DIR, ...) shown
// one after another with Back, Next and Cancel. Every page shares the same
// initialisation (dialog font, placement over the main window, Back hidden on
// the first page, icon, language texts, title band, focus on Next) and the
// same cancel confirmation; what differs per page is chosen by its name.
// Texts come from the language file and are shown in the code page of the
// current language.
//
// Besides the pages: the folder browser of DLG_DIR, the small text query,
// the version-conflict question asked while files are copied, and the
// message window that shows what a long step is doing.
//
// Everything here runs on the thread that shows the dialogs, except
// AskVersionConflict, which the copy thread calls.
#pragma once

#include <functional>
#include <string>

#include "installer/Pages.h"
#include "installer_common/nvStrUtils.h"

namespace platform {
class Dialog;
}

// Results of a page.
constexpr int kPageBack = 101;
constexpr int kPageNext = 102;
constexpr int kPageCancel = 103;

// What the progress page shows when it asks the copy for its state.
struct TProgressView {
    std::string Action;    // text of control 106 ("Copying x.dll..."); empty leaves it
    int FilePercent = 0;   // bar of the current file (107)
    int TotalPercent = 0;  // bar of all files (109)
    bool Finished = false; // the copy has ended: the page closes with Next
};

// What the progress page does with the installation's copy thread. The thread
// only keeps its state; the page asks for it through Poll every 50 ms on the
// dialog thread while it is open.
struct TCopyThreadControl {
    std::function<void()> Resume;   // starts the thread, or lets it go on after Suspend
    std::function<void()> Suspend;  // holds it while the page asks whether to cancel
    std::function<void()> Cancel;   // sets the cancel flag the thread checks
    std::function<void(TProgressView& view)> Poll;  // fills in the copy's state
};

// The state the pages share with the set-up flow.
struct TDialogState {
    TStrings Sequence;            // page names of the sequence to run
    int Index = 0;                // the page shown
    bool ConfirmCancel = true;    // ask before cancelling (off for the final dialog)
    bool NeedReboot = false;      // restart after installing (DLG_REBOOT shows and sets it)
    TStrings LanguageList;        // "CODE=Name" lines that DLG_LANGUAGE offers
    bool InstallPathChosen = false;  // DLG_DIR was passed: InstallPath survives a language change
    bool ProgramGroupChosen = false; // DLG_GROUP was passed: ProgramGroup survives a language change
    std::string ProgramGroup;        // the group DLG_GROUP stored
    TCopyThreadControl CopyThread;   // the thread DLG_PROGRESS drives
    // Called for every dialog of this module (pages, folder browser, text
    // query, version conflict) after it is initialised and just before it is
    // shown; scripted runs and tests reach the dialogs through it.
    std::function<void(platform::Dialog& dialog, const std::string& name)> OnDialogShown;
};

// The pages' shared state.
TDialogState& DialogState();

// Shows the current sequence from its first page. True when the user left
// the last page with Next; false on Cancel or a page that cannot be shown.
bool RunSequence();
// Sets the sequence and runs it.
bool RunSequence(const TStrings& Sequence);

// A page dialog (DLG_WELCOME ...) with its controls, or false for an unknown name.
bool PageExists(const std::string& Name);

// --- other dialogs ---------------------------------------------------------------

// DLG_VERSIONCONFLICT for a destination file: keep the existing file (Yes,
// Yes to all) or replace it (No, No to all). Callable from the copy thread,
// which waits for the answer.
TConflictAnswer AskVersionConflict(const std::string& FileName);

// The folder browser: Path is preselected and receives the chosen folder
// (without a trailing '\', a drive root keeps it). With AllowCreate a
// "Create..." button makes a folder below the selected one and opens the
// browser again on it. False on Cancel.
bool BrowseForFolder(platform::Dialog* Owner, const std::string& Caption, const std::string& Prompt,
                     bool AllowCreate, std::string& Path);

// DLG_INPUTQUERYSTR: Text is pre-filled and fully selected; OK stores the
// edit's text (at most 1,024 characters) in Text and returns true.
bool InputQuery(platform::Dialog* Owner, const std::string& Caption, const std::string& Prompt, std::string& Text);

// The message window (DLG_MESSAGE) behind the set-up's ShowMessageWindow and
// HideMessageWindow: Text centred in a small window in the middle of the
// screen. HideMessageDialog keeps it up until MinimumMs (750 in every use)
// have passed since it was shown.
void ShowMessageDialog(const std::string& Text, int MinimumMs);
void HideMessageDialog();
// The message window while it exists (tests, screenshots).
platform::Dialog* MessageDialog();
// Destroys the message window at the end of the program.
void DestroyMessageDialog();
