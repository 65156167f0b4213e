// Collision: the segment test with its classes, ties and rounding; the query
// family's search order and exclusions; the working set's window, halves and
// buffer flip; the body probes; and queries that allocate nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "game/play/collision.h"
#include "game/scene/creature.h"
#include "game/scene/figure.h"
#include "game/scene/scene.h"
#include "tests/common/allocation_count.h"
#include "tests/play/play_fixtures.h"

namespace {

using game::CollisionHit;
using game::SegmentCrossing;
using game::SurfaceClass;
using game::Vec2;

// Degrees to radians, with pi to eight figures.
constexpr float kDeg = 3.14159265f / 180.0f;

// A ramp through (0, 0) rising to the right at `degrees`, 100 units wide.
struct Ramp {
    Vec2 a;
    Vec2 b;
};
// The rise is a negative y because y grows downward: a 45 degree ramp ends at (100, -100), and a
// positive y falls to the right.
Ramp rampOf(float degrees) { return {Vec2(0.0f, 0.0f), Vec2(100.0f, -100.0f * std::tan(degrees * kDeg))}; }

TEST(SegmentTest, RampsBelongToTheirSurfaceClassesOnly) {
    struct Case {
        float degrees;
        bool any, floor, slope, wall;
    };
    // Each angle falls into exactly one of floor, slope and wall, while Any accepts all five; the
    // exact limits are pinned down in the next test.
    const Case cases[] = {
        {10.0f, true, true, false, false},
        {25.0f, true, false, true, false},
        {45.0f, true, false, false, true},
        {0.0f, true, true, false, false},
        {80.0f, true, false, false, true},
    };
    for (const Case& c : cases) {
        const Ramp r = rampOf(c.degrees);
        // A vertical probe through the middle of the ramp.
        const Vec2 p1(50.0f, -1000.0f);
        const Vec2 p2(50.0f, 1000.0f);
        SegmentCrossing out;
        // out is reused across calls; only the return values are compared here.
        EXPECT_EQ(game::testSegment(p1, p2, r.a, r.b, SurfaceClass::Any, out), c.any) << c.degrees << " any";
        EXPECT_EQ(game::testSegment(p1, p2, r.a, r.b, SurfaceClass::Floor, out), c.floor) << c.degrees << " floor";
        EXPECT_EQ(game::testSegment(p1, p2, r.a, r.b, SurfaceClass::Slope, out), c.slope) << c.degrees << " slope";
        EXPECT_EQ(game::testSegment(p1, p2, r.a, r.b, SurfaceClass::Wall, out), c.wall) << c.degrees << " wall";
    }
}

TEST(SegmentTest, ClassBoundariesAreExact) {
    // dx = 3, dy = 1: 1 in 3 is no longer floor but slope; dx = 3, dy = 2: 2 in 3 is wall.
    struct Case {
        float dx, dy;
        SurfaceClass cls;
        bool accepted;
    };
    // 3.01 by 1 is flatter than 1 in 3 and so floor again; 3 by 1.99 stays under 2 in 3 and is not
    // wall.
    const Case cases[] = {
        {3.0f, 1.0f, SurfaceClass::Floor, false}, {3.0f, 1.0f, SurfaceClass::Slope, true},
        {3.0f, 2.0f, SurfaceClass::Slope, false}, {3.0f, 2.0f, SurfaceClass::Wall, true},
        {3.01f, 1.0f, SurfaceClass::Floor, true}, {3.0f, 1.99f, SurfaceClass::Wall, false},
    };
    for (const Case& c : cases) {
        // The last argument says whether the probe itself is horizontal; with false, only the
        // ratio decides.
        EXPECT_EQ(game::acceptsSurface(c.cls, c.dx, c.dy, false), c.accepted)
            << c.dx << "," << c.dy << " class " << static_cast<int>(c.cls);
    }
    // A horizontal floor probe accepts what is not itself horizontal, walls included.
    EXPECT_TRUE(game::acceptsSurface(SurfaceClass::Floor, 0.0f, 10.0f, true));
    SegmentCrossing out;
    // A horizontal probe through a vertical wall counts as a floor hit.
    EXPECT_TRUE(game::testSegment(Vec2(0, 5), Vec2(10, 5), Vec2(5, 0), Vec2(5, 10), SurfaceClass::Floor, out));
    // A horizontal probe along a horizontal segment is refused: parallel segments never cross,
    // whatever the class.
    EXPECT_FALSE(game::testSegment(Vec2(0, 5), Vec2(10, 5), Vec2(0, 5), Vec2(10, 5), SurfaceClass::Floor, out));
}

TEST(SegmentTest, EndsAreInclusiveAndParallelSegmentsNeverCross) {
    struct Case {
        const char* what;
        Vec2 p1, p2, s1, s2;
        bool hit;
        Vec2 at;
    };
    // Touching at an end counts as a crossing. Overlapping collinear segments and parallel ones
    // never do, and a zero-length probe hits only when its point lies on the segment.
    const Case cases[] = {
        {"probe ends on the segment", Vec2(5, -10), Vec2(5, 0), Vec2(0, 0), Vec2(10, 0), true, Vec2(5, 0)},
        {"segment ends on the probe", Vec2(0, -10), Vec2(0, 10), Vec2(0, 0), Vec2(10, 3), true, Vec2(0, 0)},
        {"horizontal probe ends on a wall", Vec2(0, 5), Vec2(10, 5), Vec2(10, 0), Vec2(10, 10), true, Vec2(10, 5)},
        {"one unit short", Vec2(5, -10), Vec2(5, -1), Vec2(0, 0), Vec2(10, 0), false, Vec2()},
        {"vertical on vertical", Vec2(0, 0), Vec2(0, 10), Vec2(0, 5), Vec2(0, 20), false, Vec2()},
        {"horizontal on horizontal", Vec2(0, 0), Vec2(10, 0), Vec2(5, 0), Vec2(20, 0), false, Vec2()},
        {"diagonal collinear overlap", Vec2(0, 0), Vec2(10, 10), Vec2(5, 5), Vec2(20, 20), false, Vec2()},
        {"parallel diagonals", Vec2(0, 0), Vec2(10, 10), Vec2(0, 1), Vec2(10, 11), false, Vec2()},
        {"zero-length probe on the segment", Vec2(5, 0), Vec2(5, 0), Vec2(0, -5), Vec2(10, 5), true, Vec2(5, 0)},
        {"zero-length probe beside it", Vec2(5, 1), Vec2(5, 1), Vec2(0, -5), Vec2(10, 5), false, Vec2()},
    };
    for (const Case& c : cases) {
        SegmentCrossing out;
        const bool hit = game::testSegment(c.p1, c.p2, c.s1, c.s2, SurfaceClass::Any, out);
        EXPECT_EQ(hit, c.hit) << c.what;
        // Position and angle are checked only when both sides report a hit, so a wrong hit result
        // is reported once, by the EXPECT above.
        if (hit && c.hit) {
            EXPECT_FLOAT_EQ(out.x, c.at.x) << c.what;
            EXPECT_FLOAT_EQ(out.y, c.at.y) << c.what;
            EXPECT_TRUE(std::isfinite(out.angle)) << c.what;
        }
    }
}

TEST(SegmentTest, WholeNumbersTruncateTowardZeroAndSaturate) {
    struct Case {
        float v;
        int32_t expected;
    };
    // Truncation goes toward zero (-3.2 + 0.5 = -2.7 gives -2), values beyond the int32 range
    // clamp to its ends, and NaN gives 0.
    const Case cases[] = {{3.7f, 3},           {-3.7f, -3},         {-3.2f + 0.5f, -2},   {1e10f, INT32_MAX},
                          {-1e10f, INT32_MIN}, {std::nanf(""), 0}, {4294967295.0f, INT32_MAX}};
    for (const Case& c : cases) EXPECT_EQ(game::truncateToInt(c.v), c.expected) << c.v;
}

TEST(SegmentTest, SurfaceAngleIgnoresTheOrderOfTheEnds) {
    const float up25 = 25.0f * kDeg;
    const Ramp r = rampOf(25.0f);
    EXPECT_NEAR(game::surfaceAngle(r.a, r.b), up25, 1e-5f);
    EXPECT_NEAR(game::surfaceAngle(r.b, r.a), up25, 1e-5f);
    // 46.63 is 100 times tan 25 degrees, so this is the mirrored ramp, and its angle is negative.
    EXPECT_NEAR(game::surfaceAngle(Vec2(0, 0), Vec2(100, 46.63f)), -up25, 1e-4f) << "falling to the right";
    // A vertical segment gives minus pi/2 whichever end comes first.
    EXPECT_FLOAT_EQ(game::surfaceAngle(Vec2(0, 0), Vec2(0, 10)), -1.57079632679f);
    EXPECT_FLOAT_EQ(game::surfaceAngle(Vec2(0, 10), Vec2(0, 0)), -1.57079632679f);
    // A horizontal segment gives 0 even with its ends reversed.
    EXPECT_FLOAT_EQ(game::surfaceAngle(Vec2(10, 3), Vec2(0, 3)), 0.0f);
}

// A scene of walls and figures written with the scene writer, plus creatures
// placed directly.
class QueryTest : public ::testing::Test {
protected:
    // Loads the level and draws it once, which places every figure's world boxes.
    bool load(const playtest::Level& level) {
        // False on a failed load, so each test can ASSERT on it.
        if (!playtest::loadLevel(scene, resources, level)) return false;
        playtest::drawFirstFrame(scene);
        return true;
    }

    game::Creature& addCreature(float x, float y) {
        auto c = std::make_unique<game::Creature>();
        c->x = x;
        c->y = y;
        // Unturned S x S square: bottom-right, top-right, top-left, bottom-left.
        c->corners = {Vec2(x + 24, y + 24), Vec2(x + 24, y - 24), Vec2(x - 24, y - 24), Vec2(x - 24, y + 24)};
        scene.creatures.push_back(std::move(c));
        return *scene.creatures.back();
    }

    game::CountingSceneResources resources;
    game::Scene scene;
};

TEST_F(QueryTest, ContactsRoundHalfUpExceptAFloorQuerysHorizontalProbe) {
    playtest::Level level;
    level.wall(100, 100, 110, 121);  // steep: crosses y 110 at x 104.76
    ASSERT_TRUE(load(level));
    const Vec2 p1(0, 110);
    const Vec2 p2(200, 110);
    CollisionHit any;
    CollisionHit floor;
    ASSERT_TRUE(game::querySceneAny(scene, p1, p2, nullptr, &any));
    ASSERT_TRUE(game::querySceneFloor(scene, p1, p2, nullptr, &floor));
    EXPECT_EQ(any.x, 105) << "104.76 rounds to 105";
    EXPECT_EQ(floor.x, 104) << "the floor query truncates a horizontal probe's x";
    EXPECT_EQ(any.y, 110);
    // A vertical probe: the floor query rounds like the others.
    level.walls = {scenewriter::Wall{0, 200, 300, 200, 0}};
    game::Scene flat;
    ASSERT_TRUE(playtest::loadLevel(flat, resources, level));
    CollisionHit down;
    // On a vertical probe the floor query rounds x 10.6 up to 11, unlike its truncation of a
    // horizontal probe above; a hit on a wall segment leaves figure null.
    ASSERT_TRUE(game::querySceneFloor(flat, Vec2(10.6f, 150), Vec2(10.6f, 250), nullptr, &down));
    EXPECT_EQ(down.x, 11);
    EXPECT_EQ(down.y, 200);
    EXPECT_EQ(down.figure, nullptr);
}

TEST_F(QueryTest, TheFirstHitInSearchOrderWinsOverTheNearest) {
    playtest::Level level;
    level.wall(0, 300, 400, 300);   // far along a downward probe, but a wall segment
    level.wall(0, 250, 400, 250);   // nearer, second in the list
    level.boxFigure("PLANK", 200, 200, -100, 0, 100, 0);  // nearest of all, a figure
    ASSERT_TRUE(load(level));
    // Its top edge lies at 150 - 24 = 126.
    addCreature(200, 150);          // a creature above everything
    CollisionHit hit;
    ASSERT_TRUE(game::querySceneAny(scene, Vec2(200, 100), Vec2(200, 400), nullptr, &hit));
    // Walls are searched in list order and the first hit returns, so the nearer wall at 250 and
    // the plank at 200 are never reached.
    EXPECT_EQ(hit.y, 300) << "the first wall of the list, though the farthest";
    EXPECT_EQ(hit.figure, nullptr);

    // With the walls gone, the search reaches the figures, which come before creatures.
    scene.wallSegments.clear();
    ASSERT_TRUE(game::querySceneAny(scene, Vec2(200, 100), Vec2(200, 400), nullptr, &hit));
    EXPECT_EQ(hit.y, 200) << "figures come before creatures";
    ASSERT_NE(hit.figure, nullptr);
    EXPECT_EQ(hit.figure->name, "PLANK");
    EXPECT_EQ(hit.creature, nullptr);

    // A figure that has never been drawn has no world boxes yet.
    scene.findFigure("PLANK")->drawnOnce = false;
    ASSERT_TRUE(game::querySceneAny(scene, Vec2(200, 100), Vec2(200, 400), nullptr, &hit));
    EXPECT_EQ(hit.figure, nullptr) << "not drawn yet";
    scene.findFigure("PLANK")->drawnOnce = true;
    // collide 0 takes the plank out of the search, so the probe reaches the creature.
    scene.findFigure("PLANK")->variables.set("collide", 0.0f);
    ASSERT_TRUE(game::querySceneAny(scene, Vec2(200, 100), Vec2(200, 400), nullptr, &hit));
    EXPECT_EQ(hit.y, 126) << "the creature's top edge at 126, crossed first by its edge order";
    EXPECT_EQ(hit.creature, scene.creatures[0].get());
    EXPECT_EQ(hit.figure, nullptr);
}

TEST_F(QueryTest, ExclusionsSkipTheCreatureAndJumpersButSlopesStillSeeJumpers) {
    playtest::Level level;
    level.boxFigure("JUMPER", 200, 300, -100, 0, 100, 0);
    // dy 90 over dx 200 is a ratio of 0.45, between 1 in 3 and 2 in 3, so the box is a slope.
    level.boxFigure("RAMP", 600, 300, -100, 45, 100, -45);  // about 24 degrees: a slope
    ASSERT_TRUE(load(level));
    game::Figure* jumper = scene.findFigure("JUMPER").get();
    game::Figure* ramp = scene.findFigure("RAMP").get();
    ASSERT_TRUE(jumper->jumper);
    // carried, at y 100, is the creature passed as the exclusion; other, at 200, is the one the
    // probe should reach.
    game::Creature& carried = addCreature(200, 100);
    game::Creature& other = addCreature(200, 200);

    const Vec2 top(200, 0);
    const Vec2 bottom(200, 400);
    CollisionHit hit;
    ASSERT_TRUE(game::querySceneAny(scene, top, bottom, nullptr, &hit));
    EXPECT_EQ(hit.figure, jumper) << "without exclusion the jumper is solid";
    ASSERT_TRUE(game::querySceneAny(scene, top, bottom, &carried, &hit));
    EXPECT_EQ(hit.creature, &other) << "with an exclusion the jumper is passed and the excluded creature too";
    other.solid = false;
    EXPECT_FALSE(game::querySceneFloor(scene, top, bottom, &carried, &hit)) << "a creature that is not solid";

    // The slope query does not pass jumpers; give the jumper a slope box.
    jumper->worldBoxes[0] = game::CollisionBox{Vec2(100, 345), Vec2(300, 255)};
    EXPECT_TRUE(game::querySceneSlope(scene, top, bottom, &carried, &hit));
    EXPECT_EQ(hit.figure, jumper);
    EXPECT_FALSE(game::querySceneFloor(scene, top, bottom, &carried, &hit));
    EXPECT_TRUE(game::querySceneSlope(scene, Vec2(600, 0), Vec2(600, 400), &carried, &hit));
    EXPECT_EQ(hit.figure, ramp);
}

TEST_F(QueryTest, TheWorkingSetKeepsTheWindowAndFlipsOnlyWhenComplete) {
    playtest::Level level;
    // Four walls in the first half, four in the second; the window around x 1000 is [600, 1400].
    level.wall(100, 500, 600, 500);     // ends on the left edge: out
    level.wall(100, 510, 601, 510);     // reaches into the window: in
    level.wall(1400, 520, 2000, 520);   // starts on the right edge: out
    level.wall(900, 530, 1100, 530);    // in
    level.wall(1399, 540, 3000, 540);   // in
    level.wall(0, 550, 100, 550);       // out
    level.wall(500, 560, 1500, 560);    // spans the window: in
    level.wall(1500, 570, 1600, 570);   // out
    // The last argument sets each figure's collide value.
    level.boxFigure("NEAR", 1200, 400, -10, 0, 10, 0, 1.0f);
    level.boxFigure("SOLID2", 1100, 400, -10, 0, 10, 0, 2.0f);
    level.boxFigure("FAR", 1400, 400, -10, 0, 10, 0, 1.0f);   // on the edge: not strictly inside
    ASSERT_TRUE(load(level));
    addCreature(1000, 300);
    addCreature(600, 300).solid = true;  // on the edge
    addCreature(1300, 300).solid = false;

    // A new set holds no segments, whatever the scene holds.
    game::CollisionWorkingSet set(scene);
    EXPECT_EQ(set.segmentCount(), 0) << "empty until built";
    // 400 units on either side, truncated toward zero: 1000.7 gives 600 and 1400.
    const int32_t left = game::workingWindowLeft(1000.7f);
    const int32_t right = game::workingWindowRight(1000.7f);
    EXPECT_EQ(left, 600);
    EXPECT_EQ(right, 1400);
    EXPECT_EQ(game::workingWindowLeft(-10.5f), -410) << "truncated toward zero";

    // The first half fills a back buffer that queries cannot see yet.
    set.rebuildSegmentsFirstHalf(left, right);
    EXPECT_EQ(set.segmentCount(), 0) << "the back buffer is not seen before the second half";
    set.rebuildSegmentsSecondHalf(left, right);
    // Of the eight walls, only those at y 510, 530, 540 and 560 overlap the window (600, 1400)
    // with its edges excluded; touching an edge is not enough.
    ASSERT_EQ(set.segmentCount(), 4);
    const float expected[] = {510, 530, 540, 560};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set.segments()[i].a.y, expected[i]) << "scene order kept, " << i;

    // Figures and creatures are rebuilt in single calls and are visible at once.
    set.rebuildNearFigures(left, right);
    ASSERT_EQ(set.nearFigures().size(), 1u) << "only \"collide\" exactly 1.0, strictly inside";
    EXPECT_EQ(set.nearFigures()[0]->name, "NEAR");
    set.rebuildNearCreatures(left, right);
    // Only the creature at 1000 qualifies: the one at 600 lies on the edge and the one at 1300 is
    // not solid.
    ASSERT_EQ(set.nearCreatures().size(), 1u);
    EXPECT_EQ(set.nearCreatures()[0], scene.creatures[0].get());

    // "collide" 2.0 is solid to the whole scene but never near.
    CollisionHit hit;
    EXPECT_TRUE(game::querySceneAny(scene, Vec2(1100, 350), Vec2(1100, 450), nullptr, &hit));
    // The working set misses the collide 2 figure that the whole-scene query hits.
    EXPECT_FALSE(set.queryAny(Vec2(1100, 350), Vec2(1100, 450), nullptr, &hit));
    // A figure switched off is passed at once; switched on again only after a rebuild.
    EXPECT_TRUE(set.queryAny(Vec2(1200, 350), Vec2(1200, 450), nullptr, &hit));
    scene.findFigure("NEAR")->variables.set("collide", 0.0f);
    // NEAR stays listed, but once switched off it is passed at once.
    EXPECT_FALSE(set.queryAny(Vec2(1200, 350), Vec2(1200, 450), nullptr, &hit));

    // A new window: the old segments stay visible until the second half flips.
    set.rebuildSegmentsFirstHalf(game::workingWindowLeft(300), game::workingWindowRight(300));
    EXPECT_EQ(set.segmentCount(), 4);
    // The back buffer now holds the window around 300, yet the old window's wall at y 530 still
    // answers.
    EXPECT_TRUE(set.queryAny(Vec2(1000, 520), Vec2(1000, 535), nullptr, &hit));
    set.rebuildSegmentsSecondHalf(game::workingWindowLeft(300), game::workingWindowRight(300));
    // After the flip, the old window's walls are gone.
    EXPECT_FALSE(set.queryAny(Vec2(1000, 520), Vec2(1000, 535), nullptr, &hit));
    // The window around 300 is (-100, 700), which takes in the wall at y 550 from x 0 to 100.
    EXPECT_TRUE(set.queryAny(Vec2(50, 540), Vec2(50, 560), nullptr, &hit));
}

TEST_F(QueryTest, TheSegmentBuffersHoldAHundred) {
    playtest::Level level;
    // 150 walls, each spanning the whole window around 400, more than the buffer takes.
    for (uint32_t i = 0; i < 150; ++i) level.wall(0, 10 + i, 800, 10 + i);
    ASSERT_TRUE(load(level));
    game::CollisionWorkingSet set(scene);
    set.rebuildAround(400.0f);
    EXPECT_EQ(set.segmentCount(), game::CollisionWorkingSet::kSegmentCapacity) << "the surplus is left out";
}

TEST_F(QueryTest, BodyProbesRunFromTheOldAxisToTheNewSideEdge) {
    playtest::Level level;
    level.wall(200, 0, 200, 400);  // a thin wall at x 200
    ASSERT_TRUE(load(level));
    scene.body = game::BodyDimensions::of(30, 96, 48);
    CollisionHit hit;
    // The hero jumps from x 150 to x 260 in one step: its side probe still finds the wall.
    EXPECT_TRUE(game::probeBodySide(scene, Vec2(150, 200), Vec2(260, 200), 0.0f, 96, 15, 0.5f, +1, nullptr, &hit));
    EXPECT_EQ(hit.x, 200);
    EXPECT_EQ(hit.y, 200) << "half height of a body whose feet are at 248";
    // 184 + 15 = 199 falls one short of the wall; at 185 the edge reaches 200.
    EXPECT_FALSE(game::probeBodySide(scene, Vec2(150, 200), Vec2(184, 200), 0.0f, 96, 15, 0.5f, +1, nullptr, &hit))
        << "the right edge stops at 199";
    EXPECT_TRUE(game::probeBodySide(scene, Vec2(150, 200), Vec2(185, 200), 0.0f, 96, 15, 0.5f, +1, nullptr, &hit));
    // Moving left, the edge is x - 15: 216 gives 201, a miss, and 215 gives 200, a hit.
    EXPECT_FALSE(game::probeBodySide(scene, Vec2(250, 200), Vec2(216, 200), 0.0f, 96, 15, 0.5f, -1, nullptr, &hit));
    EXPECT_TRUE(game::probeBodySide(scene, Vec2(250, 200), Vec2(215, 200), 0.0f, 96, 15, 0.5f, -1, nullptr, &hit));

    // The creature's probes use S and exclude the creature itself.
    game::Creature& c = addCreature(150, 300);
    // A target x of 180 reaches across the wall at 200 and 170 does not; moving left to 120 goes
    // away from it.
    EXPECT_TRUE(game::probeCreatureSide(scene, c, +1, 0.5f, 180, 300, &hit));
    EXPECT_EQ(hit.y, 300);
    EXPECT_FALSE(game::probeCreatureSide(scene, c, +1, 0.5f, 170, 300, &hit));
    EXPECT_FALSE(game::probeCreatureSide(scene, c, -1, 0.5f, 120, 300, &hit));
}

TEST_F(QueryTest, QueriesAllocateNothing) {
    playtest::Level level;
    for (uint32_t i = 0; i < 40; ++i) level.wall(i * 20, 500, i * 20 + 20, 500);
    level.boxFigure("PLANK", 300, 450, -50, 0, 50, 0);
    ASSERT_TRUE(load(level));
    addCreature(500, 476);
    game::CollisionWorkingSet set(scene);
    set.rebuildAround(400.0f);
    // Counting starts after the level and the set are built, so only the queries and the final
    // rebuild are measured.
    const long before = testing_support::allocationCount();
    CollisionHit hit;
    int hits = 0;
    for (int x = 0; x < 800; x += 7) {
        hits += set.queryAny(Vec2(x, 400), Vec2(x, 520), nullptr, &hit);
        hits += set.queryFloor(Vec2(x, 400), Vec2(x, 520), nullptr, &hit);
        hits += set.querySlope(Vec2(x, 400), Vec2(x, 520), nullptr, &hit);
        hits += game::querySceneAny(scene, Vec2(x, 400), Vec2(x, 520), nullptr, &hit);
        hits += game::querySceneWall(scene, Vec2(x, 400), Vec2(x + 30, 400), nullptr, &hit);
        hits += game::querySceneFloor(scene, Vec2(x, 400), Vec2(x, 520), nullptr, &hit);
        hits += game::querySceneSlope(scene, Vec2(x, 400), Vec2(x, 520), nullptr, &hit);
    }
    // A rebuild around a nearby x is measured as well.
    set.rebuildAround(420.0f);
    EXPECT_EQ(testing_support::allocationCount() - before, 0) << "queries and rebuilds allocate nothing";
    // At least one hit shows the probes met something, so the zero count covers queries that found
    // hits.
    EXPECT_GT(hits, 0);
}

}  // namespace
