// Message boxes, programs to run and the rights check of the installer.
//
// Boxes and pages belong to the UI thread. The copy thread reaches them
// through RunOnUiThread, which hands the call to the UI thread and waits for
// it; the UI thread runs such calls whenever it waits for the copy thread
// (ServiceUiCalls).
#pragma once

#include <functional>
#include <string>

#include "installer_common/nvFields.h"
#include "installer_common/nvStrUtils.h"

// The error, warning and question boxes of the installer. The caption is the
// program name, or "Error", "Warning", "Question" when it is empty; texts break
// lines at carriage returns ("||" of the language files).
void ErrorBox(const std::string& Text);
void WarningBox(const std::string& Text);
// Yes/No; true for Yes. Non-interactive runs take the default answer Yes.
bool QuestionBox(const std::string& Text);
// An error box with its own caption (the copy's "Error" box).
void ErrorBoxCaption(const std::string& Caption, const std::string& Text);

// Marks the calling thread as the UI thread (the set-up's main thread).
void SetUiThread();
// Runs Call on the UI thread and returns when it has run: at once on the UI
// thread, else through the queue that ServiceUiCalls empties.
void RunOnUiThread(const std::function<void()>& Call);
// Runs the queued calls of other threads; waits up to TimeoutMs for one to
// arrive. Call only on the UI thread.
void ServiceUiCalls(int TimeoutMs);

// The message window shown while a program runs or a step works; the page
// driver installs it.
struct TMessageWindow {
    std::function<void(const std::string& Text)> Show;  // show the text
    std::function<void()> Hide;                         // hide it again
};
TMessageWindow& MessageWindow();
void ShowMessageWindow(const std::string& Text);
void HideMessageWindow();

// Runs File,Parameters,Directory,Show,Message. With Wait the result is the
// program's exit code, -1 when it could not be started; 0 at once when the
// shell opened something without a process (a folder, a document). Without
// Wait the result is 0. A folder as File pauses 300 ms afterwards.
int RunProgram(const std::string& Line, bool Wait);

// The user may change the machine: true on the 9x family; on the NT family
// the system root's administrator flag.
bool IsAdmin();
