#include "platform/msgbox/msgbox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

MessageBoxBackend g_backend = nullptr;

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
    static size_t used = 0;
    std::lock_guard<std::mutex> guard(lock);
    const char* list = std::getenv("PIRKEL_ANSWERS");
    if (list == nullptr) return request.defaultAnswer;
    std::vector<std::string> words;
    std::string current;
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
    const std::string word = words[used++];
    if (parseAnswer(word, answer) && buttonsOffer(request.buttons, answer)) return answer;
    return request.defaultAnswer;
}

MsgAnswer showWithSdl(const MessageBoxRequest& request) {
    struct Button {
        MsgAnswer answer;
        const char* label;
    };
    static const Button kOk[] = {{MsgAnswer::Ok, "OK"}};
    static const Button kOkCancel[] = {{MsgAnswer::Ok, "OK"}, {MsgAnswer::Cancel, "Cancel"}};
    static const Button kYesNo[] = {{MsgAnswer::Yes, "Yes"}, {MsgAnswer::No, "No"}};
    static const Button kYesNoCancel[] = {{MsgAnswer::Yes, "Yes"}, {MsgAnswer::No, "No"}, {MsgAnswer::Cancel, "Cancel"}};
    static const Button kYesNoAll[] = {{MsgAnswer::Yes, "Yes"},
                                       {MsgAnswer::YesToAll, "Yes to All"},
                                       {MsgAnswer::No, "No"},
                                       {MsgAnswer::NoToAll, "No to All"}};
    const Button* buttons = kOk;
    size_t count = 1;
    switch (request.buttons) {
        case MsgButtons::Ok: break;
        case MsgButtons::OkCancel: buttons = kOkCancel; count = 2; break;
        case MsgButtons::YesNo: buttons = kYesNo; count = 2; break;
        case MsgButtons::YesNoCancel: buttons = kYesNoCancel; count = 3; break;
        case MsgButtons::YesNoAll: buttons = kYesNoAll; count = 4; break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < count; ++i) {
        SDL_MessageBoxButtonData b{};
        b.buttonid = static_cast<int>(i);
        b.text = buttons[i].label;
        if (buttons[i].answer == request.defaultAnswer) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].answer == messageBoxClosedAnswer(request.buttons)) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    switch (request.icon) {
        case MsgIcon::Error: box.flags = SDL_MESSAGEBOX_ERROR; break;
        case MsgIcon::Warning: box.flags = SDL_MESSAGEBOX_WARNING; break;
        default: box.flags = SDL_MESSAGEBOX_INFORMATION; break;
    }
    box.title = request.caption.c_str();
    box.message = request.text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        // No way to show a box (no display): report it where a user can see it.
        std::fprintf(stderr, "%s\n", messageBoxLogLine(request).c_str());
        return request.defaultAnswer;
    }
    if (pressed < 0 || pressed >= static_cast<int>(count)) return messageBoxClosedAnswer(request.buttons);
    return buttons[static_cast<size_t>(pressed)].answer;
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
    return showWithSdl(request);
}

void showMessage(const std::string& caption, const std::string& text, MsgIcon icon) {
    MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    request.icon = icon;
    showMessageBox(request);
}

void setMessageBoxBackend(MessageBoxBackend backend) { g_backend = backend; }

}  // namespace platform
