// Level play in the running game: the level scene's frame result leads to the
// outro or the game-over screen, and the trace shows the scene's values while
// a level plays.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/shell/trace.h"
#include "tests/shell/shell_fixture.h"

namespace {

class LevelPlay : public HeadlessGame {
protected:
    // A level scene whose hero stands at (heroX, 500) and whose end flag is at (1000, 500).
    std::unique_ptr<game::Scene> levelScene(float heroX) {
        auto scene = std::make_unique<game::Scene>();
        scene->width = 2000;
        scene->height = 1000;
        scene->hero = addFigure(*scene, "Pirkel", heroX, 500.0f);
        scene->endFlag = addFigure(*scene, "FLAG_END", 1000.0f, 500.0f);
        return scene;
    }
    static game::Figure* addFigure(game::Scene& scene, const std::string& name, float x, float y) {
        auto f = std::make_shared<game::Figure>();
        f->name = name;
        f->owner = &scene;
        f->variables.create("x", x);
        f->variables.create("y", y);
        scene.figures.push_back(f);
        return f.get();
    }
    void enterLevelPlay(int level, float heroX) {
        game->setLevelScene(levelScene(heroX));
        game->levelIndex = level;
        game->gameInProgress = true;
        game->setMode(kModeLevelPlay);
        game->fade = 0.0f;
        run(1, 0.0f);
    }
};

// The next level is the level session's (level_session_test.cpp).
TEST_F(LevelPlay, SceneResultsLeadToTheOutroOrGameOver) {
    enterLevelPlay(0, 100.0f);
    EXPECT_EQ(game->lastSceneResult, 0);
    EXPECT_EQ(game->mode, kModeLevelPlay);

    enterLevelPlay(2, 999.0f);
    EXPECT_EQ(game->mode, kModeOutro) << "the last level leads to the outro";
    EXPECT_TRUE(game->gameCompleted);
    EXPECT_FALSE(game->gameInProgress);

    enterLevelPlay(1, 100.0f);
    game->levelScene->dead = true;
    run(1, 0.02f);
    EXPECT_EQ(game->lastSceneResult, 2);
    EXPECT_EQ(game->mode, kModeGameOver);
    EXPECT_FALSE(game->gameInProgress);
}

TEST_F(LevelPlay, TraceShowsTheScenesValuesOnlyWhileALevelPlays) {
    EXPECT_EQ(traceLine(0, *game).find("\"health\""), std::string::npos) << "not in the menus";
    enterLevelPlay(0, 100.0f);
    game->levelScene->health = 7;
    game->levelScene->reserve = 2;
    game->dialogue.keyItems = {false, true, false};
    game->dialogue.overlayFade = 0.5f;
    run(1, 0.02f);
    const std::string line = traceLine(1, *game);
    for (const char* field : {"\"health\":7", "\"reserve\":2", "\"keyItem0\":false", "\"keyItem1\":true",
                              "\"keyItem2\":false", "\"overlayFade\":0.5", "\"overlayActive\":true",
                              "\"sceneResult\":0"}) {
        EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
    }
}

}  // namespace
