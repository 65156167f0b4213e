// Load benchmark: builds two large packed scenes with the writer and prints
// each one's load time next to its anchor, measured in the same run: the time
// of inflating the same file alone (zlib's uncompress) plus converting its
// pixels alone.
//
//  * texture-heavy: 4,000 figures and 24,000 states, 160 frames of 256 x 256
//    (goal: load <= 1.1 x the anchor);
//  * structure-heavy: 20,000 figures and 120,000 states, 160 frames of
//    16 x 16 (goal: load <= 1.3 x the anchor).
//
// The scene's destruction is not part of the load: it is timed apart. The
// heap allocations of each load are counted and printed per figure, with the
// heap the loaded scene holds. The loader inflates a large file on a worker
// thread while it reads the records, so the load is a wall-clock time.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <random>
#include <string>

#include <malloc.h>
#include <zlib.h>

#include "game/scene/scene.h"
#include "game/scene/texture_convert.h"
#include "tests/common/allocation_count.h"
#include "tests/scene/fixtures.h"

namespace {

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// A scene of `figures` figures with six animation states each and 40 texture
// sets of four frames of `side` x `side` pixels.
scenewriter::SceneFile bigScene(uint32_t figures, uint32_t side, uint32_t& frameCount) {
    using namespace scenewriter;
    SceneFile file;
    HeaderRecord h;
    h.name = "BENCH";
    h.width = 20000;
    h.height = 2000;
    for (int i = 0; i < 200; ++i) h.variables.push_back({"v" + std::to_string(i), 0.0f});
    file.records.push_back(h);
    std::mt19937 gen(1);
    TexturesRecord t;
    frameCount = 0;
    for (int s = 0; s < 40; ++s) {
        TextureSetData set;
        set.width = side;
        set.height = side;
        for (uint32_t f = 0; f < 4; ++f) {
            // Smooth pictures with keyed holes compress like drawn art.
            Frame fr = solidFrame24(f, side, side, 0, 0, 0);
            for (uint32_t p = 0; p < side * side; ++p) {
                const uint32_t x = p % side, y = p / side;
                const bool hole = ((x / 32 + y / 32 + f) % 5) == 0;
                fr.pixels[p * 3] = hole ? 255 : static_cast<uint8_t>(x + s);
                fr.pixels[p * 3 + 1] = hole ? 0 : static_cast<uint8_t>(y * 3 + (gen() & 3));
                fr.pixels[p * 3 + 2] = hole ? 0 : static_cast<uint8_t>(x ^ y);
            }
            set.frames.push_back(std::move(fr));
            ++frameCount;
        }
        t.sets.push_back(std::move(set));
    }
    file.records.push_back(std::move(t));
    for (uint32_t i = 0; i < figures; ++i) {
        FigureRecord f = makeFigure("FIG" + std::to_string(i), static_cast<float>(i * 5), 300.0f);
        f.textureSet = static_cast<uint32_t>(i % 40);
        f.states.clear();
        for (uint32_t k = 0; k < 6; ++k) {
            StateData s;
            s.kind = 1;
            s.a = 0;
            s.b = 3;
            ConnectionData c = connectTo((k + 1) % 6, 2);
            c.groups[0] = {{"v" + std::to_string(k), 1, 1.0f}, {"x", 2, 0.0f}};
            s.connections = {c, connectTo(k, 0)};
            f.states.push_back(s);
        }
        PathData p;
        for (uint32_t k = 0; k < 7; ++k) p.points.push_back({k * 10, k * 3, 0, 1.0f});
        f.paths.push_back(p);
        f.boxes = {{0, 0, 32, 32, 0}};
        file.records.push_back(std::move(f));
    }
    file.records.push_back(EndRecord{});
    return file;
}

struct Figures {
    double load = 1e9;      // best load time, s
    double destroy = 1e9;   // best destruction time of the loaded scene, s
    double inflate = 1e9;   // best uncompress of the same file, s
    double convert = 1e9;   // best pixel conversion of the same frames, s
    double allocationsPerFigure = 0;  // operator new calls of one load, per figure
    double heapBytes = 0;             // heap held by the loaded scene
};

// Bytes the C heap holds in use (small chunks and mapped blocks).
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

Figures measure(const char* name, uint32_t figureCount, uint32_t side) {
    uint32_t frames = 0;
    const auto file = bigScene(figureCount, side, frames);
    const std::vector<uint8_t> plain = scenewriter::writePlain(file);
    const std::vector<uint8_t> packed = scenewriter::pack(plain, 6);
    const std::string path = scenetest::writeTemp(packed, std::string(name) + ".exp");
    std::printf("%s scene: %zu bytes plain, %zu bytes packed, %u frames of %ux%u, %u figures, %u states\n", name,
                plain.size(), packed.size(), frames, side, side, figureCount, figureCount * 6);
    Figures best;
    for (int round = 0; round < 3; ++round) {
        // Inflate alone: read the file and inflate it into one buffer.
        auto a = std::chrono::steady_clock::now();
        {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            std::vector<uint8_t> in(packed.size());
            if (!f || std::fread(in.data(), 1, in.size(), f) != in.size()) std::exit(1);
            std::fclose(f);
            std::vector<uint8_t> out(plain.size());
            uLongf outSize = static_cast<uLongf>(out.size());
            if (uncompress(out.data(), &outSize, in.data() + 8, static_cast<uLong>(in.size() - 8)) != Z_OK) std::exit(1);
        }
        auto b = std::chrono::steady_clock::now();
        // Pixel conversion alone, on the same number of frames.
        std::vector<uint8_t> src(static_cast<size_t>(side) * side * 3, 7), rgba;
        for (uint32_t i = 0; i < frames; ++i) game::convertSceneFrame(side, side, 24, nullptr, src.data(), rgba);
        auto c = std::chrono::steady_clock::now();
        auto scene = std::make_unique<game::Scene>();
        game::CountingSceneResources res;
        const long allocationsBefore = testing_support::allocationCount();
        const double heapBefore = heapInUse();
        if (!scene->load(path, res)) std::exit(1);
        auto d = std::chrono::steady_clock::now();
        best.heapBytes = heapInUse() - heapBefore;
        best.allocationsPerFigure = static_cast<double>(testing_support::allocationCount() - allocationsBefore) / figureCount;
        scene.reset();
        auto e = std::chrono::steady_clock::now();
        best.inflate = std::min(best.inflate, seconds(a, b));
        best.convert = std::min(best.convert, seconds(b, c));
        best.load = std::min(best.load, seconds(c, d));
        best.destroy = std::min(best.destroy, seconds(d, e));
    }
    return best;
}

void report(const char* name, const Figures& f, double goal) {
    const double anchor = f.inflate + f.convert;
    std::printf("%s: uncompress %.1f ms + conversion %.1f ms = anchor %.1f ms; load %.1f ms "
                "(destruction %.1f ms apart)\n",
                name, f.inflate * 1e3, f.convert * 1e3, anchor * 1e3, f.load * 1e3, f.destroy * 1e3);
    std::printf("%s: %.1f heap allocations per figure, %.1f MB of heap held by the loaded scene\n", name,
                f.allocationsPerFigure, f.heapBytes / 1e6);
    std::printf("%s: load / anchor = %.2f (goal <= %.2f): %s; load / uncompress = %.2f\n", name, f.load / anchor, goal,
                f.load <= goal * anchor ? "met" : "NOT met", f.load / f.inflate);
}

}  // namespace

// With an argument ("texture" or "structure"), only that scene is measured
// (for profiling one of them).
int main(int argc, char** argv) {
    setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "texture") report("texture-heavy", measure("texture-heavy", 4000, 256), 1.1);
    if (only.empty() || only == "structure") report("structure-heavy", measure("structure-heavy", 20000, 16), 1.3);
    return 0;
}
