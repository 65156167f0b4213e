/*
 * Fills in and evaluates the Bezier segments of a motion path. The loader appends every segment,
 * then calls complete() once, so all open control points are set before evaluation. Both
 * position() and speed() go through locate(), so for any parameter they pick the same segment and
 * local t. A path with no segments yields a default Vec2 and a speed of 0.
 */
#include "game/scene/motion_path.h"

#include <cmath>
#include <iterator>
#include <utility>

namespace game {

namespace {
bool isGiven(int32_t type) { return type == kAnchorGiven || type == kAnchorGivenAlt; }
}  // namespace

Vec2 PathSegment::pointAt(float t) const {
    // Only a segment that is straight at both ends skips its control points; a segment with one
    // straight end still takes the cubic, using the control point that pass 3 derived.
    if (startType == kAnchorStraight && endType == kAnchorStraight) return a + (b - a) * t;
    const float u = 1.0f - t;
    return a * (u * u * u) + c1 * (3.0f * t * u * u) + c2 * (3.0f * t * t * u) + b * (t * t * t);
}

float PathSegment::valueAt(float t) const {
    const float u = 1.0f - t;
    // This is the cubic Bernstein blend, so t = 0 gives v0 and t = 1 gives v3, whatever the anchor
    // types.
    return v0 * (u * u * u) + v1 * (3.0f * t * u * u) + v2 * (3.0f * t * t * u) + v3 * (t * t * t);
}

void MotionPath::append(const PathSegment& segment) {
    segments_.push_back(segment);
}

void MotionPath::complete() {
    if (segments_.empty()) return;
    // Pass 1: automatic anchors between two segments get Catmull-Rom tangents.
    for (auto it = segments_.begin(); it != segments_.end(); ++it) {
        PathSegment& s = *it;
        const bool hasPrev = it != segments_.begin();
        const bool hasNext = std::next(it) != segments_.end();
        if (s.startType == kAnchorAutomatic) {
            if (hasPrev) {
                // The tangent at a follows the chord from the previous segment's start to this
                // segment's end. For example, a previous a = (0,0) and this b = (12,0) give c1 = a
                // + (2,0).
                s.c1 = s.a + (s.b - std::prev(it)->a) / 6.0f;
            } else if (s.endType == kAnchorStraight) {
                // A first segment has no left neighbour, so its automatic start turns straight
                // only when its end is already straight.
                s.startType = kAnchorStraight;
            }
        }
        if (s.endType == kAnchorAutomatic) {
            if (hasNext) {
                s.c2 = s.b + (s.a - std::next(it)->b) / 6.0f;
            } else if (s.startType == kAnchorStraight) {
                s.endType = kAnchorStraight;
            }
        }
    }
    // Pass 2: the two ends of the path.
    auto firstIt = segments_.begin();
    auto lastIt = std::prev(segments_.end());
    PathSegment& f = *firstIt;
    PathSegment& l = *lastIt;
    // If both ends stay automatic, the path's outer anchor is made straight, and pass 3 then
    // derives its control point from the other one.
    if (f.startType == kAnchorAutomatic && f.endType == kAnchorAutomatic) f.startType = kAnchorStraight;
    if (l.endType == kAnchorAutomatic && l.startType == kAnchorAutomatic) l.endType = kAnchorStraight;
    if (f.startType == kAnchorAutomatic && isGiven(f.endType)) {
        auto after = std::next(firstIt);
        if (after != segments_.end()) {
            f.c1 = f.a / 2.0f + f.b * (2.0f / 3.0f) - after->b / 6.0f;
        } else {
            f.c1 = (f.a * 2.0f + f.b) / 3.0f;
        }
    }
    if (l.endType == kAnchorAutomatic && isGiven(l.startType)) {
        if (lastIt != segments_.begin()) {
            l.c2 = l.b / 2.0f + l.a * (2.0f / 3.0f) - std::prev(lastIt)->a / 6.0f;
        } else {
            l.c2 = (l.a + l.b * 2.0f) / 3.0f;
        }
    }
    // Pass 3: control points next to straight anchors.
    for (PathSegment& s : segments_) {
        if (s.startType == kAnchorStraight) {
            if (isGiven(s.endType)) {
                // A straight start next to a given end puts c1 halfway between a and c2.
                s.c1 = (s.a + s.c2) / 2.0f;
            } else if (s.endType == kAnchorAutomatic) {
                s.c1 = s.c2 + (s.a - s.b) / 3.0f;
            }
        }
        if (s.endType == kAnchorStraight) {
            if (isGiven(s.startType)) {
                s.c2 = (s.c1 + s.b) / 2.0f;
            } else if (s.startType == kAnchorAutomatic) {
                s.c2 = s.c1 + (s.b - s.a) / 3.0f;
            }
        }
    }
}

const PathSegment* MotionPath::locate(float x, float& t) const {
    if (segments_.empty()) {
        t = 0.0f;
        return nullptr;
    }
    // Truncation toward zero; parameters beyond any segment index run off an end.
    const double truncated = std::trunc(static_cast<double>(x));
    const double count = static_cast<double>(segments_.size());
    // The negated test also sends NaN to the end of the last segment.
    if (!(truncated >= 0.0 && truncated < count)) {
        // Running off either end answers with the end of the last segment.
        t = 1.0f;
        return &segments_.back();
    }
    // For example, on a three-segment path x = 2.25 gives segment 2 at t = 0.25, and x = -1.5
    // gives the last segment at t = 1. Note that x = -0.5 truncates to -0, so it gives segment 0
    // at t = -0.5.
    t = static_cast<float>(static_cast<double>(x) - truncated);
    return &segments_[static_cast<size_t>(truncated)];
}

Vec2 MotionPath::position(float x) const {
    float t = 0.0f;
    const PathSegment* s = locate(x, t);
    return s ? s->pointAt(t) : Vec2();
}

float MotionPath::speed(float x) const {
    float t = 0.0f;
    const PathSegment* s = locate(x, t);
    return s ? s->valueAt(t) : 0.0f;
}

}  // namespace game
