// Message boxes drawn by the dialog layer, so that interactive boxes in FLTK
// programs look like their dialogs. The non-interactive mode of
// platform/msgbox stays in force: it is decided before a backend is asked.
#pragma once

#include "platform/dialogs/dialog.h"
#include "platform/msgbox/msgbox.h"

namespace platform {

// Installs showDialogMessageBox as the program's message box backend.
void installDialogMessageBoxes();

// Shows one box as a modal dialog centred on the screen: the icon, the text
// (UTF-8, word-wrapped) and the buttons of the request, the default answer's
// button focused. Esc and the close button give Cancel when the box has a
// Cancel button, No for yes/no boxes, OK otherwise.
MsgAnswer showDialogMessageBox(const MessageBoxRequest& request);

// Picture of a message box icon (32 x 32), also used by dialogs that show one.
DialogImage messageBoxIcon(MsgIcon icon);

}  // namespace platform
