// The whole game as a player plays it, headless through the Game itself: the
// main menu's new game, the level choice, the three bundled levels by their
// replays (each level started by the level session when the one before is
// finished), the outro and the credits, back to the main menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/game.h"
#include "game/shell/renderer.h"
#include "tests/common/test_support.h"
#include "tests/levels/level_run.h"

namespace {

using testing_support::envText;
using testing_support::readFileText;

// The Game on a small headless window, reading the bundled data, in a fresh system root.
class GameRun : public leveltest::ReplayDriver {
public:
    explicit GameRun(const std::string& dataDir) {
        if (chdir(dataDir.c_str()) != 0) return;
        renderer_ = std::make_unique<Renderer>();
        if (!renderer_->createWindow() || !renderer_->open(160, 120, 32, false)) return;
        renderer_->window.useVirtualClock(true);
        game_ = std::make_unique<Game>();
        game_->renderer = renderer_.get();
        game_->init(renderer_->window);
        renderer_->window.keyboard().setForeground(true);
        ok_ = true;
    }
    ~GameRun() override {
        game_.reset();
        if (renderer_) renderer_->shutdown();
    }

    bool ok() const { return ok_; }
    const std::vector<int32_t>& modes() const { return modes_; }  // each mode in the order entered
    bool completedAtOutro() const { return completedAtOutro_; }  // the outro showed a completed game
    Game& game() { return *game_; }

protected:
    // A finished level shows as the next level or the outro starting in the same frame.
    int32_t frame(float dt) override {
        const int32_t level = game_->levelIndex;
        const bool playing = game_->mode == kModeLevelPlay;
        renderer_->window.advanceVirtualClock(static_cast<uint32_t>(dt * 1000.0f));
        renderer_->clear();
        game_->frame(dt);
        if (modes_.empty() || modes_.back() != game_->mode) modes_.push_back(game_->mode);
        if (game_->mode == kModeOutro) completedAtOutro_ = game_->gameCompleted;
        if (!playing) return 0;
        if (game_->mode == kModeGameOver) return 2;
        if (game_->mode == kModeOutro || game_->levelIndex != level) return 1;
        return 0;
    }
    game::Scene* levelScene() override {
        return game_->mode == kModeLevelPlay ? game_->levelScene.get() : nullptr;
    }
    game::HeroController* heroController() override {
        return game_->mode == kModeLevelPlay ? game_->session.hero.get() : nullptr;
    }
    platform::KeyboardDevice& keyboardDevice() override { return renderer_->window.keyboard(); }
    Renderer& shotRenderer() override { return *renderer_; }

private:
    testing_support::TempSystemRoot root_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Game> game_;
    std::vector<int32_t> modes_;
    bool completedAtOutro_ = false;
    bool ok_ = false;
};

TEST(GameReplay, FromTheMainMenuThroughTheThreeLevelsToTheCredits) {
    const float dt = 1.0f / 60.0f;
    GameRun run(envText("PIRKEL_DATA_DIR"));
    ASSERT_TRUE(run.ok());
    testing::internal::CaptureStdout();

    // New game; no progress is stored, so the level choice follows at once.
    leveltest::ReplayResult menu = run.replay("- 70\nReturn 3\n- 67\nReturn 3\n- 5\n", dt, "");
    std::vector<leveltest::ReplayResult> levels;
    for (int n = 1; n <= 3; ++n) {
        const std::string text = readFileText(envText("PIRKEL_REPLAY_DIR") + "/level" + std::to_string(n) + ".replay");
        levels.push_back(run.replay(text, dt, ""));
        run.releaseKeys();
        if (levels.back().sceneResult != 1) break;
    }
    // Escape skips the outro; a key ends the credits.
    leveltest::ReplayResult end = run.replay("- 60\nEscape 3\n- 100\nA 3\n- 60\n", dt, "");
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(menu.error, "");
    ASSERT_EQ(levels.size(), 3u) << "level " << levels.size() << " was not finished\n" << levels.back().error << "\n"
                                 << levels.back().log;
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].error, "") << "level " << i + 1 << "\n" << levels[i].log;
        EXPECT_EQ(levels[i].sceneResult, 1) << "level " << i + 1 << "\n" << levels[i].log;
    }
    EXPECT_EQ(end.error, "");
    EXPECT_EQ(run.modes(), (std::vector<int32_t>{kModeMainMenu, kModeLevelChoice, kModeLevelPlay, kModeOutro,
                                                 kModeCredits, kModeMainMenu}));
    EXPECT_TRUE(run.completedAtOutro());
    EXPECT_EQ(run.game().availableLevels, 3);
    EXPECT_EQ(out.find("not found"), std::string::npos) << out;
}

}  // namespace
