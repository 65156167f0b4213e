#include "tools/scenec/wall_check.h"

#include <algorithm>

namespace scenec {

WallWindow fullestWallWindow(const std::vector<scenewriter::Wall>& walls) {
    // Segment i qualifies for hero x exactly when min - 400 < x < max + 400, so
    // it covers the whole positions [min - 399, max + 399]; sweep those spans.
    const int64_t half = kWallWindowWidth / 2;
    std::vector<std::pair<int64_t, int>> events;  // position, +1 start / -1 after the end
    for (const scenewriter::Wall& w : walls) {
        const int64_t lo = std::min<int64_t>(w.x1, w.x2), hi = std::max<int64_t>(w.x1, w.x2);
        events.emplace_back(lo - half + 1, +1);
        events.emplace_back(hi + half, -1);
    }
    std::sort(events.begin(), events.end());
    WallWindow best;
    size_t count = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        count += events[i].second;
        const bool lastAtPosition = i + 1 == events.size() || events[i + 1].first != events[i].first;
        if (lastAtPosition && count > best.count) {
            best.count = count;
            best.heroX = events[i].first;
        }
    }
    for (size_t i = 0; i < walls.size(); ++i) {
        const int64_t lo = std::min<int64_t>(walls[i].x1, walls[i].x2), hi = std::max<int64_t>(walls[i].x1, walls[i].x2);
        if (lo - half < best.heroX && best.heroX < hi + half) best.segments.push_back(i);
    }
    return best;
}

}  // namespace scenec
