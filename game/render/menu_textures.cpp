#include "game/render/menu_textures.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/render/gl_draw.h"
#include "game/render/targa.h"
#include "platform/msgbox/msgbox.h"
#include "platform/text/codepage.h"

void keyMenuPicture(uint8_t* rgba, int width, int height, bool colourMapped) {
    if (width <= 0 || height <= 0) return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> mask(count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = rgba + i * 4;
        const bool keyed = colourMapped ? ((p[0] == 0 && p[1] == 0 && p[2] == 255) || (p[0] == 4 && p[1] == 2 && p[2] == 252))
                                        : (p[0] == 255 && p[1] == 0 && p[2] == 0);
        if (keyed) {
            p[0] = p[1] = p[2] = p[3] = 0;
            mask[i] = 0;
        } else {
            p[3] = 255;
            mask[i] = 255;
        }
    }
    // Soft edges from the mask, so the result does not depend on the order of
    // the pass; the one-pixel border keeps the alpha of its own key test.
    // The 3 x 3 sums are taken as sums of three row sums of three.
    if (width < 3 || height < 3) return;
    std::vector<uint16_t> rowSums(count);
    for (int y = 0; y < height; ++y) {
        const uint8_t* m = mask.data() + static_cast<size_t>(y) * width;
        uint16_t* r = rowSums.data() + static_cast<size_t>(y) * width;
        for (int x = 1; x < width - 1; ++x) r[x] = static_cast<uint16_t>(m[x - 1] + m[x] + m[x + 1]);
    }
    for (int y = 1; y < height - 1; ++y) {
        const uint16_t* above = rowSums.data() + static_cast<size_t>(y - 1) * width;
        const uint16_t* here = above + width;
        const uint16_t* below = here + width;
        uint8_t* out = rgba + static_cast<size_t>(y) * width * 4;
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

bool loadMenuTexture(MenuTextures& textures, int slot, const char* name, const char* pack) {
    if (slot < 0 || slot >= MenuTextures::kSlotCount || name == nullptr) return false;
    flsTargaClass reader;
    if (!reader.open(pack, name, 0)) {
        reportMissing(name);
        return false;
    }
    gfx::TextureUpload upload;
    upload.width = reader.width;
    upload.height = reader.height;
    upload.wrap = gfx::Wrap::Repeat;
    std::vector<uint8_t> pixels;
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
        return false;  // 16- or 32-bit true colour: nothing is created, no message
    }
    reader.close();
    upload.pixels = pixels.data();
    replaceSlot(textures, slot, gfx::createTexture(upload));
    return true;
}
