#include "game/render/menu_textures.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/render/gl_draw.h"
#include "game/render/targa.h"
#include "platform/msgbox/msgbox.h"
#include "platform/text/codepage.h"

namespace {

// The key test and its result for one row: keyed pixels become (0, 0, 0, 0),
// the others get alpha 255.
void keyRow(uint8_t* p, int width, bool colourMapped) {
    for (int x = 0; x < width; ++x, p += 4) {
        const bool keyed = colourMapped ? ((p[0] == 0 && p[1] == 0 && p[2] == 255) || (p[0] == 4 && p[1] == 2 && p[2] == 252))
                                        : (p[0] == 255 && p[1] == 0 && p[2] == 0);
        if (keyed) {
            p[0] = p[1] = p[2] = p[3] = 0;
        } else {
            p[3] = 255;
        }
    }
}

// Sums of three neighbouring key alphas of one keyed row, for x = 1 to width - 2.
void alphaRowSums(const uint8_t* rgba, int width, uint16_t* sums) {
    for (int x = 1; x < width - 1; ++x) {
        sums[x] = static_cast<uint16_t>(rgba[(x - 1) * 4 + 3] + rgba[x * 4 + 3] + rgba[(x + 1) * 4 + 3]);
    }
}

}  // namespace

void keyMenuPicture(uint8_t* rgba, int width, int height, bool colourMapped) {
    if (width <= 0 || height <= 0) return;
    const size_t stride = static_cast<size_t>(width) * 4;
    auto row = [&](int y) { return rgba + static_cast<size_t>(y) * stride; };
    if (width < 3 || height < 3) {
        for (int y = 0; y < height; ++y) keyRow(row(y), width, colourMapped);
        return;
    }
    // One sweep down the picture: row y + 1 is keyed and its row sums taken
    // before row y gets its soft edges, so every 3 x 3 mean sees key alphas
    // only (the one-pixel border keeps the alpha of its own key test). The
    // sums of the three rows in use live in a ring of three.
    std::vector<uint16_t> sums(static_cast<size_t>(width) * 3);
    auto sumsOf = [&](int y) { return sums.data() + static_cast<size_t>(y % 3) * width; };
    keyRow(row(0), width, colourMapped);
    alphaRowSums(row(0), width, sumsOf(0));
    keyRow(row(1), width, colourMapped);
    alphaRowSums(row(1), width, sumsOf(1));
    for (int y = 1; y < height - 1; ++y) {
        keyRow(row(y + 1), width, colourMapped);
        alphaRowSums(row(y + 1), width, sumsOf(y + 1));
        const uint16_t* above = sumsOf(y - 1);
        const uint16_t* here = sumsOf(y);
        const uint16_t* below = sumsOf(y + 1);
        uint8_t* out = row(y);
        for (int x = 1; x < width - 1; ++x) {
            const unsigned sum = static_cast<unsigned>(above[x]) + here[x] + below[x];
            out[x * 4 + 3] = static_cast<uint8_t>(sum / 9);
        }
    }
}

namespace {

void reportMissing(const char* name) {
    char text[300];
    std::snprintf(text, sizeof text, "Error! Targa file not found: %s", name);
    platform::showMessage("ERROR", platform::codePageToUtf8(text, 1250), platform::MsgIcon::Warning);
}

void replaceSlot(MenuTextures& textures, int slot, unsigned int texture) {
    gfx::deleteTexture(textures.slot[slot]);
    textures.slot[slot] = texture;
}

}  // namespace

MenuPicture readMenuPicture(const char* name, const char* pack) {
    MenuPicture picture;
    if (name == nullptr) return picture;
    picture.name = name;
    flsTargaClass reader;
    if (!reader.open(pack, name, 0)) return picture;
    picture.found = true;
    gfx::TextureUpload& upload = picture.upload;
    upload.width = reader.width;
    upload.height = reader.height;
    upload.wrap = gfx::Wrap::Repeat;
    std::vector<uint8_t>& pixels = picture.pixels;
    if (reader.bitsPerPixel == 24 || reader.colourMapped) {
        // read_image may write nothing for an odd depth; the buffer starts zeroed.
        pixels.assign(static_cast<size_t>(reader.width) * reader.height * 4, 0);
        reader.read_image(pixels.data());
        keyMenuPicture(pixels.data(), reader.width, reader.height, reader.colourMapped != 0);
        upload.format = gfx::TexelFormat::Rgba;
    } else if (reader.bitsPerPixel == 8) {
        pixels.assign(static_cast<size_t>(reader.width) * reader.height, 0);
        reader.read_image(pixels.data());
        upload.format = gfx::TexelFormat::Luminance;
    } else {
        return picture;  // 16- or 32-bit true colour: nothing is created, no message
    }
    reader.close();
    picture.createsTexture = true;
    return picture;
}

bool loadMenuTexture(MenuTextures& textures, int slot, const MenuPicture& picture) {
    if (slot < 0 || slot >= MenuTextures::kSlotCount) return false;
    if (!picture.found) {
        reportMissing(picture.name.c_str());
        return false;
    }
    if (!picture.createsTexture) return false;
    gfx::TextureUpload upload = picture.upload;
    upload.pixels = picture.pixels.data();
    replaceSlot(textures, slot, gfx::createTexture(upload));
    return true;
}

bool loadMenuTexture(MenuTextures& textures, int slot, const char* name, const char* pack) {
    if (slot < 0 || slot >= MenuTextures::kSlotCount || name == nullptr) return false;
    return loadMenuTexture(textures, slot, readMenuPicture(name, pack));
}

void loadLevelOverlays(MenuTextures& textures, const char* pack) {
    const struct {
        int slot;
        const char* name;
    } overlays[] = {{19, "PkHead.tga"}, {20, "pkHead2.tga"}, {22, "Wood.tga"}, {21, "Hambi.tga"},
                    {55, "Jogar.tga"},  {56, "Machine.tga"}, {57, "WC.tga"}};
    for (const auto& o : overlays) loadMenuTexture(textures, o.slot, o.name, pack);
}
