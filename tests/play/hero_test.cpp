// The hero controller in scenarios: levels written with the scene writer,
// run headless with a fixed frame time and scripted keys, checked through
// the hero's trace lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/play/hero_controller.h"
#include "game/play/hero_variables.h"
#include "game/scene/figure.h"
#include "tests/play/play_fixtures.h"

namespace {

using playtest::HeroRun;
using playtest::Level;
using playtest::traceFlag;
using playtest::traceNumber;

// Most levels here lay one wall along this y, 4000 units wide, with the hero standing on it.
constexpr float kFloor = 1000.0f;           // y of the usual floor
constexpr float kStanding = kFloor - 48.0f;  // the hero's y standing on it

// Builds the usual floor with the hero at x 500 on it. The stride goes into "b_sebess\xE9g" after
// hero() has added the controller variables, so variable() overwrites a default rather than adding
// a duplicate. A stride of 0 keeps walking keys from moving the hero.
Level flatLevel(float stride = 0.0f) {
    Level level;
    level.wall(0, 1000, 4000, 1000).hero(500, kFloor).variable("b_sebess\xE9g", stride);
    return level;
}

// Index f holds frame f, because finishFrame appends exactly one trace line per frame. A field
// missing from a line comes back as NaN.
std::vector<double> column(const HeroRun& run, const char* name) {
    std::vector<double> values;
    for (const std::string& line : run.trace) values.push_back(traceNumber(line, name));
    return values;
}

// Reads front() first, so the vector must not be empty. Smaller y is higher here: the floor at
// 1000 lies below a jump's apex near 832. So this gives the highest point.
double minimum(const std::vector<double>& values) {
    double m = values.front();
    for (double v : values) m = std::min(m, v);
    return m;
}

TEST(HeroWalk, TheStrideIsADistancePerFrameWhateverTheFrameTime) {
    // The same key script runs at three frame times; the per-frame step must come out the same at
    // each.
    for (const float dt : {1.0f / 60.0f, 1.0f / 25.0f, 0.1f}) {
        HeroRun run(flatLevel(10.0f), "0 down Right\n20 up Right\n");
        ASSERT_TRUE(run.ok());
        // Right is held from frame 0 and released at frame 20, giving 25 frames.
        run.run(25, dt);
        const auto x = column(run, "heroX");
        // Each frame moves with the walk factor the previous frame's keys left.
        EXPECT_DOUBLE_EQ(x[0] - 500.0, 3.0) << "dt " << dt << ": no key was held before frame 0";
        // With stride 10, a held key moves 7 and no key moves 3. Right goes up at frame 20, yet
        // frame 20 still moves 7 because it uses frame 19's keys. Frames 21 to 24 fall back to 3.
        for (int f = 1; f <= 20; ++f) EXPECT_NEAR(x[f] - x[f - 1], 7.0, 1e-3) << "dt " << dt << " frame " << f;
        for (int f = 21; f < 25; ++f) EXPECT_NEAR(x[f] - x[f - 1], 3.0, 1e-3) << "dt " << dt << " frame " << f;
        // On a flat floor, every frame keeps the standing y and stays grounded.
        for (const std::string& line : run.trace) {
            EXPECT_EQ(traceNumber(line, "heroY"), kStanding) << line;
            EXPECT_FALSE(traceFlag(line, "airborne")) << line;
        }
        // The traced b_mozog is 1 in the middle of the walk and 0 by frame 22, two frames after
        // the release.
        EXPECT_EQ(traceNumber(run.trace[5], "b_mozog"), 1.0);
        EXPECT_EQ(traceNumber(run.trace[22], "b_mozog"), 0.0);
        EXPECT_FALSE(traceFlag(run.trace[22], "facingLeft"));
    }
}

TEST(HeroWalk, LeftTurnsAndMirrorsTheFigureAndBothKeysGoRight) {
    // Left goes down at frame 0, and Right is added at frame 3 while Left is still held.
    HeroRun run(flatLevel(10.0f), "0 down Left\n3 down Right\n");
    ASSERT_TRUE(run.ok());
    run.run(2, 1.0f / 60.0f);
    EXPECT_TRUE(traceFlag(run.trace[1], "facingLeft"));
    // Facing left is also written to the hero figure's "mirror" variable.
    EXPECT_EQ(run.scene.hero->value("mirror"), 1.0f);
    EXPECT_NEAR(traceNumber(run.trace[1], "heroX") - traceNumber(run.trace[0], "heroX"), -7.0, 1e-3);
    // Three more frames reach frame 4, the first frame that moves with both keys of frame 3.
    run.run(3, 1.0f / 60.0f);
    EXPECT_FALSE(traceFlag(run.trace[4], "facingLeft")) << "with both keys held, Right wins";
    EXPECT_NEAR(traceNumber(run.trace[4], "heroX") - traceNumber(run.trace[3], "heroX"), 7.0, 1e-3);
}

TEST(HeroJump, StandingAndRunningJumpsReachTheSameHeightWithDifferentFallReferences) {
    const float dt = 1.0f / 60.0f;
    // With flatLevel() the stride is 0, so holding Up produces only the jump.
    HeroRun standing(flatLevel(), "0 down Up\n");
    ASSERT_TRUE(standing.ok());
    // From now on, each frame turns a jump request of 1 into the take-off signal before the scene
    // is stepped.
    standing.animateJumps();
    standing.run(1, dt);
    EXPECT_EQ(standing.var(game::herovar::kJump), 1.0f) << "Up asks the animation for a jump";
    EXPECT_FALSE(standing.hero.airborne) << "the take-off waits for the animation";
    // In the second frame the hook consumes the request set in the first frame and raises
    // take-off, so the hero leaves the ground.
    standing.run(1, dt);
    ASSERT_TRUE(standing.hero.airborne);
    EXPECT_FLOAT_EQ(standing.hero.fallReference, kStanding - 120.0f);

    Level runningLevel = flatLevel();
    // With b_futhat at 1, the same Up key makes a running jump that needs no take-off signal.
    runningLevel.variable("b_futhat", 1.0f);
    HeroRun running(runningLevel, "0 down Up\n");
    ASSERT_TRUE(running.ok());
    running.run(1, dt);
    ASSERT_TRUE(running.hero.airborne) << "a running jump starts at once";
    EXPECT_FLOAT_EQ(running.hero.fallReference, kStanding);

    // Standing has run 2 frames and running 1, so 70 and 71 more frames bring both traces to 72
    // frames.
    standing.run(70, dt);
    running.run(71, dt);
    const double apexStanding = minimum(column(standing, "heroY"));
    const double apexRunning = minimum(column(running, "heroY"));
    EXPECT_EQ(apexStanding, apexRunning);
    // The apex lies about 120 above the standing y of 952, within 4 units.
    EXPECT_NEAR(apexStanding, kStanding - 120.0, 4.0) << "a jump reaches 2.5 S";
    // Both have landed; Up is still held and asks for nothing more.
    for (HeroRun* run : {&standing, &running}) {
        EXPECT_FALSE(run->hero.airborne);
        EXPECT_EQ(run->hero.position.y, kStanding);
        EXPECT_EQ(run->var(game::herovar::kJump), 0.0f) << "holding Up repeats no jump";
        EXPECT_EQ(run->hero.verticalSpeed, 0.0f);
    }
}

TEST(HeroJump, ANewStandingJumpNeedsUpAgainAndTheEndOfTheLastJump) {
    const float dt = 1.0f / 60.0f;
    // Up goes down at 0, up at 80, down at 82, up at 84 and down again at 90.
    HeroRun run(flatLevel(), "0 down Up\n80 up Up\n82 down Up\n84 up Up\n90 down Up\n");
    ASSERT_TRUE(run.ok());
    run.animateJumps();
    // Nothing in this run raises the end signal, so jumpEnded stays false after the landing.
    run.run(80, dt);
    ASSERT_FALSE(run.hero.airborne) << "landed";
    EXPECT_FALSE(run.hero.jumpEnded);
    // Frames 80 to 83: the new press at 82 asks for nothing, because the last jump has not ended.
    run.run(4, dt);
    EXPECT_EQ(run.var(game::herovar::kJump), 0.0f) << "the last jump animation has not ended";
    EXPECT_FALSE(run.hero.airborne);
    // The end signal is raised by hand here.
    run.setVar(game::herovar::kJumpEnd, 1.0f);
    // Frames 84 to 91: Up is released at 84 and pressed at 90, after the signal, and this time the
    // hero jumps.
    run.run(8, dt);
    EXPECT_EQ(run.var(game::herovar::kJumpEnd), 0.0f) << "the end signal is consumed";
    EXPECT_TRUE(run.hero.airborne) << "Up pressed again after the end signal jumps";
}

TEST(HeroJump, LeavingACreatureUnderTheFeetForgetsIt) {
    const float dt = 1.0f / 60.0f;
    struct Case {
        const char* what;
        const char* keys;
        float runningJump;  // "b_futhat"
        float stride;       // "b_sebess\xE9g"
        bool atTakeOff;     // forgotten in the frame that leaves the ground
    };
    const Case cases[] = {
        {"standing jump", "2 down Up\n", 0.0f, 0.0f, true},
        {"running jump", "2 down Up\n", 1.0f, 0.0f, false},
        {"walking off its edge", "2 down Right\n", 0.0f, 10.0f, true},
    };
    for (const Case& c : cases) {
        Level level;
        // The hero's feet are at 952. The creature below is 48 tall and centred at 976, so its top
        // is also at 952 and the hero stands on it.
        level.wall(0, 1000, 4000, 1000).hero(500, kFloor - 48.0f);
        level.variable("b_sebess\xE9g", c.stride).variable("b_futhat", c.runningJump);
        level.creature("0box", 500, 1000);
        HeroRun run(level, c.keys);
        ASSERT_TRUE(run.ok());
        run.animateJumps();
        // Both scripts press their key at frame 2, so the first two frames only settle the hero on
        // the creature.
        run.run(2, dt);
        ASSERT_EQ(run.hero.standingCreature, run.scene.creatures[0].get()) << c.what;
        // Steps one frame at a time, at most 20, until the hero leaves the ground. This leaves
        // room for the take-off signal or for walking off the edge.
        for (int i = 0; i < 20 && !run.hero.airborne; ++i) run.run(1, dt);
        ASSERT_TRUE(run.hero.airborne) << c.what;
        // A running jump leaves both for the start of the next frame in the air.
        if (c.atTakeOff) {
            EXPECT_EQ(run.hero.standingCreature, nullptr) << c.what;
        }
        run.run(1, dt);
        ASSERT_TRUE(run.hero.airborne) << c.what;
        EXPECT_EQ(run.hero.standingCreature, nullptr) << c.what << ": in the air";
        EXPECT_EQ(run.hero.standingFigure, nullptr) << c.what << ": in the air";
    }
}

TEST(HeroJump, AFrameOfZeroSecondsMovesNothingInTheAirAndDoesNotSlide) {
    Level air;
    // The feet start 300 above the floor, so the hero is falling from the first frame.
    air.wall(0, 1000, 4000, 1000).hero(500, 700.0f);
    HeroRun falling(air, "0 down Right\n");
    ASSERT_TRUE(falling.ok());
    falling.run(3, 1.0f / 60.0f);
    ASSERT_TRUE(falling.hero.airborne);
    const game::Vec2 before = falling.hero.position;
    // Two frames of 0 s must leave the position exactly unchanged.
    falling.run(2, 0.0f);
    EXPECT_EQ(falling.hero.position, before);

    Level ramp;
    // The ramp rises 466 over 1000 units, as in the sliding ramp case. The feet at 767 sit on its
    // midpoint, 1000 − 233.
    ramp.wall(1000, 1000, 2000, 534).hero(1500, 767.0f);
    HeroRun sliding(ramp);
    ASSERT_TRUE(sliding.ok());
    sliding.run(3, 1.0f / 60.0f);
    ASSERT_EQ(sliding.hero.sliding, 1.0f);
    const float x = sliding.hero.position.x;
    // A zero frame time also stops the slide from moving x.
    sliding.run(2, 0.0f);
    EXPECT_EQ(sliding.hero.position.x, x);
}

TEST(HeroJump, InTheAirLeftAndRightMoveAtAirSpeedAndRunningIsFaster) {
    const float dt = 0.02f;
    for (const float run : {0.0f, 1.0f}) {
        Level level = flatLevel();
        // b_futhat at 1 makes the take-off immediate. b_fut\xE1s starts at 0, and kRun is then set
        // directly between frames.
        level.variable("b_futhat", 1.0f).variable("b_fut\xE1s", 0.0f);
        HeroRun hero(level, "0 down Up\n1 down Right\n");
        ASSERT_TRUE(hero.ok());
        hero.run(1, dt);
        // The run value is set after take-off and before Right is first stepped.
        hero.setVar(game::herovar::kRun, run);
        hero.run(1, dt);
        ASSERT_TRUE(hero.hero.airborne);
        // Air speed is 100 units per second, or 140 with running. At 0.02 s per frame, frame 1
        // moves 2.0 or 2.8.
        EXPECT_NEAR(hero.hero.position.x - 500.0f, (run == 1.0f ? 140.0f : 100.0f) * dt, 1e-3f) << "b_futás " << run;
    }
}

TEST(HeroGround, SmallDropsAreFollowedAndADeepStepStartsAFall) {
    struct Case {
        uint32_t drop;
        bool airborneAfter;
        float yAfter;  // y once the hero stands beyond the step
    };
    const Case cases[] = {{1, false, kStanding + 1}, {3, false, kStanding + 3}, {4, false, kStanding + 4},
                          {5, true, 0.0f}, {6, true, 0.0f}};
    for (const Case& c : cases) {
        Level level;
        // The second floor starts at x 1000, drop units lower; y grows downward.
        level.wall(0, 1000, 1000, 1000).wall(1000, 1000 + c.drop, 3000, 1000 + c.drop);
        level.hero(980, kFloor).variable("b_sebess\xE9g", 10.0f);
        HeroRun run(level, "0 down Right\n");
        ASSERT_TRUE(run.ok());
        // Frame 0 moves 3 and frames 1 to 4 move 7 each: 980 + 3 + 28 = 1011, beyond the step.
        run.run(5, 1.0f / 60.0f);
        ASSERT_GT(run.hero.position.x, 1000.0f) << "drop " << c.drop;
        EXPECT_EQ(run.hero.airborne, c.airborneAfter) << "drop " << c.drop;
        if (!c.airborneAfter) {
            // A followed drop lowers the standing y by exactly the drop, for example 952 + 4 =
            // 956.
            EXPECT_EQ(run.hero.position.y, c.yAfter) << "drop " << c.drop;
        }
    }
}

TEST(HeroGround, ANarrowDipIsBridgedByTheEdgeCheck) {
    // A 6-unit dip 20 units wide: neither settle nor lift finds it, but there
    // is ground one body width ahead and behind.
    Level level;
    // The dip is 6 units deep and runs from x 1000 to 1020.
    level.wall(0, 1000, 1000, 1000).wall(1000, 1006, 1020, 1006).wall(1020, 1000, 3000, 1000);
    // The hero's centre is over the middle of the dip.
    level.hero(1010, kFloor);
    HeroRun run(level);
    ASSERT_TRUE(run.ok());
    run.run(3, 1.0f / 60.0f);
    EXPECT_FALSE(run.hero.airborne);
    EXPECT_EQ(run.hero.position.y, kStanding);
}

TEST(HeroGround, AFloorCrossingTheBodyLiftsTheHeroInOneFrame) {
    Level level = flatLevel();
    // The hero's body spans 904 to 1000 here, so this wall crosses it near the feet.
    level.wall(450, 990, 550, 990);  // 10 units above the feet
    HeroRun run(level);
    ASSERT_TRUE(run.ok());
    run.run(1, 1.0f / 60.0f);
    // Lifted at once so that the feet rest at 990.
    EXPECT_EQ(run.hero.position.y, 990.0f - 48.0f);
    EXPECT_FALSE(run.hero.airborne);
}

TEST(HeroGround, NewSolidsAreSeenOnlyOnceTheWorkingSetHasBeenRebuilt) {
    HeroRun run(flatLevel());
    ASSERT_TRUE(run.ok());
    const float dt = 0.06f;
    run.run(1, dt);  // the first frame builds everything
    // flatLevel has one wall, so one segment.
    EXPECT_EQ(run.hero.workingSet().segmentCount(), 1);
    // A floor appears 10 units above the feet: it lifts the hero only after
    // the second half of the segments has been rebuilt and the buffers flipped.
    run.scene.wallSegments.push_back(game::WallSegment{game::Vec2(400, 990), game::Vec2(600, 990)});
    int lifted = -1;
    for (int f = 1; f <= 10 && lifted < 0; ++f) {
        run.run(1, dt);
        if (run.hero.position.y == 990.0f - 48.0f) lifted = f;
    }
    // 0.4 s is about 6.7 frames of 0.06 s. The bounds of 6 to 8 allow for where in the cycle the
    // push landed.
    EXPECT_GE(lifted, 6) << "not before the cycle of 0.4 s is complete";
    EXPECT_LE(lifted, 8);
    EXPECT_EQ(run.hero.workingSet().segmentCount(), 2);
}

TEST(HeroGround, FarOutWhereUnitStepsVanishTheLoopsStillEnd) {
    // At 40,000,000 units a float moves in steps of 4: "one unit up" changes
    // nothing, so a lift loop that waits for the probe to clear must stop.
    Level level;
    // The feet start 8 below the floor, so the hero must be lifted, and walking Right reaches the
    // vertical wall at x 520.
    level.wall(0, 40000000, 4000, 40000000).wall(520, 39999800, 520, 40000100).hero(500, 40000008.0f);
    level.variable("b_sebess\xE9g", 10.0f);
    HeroRun run(level, "0 down Right\n");
    ASSERT_TRUE(run.ok());
    run.run(10, 1.0f / 60.0f);
    // One trace line per frame means each of the 10 frames returned.
    EXPECT_EQ(run.trace.size(), 10u) << "every frame ended";
}

TEST(HeroAir, AFootCornerLandsOnAnEdgeAtTheCornerHeight) {
    // The hero falls into a gap narrower than its body: the centre passes,
    // the right foot corner catches the right platform, and there is ground
    // under the body one body width back along the surface.
    Level level;
    // A gap 20 units wide, from x 990 to 1010, centred under the hero.
    level.wall(0, 1000, 990, 1000).wall(1010, 1000, 3000, 1000);
    level.hero(1000, 800);
    HeroRun run(level);
    ASSERT_TRUE(run.ok());
    // 60 frames leave time to fall the 200 units and settle.
    run.run(60, 1.0f / 60.0f);
    EXPECT_FALSE(run.hero.airborne);
    EXPECT_EQ(run.hero.position.x, 1000.0f) << "x is kept";
    EXPECT_EQ(run.hero.position.y, kStanding) << "at the corner height";
}

TEST(HeroAir, ACeilingStopsTheRiseAndTheFallStartsThere) {
    Level level = flatLevel();
    // The standing y of 952 puts the head at 904, 24 below the ceiling at 880. b_futhat makes the
    // jump start at once.
    level.wall(400, 880, 600, 880).variable("b_futhat", 1.0f);  // 24 units above the head
    HeroRun run(level, "0 down Up\n1 up Up\n");
    ASSERT_TRUE(run.ok());
    run.run(60, 1.0f / 60.0f);
    const auto y = column(run, "heroY");
    const auto speed = column(run, "verticalSpeed");
    size_t stop = 0;
    while (stop < y.size() && y[stop] != 880.0 + 48.0) ++stop;
    ASSERT_LT(stop, y.size()) << "the head stops at the ceiling";
    EXPECT_EQ(speed[stop], 0.0);
    EXPECT_EQ(minimum(y), 928.0) << "never higher than the ceiling allows";
    EXPECT_GT(y[stop + 1], y[stop]) << "falling from there";
    EXPECT_EQ(run.hero.position.y, kStanding);
    EXPECT_FALSE(run.hero.airborne);
}

TEST(HeroAir, WedgedBetweenWallsTheHeroStopsFalling) {
    Level level;
    // Two upright walls 28 apart, from y 700 down to 2000. The hero starts above them at y 500 and
    // drops between them.
    level.wall(486, 700, 486, 2000).wall(514, 700, 514, 2000);
    level.hero(500, 548);
    level.variable("b_ugr\xE1s", 1.0f);
    HeroRun run(level);
    ASSERT_TRUE(run.ok());
    run.run(40, 1.0f / 60.0f);
    EXPECT_FALSE(run.hero.airborne);
    EXPECT_EQ(run.hero.verticalSpeed, 0.0f);
    EXPECT_EQ(run.var(game::herovar::kJump), 0.0f);
    EXPECT_EQ(run.hero.position.x, 500.0f);
    const float stuck = run.hero.position.y;
    EXPECT_LT(stuck, 900.0f) << "stopped among the walls, not on a floor";
    // Twenty more frames must not move it.
    run.run(20, 1.0f / 60.0f);
    EXPECT_EQ(run.hero.position.y, stuck) << "and stays there";
}

TEST(HeroGround, A25DegreeRampSlidesAt500AndA10DegreeRampHolds) {
    const float dt = 1.0f / 60.0f;
    struct Case {
        // 466 over 1000 is about 25 degrees, and 176 about 10.
        uint32_t rise;  // over 1000 units
        bool slides;
    };
    for (const Case& c : {Case{466, true}, Case{176, false}}) {
        Level level;
        level.wall(1000, 1000, 2000, 1000 - c.rise);
        // The feet sit on the ramp's midpoint, for example 1000 − 233 = 767.
        const float feet = 1000.0f - c.rise * 0.5f;
        level.hero(1500, feet);
        HeroRun run(level);
        ASSERT_TRUE(run.ok());
        run.run(12, dt);
        const auto x = column(run, "heroX");
        if (!c.slides) {
            EXPECT_EQ(x.back(), 1500.0) << "a floor holds the hero";
            EXPECT_EQ(run.hero.sliding, 0.0f);
            EXPECT_NEAR(run.hero.groundAngle, std::atan(0.176f), 1e-4f);
            continue;
        }
        const float angle = std::atan(c.rise / 1000.0f);
        EXPECT_EQ(run.hero.sliding, 1.0f);
        EXPECT_EQ(run.var(game::herovar::kSliding), 1.0f);
        EXPECT_EQ(run.var(game::herovar::kMoving), 0.0f);
        EXPECT_NEAR(run.hero.groundAngle, angle, 1e-4f);
        // From frame 3 each step is 500 × dt along the slope, shown horizontally. With cos(atan
        // 0.466) ≈ 0.906, that is about 7.55 units leftward per frame, downhill toward x 1000.
        for (int f = 3; f < 12; ++f) {
            EXPECT_NEAR(x[f] - x[f - 1], -500.0f * dt * std::cos(angle), 1e-3) << "frame " << f;
        }
        // The drawn angle has moved toward the ramp angle from 0.
        EXPECT_LT(std::fabs(run.hero.shownAngle - angle), std::fabs(angle)) << "the drawn angle follows";
    }
}

TEST(HeroJumper, AJumperUnderTheFeetLaunchesTheHero) {
    Level level;
    level.wall(0, 1000, 4000, 1000);
    // The box spans x −100 to 100 at the figure's own y, a flat top at 900.
    level.boxFigure("JUMPER", 500, 900, -100, 0, 100, 0);  // its top at 900
    // The hero's feet start on the jumper's top.
    level.hero(500, 900);
    HeroRun run(level);
    ASSERT_TRUE(run.ok());
    run.run(1, 1.0f / 60.0f);
    EXPECT_TRUE(traceFlag(run.trace[0], "airborne"));
    // The first frame's speed matches the launch speed stored in the scene body.
    EXPECT_NEAR(traceNumber(run.trace[0], "verticalSpeed"), 579.66, 0.01);
    EXPECT_NEAR(run.scene.body.jumperLaunchSpeed, 579.66f, 0.01f);
    EXPECT_EQ(run.scene.findFigure("JUMPER")->value("jump"), 1.0f) << "the jumper is told";
    EXPECT_EQ(run.scene.hero->value("jump", -1.0f), -1.0f) << "the hero figure gets no \"jump\"";
    // 804, which is 48 above the standing y of 852 on the jumper.
    EXPECT_FLOAT_EQ(run.hero.fallReference, 900.0f - 48.0f - 48.0f);
    run.run(90, 1.0f / 60.0f);
    EXPECT_LT(minimum(column(run, "heroY")), 852.0 - 160.0) << "a launch reaches 3.5 S";
}

TEST(HeroFlight, FreeFlightMovesByArrowKeysAndSkipsContact) {
    HeroRun run(flatLevel(10.0f), "0 down Right\n0 down Up\n");
    ASSERT_TRUE(run.ok());
    run.hero.freeFlight = true;
    run.run(3, 1.0f / 60.0f);
    // Three frames of 25 each give 75 in x, and Up gives the same 75 in y.
    EXPECT_EQ(run.hero.position.x, 500.0f + 75.0f) << "25 units a frame, the stride not applied";
    EXPECT_EQ(run.hero.position.y, kStanding - 75.0f) << "no floor, no gravity";
    EXPECT_EQ(run.scene.hero->value("y"), kStanding - 75.0f);
    EXPECT_FALSE(run.hero.airborne);
}

TEST(HeroProtocol, SetUpCreatesTheVariablesAndTheIdleTimerCycles) {
    HeroRun run(flatLevel());
    ASSERT_TRUE(run.ok());
    // These three are absent from Level::protocol, so setUp must create them.
    for (const char* name : {game::herovar::kRunJump, game::herovar::kRelease, game::herovar::kKeyLock}) {
        EXPECT_EQ(run.var(name), 0.0f) << name;
    }
    run.setVar(game::herovar::kBored, 0.0f);
    // Frames of 1 s: after 31 of them the idle time exceeds 30.
    run.run(31, 1.0f);
    EXPECT_EQ(run.var(game::herovar::kBored), 1.0f) << "bored after 30 s";
    // Three more frames, 34 s in all, pass 33 and restart the cycle.
    run.run(3, 1.0f);
    EXPECT_EQ(run.var(game::herovar::kBored), 0.0f) << "the cycle restarts after 33 s";
    EXPECT_LT(run.hero.idleTime, 1.0f);
}

TEST(HeroProtocol, AKeyResetsTheIdleTimerAndKeyLocksHoldTheKeys) {
    Level level = flatLevel(10.0f);
    level.variable("b_unatkoz\xE1s", 0.0f).variable("b_forgtilt", 1.0f).variable("Kapcsol\xE1s", 0.0f);
    // Left goes down at frame 31 and Space at frame 33.
    HeroRun run(level, "31 down Left\n33 down Space\n");
    ASSERT_TRUE(run.ok());
    run.run(31, 1.0f);
    EXPECT_EQ(run.var(game::herovar::kBored), 1.0f);
    run.run(1, 1.0f);
    EXPECT_EQ(run.var(game::herovar::kBored), 0.0f) << "the first key resets it at once";
    EXPECT_EQ(run.hero.idleTime, 0.0f);
    EXPECT_FALSE(run.hero.facingLeft) << "\"b_forgtilt\" keeps Left from turning";
    run.setVar(game::herovar::kKeyLock, 0.5f);
    // Frames 32 and 33 at 1/60 s; Space lands in frame 33.
    run.run(2, 1.0f / 60.0f);
    EXPECT_EQ(run.var(game::herovar::kSwitching), 1.0f) << "Space on the ground switches";
    EXPECT_FALSE(run.hero.spaceLatch) << "\"b_tilt\" 0.5 does not hold the switching signal";
}

// The bundled hero figure answers the controller through its animation data:
// the walk sets the stride, the jump raises the take-off and end signals.
TEST(HeroWithItsFigure, TheBundledHeroWalksAndJumpsThroughItsAnimations) {
    // The built game data: PIRKEL_DATA_DIR (set by CTest), else beside the test programs.
    const char* fromEnvironment = std::getenv("PIRKEL_DATA_DIR");
    // /proc/self/exe exists only on Linux. The fallback takes the executable's grandparent
    // directory and adds /data.
    const std::string dataDir = fromEnvironment != nullptr
        ? std::string(fromEnvironment)
        : std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/data";
    Level level;
    // No hero is placed; the hero figure comes from the data file.
    level.wall(0, 1000, 4000, 1000).protocol();
    HeroRun run(level, "10 down Right\n70 up Right\n100 down Up\n", dataDir + "/pirkel.exp", 500,
                kFloor);
    ASSERT_TRUE(run.ok()) << "the hero scene loads and lends its figure";
    const float dt = 1.0f / 60.0f;
    // Frames 0 to 99: Right is held from 10 to 69.
    run.run(100, dt);
    const auto x = column(run, "heroX");
    EXPECT_EQ(x[9], 500.0) << "standing still before the key";
    // 2.4 × 0.7 = 1.68 units per frame.
    EXPECT_NEAR(x[69] - x[68], 2.4 * 0.7, 1e-4) << "the walk animation's stride, 0.7 of it while Right is held";
    EXPECT_GT(x[69], 560.0);
    // Frames 100 to 219; Up is pressed at 100.
    run.run(120, dt);
    // Despite its name, this column holds the vertical speed.
    const auto airborne = column(run, "verticalSpeed");
    int tookOff = -1;
    for (int f = 100; f < 220; ++f) {
        if (traceFlag(run.trace[static_cast<size_t>(f)], "airborne")) {
            tookOff = f;
            break;
        }
    }
    ASSERT_GE(tookOff, 100) << "the take-off signal came from the jump animation";
    // The launch speed of 489.9, less 1000 × dt ≈ 16.7 for its first frame, gives about 473.2.
    EXPECT_NEAR(airborne[static_cast<size_t>(tookOff)], 489.9 - 1000.0 * dt, 0.1);
    EXPECT_FALSE(run.hero.airborne) << "landed again";
    EXPECT_EQ(run.hero.position.y, kStanding);
    run.run(60, dt);
    EXPECT_TRUE(run.hero.jumpEnded) << "the landing animation's end signal";
}

TEST(HeroTrace, EveryFieldIsTraced) {
    HeroRun run(flatLevel());
    ASSERT_TRUE(run.ok());
    run.run(1, 1.0f / 60.0f);
    for (const char* name : {"heroX", "heroY", "verticalSpeed", "groundAngle", "shownAngle", "sliding",
                             "b_sebess\u00e9g", "b_futhat", "b_tilt"}) {
        // Numeric fields must parse; NaN means absent or not a number.
        EXPECT_FALSE(std::isnan(traceNumber(run.trace[0], name))) << name << " in " << run.trace[0];
    }
    for (const char* name : {"airborne", "facingLeft", "standingFigure", "dying", "carried", "pickPhase", "movePhase",
                             "b_ugr\u00e1s", "b_mozog", "Kapcsol\u00e1s", "hal\u00e1l", "b_unatkoz\u00e1s"}) {
        // Only the key's presence is checked, so its value may be of any kind.
        EXPECT_NE(run.trace[0].find(std::string("\"") + name + "\":"), std::string::npos) << name;
    }
}

}  // namespace
