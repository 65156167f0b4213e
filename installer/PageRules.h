// Rules the wizard pages follow whichever driver shows them: where a page
// is placed, which text file a readme or licence page shows, and how a
// scripted run picks a page's action.
#pragma once

#include <string>

#include "installer_common/nvStrUtils.h"

// The page's top-left corner for the placement modes of [Display]
// DialogPosition. AreaW x AreaH is the main window's client area, or the
// screen when the main window is hidden; W x H is the page's size. Mode 0
// puts the edge at a sixteenth of the area, 1 centres, 2 puts the far edge a
// sixteenth from the far side, any other mode at 0.
void PagePosition(int ModeX, int ModeY, int AreaW, int AreaH, int W, int H, int& X, int& Y);

// The text file a page shows: Base + "." + the language code in the
// pre-set-up folder when it exists, else Base + ".txt" ("Readme", "License").
std::string PageTextFile(const std::string& Base);

// Takes the entry of the next visit of Page from a script of "PAGE=action"
// entries (PIRKEL_PAGES, PIRKEL_WIZARD_CLICKS): the first one naming the page
// (in any letter case) is removed and its action returned, trimmed; "" when
// no entry names the page.
std::string TakeScriptedAction(TStrings& Entries, const std::string& Page);
