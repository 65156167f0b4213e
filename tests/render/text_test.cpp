// Font loading, glyph quads and text layout, recorded without OpenGL; and a
// headless frame comparing the coloured and the plain glyph paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/render/gl_draw.h"
#include "game/render/text.h"
#include "tests/render/fixtures.h"
#include "tests/render/gl_fixture.h"

using fixtures::Bytes;

namespace {

// Writes a font pack: a 64 × 64 alpha image and a 64 × 64 colour image.
void writeFontPack(const std::string& path, const Bytes& alpha, const Bytes& colourRgba, bool withColour = true) {
    // The alpha image goes in as a greyscale Targa built from top-down rows under the name
    // font_a.tga; the colour image, when present, goes in as a 24-bit true-colour Targa named
    // font_c.tga.
    std::vector<std::pair<std::string, Bytes>> entries = {
        {"font_a.tga", targa::encodeTarga(targa::greyFromTopDown(64, 64, alpha))}};
    // Leaving the colour image out lets the load tests reach the font_c.tga not-found path while
    // the alpha image is still present.
    if (withColour) {
        entries.push_back({"font_c.tga", targa::encodeTarga(targa::trueColourFromRgba(64, 64, colourRgba, 24))});
    }
    fixtures::writePack(path, entries);
}

// Fills 64 × 64 pixels with one colour, four bytes per pixel in RGBA order, always with alpha 255.
Bytes solidRgba(uint8_t r, uint8_t g, uint8_t b) {
    Bytes out;
    for (int i = 0; i < 64 * 64; ++i) out.insert(out.end(), {r, g, b, 255});
    return out;
}

// Positions are compared exactly, which holds because the layout cases below use whole-number
// sizes and positions.
struct Glyph {
    float x, y;  // top-left corner
    int cell;    // glyph cell from the texture coordinates
};

// The glyphs a recording drew, from their quads.
std::vector<Glyph> glyphs(const gfx::Recorder& recorder) {
    // Each quad is reduced to its first corner: its position, and the cell its texture coordinates
    // point to in an 8 × 8 grid of 0.125-wide cells.
    std::vector<Glyph> out;
    for (const gfx::RecordedQuad& q : recorder.quads) {
        // lround absorbs float error in the division. For 'A', u0 = 0.25 gives column 2.
        const int column = static_cast<int>(std::lround(q.corners[0].u0 / 0.125f));
        // Rows count down from v = 1.01. For 'A', v0 = 0.76 gives (1.01 - 0.76) / 0.125 = 2, so
        // the cell is 2 × 8 + 2 = 18.
        const int row = static_cast<int>(std::lround((1.01f - q.corners[0].v0) / 0.125f));
        out.push_back({q.corners[0].x, q.corners[0].y, row * 8 + column});
    }
    return out;
}

bool operator==(const Glyph& a, const Glyph& b) { return a.x == b.x && a.y == b.y && a.cell == b.cell; }
// Lets gtest print glyphs in the failure messages of the vector comparisons below.
std::ostream& operator<<(std::ostream& os, const Glyph& g) {
    return os << "(" << g.x << ", " << g.y << ": cell " << g.cell << ")";
}

class TextLayout : public testing::Test {
protected:
    // Clears earlier calls first, so the returned glyphs come from this one drawText call, always
    // with font 0. The default phase of -1 selects the plain path.
    std::vector<Glyph> draw(int x, int y, int w, int h, const char* text, bool centred, float phase = -1.0f) {
        recorder_.clearCalls();
        drawText(renderer_, 0, x, y, w, h, text, centred, phase);
        return glyphs(recorder_);
    }

    Renderer renderer_;  // no window: view values 1, offsets 0
    gfx::Recorder recorder_{false};
    // Declared after recorder_, so it is constructed after it and destroyed before it.
    gfx::ScopedRecording recording_{recorder_};
};

TEST_F(TextLayout, LinesCommasAndCells) {
    struct Case {
        const char* what;
        int x, y, w, h;
        const char* text;
        bool centred;
        std::vector<Glyph> expected;
        bool firstOnly = false;  // only the first glyph is listed
    };
    // In the first case A and B advance by w = 16 from x = 10, and '$' returns x to 10 while y
    // moves by trunc(20 × 1.5) = 30, to 50. Centred lines ignore x: "ABC" is 3 × 32 = 96 wide and
    // starts at (800 - 96) / 2 = 352, "DE" starts at (800 - 64) / 2 = 368, one step of 48 lower.
    // Thirty glyphs of 32 make 960, which gives -80.
    const Case cases[] = {
        {"left-aligned with a line break of trunc(20 × 1.5)", 10, 20, 16, 20, "AB$C", false,
         {{10, 20, 18}, {26, 20, 19}, {10, 50, 20}}},
        {"line step truncated: 15 × 1.5 = 22", 0, 0, 8, 15, "0$$9", false, {{0, 0, 8}, {0, 44, 17}}},
        {"centred lines each on 800", 999, 100, 32, 32, "ABC$DE", true,
         {{352, 100, 18}, {384, 100, 19}, {416, 100, 20}, {368, 148, 21}, {400, 148, 22}}},
        {"centred line wider than 800 starts left of 0", 0, 0, 32, 32, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD", true,
         {{-80, 0, 18}}, true},
        {"negative start truncates toward zero: (800 - 825) / 2 = -12", 0, 0, 33, 10,
         "AAAAAAAAAAAAAAAAAAAAAAAAA", true, {{-12, 0, 18}}, true},
        {"comma lowered by 5, '=' shares its cell but not the offset", 0, 0, 10, 10, "A,=", false,
         {{0, 0, 18}, {10, 5, 54}, {20, 0, 54}}},
        {"space, lower-case and unlisted codes draw the blank cell and advance", 0, 0, 10, 10, "a \x80" "\xC9", false,
         {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}},
        {"accented capitals stored as lower-case codes", 0, 0, 1, 1,
         "\xE1\xE9\xF3\xF6\xF5\xFA\xFB\xFC\xED", false,
         {{0, 0, 57}, {1, 0, 58}, {2, 0, 59}, {3, 0, 60}, {4, 0, 61}, {5, 0, 62}, {6, 0, 63}, {7, 0, 45},
          {8, 0, 4}}},
        {"punctuation", 0, 0, 1, 1, "!?#%&@.:*/()+-Z", false,
         {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 5}, {4, 0, 6}, {5, 0, 7}, {6, 0, 44}, {7, 0, 46}, {8, 0, 47},
          {9, 0, 48}, {10, 0, 50}, {11, 0, 51}, {12, 0, 52}, {13, 0, 53}, {14, 0, 43}}},
        {"empty text draws nothing", 0, 0, 10, 10, "", false, {}},
        {"only line breaks draw nothing", 0, 0, 10, 10, "$$", true, {}},
    };
    // All cases share one fixture; draw clears the recorder between them.
    for (const Case& c : cases) {
        const std::vector<Glyph> drawn = draw(c.x, c.y, c.w, c.h, c.text, c.centred);
        if (c.firstOnly) {
            // These texts have no line breaks, so each character yields one quad. ASSERT stops the
            // test before front() could be taken on an empty vector.
            ASSERT_EQ(drawn.size(), std::strlen(c.text)) << c.what;
            EXPECT_EQ(drawn.front(), c.expected.front()) << c.what;
        } else {
            EXPECT_EQ(drawn, c.expected) << c.what;
        }
    }
}

TEST_F(TextLayout, GlyphQuadCornersAndTextureCoordinates) {
    draw(100, 200, 20, 30, "A", false);  // cell 18: u = 0.25, v = 1.01 - 0.25
    ASSERT_EQ(recorder_.quads.size(), 1u);
    const gfx::RecordedQuad& q = recorder_.quads[0];
    // This is the top edge of row 2: 1.01 - 2 × 0.125.
    const float v = 1.01f - 0.25f;
    // Corners run top-left, top-right, bottom-right, bottom-left. The right and bottom edges are x
    // + w = 120 and y + h = 230. u covers one 0.125 cell, and v falls by 0.125 from the top edge
    // to the bottom.
    const float expected[4][4] = {
        {100, 200, 0.25f, v}, {120, 200, 0.375f, v}, {120, 230, 0.375f, v - 0.125f}, {100, 230, 0.25f, v - 0.125f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q.corners[i].x, expected[i][0]) << "corner " << i;
        EXPECT_FLOAT_EQ(q.corners[i].y, expected[i][1]) << "corner " << i;
        EXPECT_FLOAT_EQ(q.corners[i].u0, expected[i][2]) << "corner " << i;
        EXPECT_FLOAT_EQ(q.corners[i].v0, expected[i][3]) << "corner " << i;
    }
    // The default phase of -1 keeps the quad on the plain, single-texture path.
    EXPECT_FALSE(q.multi);
}

TEST_F(TextLayout, GlyphsFollowTheViewValues) {
    renderer_.xScale = 2.0f;
    renderer_.yScale = 0.5f;
    renderer_.xOffset = 10.0f;
    renderer_.yOffset = -4.0f;
    draw(100, 200, 20, 30, "A", false);
    ASSERT_EQ(recorder_.quads.size(), 1u);
    // Corner 2 is the bottom-right corner (120, 230), so pixel x = 120 × 2 + 10 = 250 and pixel y
    // = 230 × 0.5 - 4 = 111.
    EXPECT_FLOAT_EQ(recorder_.quads[0].pixelX[2], 120 * 2.0f + 10.0f);
    EXPECT_FLOAT_EQ(recorder_.quads[0].pixelY[2], 230 * 0.5f - 4.0f);
}

TEST_F(TextLayout, ColouredAndPlainPaths) {
    struct Case {
        const char* what;
        bool multitexture;
        float phase;
        bool coloured;
    };
    // The coloured path needs both the multitexture entry points and a phase of zero or more; if
    // either is missing, the plain path is taken.
    const Case cases[] = {
        {"phase 0 with multitexture", true, 0.0f, true},
        {"phase 7.5 with multitexture", true, 7.5f, true},
        {"negative phase", true, -1.0f, false},
        {"no multitexture entry points", false, 3.0f, false},
    };
    for (const Case& c : cases) {
        // A fresh renderer per case keeps stubs installed for an earlier case from reaching a case
        // that must run without them.
        Renderer renderer;
        // Distinct texture ids make it visible which image is bound to which unit.
        renderer.font.fontAlpha[0] = 11;
        renderer.font.fontColour[0] = 12;
        if (c.multitexture) fixtures::installMultitextureStubs(renderer);
        // Resetting the recorded state stops a state left by the previous case from satisfying
        // this case's checks.
        recorder_.state = gfx::DrawState();
        recorder_.clearCalls();
        drawText(renderer, 0, 0, 0, 10, 10, "A", false, c.phase);
        ASSERT_EQ(recorder_.quads.size(), 1u) << c.what;
        const gfx::RecordedQuad& q = recorder_.quads[0];
        EXPECT_EQ(q.multi, c.coloured) << c.what;
        EXPECT_TRUE(q.state.blending) << c.what;
        EXPECT_EQ(q.state.blendSource, gfx::kSrcAlpha) << c.what;
        EXPECT_EQ(q.state.blendDestination, gfx::kOneMinusSrcAlpha) << c.what;
        EXPECT_TRUE(q.state.texturing[0]) << c.what;
        EXPECT_EQ(q.state.boundTexture[0], 11u) << c.what;
        EXPECT_EQ(q.state.texturing[1], c.coloured) << c.what;
        if (c.coloured) {
            EXPECT_EQ(q.state.boundTexture[1], 12u) << c.what;
            // Unit 1's coordinates are unit 0's shifted by (sin, cos) of phase × 0.2. Phase 0
            // shifts them by (0, 1); phase 7.5 shifts them by (sin 1.5, cos 1.5) ≈ (0.997, 0.071).
            const float a = c.phase * 0.2f;
            for (int i = 0; i < 4; ++i) {
                EXPECT_FLOAT_EQ(q.corners[i].u1, q.corners[i].u0 + std::sin(a)) << c.what;
                EXPECT_FLOAT_EQ(q.corners[i].v1, q.corners[i].v0 + std::cos(a)) << c.what;
            }
            // Afterwards: unit 1 texturing off, unit 0 active again, unit 0 still textured.
            EXPECT_FALSE(recorder_.state.texturing[1]) << c.what;
            EXPECT_EQ(recorder_.state.activeUnit, 0) << c.what;
        }
        // Both paths leave texturing on unit 0 and blending enabled after the draw.
        EXPECT_TRUE(recorder_.state.texturing[0]) << c.what << ": texturing stays on";
        EXPECT_TRUE(recorder_.state.blending) << c.what << ": blending stays on";
    }
}

class FontLoad : public testing::Test {
protected:
    // stdout is captured and dropped; stderr is kept in messages_ so each test can compare the
    // exact error text.
    bool load(const char* base) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool ok = loadFont(renderer_, 0, base, pack_.c_str());
        testing::internal::GetCapturedStdout();
        messages_ = testing::internal::GetCapturedStderr();
        return ok;
    }

    fixtures::TempDir dir_;
    // dir_ is declared before pack_, so the directory exists when this initializer calls
    // dir_.file.
    std::string pack_ = dir_.file("menu.dat");
    Renderer renderer_;
    gfx::Recorder recorder_{false};
    gfx::ScopedRecording recording_{recorder_};
    std::string messages_;
};

TEST_F(FontLoad, LoadsBothImagesWithTheirParameters) {
    Bytes alpha(64 * 64);
    // Byte i holds i mod 256, so a flipped or shifted row order would change the uploaded pixels.
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<uint8_t>(i);
    writeFontPack(pack_, alpha, solidRgba(10, 20, 30));
    ASSERT_TRUE(load("font"));
    EXPECT_EQ(messages_, "");
    const gfx::RecordedTexture* a = recorder_.texture(renderer_.font.fontAlpha[0]);
    const gfx::RecordedTexture* c = recorder_.texture(renderer_.font.fontColour[0]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->format, gfx::TexelFormat::Alpha);
    EXPECT_EQ(a->wrap, gfx::Wrap::Clamp);
    EXPECT_EQ(a->pixels, targa::greyFromTopDown(64, 64, alpha).pixels) << "alpha rows as stored";
    EXPECT_EQ(c->format, gfx::TexelFormat::Rgba);
    EXPECT_EQ(c->wrap, gfx::Wrap::Repeat);
    // Only the first pixel is checked: the 24-bit colour image arrives as RGBA with alpha 255.
    EXPECT_EQ(Bytes(c->pixels.begin(), c->pixels.begin() + 4), (Bytes{10, 20, 30, 255}))
        << "24-bit colour image as read_image gives it";
    EXPECT_FALSE(a->mipmaps || c->mipmaps);
}

TEST_F(FontLoad, MissingImagesAreReportedAndStopTheLoad) {
    writeFontPack(pack_, Bytes(64 * 64, 255), {}, false);
    EXPECT_FALSE(load("font"));
    EXPECT_EQ(messages_, "[msgbox] ERROR: Error! Font file not found: font_c.tga\n");
    EXPECT_NE(renderer_.font.fontAlpha[0], 0u) << "the alpha image loads before the colour image fails";
    EXPECT_EQ(renderer_.font.fontColour[0], 0u);

    // File names are the base name plus _a.tga and _c.tga, so "other" finds neither image.
    EXPECT_FALSE(load("other"));
    EXPECT_EQ(messages_, "[msgbox] ERROR: Error! Font file not found: other_a.tga\n")
        << "a missing alpha image stops before the colour image";
    // Only the first load's alpha texture was created; the second load created none.
    EXPECT_EQ(recorder_.textures.size(), 1u);
}

// Images read ahead show no message until the load, which then reports and
// stops as a load by name does; a missing alpha image is not followed by a
// look for the colour image.
TEST_F(FontLoad, ImagesReadAheadLoadAsTheyWouldByName) {
    writeFontPack(pack_, Bytes(64 * 64, 255), {}, false);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Both reads happen before any loadFont call, with output captured, to show that reading alone
    // neither prints nor draws.
    const FontImages found = readFontImages("font", pack_.c_str());
    const FontImages other = readFontImages("other", pack_.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "reading showed a message";
    EXPECT_TRUE(recorder_.calls.empty()) << "reading made a drawing call";
    EXPECT_TRUE(found.alpha.found);
    EXPECT_FALSE(found.colour.found);
    EXPECT_FALSE(other.alpha.found);
    // An empty colour name marks that no colour image was looked for.
    EXPECT_TRUE(other.colour.name.empty()) << "the colour image was looked for after a missing alpha image";

    testing::internal::CaptureStderr();
    // The FontImages overload reports the same message as the load by name in
    // MissingImagesAreReportedAndStopTheLoad.
    EXPECT_FALSE(loadFont(renderer_, 0, found));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[msgbox] ERROR: Error! Font file not found: font_c.tga\n");
    EXPECT_NE(renderer_.font.fontAlpha[0], 0u);
    testing::internal::CaptureStderr();
    // Slot 1 keeps this failure apart from slot 0, which the previous load filled.
    EXPECT_FALSE(loadFont(renderer_, 1, other));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[msgbox] ERROR: Error! Font file not found: other_a.tga\n");
    EXPECT_EQ(renderer_.font.fontAlpha[1], 0u);
}

TEST_F(FontLoad, AnAlphaImageOfAnotherKindCannotOverrunItsBuffer) {
    // A 24-bit image where the greyscale one belongs: read_image writes four
    // bytes per pixel; only width × height of them are uploaded.
    fixtures::writePack(pack_, {{"font_a.tga", targa::encodeTarga(targa::trueColourFromRgba(64, 64, solidRgba(1, 2, 3), 24))},
                                {"font_c.tga", targa::encodeTarga(targa::greyFromTopDown(64, 64, Bytes(64 * 64, 9)))}});
    EXPECT_TRUE(load("font"));
    // The alpha texture takes one byte per pixel, 64 × 64, even though its source image is 24-bit.
    // The greyscale colour image is uploaded at four bytes per pixel.
    EXPECT_EQ(recorder_.texture(renderer_.font.fontAlpha[0])->pixels.size(), 64u * 64u);
    EXPECT_EQ(recorder_.texture(renderer_.font.fontColour[0])->pixels.size(), 64u * 64u * 4u);
}

// A headless frame: white text over black with a font whose glyphs are solid
// and whose colour image is green. The coloured path tints the glyphs green;
// the plain path leaves them white; without the entry points every text is plain.
TEST(TextPixels, ColouredPathDiffersFromPlainPath) {
    Renderer& r = fixtures::glRenderer();
    fixtures::TempDir dir;
    const std::string pack = dir.file("menu.dat");
    writeFontPack(pack, Bytes(64 * 64, 255), solidRgba(0, 255, 0));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loadFont(r, 0, "font", pack.c_str()));
    testing::internal::GetCapturedStdout();
    // The coloured path is only taken when r.multitexture is set; without it, the first frame
    // would not exercise that path.
    ASSERT_TRUE(r.multitexture) << "the headless context should offer multitexture";

    // Each frame clears the buffer, draws a white 64 × 64 'A' at (100, 100) and reads back the 800
    // × 600 buffer. Pixel (132, 132) is the glyph's centre; (300, 300) lies outside it.
    auto frameWith = [&](float phase) {
        gfx::clear();
        gfx::setColour(1, 1, 1, 1);
        drawText(r, 0, 100, 100, 64, 64, "A", false, phase);
        return gfx::readBackBuffer(800, 600);
    };
    const auto coloured = frameWith(0.0f);
    const auto plain = frameWith(-1.0f);
    EXPECT_EQ(fixtures::pixelAt(coloured, 132, 132), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(fixtures::pixelAt(plain, 132, 132), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(fixtures::pixelAt(plain, 300, 300), (std::array<int, 4>{0, 0, 0, 255})) << "outside the glyph";

    r.multitexture = false;
    const auto withoutEntryPoints = frameWith(0.0f);
    // Setting multitexture back right away leaves the renderer from glRenderer as it was found.
    r.multitexture = true;
    EXPECT_EQ(withoutEntryPoints, plain) << "without multitexture the phase must be ignored";
    // drawText leaves blending on, as ColouredAndPlainPaths checks, so it is switched off again
    // before the test ends.
    gfx::setBlending(false);
}

}  // namespace
