/*
 * Shows the installer's message boxes, hands UI work from other threads to the UI thread, runs
 * programs and checks rights. Every box goes through one helper that converts caption and text
 * from the language's code page to UTF-8, shows the box on the UI thread and writes the answer to
 * the run's report. A function-local static queue holds pointers to calls that live on waiting
 * threads' stacks: RunOnUiThread fills it and blocks, and ServiceUiCalls on the UI thread empties
 * it.
 */
#include "installer/Msg.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "installer/Common.h"
#include "installer/Setup.h"
#include "installer_common/nvUtils.h"
#include "platform/msgbox/msgbox.h"
#include "platform/shell/shell.h"
#include "platform/sysroot/sysroot.h"
#include "platform/text/codepage.h"
#include "platform/text/line_breaks.h"

namespace {

// The caption falls back to fallbackCaption only when caption is empty, so an empty program name
// gives "Error". The report line carries the unconverted text.
platform::MsgAnswer box(const std::string& caption, const std::string& fallbackCaption, const std::string& text,
                        platform::MsgIcon icon, platform::MsgButtons buttons, platform::MsgAnswer defaultAnswer) {
    const int codePage = CharsetCodePage(CommonState().FontCharset);
    platform::MessageBoxRequest request;
    request.caption = platform::codePageToUtf8(caption.empty() ? fallbackCaption : caption, codePage);
    request.text = platform::codePageToUtf8(platform::lfLineBreaks(text), codePage);
    request.icon = icon;
    request.buttons = buttons;
    request.defaultAnswer = defaultAnswer;
    platform::MsgAnswer answer = platform::MsgAnswer::Ok;
    RunOnUiThread([&] { answer = platform::showMessageBox(request); });
    RunLogLine("box: " + request.caption + ": " + text + " -> " + platform::messageAnswerName(answer));
    return answer;
}

// Lives on the stack of the thread in RunOnUiThread; its pointer in the queue stays valid because
// that thread waits until done is set.
struct QueuedCall {
    const std::function<void()>* call;  // what to run
    bool done = false;                  // set by the UI thread when it has run
};

struct UiQueue {
    std::mutex lock;                          // guards calls
    std::condition_variable arrived;          // a call was queued or one has run
    std::deque<QueuedCall*> calls;            // calls waiting for the UI thread
    // Defaults to the thread that first reaches uiQueue(), since the static is built on first use;
    // SetUiThread replaces it.
    std::thread::id uiThread = std::this_thread::get_id();  // the set-up's main thread
};

UiQueue& uiQueue() {
    static UiQueue queue;
    return queue;
}

}  // namespace

void ErrorBox(const std::string& Text) {
    box(CommonState().ProgramName, "Error", Text, platform::MsgIcon::Error, platform::MsgButtons::Ok,
        platform::MsgAnswer::Ok);
}

void ErrorBoxCaption(const std::string& Caption, const std::string& Text) {
    box(Caption, "Error", Text, platform::MsgIcon::Error, platform::MsgButtons::Ok, platform::MsgAnswer::Ok);
}

void WarningBox(const std::string& Text) {
    box(CommonState().ProgramName, "Warning", Text, platform::MsgIcon::Warning, platform::MsgButtons::Ok,
        platform::MsgAnswer::Ok);
}

bool QuestionBox(const std::string& Text) {
    return box(CommonState().ProgramName, "Question", Text, platform::MsgIcon::Question, platform::MsgButtons::YesNo,
               platform::MsgAnswer::Yes) == platform::MsgAnswer::Yes;
}

void SetUiThread() { uiQueue().uiThread = std::this_thread::get_id(); }

void RunOnUiThread(const std::function<void()>& Call) {
    UiQueue& q = uiQueue();
    if (std::this_thread::get_id() == q.uiThread) {
        Call();
        return;
    }
    // Both queued and Call are held by address, so the caller must stay here until the UI thread
    // has run Call. This wait ends only once the UI thread calls ServiceUiCalls.
    QueuedCall queued{&Call};
    std::unique_lock<std::mutex> hold(q.lock);
    q.calls.push_back(&queued);
    q.arrived.notify_all();
    q.arrived.wait(hold, [&] { return queued.done; });
}

void ServiceUiCalls(int TimeoutMs) {
    UiQueue& q = uiQueue();
    std::unique_lock<std::mutex> hold(q.lock);
    // Waits only when nothing is queued, and returns without running anything after TimeoutMs with
    // no call. The loop below also runs calls that are queued while earlier ones run.
    if (q.calls.empty()) q.arrived.wait_for(hold, std::chrono::milliseconds(TimeoutMs), [&] { return !q.calls.empty(); });
    while (!q.calls.empty()) {
        QueuedCall* queued = q.calls.front();
        q.calls.pop_front();
        // The lock is released while the call runs, so other threads can queue meanwhile.
        hold.unlock();
        (*queued->call)();
        hold.lock();
        queued->done = true;
        // All waiters wake, because several threads can wait on this variable, each checking only
        // its own done flag set under the lock.
        q.arrived.notify_all();
    }
}

TMessageWindow& MessageWindow() {
    static TMessageWindow window;
    return window;
}

void ShowMessageWindow(const std::string& Text) {
    // With no Show installed, nothing is shown and nothing is queued.
    if (MessageWindow().Show) RunOnUiThread([&] { MessageWindow().Show(Text); });
}

void HideMessageWindow() {
    if (MessageWindow().Hide) RunOnUiThread([] { MessageWindow().Hide(); });
}

int RunProgram(const std::string& Line, bool Wait) {
    const TProgramLine program = ParseProgramLine(Line);
    const std::string& message = program.Message;
    platform::ShellOpenRequest request;
    request.file = HostPath(program.File);
    request.parameters = program.Parameters;
    request.directory = program.Directory.empty() ? std::string() : HostPath(program.Directory);
    // Show 0 hides, 2 maximises, 3 minimises, and any other value, 1 included, shows normally.
    request.show = program.Show == 0   ? platform::ShowCommand::Hidden
                   : program.Show == 2 ? platform::ShowCommand::Maximised
                   : program.Show == 3 ? platform::ShowCommand::Minimised
                                       : platform::ShowCommand::Normal;
    request.wait = Wait;
    if (!message.empty()) ShowMessageWindow(message);
    const platform::ShellOpenResult result = platform::shellOpen(request);
    if (!message.empty()) HideMessageWindow();
    // The pause happens only when File, as a host path, is an existing folder; a failing stat
    // skips it.
    struct stat st;
    if (!request.file.empty() && ::stat(request.file.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!result.started) return -1;
    // Without waiting, or when the shell opened a document or folder without a
    // process of its own, there is no exit code to wait for.
    if (!Wait || !result.isProgram) return 0;
    return result.exitCode;
}

bool IsAdmin() {
    const platform::SystemRoot& root = platform::currentSystemRoot();
    // Any root that is not NT counts as having the rights.
    return !root.isNT() || root.isAdmin();
}
