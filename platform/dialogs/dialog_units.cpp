/*
 * Converts dialog units to pixels with rounded integer arithmetic, and maps a template's font face
 * and points to an FLTK font and pixel size.
 */
#include "platform/dialogs/dialog_units.h"

#include <FL/Enumerations.H>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform {

// The product is taken in 64 bits so it cannot overflow. The magnitude is rounded and the sign is
// added back, so 5 × 6 / 4 gives 8 and -5 × 6 / 4 gives -8.
int mulDivRound(int a, int b, int c) {
    if (c == 0) return 0;
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(static_cast<long long>(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// If the 52 letters are 312 pixels wide, 312 / 26 = 12, and (12 + 1) / 2 = 6.
int averageCharWidth(int widthOf52Letters) {
    // The width of 26 letters, halved with rounding up: the platform's own rule.
    return (widthOf52Letters / 26 + 1) / 2;
}

// With baseX 6, 50 units become 50 × 6 / 4 = 75 pixels.
int dluToPixelsX(int dlu, const DialogBaseUnits& base) { return mulDivRound(dlu, base.baseX, 4); }

int dluToPixelsY(int dlu, const DialogBaseUnits& base) { return mulDivRound(dlu, base.baseY, 8); }

PixelRect dluRectToPixels(int x, int y, int width, int height, const DialogBaseUnits& base) {
    PixelRect r;
    r.x = dluToPixelsX(x, base);
    r.y = dluToPixelsY(y, base);
    r.width = dluToPixelsX(width, base);
    r.height = dluToPixelsY(height, base);
    return r;
}

// "serif" counts only at the start of the lowercased face, so "MS Sans Serif" stays sans. 8 points
// become 8 × 96 / 72 ≈ 10.67, which rounds to 11 pixels.
HostFont hostFontFor(const std::string& face, int points) {
    std::string lower;
    for (char c : face) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    HostFont font;
    font.face = FL_HELVETICA;  // the host's sans face
    if (lower.find("courier") != std::string::npos || lower.find("fixed") != std::string::npos ||
        lower.find("mono") != std::string::npos || lower.find("terminal") != std::string::npos) {
        font.face = FL_COURIER;
    } else if (lower.find("times") != std::string::npos || lower.find("serif") == 0) {
        font.face = FL_TIMES;
    }
    // Points to pixels at 96 dots per inch; a font is never smaller than 6 px.
    font.pixels = std::max(6, mulDivRound(points, 96, 72));
    return font;
}

}  // namespace platform
