// Dialog units: the resolution-independent measure of dialog templates. One
// horizontal unit is a quarter of the dialog font's average character width,
// one vertical unit an eighth of its character height, so a template laid out
// for one font keeps its proportions in another.
#pragma once

#include <string>

namespace platform {

struct DialogBaseUnits {
    int baseX = 6;   // average character width of the dialog font in pixels
    int baseY = 13;  // character height (ascent + descent) of the dialog font in pixels
};

struct PixelRect {
    int x = 0, y = 0;           // top-left corner in pixels
    int width = 0, height = 0;  // size in pixels
};

// a * b / c rounded to the nearest integer, halves away from zero; 0 when c is 0.
int mulDivRound(int a, int b, int c);

// The average character width from the width of the 52 letters "A".."Z",
// "a".."z" set in the font, rounded as the original platform rounds it.
int averageCharWidth(int widthOf52Letters);

int dluToPixelsX(int dlu, const DialogBaseUnits& base);
int dluToPixelsY(int dlu, const DialogBaseUnits& base);
PixelRect dluRectToPixels(int x, int y, int width, int height, const DialogBaseUnits& base);

// The host font that stands in for a dialog font: a toolkit font number and a
// pixel size.
struct HostFont {
    int face = 0;     // toolkit font number
    int pixels = 11;  // size in pixels
};

// Maps a template's font face and point size to the host font. Sans-serif
// faces ("MS Sans Serif", "Tahoma", "Arial", ...) map to the host's sans face,
// "Courier"-like faces to its mono face, anything else to sans; the point size
// becomes pixels at 96 dots per inch.
HostFont hostFontFor(const std::string& face, int points);

}  // namespace platform
