/*
 * These tests drive the headless game fixture frame by frame with run(count, dt), press, release
 * and changeFocus, then read the game's and renderer's fields directly. Each test starts from a
 * fresh fixture in main-menu mode, and the first frame after start counts as dt 0, so most tests
 * spend run(1, 0.0f) before any timed frames. Settings go through WriteSetting and ReadSetting,
 * where -1 marks a value never written. The window test builds its own Renderer instead of the
 * fixture's.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "game/shell/renderer.h"
#include "game/shell/screenshot.h"
#include "game/shell/settings.h"
#include "tests/shell/shell_fixture.h"

namespace {

using GameShell = HeadlessGame;

TEST_F(GameShell, StartFadesTheMainMenuInFromNothing) {
    EXPECT_EQ(game->mode, kModeMainMenu);
    EXPECT_EQ(game->previousMode, kModeNone);
    EXPECT_FLOAT_EQ(game->fade, 1.0f);
    // The 0.5 s passed to the first frame is ignored. After that the fade loses one per second:
    // one 0.25 s frame gives 0.75, and four more reach 0 and stay there.
    run(1, 0.5f);
    EXPECT_FLOAT_EQ(game->lastDt, 0.0f) << "the first frame runs with dt 0";
    EXPECT_FLOAT_EQ(game->fade, 1.0f);
    run(1, 0.25f);
    EXPECT_FLOAT_EQ(game->fade, 0.75f);
    run(4, 0.25f);
    EXPECT_FLOAT_EQ(game->fade, 0.0f) << "the fade never goes below 0";
}

TEST_F(GameShell, ModeChangeInMidFadeContinuesFromTheWeightOnScreen) {
    run(1, 0.0f);
    run(3, 0.1f);  // fade 1.0 -> 0.7
    ASSERT_NEAR(game->fade, 0.7f, 1e-5);
    // A mode change replaces fade with 1 - fade, so the screen's blend carries over: 0.7 becomes
    // 0.3, and the next change turns it back into 0.7.
    game->setMode(kModeSettings);
    EXPECT_NEAR(game->fade, 0.3f, 1e-5);
    EXPECT_EQ(game->previousMode, kModeMainMenu);
    EXPECT_EQ(game->selectedItem, 4);
    game->setMode(kModeVolume);
    EXPECT_NEAR(game->fade, 0.7f, 1e-5) << "a second change flips the weight again";
    EXPECT_TRUE(game->skipNextDelta) << "the volume screen loads pictures and hides the long frame";
}

TEST_F(GameShell, SixtySecondsIdleOnTheMainMenuStartTheCredits) {
    run(1, 0.0f);
    // The 121st frame brings the timer to 60.5 s, the first value above 60.
    run(120, 0.5f);  // exactly 60 s: not yet (the test is "more than 60")
    EXPECT_EQ(game->mode, kModeMainMenu);
    run(1, 0.5f);
    EXPECT_EQ(game->mode, kModeCredits);
    EXPECT_EQ(game->returnMode, kModeMainMenu);
    EXPECT_FLOAT_EQ(game->idleTimer, 0.0f) << "reset on the switch to the credits";
}

TEST_F(GameShell, AKeyHeldKeepsTheIdleTimerAtZero) {
    run(1, 0.0f);
    run(100, 0.5f);
    // Each frame with any key down sets the timer back to 0. The countdown therefore only starts
    // at the release, and 121 frames are needed again after it.
    press("F11");  // a key the game does not know still counts
    run(1, 0.5f);
    EXPECT_FLOAT_EQ(game->idleTimer, 0.0f);
    run(30, 0.5f);
    EXPECT_EQ(game->mode, kModeMainMenu);
    release("F11");
    run(121, 0.5f);
    EXPECT_EQ(game->mode, kModeCredits);
}

TEST_F(GameShell, ZoomOutWhileKeypadPlusIsHeldInLevelPlay) {
    run(1, 0.0f);
    game->setMode(kModeLevelPlay);
    press("KP+");
    // While KP+ is held the zoom falls 0.3 / 3 = 0.1 per frame: 1.0 to 0.9, and ten more frames
    // would pass 0.5, where it is held. Released, it grows 0.3 per frame: 0.8, 1.1, and only the
    // frame after that brings it back to 1.0.
    run(1, 0.3f);
    EXPECT_NEAR(renderer->zoom, 0.9f, 1e-5) << "a third per second";
    run(10, 0.3f);
    EXPECT_FLOAT_EQ(renderer->zoom, 0.5f) << "held at half size";
    release("KP+");
    run(1, 0.3f);
    EXPECT_NEAR(renderer->zoom, 0.8f, 1e-5) << "one per second back in";
    run(1, 0.3f);
    EXPECT_NEAR(renderer->zoom, 1.1f, 1e-5) << "may overshoot for a frame";
    run(1, 0.3f);
    EXPECT_FLOAT_EQ(renderer->zoom, 1.0f) << "then clamps";
}

TEST_F(GameShell, EscapeRules) {
    run(1, 0.0f);
    game->gameInProgress = true;
    game->setMode(kModeLevelPlay);
    // Escape acts on the press, not while it is held. It must be released and a frame run before
    // another press counts.
    press("Escape");
    run(1, 0.1f);
    EXPECT_EQ(game->mode, kModeInGameMenu) << "Escape in level play opens the in-game menu";
    run(1, 0.1f);
    EXPECT_EQ(game->mode, kModeInGameMenu) << "held Escape does not bounce back";
    release("Escape");
    run(1, 0.1f);
    press("Escape");
    run(1, 0.1f);
    EXPECT_EQ(game->mode, kModeLevelPlay) << "Escape in a menu with a game in progress returns to level play";
    EXPECT_TRUE(game->skipNextDelta);

    release("Escape");
    run(1, 0.1f);
    game->setMode(kModeCredits);
    game->returnMode = kModeQuit;
    press("Escape");
    run(1, 0.1f);
    EXPECT_EQ(game->mode, kModeQuit) << "in the credits Escape is any key: they end in their return mode, not in level play";
}

// Losing the focus in level play opens the in-game menu as Escape would; in
// every other mode the game runs on untouched, and getting the focus back
// resumes nothing by itself.
TEST_F(GameShell, FocusLossPausesLevelPlayOnly) {
    const struct {
        int32_t mode;      // mode running when the focus goes
        int32_t expected;  // mode after the next frame
    } cases[] = {
        {kModeLevelPlay, kModeInGameMenu}, {kModeMainMenu, kModeMainMenu},     {kModeInGameMenu, kModeInGameMenu},
        {kModeSettings, kModeSettings},    {kModeVolume, kModeVolume},         {kModeCredits, kModeCredits},
    };
    // All cases share one fixture, so each one first gives the focus back and runs a dt 0 frame.
    // gameInProgress is set so that returning from a menu to level play would be possible. The
    // idle value is taken before the focus goes, to show that time keeps running afterwards.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        changeFocus(true);
        run(1, 0.0f);
        game->gameInProgress = true;
        game->setMode(c.mode);
        run(3, 0.1f);
        ASSERT_EQ(game->mode, c.mode);
        const float idle = game->idleTimer;
        changeFocus(false);
        run(1, 0.1f);
        EXPECT_EQ(game->mode, c.expected);
        if (c.mode != c.expected) {
            EXPECT_EQ(game->previousMode, c.mode) << "the menu fades in over the level";
        }
        run(5, 0.1f);
        EXPECT_EQ(game->mode, c.expected) << "the menus keep running without the focus";
        EXPECT_GT(game->idleTimer, idle) << "time goes on";
        changeFocus(true);
        run(2, 0.1f);
        EXPECT_EQ(game->mode, c.expected) << "the focus coming back resumes nothing";
    }
}

// One run of typed letters and the unlock state it must leave. -1 in levels means availableLevels
// was not changed.
struct UnlockCase {
    const char* typed;      // keys pressed one after the other, each released before the next
    int32_t progress;       // unlockProgress afterwards
    int32_t levels;         // availableLevels afterwards
};

TEST_F(GameShell, UnlockSequence) {
    const UnlockCase cases[] = {
        {"vqzkxj", 6, 3},
        {"vqzkx", 5, -1},
        {"vqazkxj", 0, -1},   // a wrong letter restarts the count, and 'z' is then not the first key
        {"vqvvqzkxj", 6, 3},  // after a restart the sequence can start again
        {"avqzkxj", 6, 3},
    };
    // Progress and levels are reset before each case, so the cases do not depend on each other.
    // Every key gets a frame down and a frame up, because a press only counts when all keys were
    // up before it.
    for (const UnlockCase& c : cases) {
        game->unlockProgress = 0;
        game->availableLevels = -1;
        run(1, 0.0f);
        for (const char* k = c.typed; *k; ++k) {
            const char key[2] = {*k, 0};
            press(key);
            run(1, 0.016f);
            release(key);
            run(1, 0.016f);
        }
        // Traced through the cases: six correct letters give 6 and three levels. Five letters give
        // 5 and leave the levels alone. A stray 'a' before the sequence does not stop it. A wrong
        // letter in the middle restarts the count, and a full sequence typed later still completes
        // it.
        EXPECT_EQ(game->unlockProgress, c.progress) << c.typed;
        EXPECT_EQ(game->availableLevels, c.levels) << c.typed;
    }
}

TEST_F(GameShell, UnlockNeedsEveryPressToStartWithAllKeysUp) {
    run(1, 0.0f);
    press("v");
    run(1, 0.016f);
    // Only the 'v' press counts, so progress ends at 1 rather than 2.
    press("q");  // 'v' still held: this press is not a new one
    run(1, 0.016f);
    release("v");
    release("q");
    run(1, 0.016f);
    EXPECT_EQ(game->unlockProgress, 1);
}

TEST_F(GameShell, QuitSavesSettingsButNotTheUnlockedProgress) {
    WriteSetting("availlevel", 1);
    game->availableLevels = 3;
    game->unlockProgress = 6;
    game->musicVolume = 55.9f;
    game->setMode(kModeQuit);
    // A true return from run here goes with the quit mode: the settings are already stored after
    // this single frame.
    EXPECT_TRUE(run(1, 0.016f));
    EXPECT_EQ(ReadSetting("xres"), 800);
    EXPECT_EQ(ReadSetting("yres"), 600);
    EXPECT_EQ(ReadSetting("bitdepth"), 32);
    // 55.9 is stored as 55. sound_vol is never set in this test, so 80 is the value the game
    // starts with.
    EXPECT_EQ(ReadSetting("music_vol"), 55) << "volumes are stored as their integer part";
    EXPECT_EQ(ReadSetting("sound_vol"), 80);
    // Stored progress stays 1 even though availableLevels is 3 after the unlock. Once
    // unlockProgress is back to 0, saveSettings writes availableLevels as it is.
    EXPECT_EQ(ReadSetting("availlevel"), 1) << "the unlock sequence leaves the stored progress alone";
    EXPECT_EQ(ReadSetting("fullscreen"), -1) << "the game never writes fullscreen";
    EXPECT_EQ(ReadSetting("mipmap"), -1) << "nor mipmap";

    game->unlockProgress = 0;
    game->availableLevels = 2;
    game->saveSettings();
    EXPECT_EQ(ReadSetting("availlevel"), 2);
}

// Volumes another program stored outside 0 .. 100 start the game clamped.
TEST_F(GameShell, StoredVolumesOutsideTheirRangeAreClamped) {
    WriteSetting("music_vol", 0x7FFFFFFF);
    WriteSetting("sound_vol", -2);
    // The game is rebuilt so that init reads the values just written. The renderer is attached
    // before init, the same way the fixture does it.
    game = std::make_unique<Game>();
    game->renderer = renderer.get();
    game->init(renderer->window);
    EXPECT_EQ(game->musicVolume, 100.0f);
    EXPECT_EQ(game->soundVolume, 0.0f);
}

// A window the display cannot show whole is shrunk, keeping its proportions;
// the virtual 800 x 600 view still fills it.
TEST(RendererWindow, AWindowLargerThanTheDisplayIsShrunkToFit) {
    const struct {
        int32_t w, h, maxW, maxH;  // asked for, and the limits
        int32_t wantW, wantH;      // what shrinkToFit gives
    } sizes[] = {{800, 600, 1024, 768, 800, 600},       {2048, 1536, 1024, 768, 1024, 768},
                 {4000, 1000, 1024, 768, 1024, 256},    {32767, 32767, 16384, 16384, 16384, 16384},
                 {32767, 32767, 1024, 768, 768, 768},   {100000, 1, 1024, 768, 1024, 1},
                 {2000, 2000, 0, 0, 2000, 2000}};
    for (const auto& c : sizes) {
        int32_t w = c.w, h = c.h;
        shrinkToFit(w, h, c.maxW, c.maxH);
        EXPECT_EQ(w, c.wantW) << c.w << " x " << c.h << " into " << c.maxW << " x " << c.maxH;
        EXPECT_EQ(h, c.wantH) << c.w << " x " << c.h << " into " << c.maxW << " x " << c.maxH;
    }
    // Each size is then opened in a real window, which must fit the display's usable area. The
    // drawable surface and the GL viewport must both equal renderer.width x height, and baseXScale
    // must map 800 virtual units onto that width.
    for (const auto& asked : {std::pair<int32_t, int32_t>{800, 600}, {4096, 3072}, {8000, 1000}}) {
        Renderer renderer;
        ASSERT_TRUE(renderer.createWindow());
        int usableW = 0, usableH = 0;
        ASSERT_TRUE(renderer.window.usableArea(usableW, usableH));
        ASSERT_TRUE(renderer.open(asked.first, asked.second, 32, false));
        int drawableW = 0, drawableH = 0;
        renderer.window.drawableSize(drawableW, drawableH);
        SCOPED_TRACE(std::to_string(asked.first) + " x " + std::to_string(asked.second));
        EXPECT_LE(renderer.width, usableW);
        EXPECT_LE(renderer.height, usableH);
        EXPECT_EQ(drawableW, renderer.width) << "the surface has the window's size";
        EXPECT_EQ(drawableH, renderer.height);
        EXPECT_NEAR(static_cast<double>(renderer.width) / renderer.height,
                    static_cast<double>(asked.first) / asked.second, 0.01) << "proportions kept";
        EXPECT_FLOAT_EQ(renderer.baseXScale * 800.0f, static_cast<float>(renderer.width)) << "800 x 600 view";
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], renderer.width);
        EXPECT_EQ(viewport[3], renderer.height);
        renderer.shutdown();
    }
}

// A picture larger than the surface (or than memory) is reported, not thrown.
TEST_F(GameShell, AShotThatCannotBeTakenIsReported) {
    const std::string png = root.path() + "/huge.png";
    // 2^20 x 2^20 pixels is far more than the surface holds. The shot must fail with false, and
    // without an exception or a partial file.
    renderer->width = 1 << 20;
    renderer->height = 1 << 20;
    bool written = true;
    EXPECT_NO_THROW(written = writeBackBufferPng(*renderer, png));
    EXPECT_FALSE(written);
    EXPECT_FALSE(std::ifstream(png).good()) << "no file for a picture not taken";
    // Restoring the size checks that the failed attempt leaves the renderer still able to take a
    // normal shot.
    renderer->width = 800;
    renderer->height = 600;
    EXPECT_TRUE(writeBackBufferPng(*renderer, root.path() + "/normal.png"));
}

}  // namespace
