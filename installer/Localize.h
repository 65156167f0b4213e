// Puts the current language's texts on a dialog page when it is initialised:
// its caption, its title, the texts of its controls by identifier, and every
// %Name% reference left in a control's text.
#pragma once

#include <string>

namespace platform {
class Dialog;
}

// Texts come from the language file: key Caption and Title of the section
// named DialogName (falling back to [Dialogs]), and one line per control,
// "identifier=text", of [Dialogs] and then of the page's own section. Returns
// the page title that the title painter draws (the text of control 100 when
// the language file names none). The control texts of [Dialogs] (the Back,
// Next and Cancel buttons 101 to 103) are meant for the wizard pages only:
// other dialogs (WizardPage false) use the same numbers for other controls.
std::string LocalizeDialog(platform::Dialog& Window, const std::string& DialogName, bool WizardPage = true);
