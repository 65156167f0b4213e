// Drawing for the installer's main window and page title bands, done into
// pictures of our own (TImage) so that what is drawn can be compared pixel by
// pixel and handed to any window for showing.
//
// Colours are Windows colour values throughout: red in the low byte, blue in
// the third byte ("$FF0000" is blue); negative values stand for system colours
// (platform/colors). Texts are 8-bit in a Windows code page and are drawn with
// FreeType from the DejaVu faces that stand in for the configured faces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture of Width x Height pixels, rows top to bottom, each pixel a Windows
// colour value (0x00BBGGRR).
struct TImage {
    int Width = 0;                 // pixels per row
    int Height = 0;                // rows
    std::vector<uint32_t> Pixels;  // Width * Height colours

    TImage() = default;
    TImage(int width, int height, uint32_t color = 0);
    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    void Set(int x, int y, uint32_t color) { Pixels[static_cast<size_t>(y) * Width + x] = color; }
};

// The parts of a Windows colour value.
inline int ColorRed(uint32_t c) { return static_cast<int>(c & 0xFF); }
inline int ColorGreen(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int ColorBlue(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline uint32_t MakeColor(int r, int g, int b) {
    return static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8) |
           (static_cast<uint32_t>(b & 0xFF) << 16);
}

// A colour of the configuration (decimal or "$" hexadecimal, negative for a
// system colour), resolved to the colour drawn; Default when it is no number.
uint32_t ParseColor(const std::string& Text, int32_t Default);

// --- pictures ----------------------------------------------------------------

// Reads a Windows bitmap file (BMP: 1, 4, 8, 16, 24 or 32 bits per pixel,
// uncompressed or with bit-field masks, bottom-up or top-down). False and an
// empty picture when the file is missing or is no bitmap of those kinds.
bool LoadBitmapFile(const std::string& FileName, TImage& Picture);
// Writes a picture as a 24-bit bitmap file (for the set-up files and tests).
bool SaveBitmapFile(const std::string& FileName, const TImage& Picture);

// Fills a rectangle (clipped to the picture).
void FillRect(TImage& Target, int X, int Y, int Width, int Height, uint32_t Color);
// Copies Source opaquely with its top-left corner at (X, Y) (clipped).
void CopyImage(TImage& Target, const TImage& Source, int X, int Y);
// Copies Source to (X, Y) leaving out the pixels of colour Transparent: where
// Source has that colour the target keeps what it had.
void CopyImageTransparent(TImage& Target, const TImage& Source, int X, int Y, uint32_t Transparent);
// Stretches Source over Width x Height pixels at (X, Y), each target pixel
// taking the source pixel it falls on.
void StretchImage(TImage& Target, const TImage& Source, int X, int Y, int Width, int Height);
// Fills the whole picture with copies of Tile in rows and columns from (0, 0).
void TileImage(TImage& Target, const TImage& Tile);

// The vertical gradient of the main window's background over rows [Top, Top +
// Height) of the picture: Height / 3 requested steps; with one step or fewer a
// single band of the top colour, otherwise max(2, min(steps, Height)) bands of
// computed colours (see the source).
void PaintGradient(TImage& Target, int Top, int Height, uint32_t TopColor, uint32_t BottomColor);

// --- fonts and text -----------------------------------------------------------

// A font description of the configuration: "Face,Size,Colour,Styles".
struct TFontLook {
    std::string Face = "MS Sans Serif";  // face name as configured
    int Size = 8;                        // size in points
    uint32_t Color = 0;                  // text colour (resolved)
    bool Bold = false;                   // style letter 'B': weight 700
    bool Italic = false;                 // style letter 'I'
    bool Underline = false;              // style letter 'U'
    bool StrikeOut = false;              // style letter 'S': parsed, never applied
    int Charset = 1;                     // character set of the current language
};

// Parses "Face,Size,Colour,Styles" as ParseFontDesc does, then resolves the
// colour (a system colour index becomes its value); an empty face keeps
// "MS Sans Serif".
TFontLook ParseFontLook(const std::string& Text);
// The font's cell height in pixels on the 96 dots-per-inch screen: Size x 96
// / 72, rounded to the nearest integer, halves away from zero.
int FontPixelHeight(const TFontLook& Font);

// Draws Text (in the code page of the font's character set) with the top-left
// corner of its cell at (X, Y) on a transparent background. Lines break at
// carriage returns. False when no face could be loaded (nothing is drawn).
bool DrawText(TImage& Target, int X, int Y, const std::string& Text, const TFontLook& Font, uint32_t Color);
// The width and height in pixels Text takes in the font.
bool MeasureText(const std::string& Text, const TFontLook& Font, int& Width, int& Height);
