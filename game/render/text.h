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

class Renderer;

// Loads font `index` (0 to 7) from the entries "BASE_a.tga" (8-bit greyscale,
// the glyph shapes) and "BASE_c.tga" (the colour image) of `pack`. A missing
// image is reported as "Error! Font file not found: NAME" (caption "ERROR");
// loading stops there. Returns true when both images were loaded.
bool loadFont(Renderer& renderer, int index, const char* baseName, const char* pack = "menu.dat");

// One glyph quad from (x, y) to (x + w, y + h) in virtual coordinates.
void drawGlyph(Renderer& renderer, int font, float x, float y, float w, float h, int cell, float phase);

// A text with characters w × h units in size. Every character advances the pen
// by w; a comma is drawn 5 units lower; "$" starts a new line trunc(h × 1.5)
// lower. Left-aligned lines start at x; centred lines start at
// (800 - n × w) / 2 (integer division) for a line of n characters, and x is
// not used.
void drawText(Renderer& renderer, int font, int x, int y, int w, int h, const char* text, bool centred, float phase);
