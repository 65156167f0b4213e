// The 58 menu texture slots and the loader that fills them from pictures in
// the resource pack "menu.dat".
//
// Slot use: 0 menu background; 1-5 level choice pictures; 6 credits; 7 film
// strip; 8 projector mask; 9-17 story pictures; 18 loading picture; 19-22 and
// 55-57 level overlays; 23-33 effects volume (23 + k shows k); 34-44 music
// volume (34 + k shows 10 - k); 45-53 game-over animation; 54 unused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/render/gl_draw.h"

struct MenuTextures {
    static constexpr int kSlotCount = 58;
    unsigned int slot[kSlotCount] = {};  // texture last loaded into each slot; 0 = none yet
};

// The pack the menu pictures and fonts are read from, in the working folder.
constexpr const char* kMenuPack = "menu.dat";
// The menu background (slot 0), the one picture of the start the first frame shows.
constexpr const char* kMenuBackground = "MenuBk00.tga";

// Loads the picture `name` from `pack` into `slot`. 24-bit and colour-mapped
// pictures become RGBA textures with their colour key cut out and softened
// edges; 8-bit greyscale pictures become luminance textures; other depths (16
// or 32 bits) create nothing. A picture that cannot be opened is reported in a
// message box "Error! Targa file not found: NAME" (caption "ERROR"). When
// nothing is created the slot keeps its texture; a replaced texture is
// deleted. Returns true when a texture was created.
bool loadMenuTexture(MenuTextures& textures, int slot, const char* name, const char* pack = kMenuPack);

// The level overlays the scene drawing shows: slots 19 and 20 (a full and a
// half heart), 22 (the dialogue board), 21 (a reserve unit) and 55-57 (the key
// items), loaded in that order with loadMenuTexture.
void loadLevelOverlays(MenuTextures& textures, const char* pack = kMenuPack);

// A menu picture read from its pack and keyed as loadMenuTexture does, not yet
// a texture. Reading makes no OpenGL call and shows no message, so it may run
// on another thread while the display is set up; the message for a missing
// picture waits for loadMenuTexture below.
struct MenuPicture {
    std::string name;              // the picture's name in the pack
    bool found = false;            // the picture was opened
    bool createsTexture = false;   // its depth makes a texture (24-bit, colour-mapped or 8-bit grey)
    gfx::TextureUpload upload;     // size, format and wrap of the texture (its pixels are set at the upload)
    std::vector<uint8_t> pixels;   // RGBA or luminance texels
};
MenuPicture readMenuPicture(const char* name, const char* pack = kMenuPack);
// loadMenuTexture for a picture read by readMenuPicture: the same texture, the
// same message and the same result.
bool loadMenuTexture(MenuTextures& textures, int slot, const MenuPicture& picture);

// The colour key and soft edges of a menu picture, in place on the RGBA output
// of read_image (width × height × 4 bytes). Keyed pixels, where the first three
// bytes are (255, 0, 0) for a true-colour picture or (0, 0, 255) or (4, 2, 252)
// for a colour-mapped one, become (0, 0, 0, 0); the others get alpha 255. Then
// every pixel not on the outer border gets as alpha the mean (truncated) of the
// 3 × 3 key mask around it, so keyed pixels next to visible ones become partly
// transparent black.
void keyMenuPicture(uint8_t* rgba, int width, int height, bool colourMapped);
