// Load benchmark: builds a large packed scene (thousands of figures and
// states, tens of MB of texture frames) with the writer and prints the load
// time next to the time of inflating the same file alone and of converting
// its pixels alone. Goal: load <= 1.3 x (inflate + pixel conversion).
#include <chrono>
#include <cstdio>
#include <random>

#include <zlib.h>

#include "game/scene/scene.h"
#include "game/scene/texture_convert.h"
#include "tests/scene/fixtures.h"

namespace {

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

scenewriter::SceneFile bigScene(uint32_t& frameCount, uint32_t& side) {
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
    side = 256;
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
    for (int i = 0; i < 4000; ++i) {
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

}  // namespace

int main() {
    setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    uint32_t frames = 0, side = 0;
    const auto file = bigScene(frames, side);
    const std::vector<uint8_t> plain = scenewriter::writePlain(file);
    const std::vector<uint8_t> packed = scenewriter::pack(plain, 6);
    const std::string path = scenetest::writeTemp(packed, "bench.exp");
    std::printf("scene: %zu bytes plain, %zu bytes packed, %u frames of %ux%u, 4000 figures, 24000 states\n",
                plain.size(), packed.size(), frames, side, side);

    double bestLoad = 1e9, bestInflate = 1e9, bestConvert = 1e9;
    for (int round = 0; round < 3; ++round) {
        // Inflate alone: read the file and inflate it into one buffer.
        auto a = std::chrono::steady_clock::now();
        {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            std::vector<uint8_t> in(packed.size());
            if (!f || std::fread(in.data(), 1, in.size(), f) != in.size()) return 1;
            std::fclose(f);
            std::vector<uint8_t> out(plain.size());
            uLongf outSize = static_cast<uLongf>(out.size());
            if (uncompress(out.data(), &outSize, in.data() + 8, static_cast<uLong>(in.size() - 8)) != Z_OK) return 1;
        }
        auto b = std::chrono::steady_clock::now();
        // Pixel conversion alone, on the same number of frames.
        std::vector<uint8_t> src(static_cast<size_t>(side) * side * 3, 7), rgba;
        for (uint32_t i = 0; i < frames; ++i) game::convertSceneFrame(side, side, 24, nullptr, src.data(), rgba);
        auto c = std::chrono::steady_clock::now();
        {
            game::CountingSceneResources res;
            game::Scene scene;
            if (!scene.load(path, res)) return 1;
        }
        auto d = std::chrono::steady_clock::now();
        bestInflate = std::min(bestInflate, seconds(a, b));
        bestConvert = std::min(bestConvert, seconds(b, c));
        bestLoad = std::min(bestLoad, seconds(c, d));
    }
    const double budget = 1.3 * (bestInflate + bestConvert);
    std::printf("inflate alone:       %8.1f ms\n", bestInflate * 1e3);
    std::printf("pixel conversion:    %8.1f ms\n", bestConvert * 1e3);
    std::printf("load:                %8.1f ms\n", bestLoad * 1e3);
    std::printf("load / (inflate + conversion) = %.2f (goal <= 1.30): %s\n",
                bestLoad / (bestInflate + bestConvert), bestLoad <= budget ? "met" : "NOT met");
    return 0;
}
