// The SDL message box: the default box of the programs with a window (linked
// into them as an object, see msgbox.h).
#include <SDL.h>

#include <cstdio>
#include <vector>

#include "platform/msgbox/msgbox.h"

namespace platform {

// Maps the requested button set to a fixed table of labelled answers and gives SDL the labels with
// button ids equal to their table index. The pressed id is then mapped back through the same
// table. When no box can be shown, it writes a line to stderr and returns the request's default
// answer.
MsgAnswer showMessageBoxWithSdl(const MessageBoxRequest& request) {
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
    // Any button set that the switch does not name keeps the single OK button.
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
        // The id is the index into `buttons`, so the pressed id below maps straight back to its
        // answer.
        b.buttonid = static_cast<int>(i);
        b.text = buttons[i].label;
        if (buttons[i].answer == request.defaultAnswer) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // The button whose answer matches what messageBoxClosedAnswer gives for this button set
        // also answers the Escape key.
        if (buttons[i].answer == messageBoxClosedAnswer(request.buttons)) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    switch (request.icon) {
        case MsgIcon::Error: box.flags = SDL_MESSAGEBOX_ERROR; break;
        case MsgIcon::Warning: box.flags = SDL_MESSAGEBOX_WARNING; break;
        default: box.flags = SDL_MESSAGEBOX_INFORMATION; break;
    }
    // These pointers borrow from `request` and from `data`, and both stay alive until
    // SDL_ShowMessageBox returns.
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
    // An id outside 0..count-1, such as -1 when the box is closed without pressing a button,
    // counts as closing the box.
    if (pressed < 0 || pressed >= static_cast<int>(count)) return messageBoxClosedAnswer(request.buttons);
    return buttons[static_cast<size_t>(pressed)].answer;
}

}  // namespace platform
