/*
 * Shows a message box through the first route that applies: the non-interactive mode, an installed
 * backend, or the weakly linked SDL box, with a log line on standard error as the last resort. In
 * non-interactive mode each box takes the next PIRKEL_ANSWERS entry, counted across the process,
 * if it parses and fits the box's buttons.
 */
#include "platform/msgbox/msgbox.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

MessageBoxBackend g_backend = nullptr;

// Whether a button set contains an answer; an answer outside it sends a scripted entry back to the
// default.
bool buttonsOffer(MsgButtons buttons, MsgAnswer answer) {
    switch (buttons) {
        case MsgButtons::Ok: return answer == MsgAnswer::Ok;
        case MsgButtons::OkCancel: return answer == MsgAnswer::Ok || answer == MsgAnswer::Cancel;
        case MsgButtons::YesNo: return answer == MsgAnswer::Yes || answer == MsgAnswer::No;
        case MsgButtons::YesNoCancel:
            return answer == MsgAnswer::Yes || answer == MsgAnswer::No || answer == MsgAnswer::Cancel;
        case MsgButtons::YesNoAll:
            return answer == MsgAnswer::Yes || answer == MsgAnswer::No || answer == MsgAnswer::YesToAll ||
                   answer == MsgAnswer::NoToAll;
    }
    return false;
}


// Compares against messageAnswerName's spellings exactly, so the match is case-sensitive and "Yes"
// fails.
bool parseAnswer(const std::string& word, MsgAnswer& out) {
    static const MsgAnswer all[] = {MsgAnswer::Ok, MsgAnswer::Cancel, MsgAnswer::Yes,
                                    MsgAnswer::No, MsgAnswer::YesToAll, MsgAnswer::NoToAll};
    for (MsgAnswer a : all) {
        if (word == messageAnswerName(a)) {
            out = a;
            return true;
        }
    }
    return false;
}

// The scripted answers are consumed one per box, across the whole process.
MsgAnswer nextScriptedAnswer(const MessageBoxRequest& request) {
    static std::mutex lock;
    // Shared by every call and guarded by the mutex together with the environment read, so two
    // threads never take the same entry.
    static size_t used = 0;
    std::lock_guard<std::mutex> guard(lock);
    const char* list = std::getenv("PIRKEL_ANSWERS");
    if (list == nullptr) return request.defaultAnswer;
    std::vector<std::string> words;
    std::string current;
    // Splits on commas and drops every space, also inside a word; "yes, no" gives "yes" and "no",
    // ",," gives three empty entries, and an empty variable gives one.
    for (const char* p = list;; ++p) {
        if (*p == ',' || *p == '\0') {
            words.push_back(current);
            current.clear();
            if (*p == '\0') break;
        } else if (*p != ' ') {
            current += *p;
        }
    }
    if (used >= words.size()) return request.defaultAnswer;
    MsgAnswer answer;
    // An entry is consumed even when it does not parse or fit: with "ok,yes", a first yes/no box
    // gets its default and a second gets yes.
    const std::string word = words[used++];
    if (parseAnswer(word, answer) && buttonsOffer(request.buttons, answer)) return answer;
    return request.defaultAnswer;
}

}  // namespace

MsgAnswer messageBoxClosedAnswer(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel: return MsgAnswer::Cancel;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoAll: return MsgAnswer::No;
        case MsgButtons::Ok: break;
    }
    return MsgAnswer::Ok;
}

bool messageBoxesNonInteractive() {
    const char* v = std::getenv("PIRKEL_NONINTERACTIVE");
    // Only "0" turns the mode off; "00" or "false" turn it on.
    return v != nullptr && v[0] != '\0' && std::string(v) != "0";
}

std::string messageBoxLogLine(const MessageBoxRequest& request) {
    std::string line = "[msgbox] " + request.caption + ": ";
    for (char c : request.text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c != '\r') {
            line += c;
        }
    }
    return line;
}

const char* messageAnswerName(MsgAnswer answer) {
    switch (answer) {
        case MsgAnswer::Ok: return "ok";
        case MsgAnswer::Cancel: return "cancel";
        case MsgAnswer::Yes: return "yes";
        case MsgAnswer::No: return "no";
        case MsgAnswer::YesToAll: return "yestoall";
        case MsgAnswer::NoToAll: return "notoall";
    }
    return "ok";
}

MsgAnswer showMessageBox(const MessageBoxRequest& request) {
    if (messageBoxesNonInteractive()) {
        std::fprintf(stderr, "%s\n", messageBoxLogLine(request).c_str());
        std::fflush(stderr);
        return nextScriptedAnswer(request);
    }
    if (g_backend != nullptr) return g_backend(request);
    // showMessageBoxWithSdl is declared weak, so it is null in a program without the SDL box, and
    // this test keeps the call from being made.
    if (showMessageBoxWithSdl != nullptr) return showMessageBoxWithSdl(request);
    // A program without a window system's box (the command-line tools)
    // reports the box where its user sees it.
    std::fprintf(stderr, "%s\n", messageBoxLogLine(request).c_str());
    return request.defaultAnswer;
}

void showMessage(const std::string& caption, const std::string& text, MsgIcon icon) {
    MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    request.icon = icon;
    // Uses the request's defaults, one OK button with Ok as the default answer, and discards the
    // answer.
    showMessageBox(request);
}

void setMessageBoxBackend(MessageBoxBackend backend) { g_backend = backend; }

}  // namespace platform
