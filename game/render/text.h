// Bitmap-font text: loading a font's two images and drawing glyphs and texts.
//
// All on-screen text goes through drawText. Texts are zero-terminated
// Windows-1250 strings; "$" breaks a line. The caller sets the current colour
// first: glyphs take its red, green and blue, and its alpha times the glyph's
// alpha. A phase >= 0 draws the font's colour image under the letters (through
// the second texture unit, when the Renderer has the multitexture entry
// points), drifting in a circle as the phase grows; a negative phase draws
// plain glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Renderer;

// Loads font `index` (0 to 7) from the entries "BASE_a.tga" (8-bit greyscale,
// the glyph shapes) and "BASE_c.tga" (the colour image) of `pack`. A missing
// image is reported as "Error! Font file not found: NAME" (caption "ERROR");
// loading stops there. Returns true when both images were loaded.
bool loadFont(Renderer& renderer, int index, const char* baseName, const char* pack = "menu.dat");

// One image of a font as read from its pack, not yet a texture.
struct FontImage {
    std::string name;              // the entry's name, "BASE_a.tga" or "BASE_c.tga"
    bool found = false;            // the image was opened (and read)
    int width = 0;                 // pixels per row
    int height = 0;                // rows
    std::vector<uint8_t> pixels;   // texels for the upload, never fewer bytes than the reader wrote
};
// The two images of a font, read as loadFont reads them (the colour image only
// when the alpha image was found). Reading makes no OpenGL call and shows no
// message, so it may run on another thread while the display is set up.
struct FontImages {
    FontImage alpha;   // the glyph shapes, one byte per texel
    FontImage colour;  // the colour image, four bytes per texel
};
FontImages readFontImages(const char* baseName, const char* pack = "menu.dat");
// loadFont for images read by readFontImages: the same textures, messages and result.
bool loadFont(Renderer& renderer, int index, const FontImages& images);

// One glyph quad from (x, y) to (x + w, y + h) in virtual coordinates.
void drawGlyph(Renderer& renderer, int font, float x, float y, float w, float h, int cell, float phase);

// A text with characters w × h units in size. Every character advances the pen
// by w; a comma is drawn 5 units lower; "$" starts a new line trunc(h × 1.5)
// lower. Left-aligned lines start at x; centred lines start at
// (800 - n × w) / 2 (integer division) for a line of n characters, and x is
// not used.
void drawText(Renderer& renderer, int font, int x, int y, int w, int h, const char* text, bool centred, float phase);
