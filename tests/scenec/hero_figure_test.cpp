// The hero figure of "pirkel.exp" as the game runs it: lent to the test
// level, stepped by the figure engine, with a stand-in for the hero
// controller that writes the controller's flags and consumes the figure's
// signals the way the controller does. Also draws the screenshot strip of the
// hero's animations (build/tests/pirkel-strip.png).
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <map>
#include <set>

#include "game/scene/scene.h"
#include "tests/common/test_support.h"
#include "tests/scenec/built_files.h"
#include "tools/scenec/scene_decompile.h"

namespace {

using scenectest::dataDir;

// Windows-1250 spellings of the protocol's names.
const char* const kProtocol[] = {
    "b_sebess\xE9g", "b_futhat", "b_fut\xE1s", "b_mozog", "b_ugr\xE1s", "b_ugorhat", "b_ugr\xE1sv\xE9ge",
    "b_cipel\xE9s", "b_cipelhet", "b_elenged", "b_forgtilt", "b_f\xFBr\xE9szel\xE9s", "b_f\xFBr\xE9szelhet",
    "b_tilt", "Kapcsol\xE1s", "b_cs\xFAsz\xE1s", "b_unatkoz\xE1s", "b_hal\xE1l", "hal\xE1l", "b_sebez"};
const std::string kStride = "b_sebess\xE9g", kRunAllowed = "b_futhat", kRunning = "b_fut\xE1s", kMoving = "b_mozog",
                  kJump = "b_ugr\xE1s", kTakeOff = "b_ugorhat", kJumpEnd = "b_ugr\xE1sv\xE9ge",
                  kCarrying = "b_cipel\xE9s", kGrasp = "b_cipelhet", kRelease = "b_elenged",
                  kTurnLock = "b_forgtilt", kSawing = "b_f\xFBr\xE9szel\xE9s", kBite = "b_f\xFBr\xE9szelhet",
                  kKeyLock = "b_tilt", kSwitching = "Kapcsol\xE1s", kSliding = "b_cs\xFAsz\xE1s",
                  kBored = "b_unatkoz\xE1s", kDeath = "b_hal\xE1l";

// The two scenes of a level start, the hero lent to the level.
class HeroFigure : public ::testing::Test {
protected:
    void SetUp() override {
        resources.keepPixels(true);
        ASSERT_TRUE(heroScene.load(dataDir() + "/pirkel.exp", resources));
        const char* level = std::getenv("PIRKEL_TEST_LEVEL");
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(levelScene.load(level, resources));
        hero = heroScene.findFigure("Pirkel");
        ASSERT_NE(hero, nullptr);
        levelScene.adoptFigure(hero);
        levelScene.hero = hero.get();
        // Texture identifier -> slot of the hero's set.
        const game::TextureSet& set = heroScene.textureSets().at(hero->textureSet);
        for (const game::TextureSlot& filled : set.filled) slotOf[filled.texture] = static_cast<int>(filled.slot);
        testing::internal::CaptureStdout();
        levelScene.activateFigures();
    }
    void TearDown() override {
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("not found"), std::string::npos) << "the figure engine reported: " << printed;
    }

    float get(const std::string& name) const {
        const float* v = levelScene.variables.lookup(name);
        return v ? *v : -1.0f;
    }
    void set(const std::string& name, float v) { levelScene.variables.set(name, v); }

    // One frame: the engine steps, then the stand-in controller consumes signals.
    void frame() {
        hero->currentTexture = -1;
        levelScene.stepStates(1.0f / 60.0f);
        shown = hero->currentTexture < 0 ? -1 : slotOf.at(hero->currentTexture);
        seen.insert(shown);
        // Each signal the figure raises is taken back and counted.
        const struct {
            const std::string& variable;
            int& count;
        } signals[] = {{kTakeOff, takeOffs}, {kJumpEnd, jumpEnds}, {kGrasp, grasps}, {kRelease, releases}, {kBite, bites}};
        for (const auto& s : signals) {
            if (get(s.variable) != 1.0f) continue;
            set(s.variable, 0.0f);
            ++s.count;
        }
    }
    // Runs frames until `done` holds (true) or `limit` frames have passed (false).
    template <typename F>
    bool until(F done, int limit = 120) {
        for (int i = 0; i < limit; ++i) {
            frame();
            if (done()) return true;
        }
        return false;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    bool sawAny(int first, int last) const {
        for (int s = first; s <= last; ++s)
            if (seen.count(s)) return true;
        return false;
    }

    game::CountingSceneResources resources;
    game::Scene heroScene, levelScene;
    std::shared_ptr<game::Figure> hero;
    std::map<int32_t, int> slotOf;
    std::set<int> seen;
    int shown = -1, takeOffs = 0, jumpEnds = 0, grasps = 0, releases = 0, bites = 0;

    // A slot of a set as the loader made it (bottom row first, straight RGBA),
    // as a premultiplied cairo image top row first; null when the slot is empty.
    cairo_surface_t* loadedImage(const game::TextureSet& set, uint32_t slot) const {
        const std::vector<uint8_t>* rgba = resources.pixelsOf(static_cast<uint32_t>(set.slot(slot)));
        if (!rgba) return nullptr;
        const int tw = static_cast<int>(set.width), th = static_cast<int>(set.height);
        cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
        cairo_surface_flush(img);
        unsigned char* data = cairo_image_surface_get_data(img);
        const int stride = cairo_image_surface_get_stride(img);
        for (int y = 0; y < th; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
            for (int x = 0; x < tw; ++x) {
                const uint8_t* p = &(*rgba)[(static_cast<size_t>(th - 1 - y) * tw + x) * 4];
                const uint32_t a = p[3];
                row[x] = (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
            }
        }
        cairo_surface_mark_dirty(img);
        return img;
    }
};

TEST_F(HeroFigure, EveryProtocolVariableAndEveryNameTheStatesUseIsDefined) {
    EXPECT_EQ(heroScene.name, "Pirkel");
    EXPECT_EQ(heroScene.hero, hero.get());
    for (const char* name : kProtocol) {
        EXPECT_NE(heroScene.variables.lookup(name), nullptr) << name << " missing in pirkel.exp";
        EXPECT_NE(levelScene.variables.lookup(name), nullptr) << name << " missing in the test level";
    }
    for (const char* name : {"x", "y", "rotate", "rotatex", "rotatey", "mirror", "collide"})
        EXPECT_NE(hero->variables.lookup(name), nullptr) << name;
    EXPECT_EQ(*hero->variables.lookup("rotatey"), 48.0f) << "the pivot is at the feet";

    // Every variable a condition or an assignment of the figure names exists in
    // the hero scene or the figure itself.
    const std::vector<uint8_t> bytes = scenectest::readBytes(dataDir() + "/pirkel.exp");
    scenec::CompiledScene file;
    std::string error;
    ASSERT_TRUE(scenec::readSceneBytes(bytes, file, error)) << error;
    int figures = 0;
    for (const auto& record : file.file.records) {
        const auto* f = std::get_if<scenewriter::FigureRecord>(&record);
        if (!f) continue;
        ++figures;
        for (const auto& s : f->states) {
            if (s.isAssignment()) {
                EXPECT_TRUE(heroScene.variables.lookup(s.name) || hero->variables.lookup(s.name)) << s.name;
            }
            for (const auto& c : s.connections)
                for (const auto& g : c.groups)
                    for (const auto& cond : g)
                        EXPECT_TRUE(heroScene.variables.lookup(cond.variable) || hero->variables.lookup(cond.variable))
                            << cond.variable;
        }
    }
    EXPECT_EQ(figures, 1);
}

TEST_F(HeroFigure, SpeaksTheControllersProtocolInBothDirections) {
    // Idle: the hero stands still.
    frames(30);
    EXPECT_EQ(get(kStride), 0.0f);
    EXPECT_TRUE(sawAny(0, 3));

    // Walk and run: the stride, and the running jump allowed only while running.
    set(kMoving, 1.0f);
    ASSERT_TRUE(until([&] { return get(kStride) == 2.4f; }, 30)) << "walk sets the stride";
    frames(20);
    EXPECT_TRUE(sawAny(4, 11));
    EXPECT_EQ(get(kRunAllowed), 0.0f);
    set(kRunning, 1.0f);
    ASSERT_TRUE(until([&] { return get(kStride) == 3.4f && get(kRunAllowed) == 1.0f; }, 40));
    frames(30);
    EXPECT_EQ(get(kRunAllowed), 1.0f) << "running jumps stay allowed between run cycles";
    EXPECT_TRUE(sawAny(12, 17));
    set(kMoving, 0.0f);
    set(kRunning, 0.0f);
    ASSERT_TRUE(until([&] { return get(kStride) == 0.0f; }, 40)) << "idle again";
    EXPECT_EQ(get(kRunAllowed), 0.0f) << "b_futhat drops when the run ends";

    // Standing jump: take-off signal, airborne while b_ugrás holds, landing, end signal.
    set(kJump, 1.0f);
    ASSERT_TRUE(until([&] { return takeOffs == 1; }, 40)) << "b_ugorhat at take-off";
    EXPECT_TRUE(sawAny(18, 19)) << "crouch before take-off";
    frames(60);
    EXPECT_EQ(jumpEnds, 0) << "no end of jump while in the air";
    EXPECT_TRUE(shown == 21 || shown == 22) << "airborne loop, shown " << shown;
    set(kJump, 0.0f);  // the controller lands
    ASSERT_TRUE(until([&] { return jumpEnds == 1; }, 40)) << "b_ugrásvége after landing";
    EXPECT_TRUE(sawAny(23, 24));
    EXPECT_EQ(takeOffs, 1);

    // Pick up, carry, put down.
    set(kCarrying, 1.0f);
    ASSERT_TRUE(until([&] { return grasps == 1; }, 60)) << "b_cipelhet when the hands close";
    EXPECT_TRUE(sawAny(25, 28));
    frames(20);
    EXPECT_TRUE(sawAny(31, 32)) << "carrying idle";
    set(kMoving, 1.0f);
    ASSERT_TRUE(until([&] { return get(kStride) == 1.6f; }, 40));
    frames(20);
    EXPECT_TRUE(sawAny(33, 38)) << "carrying walk";
    set(kMoving, 0.0f);
    set(kCarrying, 0.0f);  // Alt: the put-down starts
    set(kTurnLock, 1.0f);
    ASSERT_TRUE(until([&] { return releases == 1; }, 60)) << "b_elenged when the hands open";
    EXPECT_EQ(get(kTurnLock), 1.0f) << "turning stays locked until the animation ends";
    ASSERT_TRUE(until([&] { return get(kTurnLock) == 0.0f; }, 30)) << "b_forgtilt cleared by the animation";
    EXPECT_EQ(grasps, 1);

    // Saw: one bite per cycle while sawing is allowed.
    set(kSawing, 1.0f);
    frames(90);
    EXPECT_GE(bites, 4);
    EXPECT_TRUE(sawAny(44, 47));
    set(kSawing, 0.0f);
    frames(20);
    const int bitesAfter = bites;
    frames(40);
    EXPECT_EQ(bites, bitesAfter) << "no bites once sawing stops";

    // Switch: keys locked while pulling.
    set(kSwitching, 1.0f);
    ASSERT_TRUE(until([&] { return get(kKeyLock) == 1.0f; }, 40));
    set(kSwitching, 0.0f);
    ASSERT_TRUE(until([&] { return get(kKeyLock) == 0.0f; }, 40));
    EXPECT_TRUE(sawAny(48, 51));

    // Slide, bored, death.
    set(kSliding, 1.0f);
    frames(40);
    EXPECT_TRUE(shown == 52 || shown == 53) << shown;
    set(kSliding, 0.0f);
    frames(30);
    set(kBored, 1.0f);
    frames(60);
    EXPECT_TRUE(sawAny(54, 58));
    set(kBored, 0.0f);
    frames(30);
    EXPECT_TRUE(sawAny(59, 59)) << "wakes up";

    auto* sound = dynamic_cast<game::CountingSceneResources::CountingSound*>(heroScene.sounds().at(0).get());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->plays, 0);
    set(kDeath, 1.0f);
    frames(90);
    EXPECT_EQ(shown, 64) << "lies still while b_halál holds";
    EXPECT_TRUE(sawAny(60, 63));
    EXPECT_EQ(sound->plays, 1);
    set(kDeath, 0.0f);  // respawn
    frames(30);
    EXPECT_TRUE(shown >= 0 && shown <= 3) << "idle after the respawn, shown " << shown;
}

// One frame of every animation as the game loads it, on the sky, at zoom 1
// and at the game's zoom 0.4, as a PNG to look at.
TEST_F(HeroFigure, ScreenshotStripOfTheAnimations) {
    // load: 0 none, 1 a crate on the ground in front, 2 a crate held at the
    // carry point (40 units in front of the centre, at its height); creatures
    // are drawn before the figures of their layer, so the crate goes first.
    struct Shot {
        const char* name;
        int slot;
        int load;
    };
    const Shot shots[] = {{"idle", 1, 0},     {"walk", 6, 0},        {"run", 13, 0},     {"crouch", 19, 0},
                          {"take-off", 20, 0}, {"air", 21, 0},       {"land", 23, 0},    {"pick-up", 28, 1},
                          {"carry", 31, 2},   {"carry walk", 35, 2}, {"put-down", 41, 1}, {"saw", 45, 0},
                          {"switch", 50, 0},  {"slide", 52, 0},      {"bored", 57, 0},   {"death", 62, 0},
                          {"dead", 64, 0}};
    const int count = sizeof shots / sizeof shots[0];
    const double w = 192, h = 96;  // the figure's quad in units
    const int columns = 6, rows = (count + columns - 1) / columns;
    const int width = static_cast<int>(columns * w), big = static_cast<int>(rows * (h + 16));
    const int smallH = static_cast<int>((h + 8) * 0.4) * 2 + 4;
    cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, big + smallH);
    cairo_t* cr = cairo_create(strip);
    cairo_set_source_rgb(cr, 0.55, 0.80, 0.93);
    cairo_paint(cr);
    const game::TextureSet& set = heroScene.textureSets().at(hero->textureSet);
    const game::TextureSet& crateSet = levelScene.textureSets().at(1);
    cairo_surface_t* crate = loadedImage(crateSet, 0);
    ASSERT_NE(crate, nullptr);
    for (int i = 0; i < count; ++i) {
        cairo_surface_t* img = loadedImage(set, shots[i].slot);
        ASSERT_NE(img, nullptr);
        const int tw = static_cast<int>(set.width), th = static_cast<int>(set.height);
        for (int pass = 0; pass < 2; ++pass) {
            const double zoom = pass == 0 ? 1.0 : 0.4;
            const double x0 = pass == 0 ? (i % columns) * w : (i % 9) * (w * 0.4 + 6);
            const double y0 = pass == 0 ? (i / columns) * (h + 16) : big + (i / 9) * ((h + 8) * 0.4 + 2);
            cairo_save(cr);
            cairo_translate(cr, x0, y0);
            cairo_scale(cr, zoom, zoom);
            if (shots[i].load) {  // a 48 x 48 creature centred 40 units in front of the hero's centre
                const double cy = shots[i].load == 1 ? h / 2 + 24 : h / 2;
                cairo_save(cr);
                cairo_translate(cr, w / 2 + 40 - 24, cy - 24);
                cairo_scale(cr, 48.0 / crateSet.width, 48.0 / crateSet.height);
                cairo_set_source_surface(cr, crate, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            cairo_scale(cr, w / tw, h / th);
            cairo_set_source_surface(cr, img, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            if (pass == 0) {  // ground line under the feet
                cairo_set_source_rgb(cr, 0.34, 0.56, 0.22);
                cairo_rectangle(cr, x0, y0 + h, w, 3);
                cairo_fill(cr);
            }
        }
        cairo_surface_destroy(img);
    }
    cairo_surface_destroy(crate);
    cairo_destroy(cr);
    const std::string out = testing_support::binDir() + "/../tests/pirkel-strip.png";
    EXPECT_EQ(cairo_surface_write_to_png(strip, out.c_str()), CAIRO_STATUS_SUCCESS) << out;
    cairo_surface_destroy(strip);
}

}  // namespace
