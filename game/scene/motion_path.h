// Motion paths: chains of cubic Bezier segments through anchor points, with a
// scalar value per point that sets the travel speed. The loader reads the
// points, then complete() derives the control points the file leaves open.
// The path parameter runs from 0 to the segment count; parameter x lies in
// segment trunc(x) at local parameter x - trunc(x).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/scene/vec2.h"

namespace game {

// Anchor types of the file: how the control point next to an anchor is found.
enum AnchorType : int32_t {
    kAnchorAutomatic = 0,  // derived from the neighbouring anchors
    kAnchorStraight = 1,   // straight line (both ends) or derived from the other control point
    kAnchorGiven = 2,      // control point of the file kept
    kAnchorGivenAlt = 3,   // same as kAnchorGiven
};

struct PathSegment {
    Vec2 a;                 // start anchor
    Vec2 c1;                // first control point
    Vec2 c2;                // second control point
    Vec2 b;                 // end anchor
    int32_t startType = 0;  // anchor type at a
    int32_t endType = 0;    // anchor type at b
    float v0 = 0.0f;        // value at a
    float v1 = 0.0f;        // value at c1
    float v2 = 0.0f;        // value at c2
    float v3 = 0.0f;        // value at b

    Vec2 pointAt(float t) const;  // straight when both ends are type 1, else the cubic
    float valueAt(float t) const; // always the cubic blend of v0 .. v3
};

class MotionPath {
public:
    void append(const PathSegment& segment);
    // Makes room for `count` segments in all, so that appending them allocates once.
    void reserve(size_t count) { segments_.reserve(count); }
    // Derives the open control points in three passes.
    void complete();

    Vec2 position(float x) const;  // point at parameter x
    float speed(float x) const;    // value at parameter x

    uint32_t segmentCount() const { return static_cast<uint32_t>(segments_.size()); }
    const std::vector<PathSegment>& segments() const { return segments_; }

private:
    // The segment and local t to evaluate for parameter x. Running off either
    // end answers with the last segment at t = 1.
    const PathSegment* locate(float x, float& t) const;

    std::vector<PathSegment> segments_;  // path order
};

}  // namespace game
