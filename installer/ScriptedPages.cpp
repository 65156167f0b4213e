/*
 * Drives the wizard pages without windows. Each page is visited in order, and an action taken from
 * the script or from a signal decides whether it is left with Next or Back or the run is
 * cancelled; what happens is written to the run's report. SIGINT and SIGTERM only set a flag,
 * which RunSequence and RunProgressPage take between steps. The constructor points the shared
 * message window at the report.
 */
#include "installer/ScriptedPages.h"

#include <csignal>
#include <cstdlib>

#include "installer/Common.h"
#include "installer/Msg.h"
#include "installer/PageRules.h"
#include "installer/Setup.h"
#include "installer_common/nvFileUtils.h"
#include "platform/msgbox/msgbox.h"
#include "platform/text/codepage.h"

namespace {

// Volatile sig_atomic_t so the handler's write is seen by the loops; several signals before one
// take count as one.
volatile std::sig_atomic_t cancelRequested = 0;

void onCancelSignal(int) { cancelRequested = 1; }

}  // namespace

void InstallCancelSignals() {
    // Value-initialised, so sa_flags is 0.
    struct sigaction action {};
    action.sa_handler = onCancelSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TakeCancelRequest() {
    if (!cancelRequested) return false;
    cancelRequested = 0;
    return true;
}

TScriptedPageDriver::TScriptedPageDriver() {
    // Without the variable the script stays empty and every page takes Next.
    if (const char* pages = std::getenv("PIRKEL_PAGES")) script_ = SplitTrimmed(pages, ',');
    // The message window's texts go to the run's report.
    MessageWindow().Show = [](const std::string& Text) { RunLogLine("message: " + Text); };
    MessageWindow().Hide = [] {};
}

bool TScriptedPageDriver::ConfirmCancel(const std::string& Question) {
    // With ConfirmCancel off, as on the final page, a Cancel ends the sequence without asking.
    if (!SetupState().ConfirmCancel) return true;
    return QuestionBox(Question);
}

void TScriptedPageDriver::LeavePage(const std::string& Page) {
    TCommonState& c = CommonState();
    if (SameText(Page, "DLG_LANGUAGE")) {
        // Leaving the language page applies the language already held in LangStr.
        SetLanguage(c.LangStr);
    } else if (SameText(Page, "DLG_DIR")) {
        // The edit shows the expanded path; leaving stores it without a final '\'.
        c.InstallPath = ExcludeTrailingBackslash(ExpandText(c.InstallPath));
        SetPathVariable("InstallPath", c.InstallPath);
    } else if (SameText(Page, "DLG_GROUP")) {
        SetVariable("ProgramGroup", GetVariable("ProgramGroup"));
    }
}

bool TScriptedPageDriver::RunSequence(const TStrings& Sequence) {
    if (Sequence.empty()) return true;
    size_t index = 0;
    int visits = 0;
    while (index < Sequence.size()) {
        const std::string& page = Sequence[index];
        // A script that keeps going back can never loop for ever.
        if (++visits > 1000) return false;
        // Upper-cased, so "back" and "BACK" match; an empty or unknown action is taken as Next. A
        // pending signal overrides any scripted action.
        std::string action = AnsiUpperCase(TakeScriptedAction(script_, page));
        if (TakeCancelRequest()) action = "CANCEL";
        RunLogLine("page " + page + (action.empty() ? std::string() : " " + action));
        if (SameText(page, "DLG_README") || SameText(page, "DLG_LICENSE"))
            RunLogLine("shows " + PageTextFile(SameText(page, "DLG_README") ? "Readme" : "License"));
        if (action == "NO" && SameText(page, "DLG_LICENSE")) {
            // Refusing the licence ends the set-up without the question.
            cancelled_ = true;
            return false;
        }
        if (action == "CANCEL") {
            if (ConfirmCancel(GetMessage(1))) {
                cancelled_ = true;
                return false;
            }
            action.clear();  // "No" keeps the page; the script goes on with its default
        }
        // Back on the first page falls through to Next: with the sequence A,B and the script
        // A=back, A is left and B is shown.
        if (action == "BACK" && index > 0) {
            LeavePage(page);
            --index;
            continue;
        }
        LeavePage(page);
        ++index;
    }
    return true;
}

void TScriptedPageDriver::RunProgressPage(TCopyJob& Job) {
    RunLogLine("page DLG_PROGRESS");
    // The copy thread uses the INI cache from now on: the question's text is
    // taken before.
    const std::string question = GetMessage(1);
    Job.Start();
    // The copy thread reports its actions to the run's report itself; this
    // page has nothing to draw.
    while (!Job.Finished()) {
        // Runs the copy thread's queued UI calls for up to 20 ms per turn, so its boxes appear
        // while the page waits for Finished.
        ServiceUiCalls(20);
        if (TakeCancelRequest()) {
            // The job stays paused while the question is open and is resumed afterwards either
            // way, so after a Cancel the thread runs on and reaches its cancel flag.
            Job.SetPaused(true);
            const bool cancel = ConfirmCancel(question);
            if (cancel) Job.Cancel();
            Job.SetPaused(false);
            RunLogLine(cancel ? "copy cancelled" : "copy continues");
        }
    }
}

TConflictAnswer TScriptedPageDriver::AskVersionConflict(const std::string& FileName, const std::string& Folder) {
    const std::string section = "DLG_VERSIONCONFLICT";
    std::string caption = GetLangString(section, "Caption");
    if (caption.empty()) caption = "File version conflict";
    const std::string text = GetLangString(section, 101) + "\r\r" + GetLangString(section, 103) + " " + FileName +
                             "\r" + GetLangString(section, 105) + " " + Folder;
    const int codePage = CharsetCodePage(CommonState().FontCharset);
    platform::MessageBoxRequest request;
    request.caption = platform::codePageToUtf8(caption, codePage);
    request.text = platform::codePageToUtf8(text, codePage);
    request.icon = platform::MsgIcon::Question;
    request.buttons = platform::MsgButtons::YesNoAll;
    request.defaultAnswer = platform::MsgAnswer::Yes;
    const platform::MsgAnswer answer = platform::showMessageBox(request);
    RunLogLine("version conflict " + Folder + "\\" + FileName + " -> " + platform::messageAnswerName(answer));
    switch (answer) {
        case platform::MsgAnswer::YesToAll: return TConflictAnswer::YesToAll;
        case platform::MsgAnswer::No: return TConflictAnswer::No;
        case platform::MsgAnswer::NoToAll: return TConflictAnswer::NoToAll;
        default: return TConflictAnswer::Yes;  // closing the question keeps the existing file
    }
}

void TScriptedPageDriver::PresetupShow() { RunLogLine("Narv Installer initializing..."); }

void TScriptedPageDriver::PresetupProgress(int Percent) {
    // Logs only when Percent enters another 25 % band. -1/25 truncates to 0, the same band as 0 to
    // 24, so the calls 10, 30 and 100 log 30 and 100.
    if (Percent / 25 != lastPercent_ / 25) RunLogLine("initializing " + IntToStr(Percent) + "%");
    lastPercent_ = Percent;
}

void TScriptedPageDriver::PresetupClose() {}
