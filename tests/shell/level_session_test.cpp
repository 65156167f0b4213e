// The level session in the running game: small levels written with the scene
// writer into a data folder beside the bundled hero scene "pirkel.exp",
// started from the level choice or by finishing the level before, in process
// and as a replay of the game program with scripted keys.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/play/hero_controller.h"
#include "game/render/gl_draw.h"
#include "game/shell/settings.h"
#include "tests/play/play_fixtures.h"
#include "tests/shell/shell_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr float kGroundY = 900.0f;
constexpr float kHeroY = kGroundY - 48.0f;  // the hero's centre while it stands on the ground
constexpr float kStartX = 200.0f;           // checkpoint 0 of every test level

const char kKill[] = "hal\xE1l";  // "halál"
const char kHurt[] = "b_sebez";

// A level of these tests: flat ground at y 900 from x 0 to 2000 between two
// walls, checkpoint 0 at (200, 852) where the hero stands, the end flag at
// (endX, 852); items on the ground, more checkpoints, and trigger zones whose
// figure assigns scene variables once when the hero first enters.
class TestLevel {
public:
    explicit TestLevel(float endX) {
        level.width = 2000;
        level.height = 1200;
        level.wall(0, 0, 0, 900).wall(0, 900, 2000, 900).wall(2000, 900, 2000, 0);
        level.protocol();
        level.variable("part", 0.0f).variable(kKill, 0.0f).variable(kHurt, 0.0f);
        level.figures.push_back(scenewriter::makeFigure("FLAG_0", kStartX, kHeroY + 50.0f));
        level.figures.push_back(scenewriter::makeFigure("FLAG_END", endX, kHeroY));
    }
    // An item standing on the ground at x.
    TestLevel& item(const std::string& name, float x) {
        level.figures.push_back(scenewriter::makeFigure(name, x, kHeroY));
        return *this;
    }
    // Checkpoint n on the ground at x.
    TestLevel& checkpoint(int n, float x) {
        level.figures.push_back(scenewriter::makeFigure("FLAG_" + std::to_string(n), x, kHeroY + 50.0f));
        return *this;
    }
    // A zone over the ground from x `left` to `right`; the first time the hero
    // stands inside, a figure assigns each of `assignments` in order.
    TestLevel& onEnter(float left, float right, const std::vector<std::pair<std::string, float>>& assignments) {
        const std::string zone = "ZONE_" + std::to_string(zones.size());
        level.variable(zone, 0.0f);
        zones.push_back(scenewriter::Zone{static_cast<int32_t>(left), 700, static_cast<int32_t>(right), 900, zone});
        scenewriter::FigureRecord f = scenewriter::makeFigure("TRIGGER_" + zone, left, kHeroY);
        f.states.clear();
        scenewriter::StateData watch;  // empty: waits until the zone counts the hero
        scenewriter::ConnectionData entered = scenewriter::connectTo(1, 2);
        entered.groups[0].push_back(scenewriter::ConditionData{zone, 4 /* >= */, 1.0f});
        watch.connections.push_back(entered);
        f.states.push_back(watch);
        for (size_t i = 0; i < assignments.size(); ++i) {
            scenewriter::StateData assign;
            assign.kind = 4;
            assign.a = 2;  // mode 2: assignment
            assign.name = assignments[i].first;
            assign.value = assignments[i].second;
            assign.connections.push_back(scenewriter::connectTo(static_cast<uint32_t>(i + 2)));
            f.states.push_back(assign);
        }
        f.states.push_back(scenewriter::StateData{});  // empty without connections: done
        level.figures.push_back(f);
        return *this;
    }
    scenewriter::SceneFile file() const {
        scenewriter::SceneFile file = level.file();
        // Zones go before the end record.
        file.records.insert(file.records.end() - 1, scenewriter::ZonesRecord{zones});
        return file;
    }

    playtest::Level level;
    std::vector<scenewriter::Zone> zones;
};

// A data folder with the bundled hero scene and the test's own level files.
class DataFolder : public LevelDataFolder {
public:
    // Writes level `number` (1, 2 or 3) as "level<number>.exp".
    bool writeLevel(int number, const TestLevel& level) const {
        return scenewriter::saveFile(path() + "/level" + std::to_string(number) + ".exp",
                                     scenewriter::writePlain(level.file()));
    }
    void remove(const std::string& name) const { fs::remove(fs::path(path()) / name); }
};

// The game in this process, in the data folder.
class LevelSessionGame : public HeadlessGameInData<DataFolder> {
protected:
    // Presses and releases a key over two frames of `dt`.
    void tap(const char* key, float dt = 0.02f) {
        press(key);
        run(1, dt);
        release(key);
        run(1, dt);
    }
    // From the main menu: the new-game item, then the first level picture.
    void startFromTheLevelChoice() {
        tap("Return");
        ASSERT_EQ(game->mode, kModeLevelChoice);
        tap("Return");
    }
    // Moves the hero next to the end flag; the next frame finishes the level.
    void reachTheEnd() {
        const game::Figure& flag = *game->levelScene->endFlag;
        game->heroFigure->variables.set("x", flag.value("x") - 10.0f);
        game->heroFigure->variables.set("y", flag.value("y"));
        run(1, 0.02f);
    }
    float sceneValue(const game::Scene& scene, const char* name) const {
        const float* v = scene.variables.lookup(name);
        return v != nullptr ? *v : NAN;
    }
};

TEST_F(LevelSessionGame, TheLevelChoiceStartsTheFirstLevelInOneFrame) {
    ASSERT_TRUE(data.writeLevel(1, TestLevel(1500).item("ITEM_JOGAR", 900)));
    ASSERT_EQ(game->availableLevels, -1);
    tap("Return");
    ASSERT_EQ(game->mode, kModeLevelChoice);
    game->dialogue.keyItems = {true, true, true};

    // The frame that starts the level, recorded: the loading screen goes into
    // both buffers before anything is loaded.
    gfx::Recorder recorder;
    press("Return");
    {
        gfx::ScopedRecording recording(recorder);
        run(1, 0.02f);
    }
    release("Return");
    std::vector<size_t> clears, loadingPictures;
    for (size_t i = 0; i < recorder.calls.size(); ++i) {
        const gfx::Call& call = recorder.calls[i];
        if (call.kind == gfx::CallKind::Clear) clears.push_back(i);
        if (call.kind != gfx::CallKind::Quad) continue;
        const gfx::RecordedQuad& quad = recorder.quads[call.quad];
        if (quad.state.boundTexture[0] != game->menuTextures.slot[18] || !quad.state.texturing[0]) continue;
        loadingPictures.push_back(i);
        EXPECT_EQ(quad.corners[0].x, 144.0f);
        EXPECT_EQ(quad.corners[0].y, 556.0f);
        EXPECT_EQ(quad.corners[2].x, 656.0f);
        EXPECT_EQ(quad.corners[2].y, 44.0f);
        EXPECT_EQ(quad.state.colour[3], 1.0f) << "drawn opaque";
    }
    ASSERT_EQ(loadingPictures.size(), 2u) << "the loading picture, once per buffer";
    ASSERT_EQ(clears.size(), 3u) << "the frame's own, then one per buffer";
    EXPECT_LT(clears[1], loadingPictures[0]);
    EXPECT_LT(loadingPictures[0], clears[2]);
    EXPECT_LT(clears[2], loadingPictures[1]);

    // Mode, progress and music.
    EXPECT_EQ(game->mode, kModeLevelPlay);
    EXPECT_EQ(game->previousMode, kModeLoading);
    EXPECT_TRUE(game->skipNextDelta) << "the loading frame does not count";
    EXPECT_EQ(game->levelIndex, 0);
    EXPECT_EQ(game->availableLevels, 1);
    EXPECT_TRUE(game->gameInProgress);
    EXPECT_FALSE(game->gameCompleted);
    EXPECT_EQ(game->returnMode, kModeLevelPlay);
    EXPECT_EQ(game->music.musicNumber, 4);

    // The scenes: the hero lent to the level, last of its figures, at checkpoint 0.
    ASSERT_NE(game->levelScene, nullptr);
    ASSERT_NE(game->heroScene, nullptr);
    game::Scene& level = *game->levelScene;
    game::Figure* hero = game->heroFigure;
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->name, "Pirkel");
    EXPECT_EQ(game->heroScene->hero, hero) << "the hero figure of pirkel.exp";
    EXPECT_EQ(level.hero, hero);
    EXPECT_EQ(level.figures.back().get(), hero);
    EXPECT_EQ(hero->value("x"), kStartX);
    EXPECT_EQ(hero->value("y"), kHeroY);
    EXPECT_EQ(hero->value("rotatey"), 48.0f);
    EXPECT_EQ(level.activeStates.tail(), hero->initialState) << "the hero's state activated last";
    EXPECT_EQ(level.health, 6);
    EXPECT_EQ(level.reserve, 0);
    EXPECT_EQ(level.viewWidth, 800.0f);
    EXPECT_EQ(level.viewHeight, 600.0f);
    EXPECT_EQ(level.backgroundWindowWidth, 400.0f);
    EXPECT_EQ(level.backgroundWindowHeight, 400.0f);
    EXPECT_EQ(level.dialogue, &game->dialogue);
    EXPECT_EQ(game->dialogue.keyItems, (std::array<bool, 3>{false, false, false})) << "no key item at the start";

    // The controller drives the lent hero in the level scene.
    ASSERT_NE(game->session.hero, nullptr);
    EXPECT_EQ(game->session.hero->scene, &level);
    EXPECT_EQ(game->session.hero->heroFigure, hero);
    EXPECT_EQ(game->session.hero->keyboard, game->keyboard.get());
    EXPECT_EQ(level.body.heroHeight, 96.0f);

    EXPECT_FLOAT_EQ(renderer->zoom, 0.4f);
}

TEST_F(LevelSessionGame, TheLoadingPictureFadesIntoTheLevelWhileTheViewZoomsIn) {
    ASSERT_TRUE(data.writeLevel(1, TestLevel(1500)));
    startFromTheLevelChoice();
    ASSERT_EQ(game->mode, kModeLevelPlay);
    const float fadeAtStart = game->fade;
    EXPECT_FLOAT_EQ(fadeAtStart, 1.0f) << "the level choice stood still: the loading picture covers the level";

    // One frame of 0 s, then 0.02 s frames: the loading picture is drawn with
    // alpha = fade over the level drawn with 1 - fade, and the zoom grows by dt.
    float lastAlpha = 2.0f;
    int framesWithPicture = 0;
    for (int frame = 0; frame < 60; ++frame) {
        gfx::Recorder recorder;
        const float fadeBefore = game->fade;
        {
            gfx::ScopedRecording recording(recorder);
            run(1, 0.02f);
        }
        bool pictureDrawn = false;
        for (const gfx::RecordedQuad& quad : recorder.quads) {
            if (quad.state.boundTexture[0] != game->menuTextures.slot[18]) continue;
            pictureDrawn = true;
            EXPECT_FLOAT_EQ(quad.state.colour[3], fadeBefore) << "frame " << frame;
            EXPECT_LT(quad.state.colour[3], lastAlpha) << "frame " << frame;
            lastAlpha = quad.state.colour[3];
        }
        EXPECT_EQ(pictureDrawn, fadeBefore > 0.0f) << "frame " << frame;
        if (pictureDrawn) ++framesWithPicture;
        // The frame of the start ran with dt 0; every frame here adds 0.02 s.
        const float elapsed = 0.02f * static_cast<float>(frame + 1);
        if (elapsed < 0.59f) {
            EXPECT_LT(renderer->zoom, 1.0f) << "frame " << frame;
        }
        if (elapsed > 0.599f) {
            EXPECT_GE(renderer->zoom, 0.9999f) << "full size within 0.6 s, frame " << frame;
        }
        if (elapsed > 0.65f) {
            EXPECT_EQ(renderer->zoom, 1.0f) << "frame " << frame;
        }
    }
    EXPECT_GE(framesWithPicture, 50) << "one second of fading at 0.02 s a frame";
    EXPECT_LE(framesWithPicture, 51);
    EXPECT_EQ(game->previousMode, kModeLoading);
    EXPECT_EQ(game->fade, 0.0f);

    // Holding '+' zooms out towards half size; letting go zooms back in.
    press("KP+");
    run(60, 0.05f);
    EXPECT_FLOAT_EQ(renderer->zoom, 0.5f);
    release("KP+");
    run(12, 0.05f);
    EXPECT_EQ(renderer->zoom, 1.0f);
}

TEST_F(LevelSessionGame, FinishingALevelCarriesHealthAndReserveButNoKeyItems) {
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(data.writeLevel(n, TestLevel(1500)));
    struct Case {
        int32_t health, reserve;          // at the end of level 1
        int32_t nextHealth, nextReserve;  // at the start of level 2
    };
    for (const Case& c : {Case{3, 2, 6, 2}, Case{8, 0, 8, 0}, Case{7, 1, 7, 1}, Case{6, 0, 6, 0}, Case{1, 5, 6, 5}}) {
        SCOPED_TRACE("health " + std::to_string(c.health) + " reserve " + std::to_string(c.reserve));
        game->startLevel(0);
        run(2, 0.02f);
        ASSERT_EQ(game->levelIndex, 0);
        EXPECT_EQ(game->levelScene->health, 6) << "a new game";
        game->levelScene->health = c.health;
        game->levelScene->reserve = c.reserve;
        game->dialogue.keyItems = {true, true, true};
        game->dialogue.overlayFade = 0.5f;
        game->dialogue.dialogueTimer = 3.0f;
        const std::weak_ptr<game::Figure> oldHero = game->levelScene->findFigure("Pirkel");
        reachTheEnd();
        EXPECT_EQ(game->mode, kModeLevelPlay);
        EXPECT_EQ(game->previousMode, kModeLoading);
        EXPECT_EQ(game->levelIndex, 1);
        EXPECT_EQ(game->availableLevels, 2);
        EXPECT_EQ(game->levelScene->health, c.nextHealth);
        EXPECT_EQ(game->levelScene->reserve, c.nextReserve);
        EXPECT_EQ(game->dialogue.keyItems, (std::array<bool, 3>{false, false, false}));
        EXPECT_EQ(game->dialogue.overlayFade, 0.0f);
        EXPECT_EQ(game->dialogue.dialogueTimer, 0.0f);
        EXPECT_TRUE(oldHero.expired()) << "the finished level and its hero are gone";
        EXPECT_EQ(game->music.musicNumber, 5);
        EXPECT_FLOAT_EQ(renderer->zoom, 0.4f);
        // The level choice tears the game down: a new game starts afresh.
        game->destroyLevel();
        EXPECT_EQ(game->levelScene, nullptr);
        EXPECT_EQ(game->heroScene, nullptr);
        EXPECT_EQ(game->session.hero, nullptr);
    }
}

TEST_F(LevelSessionGame, AvailableLevelsRiseAndNeverFall) {
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(data.writeLevel(n, TestLevel(1500)));
    game->availableLevels = 1;
    game->startLevel(1);
    EXPECT_EQ(game->availableLevels, 2);
    game->startLevel(0);
    EXPECT_EQ(game->availableLevels, 2);
    EXPECT_EQ(game->levelIndex, 0);
    game->startLevel(2);
    EXPECT_EQ(game->availableLevels, 3);
    EXPECT_EQ(game->music.musicNumber, 6);

    // Finishing the third level shows the outro and completes the game.
    run(2, 0.02f);
    reachTheEnd();
    EXPECT_EQ(game->mode, kModeOutro);
    EXPECT_TRUE(game->gameCompleted);
    EXPECT_FALSE(game->gameInProgress);
    EXPECT_EQ(game->availableLevels, 3);
}

TEST_F(LevelSessionGame, TheLentHerosStatesUseTheLevelScenesVariables) {
    ASSERT_TRUE(data.writeLevel(1, TestLevel(1500)));
    game->startLevel(0);
    run(1, 0.02f);
    press("Right");
    run(30, 0.02f);
    const game::Scene& level = *game->levelScene;
    const game::Scene& heroes = *game->heroScene;
    EXPECT_GT(game->heroFigure->value("x"), kStartX + 20.0f) << "the hero walks";
    // The stride comes from the hero's walking animation, written into the
    // scene that steps it; the hero scene's own variables stay as loaded.
    EXPECT_GT(sceneValue(level, "b_sebess\xE9g"), 0.0f);
    EXPECT_EQ(sceneValue(heroes, "b_sebess\xE9g"), 0.0f);
    EXPECT_EQ(sceneValue(level, "b_mozog"), 1.0f);
    EXPECT_EQ(sceneValue(heroes, "b_mozog"), 0.0f);
}

TEST_F(LevelSessionGame, FreeFlightFlipsOncePerPressOnlyAfterTheUnlock) {
    ASSERT_TRUE(data.writeLevel(1, TestLevel(1500)));
    game->startLevel(0);
    run(1, 0.02f);
    const game::HeroController& hero = *game->session.hero;
    tap("g");
    EXPECT_FALSE(hero.freeFlight) << "not before the unlock sequence";
    game->unlockProgress = 6;
    press("g");
    run(5, 0.02f);
    EXPECT_TRUE(hero.freeFlight) << "flipped once while held";
    release("g");
    run(1, 0.02f);
    tap("g");
    EXPECT_FALSE(hero.freeFlight);

    // Escape opens the in-game menu over the level, and continuing returns to the same level.
    const game::Scene* level = game->levelScene.get();
    tap("Escape");
    EXPECT_EQ(game->mode, kModeInGameMenu);
    tap("Return");
    EXPECT_EQ(game->mode, kModeLevelPlay);
    EXPECT_EQ(game->levelScene.get(), level);
    EXPECT_EQ(game->session.hero.get(), &hero);
}

TEST_F(LevelSessionGame, LosingTheLastHealthEndsInGameOver) {
    // Thorns around checkpoint 0 kill the hero each time it gets there, so it
    // dies, respawns into them and dies again until no health is left.
    TestLevel level(1500);
    level.level.variable("THORNS", 0.0f);
    level.zones.push_back(scenewriter::Zone{100, 700, 300, 900, "THORNS"});
    scenewriter::FigureRecord thorns = scenewriter::makeFigure("THORNS", 200, kHeroY);
    thorns.states.clear();
    scenewriter::StateData watch;
    scenewriter::ConnectionData inside = scenewriter::connectTo(1, 2);
    inside.groups[0].push_back(scenewriter::ConditionData{"THORNS", 4 /* >= */, 1.0f});
    watch.connections.push_back(inside);
    scenewriter::StateData prick;
    prick.kind = 4;
    prick.a = 2;
    prick.name = kKill;
    prick.value = 1.0f;
    prick.connections.push_back(scenewriter::connectTo(0));
    thorns.states = {watch, prick};
    level.level.figures.push_back(thorns);
    ASSERT_TRUE(data.writeLevel(1, level));

    game->startLevel(0);
    std::vector<int32_t> healths{game->levelScene->health};
    int frames = 0;
    while (game->mode == kModeLevelPlay && frames < 1000) {
        run(1, 0.02f);
        ++frames;
        if (game->levelScene && game->levelScene->health != healths.back()) healths.push_back(game->levelScene->health);
    }
    EXPECT_EQ(healths, (std::vector<int32_t>{6, 4, 2, 0}));
    ASSERT_EQ(game->mode, kModeGameOver);
    EXPECT_TRUE(game->levelScene->dead);
    EXPECT_FALSE(game->gameInProgress);
    EXPECT_EQ(game->previousMode, kModeLevelPlay);
    EXPECT_NE(game->levelScene, nullptr) << "the game-over screen draws the lost level behind it";

    // Seven seconds later the main menu; a new game from there starts afresh.
    run(360, 0.02f);
    EXPECT_EQ(game->mode, kModeMainMenu);
    game->startLevel(0);
    EXPECT_EQ(game->mode, kModeLevelPlay);
    EXPECT_EQ(game->levelScene->health, 6);
    EXPECT_FALSE(game->levelScene->dead);
    EXPECT_TRUE(game->gameInProgress);
}

TEST_F(LevelSessionGame, AFileThatDoesNotLoadReturnsToTheLevelChoiceWithItsMessage) {
    struct Case {
        const char* what;
        const char* message;  // the loader's message box
        std::function<void(DataFolder&)> prepare;
    };
    const std::vector<Case> cases = {
        {"missing level", "[msgbox] ERROR: File not found", [](DataFolder&) {}},
        {"level not a scene file", "[msgbox] ERROR: Not exp file!",
         [](DataFolder& d) { testing_support::writeFileText(d.path() + "/level1.exp", "not a scene"); }},
        {"missing hero scene", "[msgbox] ERROR: File not found",
         [](DataFolder& d) {
             ASSERT_TRUE(d.writeLevel(1, TestLevel(1500)));
             d.remove("pirkel.exp");
         }},
        {"hero scene without the hero", "",
         [](DataFolder& d) {
             ASSERT_TRUE(d.writeLevel(1, TestLevel(1500)));
             d.remove("pirkel.exp");
             fs::copy_file(d.path() + "/level1.exp", d.path() + "/pirkel.exp");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder folder;
        ScopedWorkingFolder inFolder(folder.path());
        c.prepare(folder);
        game->setMode(kModeLevelChoice);
        run(60, 0.02f);
        testing::internal::CaptureStderr();
        tap("Return");
        const std::string printed = testing::internal::GetCapturedStderr();
        if (*c.message != '\0') {
            EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        }
        EXPECT_EQ(game->mode, kModeLevelChoice);
        EXPECT_EQ(game->previousMode, kModeLoading) << "the loading picture fades into the level choice";
        EXPECT_FALSE(game->gameInProgress);
        EXPECT_EQ(game->levelScene, nullptr);
        EXPECT_EQ(game->heroScene, nullptr);
        EXPECT_EQ(game->heroFigure, nullptr);
        EXPECT_EQ(game->session.hero, nullptr);
        EXPECT_EQ(game->music.musicNumber, 3);
        EXPECT_EQ(game->selectedItem, 17);
    }
}

TEST_F(LevelSessionGame, AMissingNextLevelEndsTheGameInTheLevelChoice) {
    ASSERT_TRUE(data.writeLevel(1, TestLevel(1500)));
    startFromTheLevelChoice();
    run(2, 0.02f);
    testing::internal::CaptureStderr();
    reachTheEnd();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("[msgbox] ERROR: File not found"), std::string::npos) << printed;
    EXPECT_EQ(game->mode, kModeLevelChoice);
    EXPECT_EQ(game->availableLevels, 2) << "raised before the file was read";
    EXPECT_EQ(game->levelScene, nullptr);
}

// The game program itself with scripted keys, as a player's replay.
class LevelSessionReplay : public ::testing::Test {
protected:
    std::vector<std::string> runGame(const std::string& keys, int frames) {
        const std::string keyFile = data.path() + "/keys.txt";
        testing_support::writeFileText(keyFile, keys);
        const std::string trace = data.path() + "/trace.jsonl";
        const std::string command = "cd " + data.path() + " && " + testing_support::binDir() + "/pirkel --data " +
                                    data.path() + " --frames " + std::to_string(frames) + " --dt 0.016 --input " +
                                    keyFile + " --trace " + trace + " >/dev/null 2>" + data.path() + "/stderr.txt";
        status = std::system(command.c_str());
        std::ifstream in(trace);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static std::string key(int frame, const char* name, bool down) {
        return std::to_string(frame) + (down ? " down " : " up ") + name + "\n";
    }
    static std::string tap(int frame, const char* name) { return key(frame, name, true) + key(frame + 3, name, false); }

    testing_support::TempSystemRoot root;
    DataFolder data;
    int status = -1;
};

TEST_F(LevelSessionReplay, ThreeLevelsTheOutroTheCreditsAndBackToTheMainMenu) {
    ASSERT_TRUE(data.ok()) << "PIRKEL_DATA_DIR is not set: run through ctest";
    // Level 1: thorns take a whole heart and move the hero on to checkpoint 1,
    // a bramble takes half a heart (health 3), and the hero picks up key item 0.
    ASSERT_TRUE(data.writeLevel(1, TestLevel(560)
                                       .onEnter(240, 260, {{"part", 1.0f}, {kKill, 1.0f}})
                                       .checkpoint(1, 320)
                                       .onEnter(360, 380, {{kHurt, 1.0f}})
                                       .item("ITEM_JOGAR", 440)));
    // Level 2: two meals on a full heart go to the reserve.
    ASSERT_TRUE(data.writeLevel(2, TestLevel(480).item("ITEM_HAMBI", 280).item("ITEM_HAMBI", 380)));
    ASSERT_TRUE(data.writeLevel(3, TestLevel(400)));

    // Main menu: new game, then the first level picture (no progress stored:
    // no intro). Right is held through all three levels; Escape skips the
    // outro, any key ends the credits, and the exit item ends the program.
    const std::string keys = tap(70, "Return") + tap(140, "Return") + key(150, "Right", true) +
                             key(1250, "Right", false) + tap(1300, "Escape") + tap(1400, "A") +
                             tap(1500, "Down") + tap(1520, "Down") + tap(1540, "Return") + tap(1600, "A");
    const auto lines = runGame(keys, 2000);
    ASSERT_EQ(status, 0) << testing_support::readFileText(data.path() + "/stderr.txt");
    ASSERT_FALSE(lines.empty());
    using playtest::traceFlag;
    using playtest::traceNumber;

    // Every stretch of level play: its level, health and reserve at its start
    // and at its end, and whether key item 0 was held.
    struct Stretch {
        int level = -1;
        double firstHealth = 0, firstReserve = 0, lastHealth = 0, lastReserve = 0;
        bool keyAtStart = false, keyLater = false;
        size_t first = 0, last = 0;
    };
    std::vector<Stretch> levels;
    std::vector<int> modes;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int mode = static_cast<int>(traceNumber(lines[i], "mode"));
        if (modes.empty() || modes.back() != mode) modes.push_back(mode);
        if (mode != kModeLevelPlay) continue;
        const int level = static_cast<int>(traceNumber(lines[i], "levelIndex"));
        if (levels.empty() || levels.back().level != level) {
            levels.push_back(Stretch{});
            levels.back().level = level;
            levels.back().first = i;
            levels.back().firstHealth = traceNumber(lines[i], "health");
            levels.back().firstReserve = traceNumber(lines[i], "reserve");
            levels.back().keyAtStart = traceFlag(lines[i], "keyItem0");
        }
        Stretch& s = levels.back();
        s.last = i;
        s.lastHealth = traceNumber(lines[i], "health");
        s.lastReserve = traceNumber(lines[i], "reserve");
        s.keyLater = s.keyLater || traceFlag(lines[i], "keyItem0");
    }
    EXPECT_EQ(modes, (std::vector<int>{kModeMainMenu, kModeLevelChoice, kModeLevelPlay, kModeOutro, kModeCredits,
                                       kModeMainMenu, kModeCredits, kModeQuit}));
    ASSERT_EQ(levels.size(), 3u);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE("level " + std::to_string(n + 1));
        EXPECT_EQ(levels[n].level, n);
        EXPECT_FALSE(levels[n].keyAtStart) << "no key item held at a level start";
        EXPECT_EQ(traceNumber(lines[levels[n].first], "previousMode"), kModeLoading);
        EXPECT_NEAR(traceNumber(lines[levels[n].first], "zoom"), 0.4, 1e-6);
        EXPECT_EQ(traceNumber(lines[levels[n].first], "musicNumber"), 4 + n);
        EXPECT_EQ(traceNumber(lines[levels[n].first], "availableLevels"), n + 1);
        EXPECT_EQ(traceNumber(lines[levels[n].first], "heroX"), kStartX);
    }
    EXPECT_EQ(levels[0].firstHealth, 6);
    EXPECT_EQ(levels[0].firstReserve, 0);
    EXPECT_EQ(levels[0].lastHealth, 3) << "a whole heart and a half";
    EXPECT_TRUE(levels[0].keyLater) << "key item 0 picked up in level 1";
    EXPECT_EQ(levels[1].firstHealth, 6) << "3 carried as 6";
    EXPECT_EQ(levels[1].lastReserve, 2);
    EXPECT_EQ(levels[2].firstHealth, 6);
    EXPECT_EQ(levels[2].firstReserve, 2) << "the reserve carried";

    // The outro of a completed game leads to the credits and the main menu.
    size_t outro = levels[2].last + 1;
    ASSERT_LT(outro, lines.size());
    EXPECT_EQ(traceNumber(lines[outro], "mode"), kModeOutro);
    EXPECT_TRUE(traceFlag(lines[outro], "gameCompleted"));
    EXPECT_FALSE(traceFlag(lines[outro], "gameInProgress"));
    EXPECT_EQ(traceNumber(lines.back(), "availableLevels"), 3);
    EXPECT_LT(lines.size(), 2000u) << "the exit item ended the program";
    EXPECT_EQ(ReadSetting("availlevel"), 3) << "the progress is stored when the game quits";
}

}  // namespace
