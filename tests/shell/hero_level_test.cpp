// The hero in the scene compiler's test level (tests/scenec/levels/hero_level.scene)
// with the bundled hero "pirkel.exp": a replay at a fixed frame time walks,
// runs, jumps standing and running, picks up, carries and puts down the crate,
// saws the log, pulls the lever, slides down the slope, is hurt by the
// bramble, dies in the thorns
// and grows bored; the per-frame trace shows every signal of the animation
// protocol raised by one side and taken back by the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/play/hero_controller.h"
#include "game/scene/creature.h"
#include "tests/play/play_fixtures.h"
#include "tests/shell/shell_fixture.h"

namespace {

using playtest::traceFlag;
using playtest::traceNumber;

constexpr float kDt = 0.02f;     // every frame of the replay
constexpr float kStartX = 200.0f;  // checkpoint 0 of the test level

// Trace names (UTF-8) of the protocol variables.
const char kUgrorhat[] = "b_ugorhat";
const char kUgrasvege[] = "b_ugr\u00e1sv\u00e9ge";
const char kCipelhet[] = "b_cipelhet";
const char kElenged[] = "b_elenged";
const char kFureszelhet[] = "b_f\u0171r\u00e9szelhet";
const char kHalalSignal[] = "hal\u00e1l";
const char kSebez[] = "b_sebez";
const char kUgras[] = "b_ugr\u00e1s";
const char kFutas[] = "b_fut\u00e1s";
const char kMozog[] = "b_mozog";
const char kCsuszas[] = "b_cs\u00fasz\u00e1s";
const char kCipeles[] = "b_cipel\u00e9s";
const char kKapcsolas[] = "Kapcsol\u00e1s";
const char kFureszeles[] = "b_f\u0171r\u00e9szel\u00e9s";
const char kUnatkozas[] = "b_unatkoz\u00e1s";
const char kHalal[] = "b_hal\u00e1l";
const char kForgtilt[] = "b_forgtilt";
const char kTilt[] = "b_tilt";
const char kFuthat[] = "b_futhat";
const char kSebesseg[] = "b_sebess\u00e9g";

// Whether a trace line's "raised" list names `signal`.
bool raised(const std::string& line, const std::string& signal) {
    const size_t at = line.find("\"raised\":[");
    if (at == std::string::npos) return false;
    const size_t end = line.find(']', at);
    return line.substr(at, end - at).find("\"" + signal + "\"") != std::string::npos;
}

// Captures what the game prints while it lives; a test that stops early gets
// its report back on the real stdout, with what was captured on stderr.
class CapturedStdout {
public:
    CapturedStdout() { testing::internal::CaptureStdout(); }
    ~CapturedStdout() {
        if (!taken_) std::fputs(take().c_str(), stderr);
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;
    std::string take() {
        taken_ = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool taken_ = false;
};

// The bundled data with the scene compiler's test level as every level.
class TestLevelsFolder : public LevelDataFolder {
public:
    TestLevelsFolder() : LevelDataFolder(true) {}
};

class HeroLevel : public HeadlessGameInData<TestLevelsFolder> {
protected:
    // The keys held for a stretch of the replay, by name.
    void hold(const std::vector<const char*>& keys) {
        for (const char* key : held) {
            if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return std::string(k) == key; }) ==
                keys.end()) {
                release(key);
            }
        }
        for (const char* key : keys) {
            if (std::find_if(held.begin(), held.end(), [&](const char* k) { return std::string(k) == key; }) ==
                held.end()) {
                press(key);
            }
        }
        held = keys;
    }
    // Runs frames with `keys` held until `done` holds after a frame (true) or
    // `limit` frames have passed (false); every frame goes to the trace.
    bool until(const std::vector<const char*>& keys, const std::function<bool()>& done, int limit) {
        hold(keys);
        for (int i = 0; i < limit; ++i) {
            run(1, kDt);
            trace.push_back(game->traceLine(static_cast<int64_t>(trace.size())));
            if (done()) return true;
        }
        return false;
    }
    void frames(const std::vector<const char*>& keys, int count) {
        until(keys, [] { return false; }, count);
    }
    const game::HeroController& hero() const { return *game->session.hero; }
    double last(const char* name) const { return traceNumber(trace.back(), name); }
    game::Creature& creature(const char* name) const {
        for (const auto& c : game->levelScene->creatures) {
            if (c->name == name) return *c;
        }
        ADD_FAILURE() << "no creature " << name;
        return *game->levelScene->creatures.front();
    }
    float sceneValue(const char* name) const {
        const float* v = game->levelScene->variables.lookup(name);
        return v != nullptr ? *v : -1.0f;
    }

    std::vector<const char*> held;
    std::vector<std::string> trace;
};

TEST_F(HeroLevel, EveryMoveOfTheHeroRaisesAndConsumesItsSignals) {
    CapturedStdout printed;
    game->startLevel(0);
    ASSERT_EQ(game->mode, kModeLevelPlay);
    ASSERT_NE(game->session.hero, nullptr);
    ASSERT_EQ(hero().heroFigure->name, "Pirkel");
    const auto standing = [&] { return !hero().airborne; };

    // The hero drops from above checkpoint 0 onto the ground.
    ASSERT_TRUE(until({}, standing, 100));
    frames({}, 10);
    const float groundY = hero().position.y;
    EXPECT_NEAR(groundY, 852.0f, 1.0f) << "the feet on the ground at y 900";
    EXPECT_EQ(hero().position.x, kStartX);

    // Walk: the walking animation sets the stride.
    ASSERT_TRUE(until({"Right"}, [&] { return hero().position.x >= 260.0f; }, 200)) << "walks";
    EXPECT_EQ(last(kMozog), 1.0);
    EXPECT_EQ(last(kFutas), 0.0);
    EXPECT_FLOAT_EQ(last(kSebesseg), 2.4f);

    // Run: the running animation sets the larger stride and allows a running jump.
    const float walkedTo = hero().position.x;
    ASSERT_TRUE(until({"Right", "Shift"}, [&] { return last(kFuthat) == 1.0; }, 100));
    frames({"Right", "Shift"}, 10);
    EXPECT_EQ(last(kFutas), 1.0);
    EXPECT_FLOAT_EQ(last(kSebesseg), 3.4f);
    EXPECT_GT(hero().position.x, walkedTo + 20.0f);

    // Running jump: Up leaves the ground at once, with no standing-jump request.
    ASSERT_TRUE(until({"Right", "Shift"}, [&] { return last(kFuthat) == 1.0; }, 100));
    const float runJumpX = hero().position.x;
    ASSERT_TRUE(until({"Right", "Shift", "Up"}, [&] { return hero().airborne; }, 1)) << "a running jump at once";
    EXPECT_EQ(last(kUgras), 0.0);
    float top = hero().position.y;
    ASSERT_TRUE(until({"Right", "Shift"}, [&] {
        top = std::min(top, hero().position.y);
        return !hero().airborne;
    }, 200));
    EXPECT_LT(top, groundY - 100.0f) << "it rose";
    EXPECT_GT(hero().position.x, runJumpX + 60.0f) << "it flew forwards";
    EXPECT_LT(hero().position.x, 560.0f) << "short of the crate";

    // Standing jumps, twice: the second shows that the jump's end was signalled.
    for (int jump = 0; jump < 2; ++jump) {
        SCOPED_TRACE("standing jump " + std::to_string(jump + 1));
        frames({}, 30);
        ASSERT_FALSE(hero().airborne);
        const size_t from = trace.size();
        ASSERT_TRUE(until({"Up"}, [&] { return hero().airborne; }, 100)) << "the crouch ends in a take-off";
        EXPECT_TRUE(raised(trace.back(), kUgrorhat));
        EXPECT_EQ(last(kUgrorhat), 0.0);
        EXPECT_EQ(last(kUgras), 1.0) << "asked for until the landing";
        ASSERT_TRUE(until({}, [&] { return raised(trace.back(), kUgrasvege); }, 200)) << "the landing ends the jump";
        EXPECT_EQ(last(kUgrasvege), 0.0);
        EXPECT_EQ(last(kUgras), 0.0);
        EXPECT_FALSE(hero().airborne);
        EXPECT_TRUE(std::any_of(trace.begin() + static_cast<long>(from), trace.end(),
                                [&](const std::string& l) { return traceNumber(l, kUgras) == 1.0; }));
    }

    // Pick up the crate: the hero walks up to it and bends.
    game::Creature& crate = creature("0crate");
    ASSERT_TRUE(until({"Right"}, [&] { return crate.x - hero().position.x < 45.0f; }, 300)) << "reaches the crate";
    ASSERT_TRUE(until({"Down"}, [&] { return hero().carried != nullptr; }, 5));
    EXPECT_EQ(hero().carried, &crate);
    ASSERT_TRUE(until({}, [&] { return raised(trace.back(), kCipelhet); }, 200)) << "the hands grasp";
    EXPECT_EQ(last(kCipelhet), 0.0);
    EXPECT_TRUE(traceFlag(trace.back(), "movePhase"));
    frames({}, 20);
    EXPECT_FALSE(hero().movePhase);
    EXPECT_LT(crate.y, 876.0f - 10.0f) << "held up";

    // Carry it to the right.
    const float carryFrom = hero().position.x;
    ASSERT_TRUE(until({"Right"}, [&] { return hero().position.x >= carryFrom + 100.0f; }, 300)) << "carries";
    EXPECT_EQ(last(kCipeles), 1.0);
    EXPECT_FLOAT_EQ(last(kSebesseg), 1.6f) << "the carrying stride";
    EXPECT_GT(crate.x, hero().position.x) << "in front";

    // Turn round with it and put it down behind, out of the way: the turn
    // lock holds until the hands have opened.
    ASSERT_TRUE(until({"Left"}, [&] { return hero().facingLeft; }, 5));
    frames({}, 5);
    EXPECT_LT(crate.x, hero().position.x) << "turned with the hero";
    ASSERT_TRUE(until({"Down"}, [&] { return last(kForgtilt) == 1.0; }, 5));
    ASSERT_TRUE(until({}, [&] { return raised(trace.back(), kElenged); }, 200)) << "the hands open";
    EXPECT_EQ(last(kElenged), 0.0);
    EXPECT_EQ(hero().carried, nullptr);
    ASSERT_TRUE(until({}, [&] { return last(kForgtilt) == 0.0; }, 200)) << "the put-down ends";
    frames({}, 50);
    EXPECT_NEAR(crate.y, 876.0f, 1.0f) << "on the ground";
    EXPECT_LT(crate.x, hero().position.x);
    EXPECT_GT(crate.x, carryFrom);

    // Pull the lever: step into its zone and press Space.
    ASSERT_TRUE(until({"Right"}, [&] { return hero().position.x >= 890.0f; }, 300))
        << "reaches the lever: at " << hero().position.x << ", the crate at " << crate.x;
    frames({}, 5);
    ASSERT_TRUE(until({"Space"}, [&] { return last(kTilt) == 1.0; }, 20)) << "the switching animation locks the keys";
    EXPECT_EQ(last(kKapcsolas), 1.0);
    ASSERT_TRUE(until({}, [&] { return last(kTilt) == 0.0; }, 200)) << "and lets them go";
    EXPECT_EQ(sceneValue("LEVER_ON"), 1.0f) << "the lever turned on";

    // Saw the log: Ctrl in front of it until the saw bites.
    game::Creature& log = creature("0log");
    ASSERT_TRUE(until({"Right"}, [&] { return log.x - hero().position.x < 45.0f; }, 300)) << "reaches the log";
    ASSERT_TRUE(until({"Ctrl"}, [&] { return raised(trace.back(), kFureszelhet); }, 200)) << "the saw bites";
    EXPECT_EQ(last(kFureszelhet), 0.0);
    EXPECT_EQ(last(kFureszeles), 1.0);
    EXPECT_TRUE(log.breaking) << "the bite breaks the log";
    frames({}, 10);
    EXPECT_EQ(last(kFureszeles), 0.0);
    ASSERT_TRUE(until({}, [&] { return !log.solid; }, 500)) << "the log is gone";

    // Slide down the slope past x 1400.
    ASSERT_TRUE(until({"Right"}, [&] { return hero().sliding != 0.0f; }, 300)) << "slides";
    EXPECT_EQ(last(kMozog), 0.0);
    ASSERT_TRUE(until({}, [&] { return last(kCsuszas) == 1.0; }, 5));
    ASSERT_TRUE(until({}, [&] { return hero().sliding == 0.0f && !hero().airborne; }, 300)) << "down the slope";
    EXPECT_GT(hero().position.x, 1700.0f);
    EXPECT_GT(hero().position.y, 1000.0f) << "on the lower ground";
    frames({}, 5);
    EXPECT_EQ(last(kCsuszas), 0.0);

    // Through the bramble: the level raises "b_sebez" once, half a heart goes.
    const int32_t beforeBramble = game->levelScene->health;
    ASSERT_TRUE(until({"Right"}, [&] { return raised(trace.back(), kSebez); }, 300)) << "walks into the bramble";
    EXPECT_EQ(last(kSebez), 0.0);
    EXPECT_FALSE(hero().dying) << "an odd health left";
    ASSERT_TRUE(until({"Right"}, [&] { return hero().position.x >= 2050.0f; }, 100)) << "and out of it";
    EXPECT_EQ(game->levelScene->health, beforeBramble - 1);

    // Up the step at x 2200 with a running jump.
    ASSERT_TRUE(until({"Right"}, [&] { return hero().position.x >= 2150.0f; }, 200)) << "walks up to the step";
    ASSERT_TRUE(until({"Right", "Shift"}, [&] { return last(kFuthat) == 1.0; }, 100));
    ASSERT_TRUE(until({"Right", "Shift", "Up"}, [&] { return hero().airborne; }, 1));
    ASSERT_TRUE(until({"Right", "Shift"}, [&] { return !hero().airborne; }, 200));
    EXPECT_GT(hero().position.x, 2200.0f);
    EXPECT_NEAR(hero().position.y, 1040.0f - 48.0f, 1.0f) << "on the step";

    // Die in the thorns beyond it: the level raises "halál", the controller
    // runs the death sequence and brings the hero back to checkpoint 0.
    const int32_t health = game->levelScene->health;
    ASSERT_TRUE(until({"Right"}, [&] { return raised(trace.back(), kHalalSignal); }, 800))
        << "steps into the thorns: at " << hero().position.x << ", " << hero().position.y;
    EXPECT_EQ(last(kHalalSignal), 0.0);
    EXPECT_EQ(last(kHalal), 1.0);
    EXPECT_TRUE(hero().dying);
    EXPECT_LT(game->levelScene->health, health);
    ASSERT_TRUE(until({}, [&] { return !hero().dying; }, 500)) << "respawns";
    EXPECT_EQ(last(kHalal), 0.0);
    EXPECT_NEAR(hero().position.x, kStartX, 1.0f);
    frames({}, 50);
    EXPECT_FALSE(hero().dying) << "the thorns kept pricking during the sequence, to no effect after it";
    EXPECT_EQ(last(kHalalSignal), 0.0);
    EXPECT_EQ(game->levelScene->health, health - 2) << "one whole heart";

    // Bored after 30 s without a key; the idle cycle restarts at 33 s.
    ASSERT_TRUE(until({}, [&] { return last(kUnatkozas) == 1.0; }, 1600)) << "grows bored";
    ASSERT_TRUE(until({}, [&] { return last(kUnatkozas) == 0.0; }, 200)) << "and wakes";

    const std::string messages = printed.take();
    EXPECT_EQ(messages.find("Variable not found"), std::string::npos) << messages;

    // Over the whole replay: each signal the data raises was seen raised when
    // the controller's frame began and reset by the end of that frame, save
    // in the frames of a death sequence, which do nothing else.
    for (const char* signal : {kUgrorhat, kUgrasvege, kCipelhet, kElenged, kFureszelhet, kSebez, kHalalSignal}) {
        SCOPED_TRACE(signal);
        int raisedFrames = 0, left = 0;
        for (size_t i = 1; i < trace.size(); ++i) {
            if (!raised(trace[i], signal)) continue;
            ++raisedFrames;
            if (traceNumber(trace[i], signal) != 0.0 && !traceFlag(trace[i - 1], "dying")) ++left;
        }
        EXPECT_GT(raisedFrames, 0);
        EXPECT_EQ(left, 0) << "consumed in the frame that found it";
    }
    // ... and each flag either side holds went up and came down again.
    for (const char* flag : {kUgras, kFutas, kMozog, kCsuszas, kCipeles, kKapcsolas, kFureszeles, kUnatkozas, kHalal,
                             kForgtilt, kTilt, kFuthat}) {
        SCOPED_TRACE(flag);
        bool up = false, downAfter = false;
        for (const std::string& line : trace) {
            const double v = traceNumber(line, flag);
            if (v == 1.0) up = true;
            if (up && v == 0.0) downAfter = true;
        }
        EXPECT_TRUE(up);
        EXPECT_TRUE(downAfter);
    }
}

}  // namespace
