#include "game/render/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "game/render/gl_draw.h"
#include "game/render/targa.h"
#include "game/shell/renderer.h"
#include "platform/msgbox/msgbox.h"
#include "platform/text/codepage.h"

namespace {

void reportMissingFont(const std::string& name) {
    const std::string text = "Error! Font file not found: " + name;
    platform::showMessage("ERROR", platform::codePageToUtf8(text, 1250), platform::MsgIcon::Warning);
}

// Reads one font image. The buffer holds width × height × bytesPerTexel bytes
// for the upload and is never smaller than what read_image writes, so an
// image of another kind than the font expects cannot overrun it.
FontImage readFontImage(const char* pack, const std::string& name, size_t bytesPerTexel) {
    FontImage image;
    image.name = name;
    flsTargaClass reader;
    if (!reader.open(pack, name.c_str(), 0)) return image;
    image.found = true;
    image.width = reader.width;
    image.height = reader.height;
    const size_t needed = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * bytesPerTexel;
    image.pixels.assign(std::max(needed, reader.imageBufferSize()), 0);
    reader.read_image(image.pixels.data());
    reader.close();
    return image;
}

}  // namespace

FontImages readFontImages(const char* baseName, const char* pack) {
    FontImages images;
    if (baseName == nullptr) return images;
    images.alpha = readFontImage(pack, std::string(baseName) + "_a.tga", 1);
    // Loading stops at a missing alpha image, so the colour image is not looked for.
    if (images.alpha.found) images.colour = readFontImage(pack, std::string(baseName) + "_c.tga", 4);
    return images;
}

bool loadFont(Renderer& renderer, int index, const char* baseName, const char* pack) {
    if (index < 0 || index >= FontData::kFontCount || baseName == nullptr) return false;
    return loadFont(renderer, index, readFontImages(baseName, pack));
}

namespace {

// One font image into `slot`, replacing (and deleting) the texture there;
// false, after the message, when the image was not found.
bool uploadFontImage(const FontImage& image, gfx::TexelFormat format, gfx::Wrap wrap, unsigned int& slot) {
    if (!image.found) {
        reportMissingFont(image.name);
        return false;
    }
    gfx::TextureUpload upload;
    upload.width = image.width;
    upload.height = image.height;
    upload.format = format;
    upload.wrap = wrap;
    upload.pixels = image.pixels.data();
    const unsigned int old = slot;
    slot = gfx::createTexture(upload);
    gfx::deleteTexture(old);
    return true;
}

}  // namespace

bool loadFont(Renderer& renderer, int index, const FontImages& images) {
    if (index < 0 || index >= FontData::kFontCount) return false;
    FontData& font = renderer.font;
    return uploadFontImage(images.alpha, gfx::TexelFormat::Alpha, gfx::Wrap::Clamp, font.fontAlpha[index]) &&
           uploadFontImage(images.colour, gfx::TexelFormat::Rgba, gfx::Wrap::Repeat, font.fontColour[index]);
}

namespace {

// A run of glyphs of one font shares its state: it is set up before the first
// glyph and put back after the last, so a line of text costs one set of state
// changes rather than one per glyph. Each glyph is drawn with exactly the
// state a lone drawGlyph gives it.
class GlyphRun {
public:
    GlyphRun(Renderer& renderer, int font, float phase)
        : renderer_(renderer), data_(renderer.font), phase_(phase), coloured_(phase >= 0.0f && renderer.multitexture) {
        gfx::setTexturing(true);
        gfx::setBlending(true);
        gfx::setBlendFunc(gfx::kSrcAlpha, gfx::kOneMinusSrcAlpha);
        if (coloured_) {
            gfx::activeTexture(renderer_, 0);
            gfx::bindTexture(data_.fontAlpha[font]);
            gfx::activeTexture(renderer_, 1);
            gfx::setTexturing(true);
            gfx::bindTexture(data_.fontColour[font]);
        } else {
            gfx::bindTexture(data_.fontAlpha[font]);
        }
    }
    ~GlyphRun() {
        if (!coloured_) return;
        gfx::setTexturing(false);
        gfx::activeTexture(renderer_, 0);
    }
    GlyphRun(const GlyphRun&) = delete;
    GlyphRun& operator=(const GlyphRun&) = delete;

    void draw(float x, float y, float w, float h, int cell) {
        const float u = data_.glyphCell[cell & 0xFF][0];
        const float v = data_.glyphCell[cell & 0xFF][1];
        const float cw = data_.cellWidth;
        const float ch = data_.cellHeight;
        if (coloured_) {
            // The colour layer is offset by (sin a, cos a): a circle of one image
            // radius; at phase 0 the offset (0, 1) repeats onto itself.
            const float a = phase_ * 0.2f;
            const float s = std::sin(a);
            const float c = std::cos(a);
            const gfx::MultiVertex corners[4] = {
                {x, y, u, v, u + s, v + c},
                {x + w, y, u + cw, v, u + cw + s, v + c},
                {x + w, y + h, u + cw, v - ch, u + cw + s, v - ch + c},
                {x, y + h, u, v - ch, u + s, v - ch + c},
            };
            gfx::drawMultiQuad(renderer_, corners);
        } else {
            const gfx::Vertex corners[4] = {
                {x, y, u, v}, {x + w, y, u + cw, v}, {x + w, y + h, u + cw, v - ch}, {x, y + h, u, v - ch}};
            gfx::drawQuad(renderer_, corners);
        }
    }

private:
    Renderer& renderer_;
    const FontData& data_;
    const float phase_;     // colour layer phase; negative: plain glyphs
    const bool coloured_;   // the colour layer is drawn on texture unit 1
};

}  // namespace

void drawGlyph(Renderer& renderer, int font, float x, float y, float w, float h, int cell, float phase) {
    if (font < 0 || font >= FontData::kFontCount) return;
    GlyphRun run(renderer, font, phase);
    run.draw(x, y, w, h, cell);
}

void drawText(Renderer& renderer, int font, int x, int y, int w, int h, const char* text, bool centred, float phase) {
    if (text == nullptr) return;
    const FontData& data = renderer.font;
    // The line step is h × 1.5 truncated to an integer.
    const int lineStep = static_cast<int>(static_cast<float>(h) * 1.5f);
    auto lineStart = [&](const char* line) {
        if (!centred) return x;
        int n = 0;
        while (line[n] != '\0' && line[n] != '$') ++n;
        return (800 - n * w) / 2;  // integer division truncating toward zero, so a wide line starts left of 0
    };
    if (font < 0 || font >= FontData::kFontCount) return;
    int penX = lineStart(text);
    int penY = y;
    std::optional<GlyphRun> run;  // set up at the first glyph: a text of line breaks alone changes no state
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char code = static_cast<unsigned char>(*p);
        if (code == '$') {
            penY += lineStep;
            penX = lineStart(p + 1);
            continue;
        }
        const int glyphY = code == ',' ? penY + 5 : penY;
        if (!run) run.emplace(renderer, font, phase);
        run->draw(static_cast<float>(penX), static_cast<float>(glyphY), static_cast<float>(w), static_cast<float>(h),
                  data.charMap[code]);
        penX += w;
    }
}
