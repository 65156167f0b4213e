// The check of a level's wall segments against the hero's collision working
// set: it keeps at most 100 wall segments of the window 800 units wide around
// the hero, so no such window may overlap more segments than that.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/scenewriter/scene_writer.h"

namespace scenec {

constexpr int kWallWindowWidth = 800;   // width of the working set's window
constexpr size_t kWallWindowLimit = 100; // segments the working set holds

// The fullest window over all hero positions.
struct WallWindow {
    size_t count = 0;               // segments that qualify for the window
    int64_t heroX = 0;              // a hero x whose window holds `count` segments
    std::vector<size_t> segments;   // indices of those segments, in file order
};

// For every whole hero x the window is [x - 400, x + 400]; a segment qualifies
// unless both its x lie at or right of the right edge or at or left of the left
// edge. Returns the window with the most qualifying segments (the leftmost of
// equals).
WallWindow fullestWallWindow(const std::vector<scenewriter::Wall>& walls);

}  // namespace scenec
