// The menus, stories and credits driven through the Game with scripted keys
// and fixed frame times, headless. Pictures are missing in these tests (the
// boxes go to standard error); the screens' behaviour does not depend on them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/frontend/menus.h"
#include "game/render/text.h"
#include "game/render/gl_draw.h"
#include "game/shell/settings.h"
#include "platform/registry/registry.h"
#include "tests/shell/shell_fixture.h"

namespace {

class Frontend : public HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        run(1, 0.0f);  // the first frame runs with dt 0
    }

    // Presses a key for one frame, then releases it for one frame.
    void tap(const char* key) {
        press(key);
        run(1, 0.016f);
        release(key);
        run(1, 0.016f);
    }

    // Runs until the mode changes or `seconds` pass; returns the seconds run.
    float runUntilModeChanges(float seconds, float dt = 0.05f) {
        const int32_t start = game->mode;
        float t = 0.0f;
        while (t < seconds && game->mode == start) {
            run(1, dt);
            t += dt;
        }
        return t;
    }
};

TEST_F(Frontend, ExitThroughTheCreditsSavesTheSettings) {
    tap("Down");
    tap("Down");
    EXPECT_EQ(game->selectedItem, 3);
    press("Enter");
    run(1, 0.016f);
    EXPECT_EQ(game->mode, kModeCredits);
    EXPECT_EQ(game->returnMode, kModeQuit);
    release("Enter");
    run(1, 0.016f);
    EXPECT_EQ(game->mode, kModeCredits) << "Enter held into the credits must not skip them";
    press("Space");
    EXPECT_TRUE(run(2, 0.016f)) << "a new key ends the credits in quit, and quit ends the program";
    // Every value the game can change is stored, availlevel too (as -1, the value held in memory).
    platform::Registry registry(root.path());
    for (const char* name : {"xres", "yres", "bitdepth", "music_vol", "sound_vol", "availlevel"}) {
        platform::RegValue value;
        EXPECT_EQ(registry.queryValue(platform::RegRoot::LocalMachine, "Software\\Pirkel", name, value),
                  platform::RegStatus::Ok)
            << name << " was not saved";
    }
    EXPECT_EQ(ReadSetting("xres"), 800);
    EXPECT_EQ(ReadSetting("music_vol"), 80);
    EXPECT_EQ(ReadSetting("availlevel"), -1);
}

TEST_F(Frontend, HoldingDownMovesOneStepAndEnterWinsOverDown) {
    press("Down");
    run(30, 0.016f);
    EXPECT_EQ(game->selectedItem, 2) << "a held key moves once";
    release("Down");
    run(1, 0.016f);
    press("Down");
    press("Enter");
    run(1, 0.016f);
    EXPECT_EQ(game->mode, kModeSettings) << "Enter on item 2 wins over Down in the same frame";
    EXPECT_EQ(game->settingsReturnMode, kModeMainMenu);
}

TEST_F(Frontend, EditingTheMusicVolume) {
    tap("Down");
    tap("Enter");  // settings
    ASSERT_EQ(game->mode, kModeSettings);
    tap("Enter");  // volume
    ASSERT_EQ(game->mode, kModeVolume);
    ASSERT_EQ(game->selectedItem, 13);
    tap("Enter");
    ASSERT_TRUE(game->volumeEditing);
    press("Up");
    run(1, 0.016f);  // the volume screen's entry frame counts as 0 s only once; this one counts
    run(61, 1.0f / 61.0f);
    release("Up");
    run(1, 0.016f);
    EXPECT_FLOAT_EQ(game->musicVolume, 100.0f) << "one second of Up from 80 reaches 100 and stops there";
    char text[32];
    formatVolumeItem(text, sizeof text, 13, game->musicVolume);
    EXPECT_STREQ(text, "ZENE:   100% ");
    formatVolumeItem(text, sizeof text, 14, 5.9f);
    EXPECT_STREQ(text, "HANGOK:   5%");
    tap("Enter");
    EXPECT_FALSE(game->volumeEditing);
    tap("Down");
    tap("Down");
    tap("Enter");  // back
    EXPECT_EQ(game->mode, kModeSettings);
    tap("Down");
    tap("Down");
    tap("Enter");  // back to the settings' return mode
    EXPECT_EQ(game->mode, kModeMainMenu);
    game->setMode(kModeQuit);
    run(1, 0.016f);
    EXPECT_EQ(ReadSetting("music_vol"), 100);
}

TEST_F(Frontend, VolumeGaugePicturesFollowTheVolume) {
    gfx::Recorder recorder(true);
    gfx::ScopedRecording scope(recorder);
    game->setMode(kModeVolume);
    for (int i = 0; i < MenuTextures::kSlotCount; ++i) game->menuTextures.slot[i] = 1000 + i;
    const struct {
        float music, sound;
        int musicSlot, soundSlot;
    } cases[] = {{100, 100, 44, 33}, {0, 0, 34, 23}, {79.9f, 10, 41, 24}, {250, -30, 44, 23}};
    for (const auto& c : cases) {
        game->musicVolume = c.music;
        game->soundVolume = c.sound;
        recorder.clearCalls();
        volumeFrame(*game, 0.0f, 1.0f);
        std::vector<unsigned> bound;
        for (const auto& q : recorder.quads) bound.push_back(q.state.boundTexture[0]);
        ASSERT_GE(bound.size(), 2u);
        EXPECT_EQ(bound[bound.size() - 2], 1000u + c.musicSlot) << "music " << c.music;
        EXPECT_EQ(bound[bound.size() - 1], 1000u + c.soundSlot) << "sound " << c.sound;
    }
}

TEST_F(Frontend, StoriesRunTheirStandAndSlideTimes) {
    const struct {
        int32_t mode;
        float seconds;
    } cases[] = {{kModeIntro, 91.0f}, {kModeOutro, 98.0f}};
    for (const auto& c : cases) {
        game->setMode(c.mode);
        game->returnMode = kModeLevelChoice;
        run(1, 0.0f);
        // dt = 1/64 s adds up exactly; each stand ends in the frame after its time is passed.
        const float dt = 1.0f / 64.0f;
        const float t = runUntilModeChanges(200.0f, dt);
        EXPECT_NEAR(t, c.seconds, 18 * dt) << "story mode " << c.mode;
        EXPECT_EQ(game->mode, kModeLevelChoice);
    }
}

TEST_F(Frontend, ScreensSelectTheirMusic) {
    EXPECT_EQ(game->music.musicNumber, 3) << "the main menu plays the menu music";
    const struct {
        int32_t mode;
        int32_t music;
    } cases[] = {{kModeIntro, 1}, {kModeSettings, 3}, {kModeOutro, 2}, {kModeLevelChoice, 3}, {kModeMainMenu, 3}};
    for (const auto& c : cases) {
        game->setMode(c.mode);
        EXPECT_EQ(game->music.musicNumber, c.music) << "mode " << c.mode;
    }
    game->music.musicNumber = 5;  // a level's track goes on under the settings
    game->setMode(kModeSettings);
    EXPECT_EQ(game->music.musicNumber, 5);
}

TEST_F(Frontend, EscapeEndsAStoryEvenWhenHeldFromBefore) {
    press("Escape");
    run(1, 0.016f);
    game->setMode(kModeIntro);
    game->returnMode = kModeMainMenu;
    run(1, 0.016f);
    EXPECT_EQ(game->mode, kModeMainMenu);
}

TEST_F(Frontend, IdleCreditsBringTheFirstLineInAfterElevenSeconds) {
    run(1201, 0.05f);  // a little over 60 s
    ASSERT_EQ(game->mode, kModeCredits);
    run(1, 0.0f);
    run(220, 0.05f);  // 11 s: 1 s pause, 10 s of scrolling from -400
    EXPECT_EQ(game->creditIndex, 1);
    EXPECT_FLOAT_EQ(game->creditScroll, 0.0f);
}

TEST_F(Frontend, CreditsEndAtTheMarkerAndNeverStepPastIt) {
    game->setMode(kModeCredits);
    game->returnMode = kModeMainMenu;
    run(1, 0.0f);
    const float t = runUntilModeChanges(400.0f, 0.05f);
    EXPECT_EQ(game->mode, kModeMainMenu);
    EXPECT_EQ(game->creditIndex, 37);
    // 2550 + 400 units at 40 per second, plus every pause.
    float pauses = 0.0f;
    for (const CreditEntry& e : game->credits) pauses += e.pause;
    EXPECT_NEAR(t, (2550.0f + 400.0f) / 40.0f + pauses, 0.1f + 37 * 0.05f);
    run(100, 0.05f);  // the credits fade as the previous mode past their end
    EXPECT_EQ(game->creditIndex, 37);
}

TEST_F(Frontend, LevelChoiceWithNoProgressShowsGreyLevelsAndIgnoresThem) {
    game->availableLevels = -1;
    tap("Enter");  // new game
    ASSERT_EQ(game->mode, kModeLevelChoice);
    for (int i = 1; i <= 5; ++i) game->menuTextures.slot[i] = 500 + i;
    gfx::Recorder recorder(true);
    gfx::ScopedRecording scope(recorder);
    run(1, 0.016f);
    std::vector<unsigned> pictures;
    for (const auto& q : recorder.quads) {
        if (q.state.boundTexture[0] > 500 && q.state.boundTexture[0] <= 505) pictures.push_back(q.state.boundTexture[0]);
    }
    EXPECT_EQ(pictures, (std::vector<unsigned>{501, 503, 505})) << "first level, grey second and third";
    ASSERT_EQ(game->selectedItem, 17) << "the level choice starts on the first level";
    tap("Down");  // item 18: the second level, not yet open
    ASSERT_EQ(game->selectedItem, 18);
    tap("Enter");
    EXPECT_EQ(game->mode, kModeLevelChoice);
    tap("Down");
    tap("Enter");  // item 19
    EXPECT_EQ(game->mode, kModeLevelChoice);
    tap("Up");
    tap("Up");
    ASSERT_EQ(game->selectedItem, 17);
    LevelDataFolder data(true);
    ASSERT_TRUE(data.ok()) << "run through ctest";
    ScopedWorkingFolder inData(data.path());
    tap("Enter");  // item 17 with -1: the first level at once, no intro
    EXPECT_EQ(game->mode, kModeLevelPlay);
    EXPECT_EQ(game->previousMode, kModeLoading);
    EXPECT_EQ(game->availableLevels, 1);
    EXPECT_TRUE(game->gameInProgress);
    EXPECT_FLOAT_EQ(renderer->zoom, 0.4f);
}

TEST_F(Frontend, FirstLevelWithProgressZeroPlaysTheIntroFirst) {
    game->availableLevels = 0;
    tap("Enter");
    ASSERT_EQ(game->mode, kModeLevelChoice);
    tap("Enter");  // item 17
    EXPECT_EQ(game->mode, kModeIntro);
    EXPECT_EQ(game->availableLevels, 1);
    EXPECT_EQ(game->returnMode, kModeLevelPlay);
    LevelDataFolder data(true);
    ASSERT_TRUE(data.ok()) << "run through ctest";
    ScopedWorkingFolder inData(data.path());
    tap("Escape");
    EXPECT_EQ(game->mode, kModeLevelPlay) << "the intro's end starts the first level";
    EXPECT_EQ(game->levelIndex, 0);
}

TEST_F(Frontend, GameOverLastsSevenSecondsOrUntilEscape) {
    game->setMode(kModeGameOver);
    run(1, 0.0f);
    const float t = runUntilModeChanges(20.0f, 0.01f);
    EXPECT_NEAR(t, 7.0f, 0.02f);
    EXPECT_EQ(game->mode, kModeMainMenu);
    game->setMode(kModeGameOver);
    run(1, 0.0f);
    press("Escape");
    run(1, 0.01f);
    EXPECT_EQ(game->mode, kModeMainMenu);
}

// Runs a test in the bundled data folder (skipped without it) with a fresh
// system root, and returns to the folder it started in.
class FrontendBundledData : public testing::Test {
protected:
    void SetUp() override {
        const char* data = std::getenv("PIRKEL_DATA_DIR");
        if (data == nullptr || !std::ifstream(std::string(data) + "/menu.dat") ||
            !std::ifstream(std::string(data) + "/sounds.dat")) {
            GTEST_SKIP() << "no bundled data";
        }
        root_ = std::make_unique<testing_support::TempSystemRoot>();
        previous_ = std::filesystem::current_path().string();
        std::filesystem::current_path(data);
    }
    void TearDown() override {
        if (!previous_.empty()) std::filesystem::current_path(previous_);
    }

private:
    std::unique_ptr<testing_support::TempSystemRoot> root_;
    std::string previous_;  // folder before the test; empty when skipped
};

// The bundled data fills every slot each screen uses, game over included
// (which no walk through the menus reaches without a level).
TEST_F(FrontendBundledData, EveryScreenFindsItsPictures) {
    {
        Renderer renderer;
        ASSERT_TRUE(renderer.createWindow());
        ASSERT_TRUE(renderer.open(800, 600, 32, false));
        EXPECT_TRUE(loadFont(renderer, 0, "font"));
        Game game;
        game.renderer = &renderer;
        game.init(renderer.window);
        // The pictures the start loads: background, loading picture, HUD and key items.
        for (int slot : {0, 18, 19, 20, 21, 22, 55, 56, 57}) {
            EXPECT_NE(game.menuTextures.slot[slot], 0u) << "start, slot " << slot;
        }
        const struct {
            int32_t mode;
            int first, last;  // slots the screen loads on entry
        } screens[] = {{kModeVolume, 23, 44}, {kModeLevelChoice, 1, 5}, {kModeGameOver, 45, 53},
                       {kModeIntro, 7, 17},   {kModeOutro, 7, 16},      {kModeCredits, 6, 6}};
        for (const auto& screen : screens) {
            game.menuTextures = MenuTextures{};
            game.setMode(screen.mode);
            for (int slot = screen.first; slot <= screen.last; ++slot) {
                EXPECT_NE(game.menuTextures.slot[slot], 0u) << "mode " << screen.mode << " slot " << slot;
            }
        }
        renderer.shutdown();
    }
}

// The program's start in two parts (what the first frame shows, then the
// rest once it is on the screen) ends with the textures and controllers of a
// start in one go, the textures made in the same order.
TEST_F(FrontendBundledData, TheStartAroundTheFirstFrameLoadsWhatTheWholeStartLoads) {
    const int startSlots[] = {0, 18, 19, 20, 21, 22, 55, 56, 57};
    auto sizes = [](const gfx::Recorder& recorder) {
        std::vector<std::pair<int, int>> out;
        for (const gfx::RecordedTexture& t : recorder.textures) out.emplace_back(t.width, t.height);
        return out;
    };
    std::vector<std::pair<int, int>> whole;  // texture sizes in order, of the start in one go
    bool padsInOneGo = false;                // the controllers started in one go
    for (const bool inTwoParts : {false, true}) {
        SCOPED_TRACE(inTwoParts ? "in two parts" : "in one go");
        Renderer renderer;
        ASSERT_TRUE(renderer.createWindow());
        ASSERT_TRUE(renderer.open(800, 600, 32, false));
        gfx::Recorder recorder;
        gfx::ScopedRecording recording(recorder);
        Game game;
        game.renderer = &renderer;
        if (inTwoParts) {
            game.startFirstFrame(renderer.window, readMenuPicture(kMenuBackground));
            EXPECT_NE(game.menuTextures.slot[0], 0u) << "the first frame's background";
            for (int slot : startSlots) {
                if (slot == 0) continue;
                EXPECT_EQ(game.menuTextures.slot[slot], 0u) << "slot " << slot << " before the first frame";
            }
            EXPECT_FALSE(renderer.window.gamepads().started()) << "controllers before the first frame";
            EXPECT_EQ(game.mode, kModeMainMenu);
            game.frame(0.0f);
            game.finishStart(renderer.window);
        } else {
            game.init(renderer.window);
        }
        for (int slot : startSlots) EXPECT_NE(game.menuTextures.slot[slot], 0u) << "slot " << slot;
        const size_t made = recorder.textures.size();
        game.finishStart(renderer.window);
        EXPECT_EQ(recorder.textures.size(), made) << "a second finishStart loaded again";
        if (inTwoParts) {
            EXPECT_EQ(sizes(recorder), whole);
            EXPECT_EQ(renderer.window.gamepads().started(), padsInOneGo);
        } else {
            whole = sizes(recorder);
            padsInOneGo = renderer.window.gamepads().started();
        }
        renderer.shutdown();
    }
}

// A key of the first frame sounds before the rest of the start has run: the
// menu sounds load at the first one played, and the rest of the start keeps them.
TEST_F(FrontendBundledData, AKeyOfTheFirstFrameSoundsBeforeTheRestOfTheStart) {
    {
        Renderer renderer;
        ASSERT_TRUE(renderer.createWindow());
        ASSERT_TRUE(renderer.open(800, 600, 32, false));
        Game game;
        game.renderer = &renderer;
        game.startFirstFrame(renderer.window, readMenuPicture(kMenuBackground));
        for (const auto& slot : game.menuSounds.slots) EXPECT_EQ(slot, nullptr) << "menu sounds before the first frame";
        renderer.window.keyboard().setForeground(true);
        renderer.window.keyboard().pushKey(platform::scanCodeFromName("Down"), true);
        game.frame(0.0f);
        ASSERT_EQ(game.selectedItem, 2);
        const game::SoundEffect* select = game.menuSounds.slots[game::MenuSounds::kSelect].get();
        ASSERT_NE(select, nullptr);
        EXPECT_TRUE(select->isPlaying()) << "the selection sound of the first frame";
        game.finishStart(renderer.window);
        EXPECT_EQ(game.menuSounds.slots[game::MenuSounds::kSelect].get(), select) << "the rest of the start loaded again";
        for (int slot : {game::MenuSounds::kEnter, game::MenuSounds::kBack, game::MenuSounds::kDie}) {
            EXPECT_NE(game.menuSounds.slots[slot], nullptr) << "slot " << slot;
        }
        renderer.shutdown();
    }
}

}  // namespace
