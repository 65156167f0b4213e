// Message boxes: a caption, a text, an icon and a set of buttons, answered by
// the user. Texts are UTF-8 (callers holding 8-bit code-page texts convert with
// platform/text first).
//
// Non-interactive mode (PIRKEL_NONINTERACTIVE=1): nothing is shown; each box is
// written to standard error as one line "[msgbox] CAPTION: TEXT" (line breaks
// written as \n), and the answer is the next entry of the comma-separated
// PIRKEL_ANSWERS list (yes, no, ok, cancel, yestoall, notoall) or, when the list
// is exhausted or the entry does not fit the buttons, the box's default answer.
// Every test runs in this mode, so no test can block on a box.
#pragma once

#include <string>

namespace platform {

enum class MsgIcon { None, Error, Warning, Question, Information };

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoAll };

enum class MsgAnswer { Ok, Cancel, Yes, No, YesToAll, NoToAll };

struct MessageBoxRequest {
    std::string caption;                 // title bar text
    std::string text;                    // body, '\n' separates lines
    MsgIcon icon = MsgIcon::None;        // icon shown left of the text
    MsgButtons buttons = MsgButtons::Ok; // which buttons the box offers
    MsgAnswer defaultAnswer = MsgAnswer::Ok;  // focused button; the non-interactive answer
};

// Shows the box in whatever way the program installed and returns the answer.
// Without an installed backend: the SDL box in programs that link
// platform_msgbox_sdl (the game, the installer, the uninstaller, the settings
// tool); in the others (the command-line tools, which link no SDL) the box's
// log line on standard error and its default answer. Closing the box without a button gives Cancel when the
// box has a Cancel button, No for yes/no boxes, Ok otherwise.
MsgAnswer showMessageBox(const MessageBoxRequest& request);

// Short form for a box with one OK button.
void showMessage(const std::string& caption, const std::string& text, MsgIcon icon);

// The answer of a box closed without a button: Cancel when the box has a
// Cancel button, No for yes/no boxes, Ok otherwise.
MsgAnswer messageBoxClosedAnswer(MsgButtons buttons);

// The SDL box (platform_msgbox_sdl). Declared weak: null in a program that
// does not link it. When SDL cannot show a box (no display), the log line goes
// to standard error and the default answer is returned.
MsgAnswer showMessageBoxWithSdl(const MessageBoxRequest& request) __attribute__((weak));

// A program with its own toolkit (FLTK dialogs) installs the function that
// shows an interactive box; nullptr restores the SDL box. The non-interactive
// mode is handled before the backend is asked.
using MessageBoxBackend = MsgAnswer (*)(const MessageBoxRequest& request);
void setMessageBoxBackend(MessageBoxBackend backend);

// True when PIRKEL_NONINTERACTIVE is set to a non-empty value other than "0".
bool messageBoxesNonInteractive();

// The "[msgbox] CAPTION: TEXT" line, without the final newline.
std::string messageBoxLogLine(const MessageBoxRequest& request);

// Text name of an answer: "yes", "no", "ok", "cancel", "yestoall", "notoall".
const char* messageAnswerName(MsgAnswer answer);

}  // namespace platform
