// Font descriptions of the configuration's [Display] section:
// "Face,Size,Colour,Styles", read as written (the colour unresolved).
#pragma once

#include <cstdint>
#include <string>

// A font description of the configuration: "Face,Size,Colour,Styles".
struct TFontDesc {
    std::string Face;        // face name
    int Size = 8;            // size in points
    uint32_t Color = 0;      // Windows colour value (red in the low byte)
    bool Bold = false;       // style letter 'B'
    bool Italic = false;     // style letter 'I'
    bool Underline = false;  // style letter 'U'
    bool StrikeOut = false;  // style letter 'S'
};

// Parses "Face,Size,Colour,Styles": fields trimmed, missing ones keep the
// defaults (size 8, colour 0, no style), style letters in any case and order.
TFontDesc ParseFontDesc(const std::string& Text);
