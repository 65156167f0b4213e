// Menu pictures: colour keys, soft edges, texture parameters, the greyscale
// path, depths that create nothing, and the missing-picture message.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "game/render/gl_draw.h"
#include "game/render/menu_textures.h"
#include "tests/render/fixtures.h"
#include "tests/render/gl_fixture.h"

using fixtures::Bytes;

namespace {

// A w × h RGBA picture of one colour with some pixels set to another.
Bytes picture(int w, int h, std::array<uint8_t, 3> fill, std::vector<std::pair<int, int>> marked = {},
              std::array<uint8_t, 3> mark = {0, 0, 0}) {
    // Every pixel starts with alpha 7, so a result of 255 shows the key pass wrote the alpha.
    Bytes rgba;
    for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {fill[0], fill[1], fill[2], 7});
    for (auto [x, y] : marked) {
        // Only the colour of a marked pixel changes; its alpha stays 7.
        std::copy(mark.begin(), mark.end(), rgba.begin() + (y * w + x) * 4);
    }
    return rgba;
}

Bytes alphas(const Bytes& rgba) {
    Bytes a;
    for (size_t i = 3; i < rgba.size(); i += 4) a.push_back(rgba[i]);
    return a;
}

TEST(MenuPictureKey, SoftEdgesAroundKeyedPixels) {
    // 5 × 5 visible picture with a keyed pixel at (1, 1) and a keyed corner (0, 0).
    Bytes rgba = picture(5, 5, {10, 20, 30}, {{1, 1}, {0, 0}}, {255, 0, 0});
    // false selects true colour, for which (255, 0, 0) is the key.
    keyMenuPicture(rgba.data(), 5, 5, false);
    // Inner pixels: the mean of the 3 × 3 mask. Border pixels: their own key test.
    const Bytes expected = {
        0,   255, 255, 255, 255,  //
        255, 198, 226, 255, 255,  // (1, 1): two keyed in its block (7 × 255 / 9 = 198)
        255, 226, 226, 255, 255,  // one keyed neighbour: 8 × 255 / 9 = 226
        255, 255, 255, 255, 255,  //
        255, 255, 255, 255, 255,
    };
    EXPECT_EQ(alphas(rgba), expected);
    // Bytes 24–27 are pixel (1, 1) of a 5-pixel row: its colour is cleared, but its alpha is its
    // block's mean rather than 0.
    EXPECT_EQ(Bytes(rgba.begin() + 24, rgba.begin() + 28), (Bytes{0, 0, 0, 198})) << "keyed pixels become black";
    // Bytes 8–10 are pixel (2, 0), a visible border pixel.
    EXPECT_EQ(Bytes(rgba.begin() + 8, rgba.begin() + 11), (Bytes{10, 20, 30})) << "colours stay";
}

TEST(MenuPictureKey, KeyedRegionsAndTheBorder) {
    // 4 × 4 all keyed except pixel (3, 3): inner keyed pixels next to nothing
    // visible end at 0; (2, 2) sees one visible pixel: 255 / 9 = 28.
    Bytes rgba = picture(4, 4, {255, 0, 0}, {{3, 3}}, {1, 1, 1});
    keyMenuPicture(rgba.data(), 4, 4, false);
    // Border pixel (3, 3) is visible and keeps 255, since border pixels are not averaged.
    EXPECT_EQ(alphas(rgba), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 0, 255}));
}

TEST(MenuPictureKey, KeyColoursDependOnTheImageKind) {
    struct Case {
        std::array<uint8_t, 3> colour;
        bool colourMapped;
        bool keyed;
    };
    // True colour keys only exact (255, 0, 0); colour-mapped pictures key exact (0, 0, 255) and
    // (4, 2, 252); a one-step miss is never keyed.
    const Case cases[] = {
        {{255, 0, 0}, false, true},  {{0, 0, 255}, false, false}, {{4, 2, 252}, false, false},
        {{255, 0, 1}, false, false}, {{0, 0, 255}, true, true},    {{4, 2, 252}, true, true},
        {{255, 0, 0}, true, false},  {{4, 2, 251}, true, false},
    };
    for (const Case& c : cases) {
        // A single pixel is all border, so its alpha is just its own key test, 0 or 255.
        Bytes rgba = picture(1, 1, c.colour);
        keyMenuPicture(rgba.data(), 1, 1, c.colourMapped);
        const Bytes expected = c.keyed ? Bytes{0, 0, 0, 0} : Bytes{c.colour[0], c.colour[1], c.colour[2], 255};
        EXPECT_EQ(rgba, expected) << "colour " << int(c.colour[0]) << "," << int(c.colour[1]) << ","
                                  << int(c.colour[2]) << (c.colourMapped ? " colour-mapped" : " true colour");
    }
}

TEST(MenuPictureKey, LargePictureMatchesTheMeanOfEachBlock) {
    // Keyed pixels scattered over a picture of many rows, against the 3 x 3
    // means taken straight from the key mask.
    const int w = 37;
    const int h = 23;
    Bytes rgba = picture(w, h, {10, 20, 30});
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 255);
    for (int i = 0; i < w * h; ++i) {
        // A scattered set of pixels plus the whole rows 2, 8, 14 and 20.
        if ((i * 7919) % 5 == 0 || (i / w) % 6 == 2) {
            rgba[i * 4] = 255, rgba[i * 4 + 1] = 0, rgba[i * 4 + 2] = 0;
            mask[i] = 0;
        }
    }
    keyMenuPicture(rgba.data(), w, h, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned expected = mask[y * w + x];
            // Only pixels with all eight neighbours inside the picture are averaged, with the
            // integer division by 9 the code under test is expected to use.
            if (x > 0 && y > 0 && x < w - 1 && y < h - 1) {
                unsigned sum = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) sum += mask[(y + dy) * w + x + dx];
                }
                expected = sum / 9;
            }
            ASSERT_EQ(rgba[(y * w + x) * 4 + 3], expected) << "alpha at (" << x << ", " << y << ")";
        }
    }
}

// A pack with one picture of each kind, loaded through a recording that makes
// no OpenGL call.
class MenuTextureLoad : public testing::Test {
protected:
    // Each test gets its own pack in its own temporary folder.
    void SetUp() override {
        // 3 × 1 pictures: a key pixel in the middle.
        const Bytes palette = {255, 0, 0, 252, 2, 4, 9, 8, 7};  // stored b, g, r: blue, (4, 2, 252), (7, 8, 9)
        // The first argument of image is the Targa type: 2 plain true colour, 10 run-length, 1 and
        // 9 colour-mapped, 3 grey.
        fixtures::writePack(pack_, {
            {"plain24.tga", targa::encodeTarga(fixtures::image(2, 3, 1, 24, {1, 2, 3, 0, 0, 255, 4, 5, 6}))},
            {"runs24.tga", targa::encodeTarga(fixtures::image(10, 3, 1, 24, {1, 2, 3, 255, 0, 0, 4, 5, 6}))},
            {"mapped.tga", targa::encodeTarga(fixtures::image(1, 3, 1, 8, {2, 0, 1}, palette))},
            {"mappedRuns.tga", targa::encodeTarga(fixtures::image(9, 3, 1, 8, {2, 1, 0}, palette))},
            {"grey.tga", targa::encodeTarga(fixtures::image(3, 3, 1, 8, {0, 128, 255}))},
            {"deep32.tga", targa::encodeTarga(fixtures::image(2, 3, 1, 32, Bytes(12, 1)))},
            {"deep16.tga", targa::encodeTarga(fixtures::image(2, 3, 1, 16, Bytes(6, 1)))},
            {"runs32.tga", targa::encodeTarga(fixtures::image(10, 3, 1, 32, Bytes(12, 1)))},
        });
    }

    bool load(int slot, const char* name) {
        // Standard output takes the reader's header lines and is thrown away; standard error holds
        // the message boxes, kept in messages_.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool created = loadMenuTexture(textures_, slot, name, packPath().c_str());
        testing::internal::GetCapturedStdout();
        messages_ = testing::internal::GetCapturedStderr();
        return created;
    }

    // Reads pack_ at call time, so a test can point later loads at another file.
    std::string packPath() const { return pack_; }

    // Declaration order matters: pack_ is built from dir_, and recorder_ must exist before
    // recording_ starts recording into it.
    fixtures::TempDir dir_;
    std::string pack_ = dir_.file("menu.dat");
    // false: calls are recorded and never passed to OpenGL.
    gfx::Recorder recorder_{false};
    gfx::ScopedRecording recording_{recorder_};
    MenuTextures textures_;
    std::string messages_;  // message boxes of the last load
};

TEST_F(MenuTextureLoad, PicturesBecomeTexturesWithTheirKeys) {
    struct Case {
        const char* name;
        gfx::TexelFormat format;
        Bytes pixels;
    };
    const Case cases[] = {
        {"plain24.tga", gfx::TexelFormat::Rgba, {3, 2, 1, 255, 0, 0, 0, 0, 6, 5, 4, 255}},     // red keyed
        {"runs24.tga", gfx::TexelFormat::Rgba, {1, 2, 3, 255, 0, 0, 0, 0, 4, 5, 6, 255}},      // blue keyed
        {"mapped.tga", gfx::TexelFormat::Rgba, {7, 8, 9, 255, 0, 0, 0, 0, 0, 0, 0, 0}},        // both blues keyed
        {"mappedRuns.tga", gfx::TexelFormat::Rgba, {7, 8, 9, 255, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"grey.tga", gfx::TexelFormat::Luminance, {0, 128, 255}},
    };
    // Each picture goes to its own slot, so earlier textures stay in place.
    int slot = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(load(slot, c.name)) << c.name;
        const gfx::RecordedTexture* tex = recorder_.texture(textures_.slot[slot]);
        ASSERT_NE(tex, nullptr) << c.name;
        EXPECT_EQ(tex->format, c.format) << c.name;
        EXPECT_EQ(tex->pixels, c.pixels) << c.name;
        // Menu textures repeat at their edges, unlike scene textures.
        EXPECT_EQ(tex->wrap, gfx::Wrap::Repeat) << c.name;
        EXPECT_FALSE(tex->mipmaps) << c.name << ": menu textures never get mipmaps";
        EXPECT_EQ(messages_, "") << c.name;
        ++slot;
    }
}

TEST_F(MenuTextureLoad, FailuresLeaveTheSlotAsItWas) {
    // Slot 19 holds a good texture first, so each failure below can be checked against it.
    ASSERT_TRUE(load(19, "grey.tga"));
    const unsigned int before = textures_.slot[19];
    struct Case {
        const char* name;
        const char* message;  // expected message box line, or "" for none
    };
    const Case cases[] = {
        {"deep32.tga", ""},
        {"deep16.tga", ""},
        {"runs32.tga", ""},
        {"GREY.tga", "[msgbox] ERROR: Error! Targa file not found: GREY.tga\n"},
        {"none.tga", "[msgbox] ERROR: Error! Targa file not found: none.tga\n"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(load(19, c.name)) << c.name;
        EXPECT_EQ(textures_.slot[19], before) << c.name;
        EXPECT_EQ(messages_, c.message) << c.name;
    }
    // Only the first grey load added a texture to the recording.
    EXPECT_EQ(recorder_.textures.size(), 1u) << "a failed load created a texture";

    // A missing pack gives the same not-found message, with the picture's name.
    pack_ = dir_.file("missing.dat");
    EXPECT_FALSE(load(19, "grey.tga"));
    EXPECT_EQ(messages_, "[msgbox] ERROR: Error! Targa file not found: grey.tga\n");
    EXPECT_EQ(textures_.slot[19], before);
}

TEST_F(MenuTextureLoad, ReloadingASlotReplacesItsTexture) {
    ASSERT_TRUE(load(0, "grey.tga"));
    const unsigned int first = textures_.slot[0];
    ASSERT_TRUE(load(0, "plain24.tga"));
    EXPECT_NE(textures_.slot[0], first);
    EXPECT_TRUE(recorder_.texture(first)->deleted) << "the replaced texture must be released";
    EXPECT_FALSE(recorder_.texture(textures_.slot[0])->deleted);
    // 58 and -1 lie outside the slots, and loading into them fails.
    EXPECT_FALSE(load(58, "grey.tga")) << "slot 58 does not exist";
    EXPECT_FALSE(load(-1, "grey.tga"));
}

// A picture read ahead (as the program does while its display is set up)
// makes no OpenGL call and shows no message; its load gives the texture, the
// message and the result of a load by name.
TEST_F(MenuTextureLoad, PicturesReadAheadLoadAsTheyWouldByName) {
    const struct {
        const char* name;
        bool created;
    } cases[] = {{"plain24.tga", true}, {"mappedRuns.tga", true}, {"grey.tga", true},
                 {"deep32.tga", false}, {"none.tga", false}};
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Reading alone makes no drawing call and shows no message; both are checked before the
        // picture is loaded.
        const MenuPicture picture = readMenuPicture(c.name, packPath().c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name << ": reading showed a message";
        EXPECT_TRUE(recorder_.calls.empty()) << c.name << ": reading made a drawing call";

        testing::internal::CaptureStderr();
        // The picture read ahead goes to slot 1 and a load by name to slot 2; their results,
        // messages, pixels and formats must match.
        EXPECT_EQ(loadMenuTexture(textures_, 1, picture), c.created) << c.name;
        const std::string aheadMessages = testing::internal::GetCapturedStderr();
        const unsigned int ahead = textures_.slot[1];
        EXPECT_EQ(load(2, c.name), c.created) << c.name;
        EXPECT_EQ(aheadMessages, messages_) << c.name;
        if (c.created) {
            EXPECT_EQ(recorder_.texture(ahead)->pixels, recorder_.texture(textures_.slot[2])->pixels) << c.name;
            EXPECT_EQ(recorder_.texture(ahead)->format, recorder_.texture(textures_.slot[2])->format) << c.name;
        }
        // Slots and recorded calls are emptied so each case starts as the first did.
        textures_ = MenuTextures{};
        recorder_.clearCalls();
    }
}

TEST(MenuTexturePixels, KeyedPixelsShowWhatIsBehind) {
    Renderer& r = fixtures::glRenderer();
    fixtures::TempDir dir;
    const std::string pack = dir.file("menu.dat");
    // 16 × 16: left half keyed red, right half white (rows as stored).
    Bytes stored;
    for (int i = 0; i < 256; ++i) {
        // The left 8 columns are stored as b, g, r = 0, 0, 255, the red key of true-colour
        // pictures.
        const bool keyed = i % 16 < 8;
        stored.insert(stored.end(), keyed ? std::initializer_list<uint8_t>{0, 0, 255}
                                          : std::initializer_list<uint8_t>{255, 255, 255});
    }
    fixtures::writePack(pack, {{"pic.tga", targa::encodeTarga(fixtures::image(2, 16, 16, 24, stored))}});
    MenuTextures textures;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loadMenuTexture(textures, 5, "pic.tga", pack.c_str()));
    testing::internal::GetCapturedStdout();

    gfx::clear();
    gfx::setTexturing(false);
    gfx::setBlending(false);
    gfx::setColour(0, 0, 1, 1);
    gfx::drawRect(r, 0, 0, 800, 600, 0, 0, 0, 0);  // blue background
    gfx::setTexturing(true);
    gfx::setBlending(true);
    // Ordinary alpha blending, so alpha 0 lets the blue background show through.
    gfx::setBlendFunc(gfx::kSrcAlpha, gfx::kOneMinusSrcAlpha);
    gfx::setColour(1, 1, 1, 1);
    gfx::bindTexture(textures.slot[5]);
    gfx::drawRect(r, 0, 0, 800, 600, 0, 1, 1, 0);
    const auto frame = gfx::readBackBuffer(800, 600);
    // Each texel spans 50 pixels; x = 50 falls in column 1, a keyed pixel inside the keyed half
    // whose whole block is keyed, so its alpha is 0.
    EXPECT_EQ(fixtures::pixelAt(frame, 50, 300), (std::array<int, 4>{0, 0, 255, 255})) << "keyed side";
    // x = 750 falls in column 15, in the visible white half.
    EXPECT_EQ(fixtures::pixelAt(frame, 750, 300), (std::array<int, 4>{255, 255, 255, 255})) << "visible side";
    // Blending is turned off again because later tests share this renderer.
    gfx::setBlending(false);
}

TEST(MenuTexturePixels, GreyPicturesOfOddWidthKeepTheirRows) {
    // 3 × 2 grey picture: rows of 3 bytes only come out right with unpack alignment 1.
    Renderer& r = fixtures::glRenderer();
    fixtures::TempDir dir;
    const std::string pack = dir.file("menu.dat");
    // The bottom row is 10, 60, 110 and the top row 160, 210, 250.
    const Bytes stored = {10, 60, 110, 160, 210, 250};  // bottom row first
    fixtures::writePack(pack, {{"grey.tga", targa::encodeTarga(fixtures::image(3, 3, 2, 8, stored))}});
    MenuTextures textures;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(loadMenuTexture(textures, 0, "grey.tga", pack.c_str()));
    testing::internal::GetCapturedStdout();

    gfx::clear();
    gfx::setBlending(false);
    gfx::setTexturing(true);
    gfx::setColour(1, 1, 1, 1);
    gfx::bindTexture(textures.slot[0]);
    gfx::drawRect(r, 0, 0, 300, 200, 0, 1, 1, 0);  // t = 1 (the last stored row) at the top
    const auto frame = gfx::readBackBuffer(800, 600);
    struct Sample {
        int x, y;
        int grey;
    };
    // Each texel covers a 100 × 100 block; the samples are their centres, top row first.
    const Sample samples[] = {{50, 50, 160}, {150, 50, 210}, {250, 50, 250},
                              {50, 150, 10}, {150, 150, 60}, {250, 150, 110}};
    for (const Sample& s : samples) {
        const auto p = fixtures::pixelAt(frame, s.x, s.y);
        // Filtering may shift the value slightly, hence the tolerance of 2.
        EXPECT_NEAR(p[0], s.grey, 2) << "at " << s.x << ", " << s.y;
        // Red equal to blue shows a luminance texture, which draws as grey.
        EXPECT_EQ(p[0], p[2]) << "luminance gives grey at " << s.x << ", " << s.y;
    }
}

}  // namespace
