// Rules the wizard pages follow whichever driver shows them: where a page
// is placed, and which text file a readme or licence page shows.
#pragma once

#include <string>

// The page's top-left corner for the placement modes of [Display]
// DialogPosition. AreaW x AreaH is the main window's client area, or the
// screen when the main window is hidden; W x H is the page's size. Mode 0
// puts the edge at a sixteenth of the area, 1 centres, 2 puts the far edge a
// sixteenth from the far side, any other mode at 0.
void PagePosition(int ModeX, int ModeY, int AreaW, int AreaH, int W, int H, int& X, int& Y);

// The text file a page shows: Base + "." + the language code in the
// pre-set-up folder when it exists, else Base + ".txt" ("Readme", "License").
std::string PageTextFile(const std::string& Base);
