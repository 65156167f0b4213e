// Collision against the level. All solid matter is straight segments: the
// scene's wall segments, the world boxes of collidable figures (each box taken
// as the segment between its two corners) and the four edges of solid
// creatures. Every question is one form of "does this probe segment cross a
// solid segment of this surface class, and which one?".
//
// A query answers with the FIRST crossing in a fixed search order (walls, then
// figures, then creatures, each in list order), not the nearest one. Callers
// that need the nearest contact shorten the probe and ask again; the hero's
// and the creatures' contact steps are built around that, so the order is
// part of the behaviour and must not be "improved".
//
// The hero asks its queries of a working set: the wall segments, figures and
// creatures within 400 units of it, rebuilt in four steps spread over time.
// The wall segments are double-buffered so that a query never sees a half-built
// set. Queries allocate nothing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/scene/scene.h"
#include "game/scene/vec2.h"

namespace game {

// Which solid segments a query accepts, by their slope.
enum class SurfaceClass : uint8_t {
    Any,    // every segment
    Floor,  // flatter than 1 in 3
    Slope,  // from 1 in 3 up to, not including, 2 in 3
    Wall,   // 2 in 3 or steeper
};

// Where a probe crossed one solid segment.
struct SegmentCrossing {
    float x = 0.0f;      // crossing point
    float y = 0.0f;
    float angle = 0.0f;  // surface angle of the segment: 0 flat, positive rising to the right
};

// The answer of a query on a hit; left untouched on a miss.
struct CollisionHit {
    float angle = 0.0f;            // surface angle of the hit segment, radians
    Figure* figure = nullptr;      // figure whose box was hit, or none
    Creature* creature = nullptr;  // creature whose edge was hit, or none
    int32_t x = 0;                 // contact point, rounded to whole units
    int32_t y = 0;
};

// A coordinate truncated toward zero to a whole number, as contacts and
// windows are; values beyond the 32-bit range saturate and NaN gives 0, so
// that no level data can make the conversion undefined.
int32_t truncateToInt(float v);

// Whether a solid segment of extent (dx, dy) belongs to `cls` for a probe
// that is (or is not) horizontal.
bool acceptsSurface(SurfaceClass cls, float dx, float dy, bool horizontalProbe);

// Surface angle of a segment: 0 horizontal, -pi/2 vertical, otherwise
// atan((y1 - y2) / (x2 - x1)); the order of the ends does not matter.
float surfaceAngle(const Vec2& s1, const Vec2& s2);

// Probe p1-p2 against solid segment s1-s2: box test, class test, crossing
// with inclusive ends. Parallel and collinear segments never cross.
bool testSegment(const Vec2& p1, const Vec2& p2, const Vec2& s1, const Vec2& s2, SurfaceClass cls,
                 SegmentCrossing& out);

// Whole-scene queries (all wall segments, all figures, all creatures). They
// skip `excluded` and, when it is given, jumper figures (the slope query does
// not). `hit` may be null.
bool querySceneAny(const Scene& scene, const Vec2& p1, const Vec2& p2, const Creature* excluded,
                   CollisionHit* hit);
bool querySceneWall(const Scene& scene, const Vec2& p1, const Vec2& p2, const Creature* excluded,
                    CollisionHit* hit);
bool querySceneFloor(const Scene& scene, const Vec2& p1, const Vec2& p2, const Creature* excluded,
                     CollisionHit* hit);
bool querySceneSlope(const Scene& scene, const Vec2& p1, const Vec2& p2, const Creature* excluded,
                     CollisionHit* hit);

// The side probe of a body: from the old body axis at height fraction f
// (0 feet, 1 full height) to the side edge of the new body at that height, so
// that a fast move cannot pass through a thin wall. `side` is +1 for the right
// edge, -1 for the left; the body is `height` tall and 2 * halfWidth wide, its
// feet at centre y + height/2, turned by `angle`. Uses querySceneWall.
bool probeBodySide(const Scene& scene, const Vec2& oldCentre, const Vec2& newCentre, float angle, float height,
                   float halfWidth, float fraction, int side, const Creature* excluded, CollisionHit* hit);

// The creature's side probe (`side` +1 right, -1 left) toward a proposed
// centre (x, y), excluding the creature itself, with the creature's own
// ground angle.
bool probeCreatureSide(const Scene& scene, const Creature& creature, int side, float fraction, float x, float y,
                       CollisionHit* hit);

// The window edges the working set is built for around the hero's x:
// x - 400 and x + 400, each truncated toward zero.
int32_t workingWindowLeft(float x);
int32_t workingWindowRight(float x);

class CollisionWorkingSet {
public:
    static constexpr int kSegmentCapacity = 100;

    // Empty until first built. The scene must outlive the set.
    explicit CollisionWorkingSet(Scene& scene);

    // The four rebuild steps, each for the window [left, right].
    // Every solid creature of the scene whose x lies strictly inside.
    void rebuildNearCreatures(int32_t left, int32_t right);
    // Empties the back buffer and fills it from the first half of the walls.
    void rebuildSegmentsFirstHalf(int32_t left, int32_t right);
    // Every figure whose "x" lies strictly inside and whose "collide" is exactly 1.0.
    void rebuildNearFigures(int32_t left, int32_t right);
    // Adds the second half of the walls to the back buffer, then flips the buffers.
    void rebuildSegmentsSecondHalf(int32_t left, int32_t right);
    // All four at once around x (after a respawn or a return to a checkpoint).
    void rebuildAround(float x);

    // Queries of the working set; see the whole-scene queries for the rules.
    bool queryAny(const Vec2& p1, const Vec2& p2, const Creature* excluded, CollisionHit* hit) const;
    bool queryFloor(const Vec2& p1, const Vec2& p2, const Creature* excluded, CollisionHit* hit) const;
    bool querySlope(const Vec2& p1, const Vec2& p2, const Creature* excluded, CollisionHit* hit) const;

    // What the queries currently see.
    const WallSegment* segments() const { return frontIsA_ ? bufferA_.data() : bufferB_.data(); }
    int segmentCount() const { return frontIsA_ ? countA_ : countB_; }
    const std::vector<Figure*>& nearFigures() const { return nearFigures_; }
    const std::vector<Creature*>& nearCreatures() const { return nearCreatures_; }

private:
    void addQualifyingSegments(size_t begin, size_t end, int32_t left, int32_t right);

    Scene* scene_;                                     // the owning scene
    std::array<WallSegment, kSegmentCapacity> bufferA_;  // segment buffer A
    std::array<WallSegment, kSegmentCapacity> bufferB_;  // segment buffer B
    int countA_ = 0;                                   // segments in A
    int countB_ = 0;                                   // segments in B
    bool frontIsA_ = true;                             // queries read A; rebuilding writes B
    std::vector<Figure*> nearFigures_;                 // collidable figures in the window
    std::vector<Creature*> nearCreatures_;             // solid creatures in the window
};

}  // namespace game
