// Scripted presses on the wizard's pages, for attended runs that nobody
// attends (the distribution's tests, pictures of the pages).
//
// PIRKEL_WIZARD_CLICKS turns the script on for one run: a comma-separated list
// of PAGE=next|back|cancel|CODE entries, each used by the next visit of that
// page (CODE picks that language on DLG_LANGUAGE, then Next). A page without
// an entry gets its default button: Next, or OK on the final pages. The
// progress page is left to the copy, and the smaller dialogs (folder browser,
// text query, version conflict) to a user. The presses go through the
// toolkit's own mouse events on the page's buttons, once the page is on the
// screen. With PIRKEL_SCREENSHOT_DIR each page is pictured first (the copy
// waits for the picture of its page), as
// "NN-PAGE.png" (the page) and "NN-PAGE-screen.png" (the whole screen), NN
// counting the pages shown.
#pragma once

// Installs the script when PIRKEL_WIZARD_CLICKS is set; false when it is not.
bool InstallWizardScript();
