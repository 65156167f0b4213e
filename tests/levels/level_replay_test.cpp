// Each bundled level is played from checkpoint 0 to its end flag by a replay
// of the keys a person presses (walking, running, jumping, carrying, sawing,
// switching and talking; no free flight), at a fixed 60 frames a second.
// The replay must use the level's mechanics on the way, and no figure may
// ask for a variable the level does not define.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "game/scene/creature.h"
#include "game/scene/scene.h"
#include "tests/common/test_support.h"
#include "tests/levels/level_run.h"

namespace {

using testing_support::envText;
using testing_support::readFileText;

// Where a stack of two creatures must stand at the end: between left and right.
struct StackPlace {
    float left = 0.0f;   // leftmost centre x; 0 when the level asks for no stack
    float right = 0.0f;  // rightmost centre x
};

struct LevelCase {
    int32_t index;             // level index
    const char* replay;        // replay file
    const char* variables[3];  // scene variables the way through sets to 1 (the mechanics used)
    StackPlace stack;          // where the replay stacks two creatures to climb
};

// True when one solid creature between the place's bounds rests on another
// there; `where` lists every creature's centre for the failure message.
bool stackedAt(const game::Scene& scene, const StackPlace& place, std::string& where) {
    const float s = scene.body.creatureSize;
    bool found = false;
    for (const auto& upper : scene.creatures) {
        char at[80];
        std::snprintf(at, sizeof at, "%s at (%.0f, %.0f)\n", upper->name.c_str(), upper->x, upper->y);
        where += at;
        if (!upper->solid || upper->x < place.left || upper->x > place.right) continue;
        for (const auto& lower : scene.creatures) {
            if (lower == upper || !lower->solid || lower->x < place.left || lower->x > place.right) continue;
            const bool above = std::fabs(lower->y - upper->y - s) <= 1.0f && std::fabs(lower->x - upper->x) < s;
            const bool resting = upper->supporterA == lower.get() || upper->supporterB == lower.get();
            if (above && resting) found = true;
        }
    }
    return found;
}

class LevelReplay : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelReplay, ReachesTheEndFlagWithThePlayersKeys) {
    const LevelCase& c = GetParam();
    // Pictures only when asked for: a small window plays several times faster.
    const std::string shotDir = envText("PIRKEL_SHOT_DIR");
    leveltest::LevelRun run(envText("PIRKEL_DATA_DIR"), shotDir.empty() ? 160 : 800, shotDir.empty() ? 120 : 600);
    ASSERT_TRUE(run.ok());
    const std::string text = readFileText(envText("PIRKEL_REPLAY_DIR") + "/" + c.replay);
    ASSERT_FALSE(text.empty()) << c.replay;

    testing::internal::CaptureStdout();
    const bool started = run.start(c.index);
    const leveltest::ReplayResult r = started ? run.replay(text, 1.0f / 60.0f, shotDir) : leveltest::ReplayResult();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);

    EXPECT_EQ(r.error, "") << r.log;
    EXPECT_EQ(r.sceneResult, 1) << "the end flag was not reached\n" << r.log;
    EXPECT_EQ(out.find("not found"), std::string::npos) << out;
    for (const char* name : c.variables) {
        if (name == nullptr) continue;
        const float* v = run.scene().variables.lookup(leveltest::sceneName(name));
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(*v, 1.0f) << name << " was not reached on the way\n" << r.log;
    }
    if (c.stack.right > c.stack.left) {
        std::string where;
        EXPECT_TRUE(stackedAt(run.scene(), c.stack, where)) << "no crate stands on another at the place\n" << where;
    }
    std::printf("%s: %lld frames (%.1f s of play)\n", c.replay, static_cast<long long>(r.frames), r.frames / 60.0);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelReplay,
                         testing::Values(LevelCase{0, "level1.replay", {"TALKED", "ITEM_JOGAR", nullptr}, {5140.0f, 5200.0f}},
                                         LevelCase{1, "level2.replay", {"ITEM_FOAGASKEREK", "GÉP_JÁR", nullptr}, {}},
                                         LevelCase{2, "level3.replay", {"TALÁLKOZTAK", "ITEM_WC", "ELMENT"}, {}}),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                             return "Level" + std::to_string(info.param.index + 1);
                         });

}  // namespace
