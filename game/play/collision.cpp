#include "game/play/collision.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <memory>

#include "game/scene/creature.h"
#include "game/scene/figure.h"

namespace game {

namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr float kWindowHalfWidth = 400.0f;

// How one query treats what it finds.
struct QueryRule {
    SurfaceClass cls;    // accepted surfaces
    bool floorContact;   // a horizontal probe's contact x is truncated, not rounded
    bool jumpersPass;    // with an excluded creature, jumper figures are skipped
};

constexpr QueryRule kAnyRule{SurfaceClass::Any, false, true};
constexpr QueryRule kFloorRule{SurfaceClass::Floor, true, true};
constexpr QueryRule kSlopeRule{SurfaceClass::Slope, false, false};
constexpr QueryRule kWallRule{SurfaceClass::Wall, false, true};

bool within(float v, float a, float b) { return v >= std::min(a, b) && v <= std::max(a, b); }

Figure& figureOf(Figure* f) { return *f; }
Figure& figureOf(const std::shared_ptr<Figure>& f) { return *f; }
Creature& creatureOf(Creature* c) { return *c; }
Creature& creatureOf(const std::unique_ptr<Creature>& c) { return *c; }

// Fills the answer from a crossing; contact coordinates are rounded half up
// and truncated toward zero, except a floor query's horizontal-probe x.
void report(const SegmentCrossing& crossing, const Vec2& p1, const Vec2& p2, const QueryRule& rule, Figure* figure,
            Creature* creature, CollisionHit* hit) {
    if (hit == nullptr) return;
    hit->angle = crossing.angle;
    hit->figure = figure;
    hit->creature = creature;
    const bool truncateX = rule.floorContact && p1.y == p2.y;
    hit->x = truncateToInt(truncateX ? crossing.x : crossing.x + 0.5f);
    hit->y = truncateToInt(crossing.y + 0.5f);
}

// The one search behind every query: walls, then figures, then creatures,
// stopping at the first segment that passes the test.
template <typename FigureList, typename CreatureList>
bool search(const WallSegment* walls, size_t wallCount, const FigureList& figures, const CreatureList& creatures,
            const Vec2& p1, const Vec2& p2, const QueryRule& rule, const Creature* excluded, CollisionHit* hit) {
    SegmentCrossing crossing;
    for (size_t i = 0; i < wallCount; ++i) {
        if (testSegment(p1, p2, walls[i].a, walls[i].b, rule.cls, crossing)) {
            report(crossing, p1, p2, rule, nullptr, nullptr, hit);
            return true;
        }
    }
    const bool skipJumpers = rule.jumpersPass && excluded != nullptr;
    for (const auto& entry : figures) {
        Figure& figure = figureOf(entry);
        // A figure never drawn has no world boxes yet.
        if (!figure.drawnOnce || (skipJumpers && figure.jumper)) continue;
        for (const CollisionBox& box : figure.worldBoxes) {
            if (!testSegment(p1, p2, box.first, box.second, rule.cls, crossing)) continue;
            // "collide" is looked up only for a crossing box: the answer is
            // the same as skipping the figure first, at a fraction of the cost.
            if (figure.value("collide") == 0.0f) break;
            report(crossing, p1, p2, rule, &figure, nullptr, hit);
            return true;
        }
    }
    for (const auto& entry : creatures) {
        Creature& creature = creatureOf(entry);
        if (&creature == excluded || !creature.solid) continue;
        // The closed outline: corner 0 to 1, 1 to 2, 2 to 3, 3 to 0.
        for (int e = 0; e < 4; ++e) {
            const Vec2& from = creature.corners[e];
            const Vec2& to = creature.corners[(e + 1) % 4];
            if (testSegment(p1, p2, from, to, rule.cls, crossing)) {
                report(crossing, p1, p2, rule, nullptr, &creature, hit);
                return true;
            }
        }
    }
    return false;
}

bool searchScene(const Scene& scene, const Vec2& p1, const Vec2& p2, const QueryRule& rule, const Creature* excluded,
                 CollisionHit* hit) {
    return search(scene.wallSegments.data(), scene.wallSegments.size(), scene.figures, scene.creatures, p1, p2, rule,
                  excluded, hit);
}

// A wall segment takes part in the window unless it lies wholly at or beyond
// one of its edges (wall coordinates are whole numbers).
bool overlapsWindow(const WallSegment& w, int32_t left, int32_t right) {
    const float l = static_cast<float>(left);
    const float r = static_cast<float>(right);
    if (w.a.x >= r && w.b.x >= r) return false;
    if (w.a.x <= l && w.b.x <= l) return false;
    return true;
}

}  // namespace

bool acceptsSurface(SurfaceClass cls, float dx, float dy, bool horizontalProbe) {
    const float ax = std::fabs(dx);
    const float ay = std::fabs(dy);
    switch (cls) {
        case SurfaceClass::Any: return true;
        // A horizontal floor probe looks for anything it can cross; horizontal
        // segments are turned away by the crossing test itself.
        case SurfaceClass::Floor: return horizontalProbe || 3.0f * ay < ax;
        case SurfaceClass::Slope: return 3.0f * ay < 2.0f * ax && ax <= 3.0f * ay;
        case SurfaceClass::Wall: return 2.0f * ax <= 3.0f * ay;
    }
    return false;
}

float surfaceAngle(const Vec2& s1, const Vec2& s2) {
    if (s1.y == s2.y) return 0.0f;
    if (s1.x == s2.x) return -kHalfPi;
    return std::atan((s1.y - s2.y) / (s2.x - s1.x));
}

bool testSegment(const Vec2& p1, const Vec2& p2, const Vec2& s1, const Vec2& s2, SurfaceClass cls,
                 SegmentCrossing& out) {
    // Box test: the x ranges and the y ranges must overlap.
    if (std::max(p1.x, p2.x) < std::min(s1.x, s2.x) || std::max(s1.x, s2.x) < std::min(p1.x, p2.x)) return false;
    if (std::max(p1.y, p2.y) < std::min(s1.y, s2.y) || std::max(s1.y, s2.y) < std::min(p1.y, p2.y)) return false;

    const float dxs = s2.x - s1.x;
    const float dys = s2.y - s1.y;
    const bool horizontalProbe = p1.y == p2.y;
    if (!acceptsSurface(cls, dxs, dys, horizontalProbe)) return false;

    float cx = 0.0f;
    float cy = 0.0f;
    if (horizontalProbe) {
        // Also a probe of zero length: it hits only when the point lies on the segment.
        if (dys == 0.0f) return false;
        cx = s1.x + dxs * (p1.y - s1.y) / dys;
        cy = p1.y;
        if (!within(cx, p1.x, p2.x) || !within(cx, s1.x, s2.x)) return false;
    } else {
        const float dxp = p2.x - p1.x;
        const float dyp = p2.y - p1.y;
        const float d = dxp * dys - dyp * dxs;
        // Parallel or collinear: never a crossing (no 0/0 turned into a contact).
        if (d == 0.0f) return false;
        const float n = (s1.x * dys - s1.y * dxs) * dyp - (dyp * p1.x - dxp * p1.y) * dys;
        cy = n / d;
        cx = p1.x + dxp * (cy - p1.y) / dyp;
        const bool onProbe = std::fabs(dxp) < std::fabs(dyp) ? within(cy, p1.y, p2.y) : within(cx, p1.x, p2.x);
        if (!onProbe) return false;
        const bool onSegment = std::fabs(dxs) < std::fabs(dys) ? within(cy, s1.y, s2.y) : within(cx, s1.x, s2.x);
        if (!onSegment) return false;
    }
    out.x = cx;
    out.y = cy;
    out.angle = surfaceAngle(s1, s2);
    return true;
}

bool querySceneAny(const Scene& scene, const Vec2& p1, const Vec2& p2, const Creature* excluded, CollisionHit* hit) {
    return searchScene(scene, p1, p2, kAnyRule, excluded, hit);
}

bool querySceneWall(const Scene& scene, const Vec2& p1, const Vec2& p2, const Creature* excluded, CollisionHit* hit) {
    return searchScene(scene, p1, p2, kWallRule, excluded, hit);
}

bool querySceneFloor(const Scene& scene, const Vec2& p1, const Vec2& p2, const Creature* excluded,
                     CollisionHit* hit) {
    return searchScene(scene, p1, p2, kFloorRule, excluded, hit);
}

bool querySceneSlope(const Scene& scene, const Vec2& p1, const Vec2& p2, const Creature* excluded,
                     CollisionHit* hit) {
    return searchScene(scene, p1, p2, kSlopeRule, excluded, hit);
}

bool probeBodySide(const Scene& scene, const Vec2& oldCentre, const Vec2& newCentre, float angle, float height,
                   float halfWidth, float fraction, int side, const Creature* excluded, CollisionHit* hit) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float up = fraction * height;
    const float side_ = static_cast<float>(side);
    const Vec2 from(oldCentre.x - up * s, oldCentre.y + height / 2.0f - up * c);
    const Vec2 to(newCentre.x - up * s + side_ * halfWidth * c, newCentre.y + height / 2.0f - up * c - side_ * halfWidth * s);
    return querySceneWall(scene, from, to, excluded, hit);
}

bool probeCreatureSide(const Scene& scene, const Creature& creature, int side, float fraction, float x, float y,
                       CollisionHit* hit) {
    const float size = scene.body.creatureSize;
    return probeBodySide(scene, Vec2(creature.x, creature.y), Vec2(x, y), creature.groundAngle, size, size / 2.0f,
                         fraction, side, &creature, hit);
}

int32_t workingWindowLeft(float x) { return truncateToInt(x - kWindowHalfWidth); }
int32_t workingWindowRight(float x) { return truncateToInt(x + kWindowHalfWidth); }

int32_t truncateToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;  // the largest float below 2^31
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

CollisionWorkingSet::CollisionWorkingSet(Scene& scene) : scene_(&scene) {
    // Room for every figure and creature, so that rebuilding never allocates.
    nearFigures_.reserve(scene.figures.size() + 1);
    nearCreatures_.reserve(scene.creatures.size());
}

void CollisionWorkingSet::rebuildNearCreatures(int32_t left, int32_t right) {
    nearCreatures_.clear();
    const float l = static_cast<float>(left);
    const float r = static_cast<float>(right);
    for (const auto& creature : scene_->creatures) {
        if (creature->x > l && creature->x < r && creature->solid) nearCreatures_.push_back(creature.get());
    }
}

void CollisionWorkingSet::rebuildSegmentsFirstHalf(int32_t left, int32_t right) {
    (frontIsA_ ? countB_ : countA_) = 0;
    addQualifyingSegments(0, scene_->wallSegments.size() / 2, left, right);
}

void CollisionWorkingSet::rebuildNearFigures(int32_t left, int32_t right) {
    nearFigures_.clear();
    const float l = static_cast<float>(left);
    const float r = static_cast<float>(right);
    for (const auto& figure : scene_->figures) {
        const float x = figure->value("x");
        if (x > l && x < r && figure->value("collide") == 1.0f) nearFigures_.push_back(figure.get());
    }
}

void CollisionWorkingSet::rebuildSegmentsSecondHalf(int32_t left, int32_t right) {
    addQualifyingSegments(scene_->wallSegments.size() / 2, scene_->wallSegments.size(), left, right);
    frontIsA_ = !frontIsA_;
}

void CollisionWorkingSet::rebuildAround(float x) {
    const int32_t left = workingWindowLeft(x);
    const int32_t right = workingWindowRight(x);
    rebuildNearCreatures(left, right);
    rebuildNearFigures(left, right);
    rebuildSegmentsFirstHalf(left, right);
    rebuildSegmentsSecondHalf(left, right);
}

void CollisionWorkingSet::addQualifyingSegments(size_t begin, size_t end, int32_t left, int32_t right) {
    auto& buffer = frontIsA_ ? bufferB_ : bufferA_;
    int& count = frontIsA_ ? countB_ : countA_;
    for (size_t i = begin; i < end; ++i) {
        const WallSegment& wall = scene_->wallSegments[i];
        // The level data keeps every window within the capacity; a surplus is left out.
        if (overlapsWindow(wall, left, right) && count < kSegmentCapacity) buffer[static_cast<size_t>(count++)] = wall;
    }
}

bool CollisionWorkingSet::queryAny(const Vec2& p1, const Vec2& p2, const Creature* excluded, CollisionHit* hit) const {
    return search(segments(), static_cast<size_t>(segmentCount()), nearFigures_, nearCreatures_, p1, p2, kAnyRule,
                  excluded, hit);
}

bool CollisionWorkingSet::queryFloor(const Vec2& p1, const Vec2& p2, const Creature* excluded,
                                     CollisionHit* hit) const {
    return search(segments(), static_cast<size_t>(segmentCount()), nearFigures_, nearCreatures_, p1, p2, kFloorRule,
                  excluded, hit);
}

bool CollisionWorkingSet::querySlope(const Vec2& p1, const Vec2& p2, const Creature* excluded,
                                     CollisionHit* hit) const {
    return search(segments(), static_cast<size_t>(segmentCount()), nearFigures_, nearCreatures_, p1, p2, kSlopeRule,
                  excluded, hit);
}

}  // namespace game
