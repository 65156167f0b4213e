// Drives dialogs from inside the process, as a user would: mouse clicks on
// controls, keys, the title bar's close button, list choices, and a picture of
// the dialog. Used by tests and by anything that scripts a dialog (screenshots).
#pragma once

#include "platform/dialogs/dialog.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Runs `dialog` modally and performs `steps` one after another while it is
// shown, letting the toolkit process events between steps. When the dialog
// has not ended `watchdogSeconds` after it was shown, it is ended with
// kDriverTimedOut so a faulty script can never block.
constexpr int kDriverTimedOut = -999;
int runModalScripted(Dialog& dialog, const std::vector<std::function<void()>>& steps,
                     double watchdogSeconds = 10.0);

// A left click in the middle of the control (press and release).
void clickControl(Dialog& dialog, int id);
// A key press sent to the dialog's focused control, as the toolkit sends it
// (FL_Escape, FL_Enter, ' ', 'a' ...); `state` holds FL_ALT and friends.
void pressKey(Dialog& dialog, int key, int state = 0);
// The window manager's close request (the title bar's close button).
void clickCloseButton(Dialog& dialog);
// The same for any toolkit window (message boxes, which hold their dialog inside).
void pressKey(Fl_Window* window, int key, int state = 0);
void clickCloseButton(Fl_Window* window);
// Picks a list entry as a user would (selection plus the change event).
void chooseItem(Dialog& dialog, int id, int index);
// Lets the toolkit process what is pending for up to `seconds`.
void settle(double seconds = 0.05);

// Writes the dialog's client area as a PNG file; false when it cannot.
bool saveDialogPicture(Dialog& dialog, const std::string& pngPath);
bool saveWindowPicture(Fl_Window* window, const std::string& pngPath);
// True once the display has mapped the dialog's window (it can be seen).
bool dialogOnScreen(Dialog& dialog);
// Writes the whole screen as it is shown (windows over windows) as a PNG
// file, after every window has been drawn afresh; false when it cannot.
bool saveScreenPicture(const std::string& pngPath);

}  // namespace platform
