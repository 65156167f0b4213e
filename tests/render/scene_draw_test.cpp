// Scene drawing checked through a recording of the draw calls, made without
// OpenGL: scenes are built in memory, the Renderer maps virtual units 1:1.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/render/gl_draw.h"
#include "game/render/menu_textures.h"
#include "game/render/scene_draw.h"
#include "game/scene/scene.h"
#include "game/shell/renderer.h"

namespace {

using game::Creature;
using game::Figure;
using game::Picture;
using game::Scene;

// Lies above every texture number these tests give to figures, pictures, creatures and backgrounds
// (at most 90). A bound texture of kHudBase or more can therefore only come from the HUD, and
// quadsWith(kHudBase + 22) picks out the dialogue board alone.
constexpr unsigned int kHudBase = 1000;  // HUD slot k holds texture kHudBase + k

// Each test gets its own 1600 × 1200 scene with the HUD textures set up. The renderer's view is
// 800 × 600 pixels, the screen size the camera and background tests expect.
class SceneDraw : public ::testing::Test {
protected:
    void SetUp() override {
        // Covers all kSlotCount slots; the HUD test checks icon slots 19 to 21 and 55 to 57
        // through this mapping.
        for (int i = 0; i < MenuTextures::kSlotCount; ++i) hud.slot[i] = kHudBase + static_cast<unsigned int>(i);
        // hud is a fixture member, so this pointer stays valid for the whole test; tests that want
        // only scene quads set it back to nullptr.
        scene.hudTextures = &hud;
        scene.width = 1600;
        scene.height = 1200;
    }

    // A figure at (x, y) whose initial state is an animation over `frames`.
    Figure& addFigure(const std::string& name, float x, float y, uint32_t layer, std::vector<int32_t> frames) {
        // Shared ownership passes to scene.figures, so the returned reference stays valid while
        // the scene keeps the figure after `f` goes out of scope.
        auto f = std::make_shared<Figure>();
        f->name = name;
        f->owner = &scene;
        // Position lives in the figure's variables, not in fields; tests move a figure later with
        // variables.set on the same names.
        f->variables.create("x", x);
        f->variables.create("y", y);
        // Half sizes 20 and 10 come from these, and the rotation and camera tests use them in
        // their expected corners.
        f->width = 40;
        f->height = 20;
        f->layer = layer;
        auto a = std::make_unique<game::AnimationState>();
        a->owner = f.get();
        // The animation shows slots 0 .. n - 1 of a set of its own.
        game::TextureSet& set = animationSets.emplace_back();
        // Slot i holds frames[i]: {11, 12} puts 11 in slot 0 and 12 in slot 1, and firstFrame and
        // lastFrame then bound the run to 0 .. 1.
        for (size_t i = 0; i < frames.size(); ++i) set.fill(static_cast<uint32_t>(i), frames[i]);
        a->textures = &set;
        a->firstFrame = 0;
        a->lastFrame = static_cast<uint32_t>(frames.size() - 1);
        // initialState is a raw pointer; moving the unique_ptr into states leaves the object where
        // it is, so the pointer stays valid.
        f->initialState = a.get();
        f->states.push_back(std::move(a));
        scene.figures.push_back(f);
        // These two names also register the figure as the scene's hero or end flag, the pair whose
        // positions frame() checks.
        if (name == "Pirkel") scene.hero = f.get();
        if (name == "FLAG_END") scene.endFlag = f.get();
        return *f;
    }
    Picture& addPicture(uint32_t layer, int32_t texture) {
        Picture p;
        p.texture = texture;
        p.layer = layer;
        // A 20 × 20 square centred on the origin; drawPicture adds the camera offset to these
        // corners as they are.
        p.corners = {game::Vec2(10, -10), game::Vec2(-10, -10), game::Vec2(-10, 10), game::Vec2(10, 10)};
        scene.pictureLayers[layer].push_back(p);
        return scene.pictureLayers[layer].back();
    }
    // Frames run upward from firstTexture, e.g. (4, 60) gives textures 60, 61, 62 and 63; a
    // frameCount of 0 leaves a creature with no frames, which drawCreature skips.
    Creature& addCreature(int32_t frameCount, int32_t firstTexture) {
        scene.creatures.push_back(std::make_unique<Creature>());
        Creature& c = *scene.creatures.back();
        c.frameCount = frameCount;
        for (int32_t i = 0; i < frameCount; ++i) c.frames[static_cast<size_t>(i)] = firstTexture + i;
        c.width = 48;
        c.height = 48;
        return c;
    }
    // A one-texture set added to the scene's assets; the background test then finds its quad by
    // this texture number.
    void addBackground(int32_t texture) {
        game::TextureSet set;
        set.fill(0, texture);
        scene.assets->textureSets.push_back(set);
    }

    // Quads drawn with `texture` bound on unit 0.
    std::vector<const gfx::RecordedQuad*> quadsWith(unsigned int texture) const {
        // The pointers go into recorder.quads, so read them before the next draw or clearCalls
        // changes that list.
        std::vector<const gfx::RecordedQuad*> found;
        for (const gfx::RecordedQuad& q : recorder.quads) {
            if (q.state.boundTexture[0] == texture) found.push_back(&q);
        }
        return found;
    }
    // Textures in drawing order, so a whole sequence, including an empty frame, can be compared
    // with one EXPECT_EQ.
    std::vector<unsigned int> quadTextures() const {
        std::vector<unsigned int> out;
        for (const gfx::RecordedQuad& q : recorder.quads) out.push_back(q.state.boundTexture[0]);
        return out;
    }

    Renderer renderer;  // view values only: 1 virtual unit = 1 pixel
    MenuTextures hud;
    std::deque<game::TextureSet> animationSets;  // sets of the animations made by addFigure (stable addresses)
    Scene scene;
    gfx::Recorder recorder{false};
    // Declared after `recorder`, so it is built once the recorder exists and destroyed before it;
    // while it lives, gfx calls made by drawing land in the recorder.
    gfx::ScopedRecording recording{recorder};
};

TEST_F(SceneDraw, BackgroundWindowSlidesAcrossThePictureAndIsPinnedInSmallScenes) {
    struct Case {
        const char* what;
        uint32_t width, height;
        float camX, camY;
        float u0, u1, v0, v1;
    };
    const float third = 1.0f / 3.0f;
    // With scene width 1600 and a view 800 wide, u runs from camX / 1600 to (camX + 800) / 1600,
    // e.g. camX 400 gives 0.25 to 0.75. A camera before the start is pinned to 0, and past the end
    // only u1 stops at 1. In v the window is flipped, and camY 0 to 600 moves it from [1/3, 1]
    // down to [0, 2/3]. Scenes no larger than the view get the window of a camera at the origin.
    const Case cases[] = {
        {"left and top edge", 1600, 1200, 0, 0, 0.0f, 0.5f, third, 1.0f},
        {"right and bottom edge", 1600, 1200, 800, 600, 0.5f, 1.0f, 0.0f, 2 * third},
        {"middle", 1600, 1200, 400, 300, 0.25f, 0.75f, third / 2, 1.0f - third / 2},
        {"beyond the left and top edge", 1600, 1200, -400, -300, 0.0f, 0.5f, third, 1.0f},
        {"beyond the right edge: u0 kept", 1600, 1200, 1200, 600, 0.75f, 1.0f, 0.0f, 2 * third},
        {"narrower and lower than the view", 600, 500, 123, -45, 0.0f, 0.5f, third, 1.0f},
        {"exactly the view's size", 800, 600, 300, 200, 0.0f, 0.5f, third, 1.0f},
    };
    // The scene size changes per case, so each window is worked out against that case's width and
    // height.
    for (const Case& c : cases) {
        scene.width = c.width;
        scene.height = c.height;
        const game::BackgroundWindow w = game::backgroundWindow(scene, c.camX, c.camY);
        EXPECT_NEAR(w.u0, c.u0, 1e-6f) << c.what;
        EXPECT_NEAR(w.u1, c.u1, 1e-6f) << c.what;
        EXPECT_NEAR(w.v0, c.v0, 1e-6f) << c.what;
        EXPECT_NEAR(w.v1, c.v1, 1e-6f) << c.what;
    }

    // The quad covers the screen unzoomed, with (u0, v1) at its top left.
    scene.width = 1600;
    scene.height = 1200;
    addBackground(77);
    // Zoom 0.5 is set, yet the background quad's far corner still lands on pixel (800, 600): the
    // background is drawn at screen size whatever the zoom.
    renderer.zoom = 0.5f;
    // Camera (800, 600) is the right-and-bottom-edge case, so u runs 0.5 to 1 and v from 0 to 2/3,
    // with v1 = 2/3 at corner 0.
    scene.draw(0.0f, 800.0f, 600.0f, 1.0f, renderer);
    const auto quads = quadsWith(77);
    ASSERT_EQ(quads.size(), 1u);
    const gfx::MultiVertex* v = quads[0]->corners;
    EXPECT_EQ(quads[0]->pixelX[2], 800.0f);
    EXPECT_EQ(quads[0]->pixelY[2], 600.0f);
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_NEAR(v[0].u0, 0.5f, 1e-6f);
    EXPECT_NEAR(v[0].v0, 2 * third, 1e-6f);
    EXPECT_NEAR(v[2].u0, 1.0f, 1e-6f);
    EXPECT_NEAR(v[2].v0, 0.0f, 1e-6f);
}

TEST_F(SceneDraw, HudShowsHealthInHalfIconsReserveAndHeldKeyItems) {
    struct Icon {
        int slot;
        float x, y;
    };
    struct Case {
        int health;
        int reserve;
        bool keys[3];
        std::vector<Icon> icons;
    };
    // Every 2 points of health draw a full icon (slot 19) and an odd point a half one (slot 20),
    // 40 units apart on row y 10: health 7 gives 19, 19, 19 at x 0, 40, 80 and 20 at x 120.
    // Reserve points draw slot 21 on row y 50. Held key items draw slots 55 to 57 at x 10, from y
    // 160 in 50-unit steps with no gap for an unheld key. Negative values draw nothing.
    const Case cases[] = {
        {6, 0, {false, false, false}, {{19, 0, 10}, {19, 40, 10}, {19, 80, 10}}},
        {7, 0, {false, false, false}, {{19, 0, 10}, {19, 40, 10}, {19, 80, 10}, {20, 120, 10}}},
        {5, 2, {false, false, false}, {{19, 0, 10}, {19, 40, 10}, {20, 80, 10}, {21, 0, 50}, {21, 40, 50}}},
        {0, 0, {true, false, true}, {{55, 10, 160}, {57, 10, 210}}},
        {1, 0, {false, true, false}, {{20, 0, 10}, {56, 10, 160}}},
        {-3, -1, {false, false, false}, {}},
    };
    for (const Case& c : cases) {
        scene.health = c.health;
        scene.reserve = c.reserve;
        for (int k = 0; k < 3; ++k) scene.dialogue->keyItems[k] = c.keys[k];
        // Cleared per case so the quad count and order cover only this case's frame.
        recorder.clearCalls();
        // No figures exist, so with camera (0, 0) and opacity 0.75 the HUD icons are the only
        // quads and come in the order listed.
        scene.draw(0.0f, 0.0f, 0.0f, 0.75f, renderer);
        ASSERT_EQ(recorder.quads.size(), c.icons.size()) << "health " << c.health;
        for (size_t i = 0; i < c.icons.size(); ++i) {
            const gfx::RecordedQuad& q = recorder.quads[i];
            const Icon& want = c.icons[i];
            EXPECT_EQ(q.state.boundTexture[0], kHudBase + static_cast<unsigned int>(want.slot)) << "health " << c.health;
            EXPECT_EQ(q.corners[0].x, want.x) << "health " << c.health << " icon " << i;
            EXPECT_EQ(q.corners[0].y, want.y) << "health " << c.health << " icon " << i;
            // Every icon is 32 wide while its row steps by 40.
            EXPECT_EQ(q.corners[2].x, want.x + 32) << "health " << c.health;
            EXPECT_EQ(q.corners[0].v0, 1.0f) << "upright: v = 1 at the top";
            EXPECT_EQ(q.state.colour[3], 0.75f) << "opaque white scaled by the frame's opacity";
            EXPECT_EQ(q.state.colour[0], 1.0f);
            EXPECT_TRUE(q.state.blending);
        }
    }
}

TEST_F(SceneDraw, FigureIsDrawnOnlyInFramesItsAnimationRuns) {
    Figure& f = addFigure("F", 100, 200, 3, {11, 12});
    // Puts each figure in its initialState; the HUD pointer is cleared afterwards so the recording
    // holds only figure quads.
    scene.activateFigures();
    scene.hudTextures = nullptr;
    // 15 frames per second: 0.05 s steps show frame 0, then 1, then the run ends.
    const std::vector<unsigned int> want[] = {{11}, {12}, {}, {}};
    // Each draw advances the animation by 0.05 s: 0.75 frames after one step, 1.5 after two, 2.25
    // after three, which passes lastFrame 1, so the figure draws nothing from then on.
    for (const auto& w : want) {
        recorder.clearCalls();
        scene.draw(0.05f, 0.0f, 0.0f, 1.0f, renderer);
        EXPECT_EQ(quadTextures(), w);
        EXPECT_EQ(f.currentTexture, -1) << "drawing resets the current texture";
    }
}

TEST_F(SceneDraw, FigureTurnsAboutItsPivotAndItsBoxesAboutItsCentre) {
    // From addFigure the figure is 40 × 20 at (100, 200). rotatex 10 moves the pivot to (110, 200)
    // and rotate pi/2 turns it there. Mirror 1 flips u, which is why corner 0 gets u 0.
    Figure& f = addFigure("F", 100, 200, 0, {5});
    f.variables.create("rotatex", 10.0f);
    f.variables.create("rotatey", 0.0f);
    f.variables.create("rotate", static_cast<float>(M_PI / 2));
    f.variables.create("mirror", 1.0f);
    // Opacity 0.5 times the 0.8 passed to drawFigure gives the alpha 0.4 checked below.
    f.opacity = 0.5f;
    f.localBoxes = {{game::Vec2(-20, -10), game::Vec2(20, 10)}};
    f.worldBoxes = {{game::Vec2(0, 0), game::Vec2(0, 0)}};
    EXPECT_FALSE(f.drawnOnce);

    // Set by hand since no state has run to choose a texture.
    f.currentTexture = 5;
    // The offset (-50, -100) moves only the drawn corners; worldBoxes stay in scene units.
    game::drawFigure(f, -50.0f, -100.0f, 0.8f, renderer);
    ASSERT_EQ(recorder.quads.size(), 1u);
    const gfx::RecordedQuad& q = recorder.quads[0];
    // cos(-pi/2) = 0, sin(-pi/2) = -1; pivot (110, 200); corner (hw - rx, hh - ry) = (10, 10).
    const float want[4][4] = {{120, 190, 0, 0}, {120, 230, 1, 0}, {100, 230, 1, 1}, {100, 190, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q.corners[i].x, want[i][0] - 50, 1e-4f) << "corner " << i;
        EXPECT_NEAR(q.corners[i].y, want[i][1] - 100, 1e-4f) << "corner " << i;
        EXPECT_EQ(q.corners[i].u0, want[i][2]) << "mirrored u, corner " << i;
        EXPECT_EQ(q.corners[i].v0, want[i][3]) << "corner " << i;
    }
    EXPECT_FLOAT_EQ(q.state.colour[3], 0.4f);
    EXPECT_EQ(q.state.blendSource, gfx::kSrcAlpha);
    EXPECT_TRUE(f.drawnOnce);
    // The box turns about the figure's centre (100, 200), not the pivot. Under cos 0 and sin -1,
    // corner (-20, -10) becomes (-10, 20), i.e. (90, 220), and (20, 10) becomes (10, -20), i.e.
    // (110, 180).
    ASSERT_EQ(f.worldBoxes.size(), 1u);
    EXPECT_NEAR(f.worldBoxes[0].first.x, 90.0f, 1e-4f);
    EXPECT_NEAR(f.worldBoxes[0].first.y, 220.0f, 1e-4f);
    EXPECT_NEAR(f.worldBoxes[0].second.x, 110.0f, 1e-4f);
    EXPECT_NEAR(f.worldBoxes[0].second.y, 180.0f, 1e-4f);

    // Not drawn: no quad, the boxes stay where the last drawing put them.
    f.variables.set("x", 500.0f);
    // x is now 500, so boxes recomputed here would move; finding them still at 90 shows this call
    // recomputed nothing.
    game::drawFigure(f, 0.0f, 0.0f, 1.0f, renderer);
    EXPECT_EQ(recorder.quads.size(), 1u);
    EXPECT_NEAR(f.worldBoxes[0].first.x, 90.0f, 1e-4f);
}

TEST_F(SceneDraw, PicturesMapTheirCornersByMirrorModeAndOtherModesDrawNothing) {
    struct Case {
        uint8_t mirror;
        float uv[4][2];
    };
    // Corners run (10, -10), (-10, -10), (-10, 10), (10, 10); mode 0 gives u 1 at x +10 and v 1 at
    // y +10, mode 1 flips u, mode 2 flips v and mode 3 flips both.
    const Case cases[] = {
        {0, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}},
        {1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {2, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        {3, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        // A copy: setting mirror and colour here leaves the picture stored in the scene unchanged.
        Picture p = addPicture(0, 9);
        p.mirror = c.mirror;
        p.red = 0.5f;
        p.alpha = 0.5f;
        recorder.clearCalls();
        // Offset (100, 50) is added to each corner unscaled; alpha 0.5 times opacity 0.5 gives
        // 0.25, while red 0.5 passes through as is.
        game::drawPicture(p, 100.0f, 50.0f, 0.5f, renderer);
        ASSERT_EQ(recorder.quads.size(), 1u);
        const gfx::RecordedQuad& q = recorder.quads[0];
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.corners[i].x, p.corners[i].x + 100) << "mirror " << int(c.mirror);
            EXPECT_EQ(q.corners[i].y, p.corners[i].y + 50) << "mirror " << int(c.mirror);
            EXPECT_EQ(q.corners[i].u0, c.uv[i][0]) << "mirror " << int(c.mirror) << " corner " << i;
            EXPECT_EQ(q.corners[i].v0, c.uv[i][1]) << "mirror " << int(c.mirror) << " corner " << i;
        }
        EXPECT_EQ(q.state.colour[0], 0.5f);
        EXPECT_EQ(q.state.colour[3], 0.25f);
    }
    // Modes above 3 make drawPicture issue no gl call at all, not even a state change.
    for (uint8_t mirror : {4, 5, 255}) {
        Picture p = addPicture(0, 9);
        p.mirror = mirror;
        recorder.clearCalls();
        game::drawPicture(p, 0.0f, 0.0f, 1.0f, renderer);
        EXPECT_TRUE(recorder.calls.empty()) << "mirror " << int(mirror) << " is never visible";
    }
}

TEST_F(SceneDraw, BrokenCreatureHoldsItsLastFrameFadesOutInTwoSecondsAndIsNoLongerSolid) {
    Creature& c = addCreature(4, 60);
    c.x = 300;
    c.y = 200;
    // breaking starts the break animation; solid stays true until that animation has run out.
    c.breaking = true;
    // 16 frames per second: 0.1 s steps reach frames 1, 3, then 4.8 > 4 ends the animation.
    const unsigned int shown[] = {61, 63};
    for (unsigned int tex : shown) {
        recorder.clearCalls();
        // The argument before the renderer is the time step, 0.1 s.
        game::drawCreature(c, 0.0f, 0.0f, 1.0f, 0.1f, renderer);
        ASSERT_EQ(recorder.quads.size(), 1u);
        EXPECT_EQ(recorder.quads[0].state.boundTexture[0], tex);
        EXPECT_TRUE(c.solid);
    }
    recorder.clearCalls();
    // The third step reaches 4.8, past the 4 frames, so within this call the animation ends, the
    // creature stops being solid and the fade begins.
    game::drawCreature(c, 0.0f, 0.0f, 1.0f, 0.1f, renderer);
    EXPECT_FALSE(c.breaking);
    EXPECT_FALSE(c.solid) << "collision and zones ignore it from now on";
    EXPECT_EQ(recorder.quads.at(0).state.boundTexture[0], 63u) << "stays on its last frame";
    // Fading runs at 0.5 per second and alpha is 1 - fade: 0.1 s gives fade 0.05 and alpha 0.95.
    EXPECT_NEAR(recorder.quads[0].state.colour[3], 0.95f, 1e-5f);
    // Nine more 0.1 s steps make ten since the fade began, one second, hence fade 0.5.
    for (int i = 0; i < 9; ++i) game::drawCreature(c, 0.0f, 0.0f, 1.0f, 0.1f, renderer);
    EXPECT_NEAR(c.fade, 0.5f, 1e-5f) << "half way after one second";
    // Ten more bring it to two seconds and fade 1.
    for (int i = 0; i < 10; ++i) game::drawCreature(c, 0.0f, 0.0f, 1.0f, 0.1f, renderer);
    recorder.clearCalls();
    // One step past the end: fade stays clamped at 1, the rate drops to 0 and the quad is drawn at
    // alpha 0.
    game::drawCreature(c, 0.0f, 0.0f, 1.0f, 0.1f, renderer);
    EXPECT_EQ(c.fade, 1.0f);
    EXPECT_EQ(c.fadeRate, 0.0f);
    EXPECT_EQ(recorder.quads.at(0).state.colour[3], 0.0f);
    EXPECT_FALSE(recorder.quads[0].state.blending == false) << "drawn blended";
    // recorder.state is the state after the call, so drawCreature turns blending off again once
    // its quad is drawn.
    EXPECT_FALSE(recorder.state.blending) << "blending is off afterwards";

    // A creature whose texture set has no frames is not drawn.
    Creature& empty = addCreature(0, 0);
    empty.breaking = true;
    recorder.clearCalls();
    game::drawCreature(empty, 0.0f, 0.0f, 1.0f, 0.1f, renderer);
    EXPECT_TRUE(recorder.quads.empty());
}

TEST_F(SceneDraw, LayersDrawCreaturesBeforeLayerFiveThenPicturesThenFigures) {
    addFigure("F5", 0, 0, 5, {56});
    addFigure("F4", 0, 0, 4, {40});
    addPicture(5, 55);
    addPicture(0, 1);
    addPicture(9, 90);
    addCreature(1, 50);
    scene.activateFigures();
    scene.hudTextures = nullptr;
    // A step of 0.01 s, 0.15 frames at 15 per second, keeps each figure on its first frame.
    scene.draw(0.01f, 0.0f, 0.0f, 1.0f, renderer);
    // Layer 0 picture 1, layer 4 figure 40, then the creature 50 before layer 5, where picture 55
    // precedes figure 56, and last picture 90 on layer 9.
    EXPECT_EQ(quadTextures(), (std::vector<unsigned int>{1, 40, 50, 55, 56, 90}));
}

TEST_F(SceneDraw, FrameStopsBeforeDrawingAtTheEndFlagAndReportsALostHero) {
    Figure& hero = addFigure("Pirkel", 1000, 500, 0, {3, 4});
    // The flag sits 49 units right of and below the hero.
    Figure& flag = addFigure("FLAG_END", 1049, 549, 0, {8});
    scene.activateFigures();
    // Reaching the end flag returns 1, and the check comes before any state steps or drawing.
    EXPECT_EQ(scene.frame(0.05f, 1.0f, renderer), 1);
    EXPECT_TRUE(recorder.calls.empty()) << "nothing is drawn";
    // t of 0 shows the hero's animation was never advanced this frame.
    EXPECT_EQ(static_cast<game::AnimationState&>(*hero.states[0]).t, 0.0f) << "no state is stepped";

    // One unit further in x, 50 away, the flag is out of reach and the frame runs normally,
    // returning 0.
    flag.variables.set("x", 1050.0f);
    EXPECT_EQ(scene.frame(0.05f, 1.0f, renderer), 0);
    // The camera keeps the hero at the centre of the screen.
    const auto heroQuads = quadsWith(3);
    ASSERT_EQ(heroQuads.size(), 1u);
    // Corner 2 at 380 = 400 - 20 puts the hero's x, 1000, at the centre of the 800-wide screen,
    // less half its width of 40.
    EXPECT_NEAR(heroQuads[0]->corners[2].x, 400.0f - 20.0f, 1e-4f);
    EXPECT_FALSE(scene.overlayActive);

    // A dead hero with the overlay fading in makes frame() return 2 and turn the overlay on.
    scene.dialogue->overlayFade = 0.25f;
    scene.dead = true;
    EXPECT_EQ(scene.frame(0.05f, 1.0f, renderer), 2);
    EXPECT_TRUE(scene.overlayActive);
}

TEST_F(SceneDraw, DialoguePanelShowsTheLineSetDuringThisFrame) {
    scene.dialogue->overlayFade = 0.5f;
    scene.dialogue->overlayMessage = "OLD";
    renderer.font.charMap[static_cast<unsigned char>('A')] = 7;
    scene.draw(0.0f, 0.0f, 0.0f, 0.8f, renderer);
    // The message was reset to a single space before the states ran.
    EXPECT_STREQ(scene.dialogue->overlayMessage, " ");
    // The board is HUD slot 22, spanning y 400 to 600 across the full 800-wide screen.
    const auto board = quadsWith(kHudBase + 22);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0]->corners[0].y, 400.0f);
    EXPECT_EQ(board[0]->corners[2].x, 800.0f);
    EXPECT_EQ(board[0]->corners[2].y, 600.0f);
    // Board alpha is overlayFade 0.5 times opacity 0.8; the glyph below gets 0.8, the opacity
    // alone, without the fade.
    EXPECT_FLOAT_EQ(board[0]->state.colour[3], 0.4f);
    // The text is drawn after the board, so the last quad is its glyph, 14 units wide on y 450.
    const gfx::RecordedQuad& glyph = recorder.quads.back();
    EXPECT_EQ(glyph.corners[0].y, 450.0f);
    EXPECT_EQ(glyph.corners[2].x - glyph.corners[0].x, 14.0f);
    EXPECT_FLOAT_EQ(glyph.state.colour[3], 0.8f);

    scene.dialogue->overlayFade = 0.0f;
    recorder.clearCalls();
    scene.draw(0.0f, 0.0f, 0.0f, 0.8f, renderer);
    EXPECT_TRUE(quadsWith(kHudBase + 22).empty()) << "no panel at fade 0";
}

}  // namespace
