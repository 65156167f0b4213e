// Figures for loading menu pictures: reading a 512 × 512 Targa (plain and
// run-length) from a pack, and the colour-key pass with its soft edges.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "game/render/menu_textures.h"
#include "game/render/targa.h"
#include "tests/render/fixtures.h"

namespace {

// Side of the square test picture, so each read covers 512 × 512 = 262144 pixels.
constexpr int kSize = 512;

fixtures::Bytes picture(bool runLength) {
    fixtures::Bytes rgba;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Squares of 32 × 32 pixels alternate between pure blue and a gradient with x in red
            // and y in blue; the cast keeps the low byte, so x = 300 gives red 44.
            const bool keyed = (x / 32 + y / 32) % 2 == 0;
            rgba.insert(rgba.end(), {static_cast<uint8_t>(keyed ? 0 : x), 0, static_cast<uint8_t>(keyed ? 255 : y), 255});
        }
    }
    // Encoded as a 24-bit Targa, with runs or without as the flag says.
    return targa::encodeTarga(targa::trueColourFromRgba(kSize, kSize, rgba, 24, runLength));
}

void readFromPack(benchmark::State& state) {
    fixtures::TempDir dir;
    const std::string pack = dir.file("menu.dat");
    // Argument 0 times the uncompressed file and argument 1 the run-length one (see the
    // registration below).
    const bool runLength = state.range(0) != 0;
    // A 100000-byte entry goes first, so every open has to step past it before it reaches the
    // picture.
    fixtures::writePack(pack, {{"other.tga", fixtures::Bytes(100000, 1)}, {"pic.tga", picture(runLength)}});
    // The reader prints a header line per open; it goes to /dev/null while timing.
    std::fflush(stdout);
    // Standard output is flushed before the swap so earlier text still reaches the terminal; the
    // saved descriptor is put back after the loop.
    const int savedStdout = dup(1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    // Four bytes per pixel, 1 MiB in all, allocated once outside the timed loop.
    std::vector<uint8_t> buffer(static_cast<size_t>(kSize) * kSize * 4);
    for (auto _ : state) {
        // A fresh reader each iteration, so the time covers finding the entry and reading the
        // header as well as the pixels.
        flsTargaClass reader;
        reader.open(pack.c_str(), "pic.tga", 0);
        reader.read_image(buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    std::fflush(stdout);
    dup2(savedStdout, 1);
    close(savedStdout);
    close(devNull);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
    state.SetLabel(runLength ? "run-length" : "uncompressed");
}
BENCHMARK(readFromPack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void keyAndSoften(benchmark::State& state) {
    // Filler bytes of 9, with the first pixel of every 16 set to (255, 0, 0), the colour the
    // true-colour key test treats as keyed.
    std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4, 9);
    for (size_t i = 0; i < rgba.size(); i += 64) rgba[i] = 255, rgba[i + 1] = 0, rgba[i + 2] = 0;
    for (auto _ : state) {
        // keyMenuPicture works in place, so each pass keys a fresh copy; the copy is part of the
        // measured time.
        std::vector<uint8_t> copy = rgba;
        keyMenuPicture(copy.data(), kSize, kSize, false);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(keyAndSoften)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
