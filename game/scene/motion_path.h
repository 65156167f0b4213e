// Motion paths: chains of cubic Bezier segments through anchor points, with a
// scalar value per point that sets the travel speed. The loader reads the
// points, then complete() derives the control points the file leaves open.
// The path parameter runs from 0 to the segment count; parameter x lies in
// segment trunc(x) at local parameter x - trunc(x).
#pragma once

#include <cstdint>
#include <list>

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
    MotionPath() = default;
    MotionPath(const MotionPath& other);
    MotionPath& operator=(const MotionPath& other);
    // Moves take the segments over without copying them; the cursor is reset
    // as by a copy.
    MotionPath(MotionPath&& other) noexcept;
    MotionPath& operator=(MotionPath&& other) noexcept;

    void append(const PathSegment& segment);
    // Derives the open control points in three passes; resets the cursor.
    void complete();

    Vec2 position(float x);  // point at parameter x (moves the cursor)
    float speed(float x);    // value at parameter x (moves the cursor)

    uint32_t segmentCount() const { return static_cast<uint32_t>(segments_.size()); }
    const std::list<PathSegment>& segments() const { return segments_; }

private:
    // Moves the cursor to segment trunc(x); returns the segment and local t to
    // evaluate. Running off either end resets the cursor to segment 0 and
    // answers with the last segment at t = 1.
    const PathSegment* locate(float x, float& t);

    std::list<PathSegment> segments_;                  // path order
    std::list<PathSegment>::iterator cursor_;          // current segment
    int64_t cursorIndex_ = 0;                          // index of cursor_
};

}  // namespace game
