/*
 * Checks how MotionPath completes control points from anchor types, evaluates its cubic segments
 * and maps a cursor to a segment. Also checks that the scene loader groups a figure's path points
 * into segments. pathOf builds a path from anchors and handle pairs and then calls complete, which
 * derives the final control points.
 */
#include <gtest/gtest.h>

#include "game/scene/motion_path.h"
#include "game/scene/scene.h"
#include "tests/scene/fixtures.h"

namespace {

using game::MotionPath;
using game::PathSegment;
using game::Vec2;

// Builds a path from anchors (with types) and the file's handles.
struct Anchor {
    Vec2 p;
    int type;
};

// N anchors give N - 1 segments, and handles[i] supplies segment i's two control points before
// complete() runs.
MotionPath pathOf(const std::vector<Anchor>& anchors, const std::vector<std::pair<Vec2, Vec2>>& handles) {
    MotionPath path;
    for (size_t i = 0; i + 1 < anchors.size(); ++i) {
        PathSegment s;
        s.a = anchors[i].p;
        s.startType = anchors[i].type;
        s.b = anchors[i + 1].p;
        s.endType = anchors[i + 1].type;
        s.c1 = handles[i].first;
        s.c2 = handles[i].second;
        path.append(s);
    }
    path.complete();
    return path;
}

void expectNear(const Vec2& got, const Vec2& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

TEST(MotionPath, OneAutomaticSegmentBecomesStraightAtItsStart) {
    const Vec2 a(0, 0), b(90, 30), h1(5, 50), h2(60, 60);
    MotionPath p = pathOf({{a, 0}, {b, 0}}, {{h1, h2}});
    const PathSegment& s = p.segments().front();
    EXPECT_EQ(s.startType, game::kAnchorStraight);
    EXPECT_EQ(s.endType, game::kAnchorAutomatic);
    expectNear(s.c2, h2, "second control point is the file's");
    // Here c1 = (60, 60) + (-90, -30) / 3 = (30, 50).
    expectNear(s.c1, h2 + (a - b) / 3.0f, "first control point derived from the second");
}

TEST(MotionPath, AutomaticMiddleAnchorsGiveCatmullRomTangents) {
    const Vec2 p0(0, 0), p1(100, 0), p2(200, 100), p3(300, 100);
    // The handles are zero because these anchors have their control points derived. The middle
    // segment expects c1 = (133.33, 16.67) and c2 = (150, 83.33).
    MotionPath p = pathOf({{p0, 0}, {p1, 0}, {p2, 0}, {p3, 0}}, {{{}, {}}, {{}, {}}, {{}, {}}});
    auto it = std::next(p.segments().begin());
    expectNear(it->c1, p1 + (p2 - p0) / 6.0f, "C1 of the middle segment");
    expectNear(it->c2, p2 - (p3 - p1) / 6.0f, "C2 of the middle segment");
}

TEST(MotionPath, GivenHandlesInTheMiddleAreKept) {
    const Vec2 h1(11, 12), h2(13, 14);
    // Both ends of the middle segment have types 2 and 3, and its file handles survive complete().
    MotionPath p = pathOf({{{0, 0}, 0}, {{100, 0}, 2}, {{200, 0}, 3}, {{300, 0}, 0}},
                          {{{1, 1}, {2, 2}}, {h1, h2}, {{3, 3}, {4, 4}}});
    auto it = std::next(p.segments().begin());
    expectNear(it->c1, h1, "C1 of a segment between given anchors");
    expectNear(it->c2, h2, "C2 of a segment between given anchors");
}

TEST(MotionPath, StraightSegmentIgnoresControlPointsButNotValues) {
    PathSegment s;
    s.a = Vec2(0, 0);
    s.b = Vec2(100, 50);
    s.c1 = Vec2(-500, 900);
    s.c2 = Vec2(700, -300);
    s.startType = s.endType = game::kAnchorStraight;
    s.v0 = 0;
    s.v1 = 3;
    s.v2 = 3;
    s.v3 = 0;
    MotionPath p;
    p.append(s);
    p.complete();
    // Pass 3 moves the control points of straight ends, which must not matter.
    expectNear(p.position(0.25f), Vec2(25, 12.5f), "straight line");
    // A cubic blend of 0, 3, 3, 0 at t = 0.5 is 3 × 3/8 + 3 × 3/8 = 2.25.
    EXPECT_NEAR(p.speed(0.5f), 2.25f, 1e-5f) << "value follows the cubic blend";
}

TEST(MotionPath, CursorWalksAndRunsOffTheEnd) {
    MotionPath p = pathOf({{{0, 0}, 1}, {{100, 0}, 1}, {{100, 100}, 1}, {{0, 100}, 1}},
                          {{{}, {}}, {{}, {}}, {{}, {}}});
    struct Case {
        float x;
        Vec2 want;
    };
    // The integer part of x picks the segment and the fraction is t. With these type-1 anchors
    // every case lies on the straight line between the anchors.
    const Case cases[] = {
        {2.25f, {75, 100}},  // segment 2 at t = 0.25
        {0.5f, {50, 0}},     // back to segment 0
        {1.5f, {100, 50}},
        {3.0f, {0, 100}},    // runs off: end anchor of the last segment
        {0.0f, {0, 0}},
        {7.5f, {0, 100}},
        {-0.5f, {-50, 0}},   // trunc(-0.5) = 0: segment 0 at t = -0.5
        {-1.5f, {0, 100}},   // runs off the front
    };
    for (const Case& c : cases) expectNear(p.position(c.x), c.want, ("x = " + std::to_string(c.x)).c_str());
}

TEST(MotionPath, LoaderReadsPointsInThreesAndDiscardsAnOpenSegment) {
    struct Case {
        size_t points;
        uint32_t segments;
    };
    // The first point is an anchor, and each following three points close one segment. So 4 points
    // give 1 segment, 7 give 2, and the 1 or 2 leftover points of 5 or 9 are dropped.
    for (const Case c : {Case{1, 0}, Case{4, 1}, Case{5, 1}, Case{7, 2}, Case{9, 2}}) {
        SCOPED_TRACE(testing::Message() << c.points << " points");
        auto fig = scenewriter::makeFigure("MOVER", 0, 0);
        scenewriter::PathData path;
        for (size_t i = 0; i < c.points; ++i) {
            // Anchors on the line y = 3 at x 7 + 100 per segment, type 2,
            // handles at y 13, 23; x differs from y in every point, so
            // swapped coordinates show.
            const size_t role = i == 0 ? 2 : (i - 1) % 3;
            scenewriter::PathPoint pt;
            // x is 7 for i = 0, 107 for i = 1..3 and 207 for i = 4..6.
            pt.x = static_cast<uint32_t>(7 + 100 * ((i + 2) / 3));
            pt.y = role == 2 ? 3 : (role == 0 ? 13 : 23);
            pt.anchorType = 2;
            pt.value = static_cast<float>(i);
            path.points.push_back(pt);
        }
        fig.paths.push_back(path);
        fig.paths.push_back(path);  // a second path shows the first was read to its end
        game::CountingSceneResources res;
        game::Scene scene;
        ASSERT_TRUE(scenetest::loadScene(scene, res, scenetest::sceneOf({fig})));
        const game::Figure& f = *scene.figures.at(0);
        ASSERT_EQ(f.paths.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            // Both copies must agree, which they only do if the first path's points were consumed
            // in full.
            EXPECT_EQ(f.segmentCounts[k], c.segments);
            EXPECT_EQ(f.paths[k].segmentCount(), c.segments);
        }
        if (c.segments > 0) {
            const PathSegment& s = f.paths[1].segments().front();
            expectNear(s.a, Vec2(7, 3), "first anchor");
            expectNear(s.c1, Vec2(107, 13), "first handle");
            expectNear(s.c2, Vec2(107, 23), "second handle");
            expectNear(s.b, Vec2(107, 3), "end anchor");
            EXPECT_EQ(s.v0, 0.0f);
            // v3 is the value of point 3, the segment's end anchor.
            EXPECT_EQ(s.v3, 3.0f);
        }
    }
}

}  // namespace
