// Creatures, carrying, sawing, damage and respawn in scenarios: levels
// written with the scene writer, run headless with a fixed frame time and
// scripted keys.
#include <gtest/gtest.h>

#include <string>

#include "game/play/hero_controller.h"
#include "game/play/hero_trace.h"
#include "game/play/hero_variables.h"
#include "game/scene/creature.h"
#include "game/scene/figure.h"
#include "tests/play/play_fixtures.h"

namespace {

using playtest::HeroRun;
using playtest::Level;

// Each test builds a Level, starts a HeroRun on it, checks run.ok(), then steps whole frames of
// 1/60 s and inspects creature fields, hero flags and scene variables. Time passes only through
// run.run(n, kDt), so frame counts stand for durations: 90 frames are 1.5 s. Between frames the
// tests often write fields or variables directly to reach a state that scripted keys would take
// long to build. Table-driven tests make a fresh level and run for each case, so no state carries
// from one case to the next.
constexpr float kDt = 1.0f / 60.0f;
// With the floor at y 1000 these give 952 and 976, the positions that later tests compare exactly.
constexpr float kStanding = 1000.0f - 48.0f;  // the hero's y on the floor at 1000
constexpr float kResting = 1000.0f - 24.0f;   // a creature's y on that floor

// One floor from x 0 to 4000 at y 1000 with the hero at x 500 standing on it; callers add
// creatures to the returned copy.
Level floorWithHero() {
    Level level;
    level.wall(0, 1000, 4000, 1000).hero(500, 1000.0f);
    return level;
}

// Index i is the i-th creature added to the level, in the order of the creature() calls; there is
// no range check, so i must exist.
game::Creature& creature(HeroRun& run, size_t i) { return *run.scene.creatures[i]; }

// Raises the grasp signal while the pick-up animation runs.
void animateGrasp(HeroRun& run) {
    // The callback captures run by reference and checks pickPhase each frame, so kGrasp goes up as
    // soon as a pick-up starts, as the pick-up animation would raise it.
    run.setAnimation([&run](game::Scene& s) {
        if (run.hero.pickPhase) s.variables.set(game::herovar::kGrasp, 1.0f);
    });
}

TEST(Creatures, ALetGoCreatureLandsAtOnceAndThenRests) {
    Level level = floorWithHero();
    level.creature("0box", 800, 1000);
    HeroRun run(level);
    ASSERT_TRUE(run.ok());
    // The small negative y velocity marks the creature as unsettled, so it is tested against the
    // floor in the first frame even though it was placed on it.
    EXPECT_EQ(creature(run, 0).velocity.y, -0.1f) << "set-up unsettles every creature";
    run.run(1, kDt);
    EXPECT_EQ(creature(run, 0).velocity.y, 0.0f) << "landed in the first frame";
    EXPECT_EQ(creature(run, 0).y, kResting);
    run.run(1, kDt);
    EXPECT_FALSE(creature(run, 0).moved) << "resting from the next frame on";
    EXPECT_EQ(creature(run, 0).y, kResting);
}

TEST(Creatures, AFragileCreatureSurvives96AndBreaksAt97) {
    // The creature is placed with its bottom drop units above the floor, so the limit lies between
    // a 96 and a 97 fall.
    for (const int32_t drop : {96, 97}) {
        Level level = floorWithHero();
        level.creature("0egg", 800, 1000 - drop, 2);
        HeroRun run(level);
        ASSERT_TRUE(run.ok());
        // The landing falls into the first 40 frames: it breaks there.
        bool broke = false;
        for (int f = 0; f < 40; ++f) {
            run.run(1, kDt);
            // The flag is OR-ed over every frame, so a break that is flagged and later cleared
            // still counts.
            broke = broke || creature(run, 0).breaking;
        }
        EXPECT_EQ(creature(run, 0).y, kResting) << "drop " << drop;
        EXPECT_EQ(broke, drop == 97) << "drop " << drop;
        // The break animation plays out while drawn; then it is no longer solid.
        run.run(60, kDt);
        EXPECT_EQ(creature(run, 0).solid, drop == 96) << "drop " << drop;
        // The trace is checked as text: the solid field must match the expectation, and 976 is
        // kResting written as a whole number.
        const std::string traced = game::creatureTraceFields(run.hero);
        EXPECT_NE(traced.find(std::string("\"solid\":") + (drop == 96 ? "true" : "false")), std::string::npos)
            << traced;
        EXPECT_NE(traced.find("\"y\":976"), std::string::npos) << traced;
    }
}

TEST(Creatures, AStackedCreatureRestsUntilTheLowerOneMoves) {
    Level level = floorWithHero();
    // The top one is placed 48 above the floor, on the lower one's top.
    level.creature("0low", 800, 1000).creature("0top", 800, 952);
    HeroRun run(level);
    ASSERT_TRUE(run.ok());
    run.run(5, kDt);
    game::Creature& low = creature(run, 0);
    game::Creature& top = creature(run, 1);
    // supporterA must point at the creature underneath, not at the floor.
    EXPECT_EQ(top.supporterA, &low);
    // 976 - 48 = 928, so a creature is 48 tall.
    EXPECT_EQ(top.y, kResting - 48.0f);
    EXPECT_FALSE(top.moved);
    // The lower one is taken away: the top one falls onto the floor.
    low.solid = false;
    run.run(30, kDt);
    EXPECT_EQ(top.y, kResting);
    EXPECT_EQ(top.velocity.y, 0.0f);
}

TEST(Creatures, AFallingCreatureCatchesAnEdgeWithItsCornerWhenTheOtherSideFindsGround) {
    // The centre falls through a gap between two floors; the right bottom
    // corner meets the edge of the right floor from a height where its
    // lifted corner crosses the floor within one frame.
    struct Case {
        const char* what;
        uint32_t gapEnd;  // where the right floor starts; the left one ends at 800
        float restsAt;    // the creature's y in the end
        float endsAt;     // and its x
    };
    // With a half-width of 24, the box at x = gapEnd - 15 spans gapEnd - 39 to gapEnd + 9. At 830
    // its left side starts at 791, over the left floor, so it rests at 976. At 860 it starts at
    // 821, past the left floor's end at 800, so it slides past the edge and lands on the lower
    // floor at 1200.
    const Case cases[] = {
        {"the left floor lies under the other side", 830, kResting, 815.0f},
        {"nothing under the other side: it falls on past the edge", 860, 1200.0f - 24.0f, 845.0f},
    };
    for (const Case& c : cases) {
        Level level;
        level.wall(0, 1000, 800, 1000).wall(c.gapEnd, 1000, 4000, 1000).wall(0, 1200, 4000, 1200);
        level.hero(300, 1000.0f);
        const int32_t x = static_cast<int32_t>(c.gapEnd) - 15;
        level.creature("0box", x, 514);
        HeroRun run(level);
        ASSERT_TRUE(run.ok());
        // The loop stops on the first frame with no vertical speed, giving up after 90 frames, so
        // the asserts below see the landing frame itself.
        for (int i = 0; i < 90 && creature(run, 0).velocity.y != 0.0f; ++i) run.run(1, kDt);
        EXPECT_EQ(creature(run, 0).velocity.y, 0.0f) << c.what;
        EXPECT_EQ(creature(run, 0).y, c.restsAt) << c.what;
        EXPECT_EQ(creature(run, 0).x, c.endsAt) << c.what;
        run.run(30, kDt);
        EXPECT_EQ(creature(run, 0).y, c.restsAt) << c.what << ": and stays there";
    }
}

TEST(Creatures, AFallingCreatureHeldByAWallOnEveryStepBackGivesUpAfter48Steps) {
    // The creature falls with its right edge a little left of a steep wall.
    // Its edge is then put a fraction past the wall: the fall truncates x, so
    // the sweep from the old right edge to any new one crosses the wall
    // however far it moves back. The move back stops after one creature size
    // and the frame ends.
    Level level;
    // The steep wall runs from (839, 0) to (840, 1200), and the floor beneath is at 1200.
    level.wall(0, 1200, 4000, 1200).wall(839, 0, 840, 1200);  // x 839.5 at y 600
    level.hero(300, 1200.0f);
    level.creature("0box", 814, 600);
    HeroRun run(level);
    ASSERT_TRUE(run.ok());
    run.run(10, kDt);
    // At x 814 the right edge is at 838, just left of the wall.
    ASSERT_EQ(creature(run, 0).x, 814.0f) << "falling freely beside the wall";
    ASSERT_LT(creature(run, 0).velocity.y, 0.0f);
    // The right edge is now at 839.9, past the wall; truncation puts x at 815, with the edge at
    // 839, but the sweep from 839.9 to any edge further left still crosses the wall.
    creature(run, 0).x = 815.9f;
    run.run(1, kDt);
    // 815 - 48 = 767: the truncated x, minus one creature size, which is where the move back
    // stops.
    EXPECT_EQ(creature(run, 0).x, 815.0f - 48.0f);
    EXPECT_LT(creature(run, 0).velocity.y, 0.0f) << "only one side was blocked: it goes on falling";
    run.run(90, kDt);
    EXPECT_EQ(creature(run, 0).x, 815.0f - 48.0f);
    // It lands on the floor at 1200 and rests 24 above it.
    EXPECT_EQ(creature(run, 0).y, 1200.0f - 24.0f);
}

TEST(Creatures, ACreatureRidesAMovingPlatform) {
    Level level = floorWithHero();
    level.boxFigure("LIFT", 800, 900, -100, 0, 100, 0);
    level.creature("0box", 800, 900);
    HeroRun run(level);
    ASSERT_TRUE(run.ok());
    run.run(3, kDt);
    game::Figure& lift = *run.scene.findFigure("LIFT");
    ASSERT_EQ(creature(run, 0).riddenFigure, &lift);
    // Each frame records the lift's previousPosition before moving it 5 to the right, so the lift
    // moves exactly 5 per frame; 10 frames carry the creature from 800 to 850.
    for (int i = 0; i < 10; ++i) {
        lift.previousPosition = game::Vec2(lift.value("x"), lift.value("y"));
        lift.variables.set("x", lift.value("x") + 5.0f);
        run.run(1, kDt);
    }
    EXPECT_EQ(creature(run, 0).x, 850.0f);
    EXPECT_EQ(creature(run, 0).y, 900.0f - 24.0f);
}

// The hero stands at x 500. Reach is measured from there, so 549 is inside and 550 is not; 470
// lies behind the hero.
TEST(Carrying, PickUpReachesLessThan50InFrontAndNotUnderAnother) {
    struct Case {
        const char* what;
        int32_t x;
        bool onTop;
        bool picked;
    };
    const Case cases[] = {
        {"49 in front", 549, false, true},
        {"50 in front", 550, false, false},
        {"behind", 470, false, false},
        {"with one on top", 549, true, false},
    };
    for (const Case& c : cases) {
        Level level = floorWithHero();
        level.creature("0box", c.x, 1000);
        if (c.onTop) level.creature("0top", c.x, 952);
        // The script holds Alt; after 4 frames the pick-up has either started or been refused.
        HeroRun run(level, "3 down Alt\n");
        ASSERT_TRUE(run.ok());
        run.run(4, kDt);
        EXPECT_EQ(run.hero.carried != nullptr, c.picked) << c.what;
        if (c.picked) {
            EXPECT_EQ(run.hero.carried, &creature(run, 0)) << c.what;
            EXPECT_TRUE(run.hero.pickPhase) << c.what;
            // The scene's carriedCreature must always name the same creature as the hero's
            // carried.
            EXPECT_EQ(run.scene.carriedCreature, run.hero.carried) << c.what;
        }
    }
}

TEST(Carrying, PickUpReachesCentresWithin23UnitsOfTheBandAroundTheHerosFeet) {
    // The band's centre lies 23.5 below the hero's centre; the distance is
    // truncated before it is compared with 23.
    const float band = kStanding + 23.5f;
    struct Case {
        float offset;
        bool picked;
    };
    const Case cases[] = {{0.0f, true},   {23.0f, true},   {23.9f, true},  {24.0f, false}, {24.5f, false},
                          {-23.0f, true}, {-23.9f, true}, {-24.0f, false}, {-24.5f, false}};
    for (const Case& c : cases) {
        Level level = floorWithHero();
        level.creature("0box", 540, 1000);
        HeroRun run(level, "3 down Alt\n");
        ASSERT_TRUE(run.ok());
        run.run(2, kDt);
        ASSERT_EQ(run.hero.position.y, kStanding);
        // A resting creature keeps a height it is given.
        creature(run, 0).y = band + c.offset;
        run.run(2, kDt);
        EXPECT_EQ(creature(run, 0).y, band + c.offset) << c.offset;
        EXPECT_EQ(run.hero.carried != nullptr, c.picked) << "offset " << c.offset;
    }
}

TEST(Carrying, AltHeldThroughAPickUpPutsTheCreatureDownAgain) {
    Level level = floorWithHero();
    level.creature("0box", 540, 1000);
    HeroRun run(level, "3 down Alt\n");
    ASSERT_TRUE(run.ok());
    animateGrasp(run);
    run.run(4, kDt);
    ASSERT_TRUE(run.hero.pickPhase);
    // One frame after pickPhase, animateGrasp has raised kGrasp, which starts the move to the
    // carry point.
    run.run(1, kDt);
    EXPECT_TRUE(run.hero.movePhase) << "grasped: the creature moves to the carry point";
    run.run(20, kDt);
    EXPECT_FALSE(run.hero.movePhase);
    // The carry point is 40 in front of the hero at 500.
    EXPECT_EQ(creature(run, 0).x, 540.0f) << "held 40 in front";
    // The creature ends at the hero's own y, 952.
    EXPECT_EQ(creature(run, 0).y, kStanding + 48.0f - 48.0f);
    EXPECT_TRUE(run.hero.putDownPending) << "Alt still held starts the put-down";
    // kTurnLock stays 1 while the put-down waits for the release signal.
    EXPECT_EQ(run.var(game::herovar::kTurnLock), 1.0f);
    run.setVar(game::herovar::kRelease, 1.0f);
    run.run(1, kDt);
    EXPECT_EQ(run.hero.carried, nullptr) << "the hands open";
    run.run(30, kDt);
    EXPECT_EQ(creature(run, 0).y, kResting) << "and it lands on the floor";
}

TEST(Carrying, ATurnThatWouldPushTheCreatureIntoAWallIsRefused) {
    for (const bool wallBehind : {true, false}) {
        Level level = floorWithHero();
        // This vertical wall at x 470 stands where the creature would swing to when the hero turns
        // to face left.
        if (wallBehind) level.wall(470, 800, 470, 1000);
        level.creature("0box", 540, 1000);
        HeroRun run(level, "10 down Left\n");
        ASSERT_TRUE(run.ok());
        run.run(2, kDt);
        // carried is set directly, skipping the pick-up, so only the turn is tested.
        run.hero.carried = &creature(run, 0);
        run.run(12, kDt);
        EXPECT_EQ(run.hero.facingLeft, !wallBehind) << (wallBehind ? "wall behind" : "free");
        EXPECT_EQ(run.hero.carried, &creature(run, 0));
    }
}

TEST(Carrying, WalkingOffALedgeDropsTheCreatureAndPutsTheHeroBack) {
    Level level;
    // The floor ends at x 600, and the hero at 570 walks right toward the edge.
    level.wall(0, 1000, 600, 1000).hero(570, 1000.0f).variable("b_sebess\xE9g", 10.0f);
    level.creature("0box", 610, 1000);
    HeroRun run(level, "2 down Right\n");
    ASSERT_TRUE(run.ok());
    run.run(1, kDt);
    run.hero.carried = &creature(run, 0);
    // Walk until the hero leaves the floor, up to 20 frames.
    for (int i = 0; i < 20 && !run.hero.airborne; ++i) run.run(1, kDt);
    ASSERT_TRUE(run.hero.airborne);
    EXPECT_EQ(run.hero.carried, nullptr);
    EXPECT_EQ(creature(run, 0).velocity.y, -0.1f) << "let go where it is, to fall";
    // Limiting x to 615 checks that the hero was put back near the ledge rather than carried on by
    // the walk.
    EXPECT_LE(run.hero.position.x, 600.0f + 15.0f) << "back at its previous position";
}

TEST(Carrying, InTheAirTheCreatureIsLetGoToFallAndTheHeroKeepsGoing) {
    Level level;
    // The hero starts 300 above the floor and moves right, so it is airborne after 3 frames.
    level.wall(0, 1000, 4000, 1000).hero(500, 700.0f);
    level.creature("0box", 800, 1000);
    HeroRun run(level, "0 down Right\n");
    ASSERT_TRUE(run.ok());
    run.run(3, kDt);
    ASSERT_TRUE(run.hero.airborne);
    run.hero.carried = &creature(run, 0);
    // A carry with a put-down pending is built by hand, because a pick-up cannot happen in the
    // air.
    run.scene.carriedCreature = run.hero.carried;
    run.hero.putDownPending = true;
    const float xBefore = run.hero.position.x;
    const float yBefore = run.hero.position.y;
    run.run(1, kDt);
    EXPECT_EQ(run.hero.carried, nullptr);
    EXPECT_EQ(run.scene.carriedCreature, nullptr);
    EXPECT_FALSE(run.hero.putDownPending);
    EXPECT_EQ(creature(run, 0).velocity.y, -0.1f) << "let go where it is, to fall";
    EXPECT_GT(run.hero.position.x, xBefore) << "the hero goes on through the air, not back";
    EXPECT_GT(run.hero.position.y, yBefore) << "and goes on falling";
}

TEST(Carrying, CtrlSawsTheCreatureInFrontButNotWithOneInHand) {
    Level level = floorWithHero();
    level.creature("0log", 540, 1000, 3);
    HeroRun run(level, "2 down Ctrl\n2 down Right\n");
    ASSERT_TRUE(run.ok());
    run.run(4, kDt);
    // Ctrl with a creature 40 in front and empty hands allows sawing; the Right key that comes
    // later has no effect.
    EXPECT_TRUE(run.hero.sawAllowed);
    EXPECT_EQ(run.var(game::herovar::kSawing), 1.0f);
    EXPECT_FALSE(run.hero.moving) << "the keys are ignored while sawing";
    // Raising kSawBite by hand makes the bite land; the hero sets it back to 0 once it is used.
    run.setVar(game::herovar::kSawBite, 1.0f);
    run.run(1, kDt);
    EXPECT_TRUE(creature(run, 0).breaking);
    EXPECT_EQ(run.var(game::herovar::kSawBite), 0.0f);

    // A second run on the same level, with a creature put in the hand before Ctrl counts.
    HeroRun holding(level, "2 down Ctrl\n");
    ASSERT_TRUE(holding.ok());
    holding.run(2, kDt);
    holding.hero.carried = &creature(holding, 0);
    holding.run(2, kDt);
    EXPECT_FALSE(holding.hero.sawAllowed);
    EXPECT_EQ(holding.var(game::herovar::kSawing), 0.0f);
}

TEST(Switching, ASpacePressDuringTheSwitchingAnimationHoldsTheSignal) {
    Level level = floorWithHero();
    level.variable("b_tilt", 1.0f);
    HeroRun run(level, "2 down Space\n3 up Space\n");
    ASSERT_TRUE(run.ok());
    run.run(3, kDt);
    // Space starts the switching signal; the later key release alone does not end it.
    EXPECT_EQ(run.var(game::herovar::kSwitching), 1.0f);
    run.run(5, kDt);
    EXPECT_EQ(run.var(game::herovar::kSwitching), 1.0f) << "held while \"b_tilt\" is 1.0";
    // Clearing kKeyLock stands for the animation ending, and the signal drops within 2 frames.
    run.setVar(game::herovar::kKeyLock, 0.0f);
    run.run(2, kDt);
    EXPECT_EQ(run.var(game::herovar::kSwitching), 0.0f) << "released with the animation";
}

TEST(Damage, HurtsTakeTheReserveThenHalfHearts) {
    HeroRun run(floorWithHero());
    ASSERT_TRUE(run.ok());
    run.scene.reserve = 1;
    run.scene.health = 5;
    struct Step {
        int32_t reserve, health;
        bool dying;
    };
    // The first hurt uses up the single reserve point. After that each hurt takes one from health,
    // and dying is expected only on the hurt from 5 to 4.
    const Step steps[] = {{0, 5, false}, {0, 4, true}, {0, 3, false}};
    for (const Step& s : steps) {
        run.setVar(game::herovar::kHurt, 1.0f);
        run.run(1, kDt);
        EXPECT_EQ(run.scene.reserve, s.reserve);
        EXPECT_EQ(run.scene.health, s.health);
        EXPECT_EQ(run.hero.dying, s.dying) << "health " << s.health;
        // 100 frames let the dying sequence finish, so each step starts with the hero alive.
        if (run.hero.dying) run.run(100, kDt);  // through the sequence
        EXPECT_FALSE(run.hero.dying);
    }
}

TEST(Damage, OnlyAnOddWholeHalalKills) {
    // Only 3.5 is expected to kill, costing 2 health (6 to 4); every value, killing or not, is
    // reset to 0.
    for (const float v : {2.0f, 3.5f, -1.0f}) {
        HeroRun run(floorWithHero());
        ASSERT_TRUE(run.ok());
        run.scene.health = 6;
        run.setVar(game::herovar::kKill, v);
        run.run(1, kDt);
        EXPECT_EQ(run.var(game::herovar::kKill), 0.0f) << v << " is consumed";
        EXPECT_EQ(run.hero.dying, v == 3.5f) << v;
        EXPECT_EQ(run.scene.health, v == 3.5f ? 4 : 6) << v;
    }
}

TEST(Damage, LongFallsHurtAndLongerOnesKill) {
    struct Case {
        int32_t height;
        int32_t health;
        bool dying;
    };
    // A 336 fall costs nothing, 337 costs one point, and 385 costs two and starts the dying
    // sequence.
    for (const Case& c : {Case{336, 6, false}, Case{337, 5, false}, Case{385, 4, true}}) {
        Level level;
        level.wall(0, 1000, 4000, 1000).hero(500, static_cast<float>(1000 - c.height));
        HeroRun run(level);
        ASSERT_TRUE(run.ok());
        run.scene.health = 6;
        // The i == 0 term forces at least one frame, because the hero is not yet airborne before
        // the first frame; the loop then runs until landing, for at most 120 frames.
        for (int i = 0; i < 120 && (run.hero.airborne || i == 0); ++i) run.run(1, kDt);
        EXPECT_EQ(run.hero.position.y, kStanding) << c.height;
        EXPECT_EQ(run.scene.health, c.health) << c.height;
        EXPECT_EQ(run.hero.dying, c.dying) << c.height;
    }
}

TEST(Damage, RespawnRestoresTheCurrentPartsCreaturesOnlyAndIgnoresHalalOnce) {
    Level level = floorWithHero();
    // The leading digit of a creature's name ties it to a part; with part 1 current, only "1b"
    // belongs to it.
    level.creature("0a", 800, 1000).creature("1b", 900, 1000).variable("part", 1.0f);
    HeroRun run(level);
    ASSERT_TRUE(run.ok());
    // The respawn point comes from the checkpoint of the current part.
    run.scene.checkpoints[1] = game::Vec2(300, kStanding);
    run.run(2, kDt);
    creature(run, 0).x = 1500;
    creature(run, 1).x = 1600;
    run.setVar(game::herovar::kKill, 1.0f);
    run.run(1, kDt);
    ASSERT_TRUE(run.hero.dying);
    EXPECT_EQ(run.var(game::herovar::kDying), 1.0f);
    // This second kill, raised mid-sequence, must neither restart nor extend the sequence.
    run.setVar(game::herovar::kKill, 1.0f);  // raised during the sequence
    // 91 frames is about 1.5 s at 60 per second.
    run.run(91, kDt);
    EXPECT_FALSE(run.hero.dying) << "respawned after 1.5 s";
    EXPECT_EQ(run.var(game::herovar::kDying), 0.0f);
    EXPECT_EQ(run.hero.position.x, 300.0f);
    EXPECT_EQ(creature(run, 0).x, 1500.0f) << "part 0 keeps its place";
    EXPECT_EQ(creature(run, 1).x, 900.0f) << "part 1 starts again";
    run.run(1, kDt);
    EXPECT_FALSE(run.hero.dying) << "\"halál\" right after the respawn is ignored";
    // The kill raised during the sequence is the one ignored right after the respawn.
    EXPECT_EQ(run.scene.health, 2);
}

TEST(Damage, BackspaceIsRefusedWhileSlidingCarryingOrInTheAir) {
    struct Case {
        const char* what;
        bool carrying;
        bool inAir;
        bool returns;
    };
    const Case cases[] = {{"quiet", false, false, true}, {"carrying", true, false, false},
                          {"in the air", false, true, false}, {"sliding", false, false, false}};
    for (const Case& c : cases) {
        Level level = floorWithHero();
        if (std::string(c.what) == "sliding") {
            level = Level();
            // The ramp falls from (0, 1466) to (1000, 1000), and at x 500 it lies at 1233, where
            // the hero starts, so the hero slides.
            level.wall(0, 1466, 1000, 1000).hero(500, 1233.0f);  // a 25-degree ramp
        }
        level.creature("0box", 540, 1000);
        if (c.inAir) level.variable("b_futhat", 1.0f);
        // In the air case Up makes the hero jump before Backspace is pressed.
        HeroRun run(level, c.inAir ? "2 down Up\n4 down Backspace\n" : "4 down Backspace\n");
        ASSERT_TRUE(run.ok());
        // Backspace should send the hero to checkpoint 0 at x 200, so reaching x 200 is the sign
        // that the return happened.
        run.scene.checkpoints[0] = game::Vec2(200, kStanding);
        run.run(2, kDt);
        if (c.carrying) run.hero.carried = &creature(run, 0);
        run.run(3, kDt);
        EXPECT_EQ(run.hero.position.x == 200.0f, c.returns) << c.what;
        if (std::string(c.what) == "sliding") {
            EXPECT_EQ(run.hero.sliding, 1.0f);
        }
    }
}

}  // namespace
