// Gameplay benchmark: the hero controller with its collision queries over a
// scripted run of 600 frames through a generated level of 2,000 wall
// segments and 200 figures. Prints the update time per frame and the heap
// allocations per frame, with an anchor measured in the same run: one
// whole-scene query over every wall and figure (what the working set spares
// the hero's dozens of queries per frame).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "game/play/collision.h"
#include "tests/common/allocation_count.h"
#include "tests/play/play_fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 600;
constexpr float kDt = 1.0f / 60.0f;
constexpr uint32_t kGroundY = 2000;

// 1,500 ground segments with small bumps (floors), 300 ceilings above jump
// height, 200 low steps the hero is lifted over, and 200 figures: platforms
// out of reach and planks on the ground.
playtest::Level generatedLevel() {
    playtest::Level level;
    level.width = 60000;
    level.height = 4000;
    uint32_t x = 0;
    uint32_t y = kGroundY;
    for (int i = 0; i < 1500; ++i) {
        const uint32_t nextY = kGroundY + static_cast<uint32_t>((i * 7) % 5);  // bumps of up to 4 units
        level.wall(x, y, x + 30, nextY);
        x += 30;
        y = nextY;
    }
    for (int i = 0; i < 300; ++i) {
        const uint32_t cx = 100 + static_cast<uint32_t>(i) * 150;
        level.wall(cx, kGroundY - 300, cx + 80, kGroundY - 300);
    }
    for (int i = 0; i < 200; ++i) {
        const uint32_t sx = 400 + static_cast<uint32_t>(i) * 220;
        level.wall(sx, kGroundY - 8, sx + 40, kGroundY - 8);
    }
    for (int i = 0; i < 200; ++i) {
        const float fx = 300.0f + static_cast<float>(i) * 225.0f;
        if (i % 2 == 0) {
            level.boxFigure("PLATFORM" + std::to_string(i), fx, kGroundY - 400.0f, -60, 0, 60, 0);
        } else {
            level.boxFigure("PLANK" + std::to_string(i), fx, kGroundY - 4.0f, -40, 0, 40, 0);
        }
    }
    level.hero(200, static_cast<float>(kGroundY));
    level.variable("b_sebess\xE9g", 10.0f).variable("b_futhat", 1.0f).variable("b_fut\xE1s", 0.0f);
    return level;
}

// Right held all the way, Up pressed for a running jump every 45 frames.
std::string scriptedKeys() {
    std::string keys = "0 down Right\n";
    for (int f = 30; f < kFrames; f += 45) {
        keys += std::to_string(f) + " down Up\n" + std::to_string(f + 5) + " up Up\n";
    }
    return keys;
}

}  // namespace

int main() {
    playtest::HeroRun run(generatedLevel(), scriptedKeys());
    if (!run.ok()) {
        std::fprintf(stderr, "bench_play: the generated level did not load\n");
        return 1;
    }
    run.recordTrace = false;

    std::vector<double> frameMicros;
    frameMicros.reserve(kFrames);
    long allocations = 0;
    int airborneFrames = 0;
    for (int f = 0; f < kFrames; ++f) {
        run.prepareFrame(kDt);
        const long before = testing_support::allocationCount();
        const auto t0 = Clock::now();
        run.updateHero(kDt);
        const auto t1 = Clock::now();
        allocations += testing_support::allocationCount() - before;
        frameMicros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        airborneFrames += run.hero.airborne ? 1 : 0;
        run.finishFrame();
    }

    // Anchor: whole-scene queries that find nothing, so they visit every wall
    // and figure, as many as frames.
    game::CollisionHit hit;
    int anchorHits = 0;
    const auto a0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) {
        const float x = 200.0f + 7.0f * static_cast<float>(f);
        anchorHits += game::querySceneAny(run.scene, game::Vec2(x, kGroundY - 200.0f),
                                          game::Vec2(x, kGroundY - 100.0f), nullptr, &hit);
    }
    const auto a1 = Clock::now();
    const double anchorMicros = std::chrono::duration<double, std::micro>(a1 - a0).count() / kFrames;

    double total = 0.0;
    for (double v : frameMicros) total += v;
    std::vector<double> sorted = frameMicros;
    std::sort(sorted.begin(), sorted.end());
    const double mean = total / kFrames;
    const double median = sorted[kFrames / 2];
    const double worst = sorted.back();
    // The machine is shared: a frame that lost its time slice says nothing
    // about the controller, so the 99th percentile is printed as well.
    const double p99 = sorted[static_cast<size_t>(kFrames * 99 / 100)];
    const long worstFrame = std::max_element(frameMicros.begin(), frameMicros.end()) - frameMicros.begin();

    std::printf("bench_play: %d frames at dt %.4f s, %zu wall segments, %zu figures\n", kFrames, kDt,
                run.scene.wallSegments.size(), run.scene.figures.size());
    std::printf("  hero travelled %.0f units, %d frames in the air, working set %d segments / %zu figures\n",
                run.hero.position.x - 200.0f, airborneFrames, run.hero.workingSet().segmentCount(),
                run.hero.workingSet().nearFigures().size());
    std::printf("  updateHero per frame: mean %.2f us, median %.2f us, 99th percentile %.2f us, worst %.2f us in frame %ld"
                " (goal <= 500 us)\n",
                mean, median, p99, worst, worstFrame);
    std::printf("  heap allocations per frame: %.3f (goal 0)\n", static_cast<double>(allocations) / kFrames);
    std::printf("  anchor: one whole-scene query that visits everything %.2f us (%d hits); a median hero frame costs %.1f"
                " of them\n",
                anchorMicros, anchorHits, anchorMicros > 0.0 ? median / anchorMicros : 0.0);
    return 0;
}
