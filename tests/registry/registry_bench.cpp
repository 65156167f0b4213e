// Figures for the registry store (run by hand: build-*/tests/bench_registry).
// Every operation reads the file again only when another program replaced it;
// a change costs a locked rewrite that is flushed to disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"
#include "platform/sysroot/sysroot.h"

namespace {

// A system root as the programs find it: the Windows values plus the game's.
struct BenchRoot {
    BenchRoot() {
        char tmpl[] = "/tmp/regbench-XXXXXX";
        path = mkdtemp(tmpl);
        platform::SystemRoot root(path);
        platform::Registry reg(path);
        for (const char* name : {"xres", "yres", "bitdepth", "fullscreen", "mipmap", "music_vol", "sound_vol"}) {
            reg.writeDword(platform::RegRoot::LocalMachine, "Software\\Pirkel", name, 1);
        }
    }
    ~BenchRoot() { std::filesystem::remove_all(path); }
    std::string path;
};

void BM_ReadWithFreshObject(benchmark::State& state) {
    BenchRoot root;
    for (auto _ : state) {
        platform::Registry reg(root.path);  // as each settings read does
        int32_t n = 0;
        benchmark::DoNotOptimize(reg.readDword(platform::RegRoot::LocalMachine, "Software\\Pirkel", "xres", n));
    }
}
BENCHMARK(BM_ReadWithFreshObject);

void BM_ReadWithKeptObject(benchmark::State& state) {
    BenchRoot root;
    platform::Registry reg(root.path);
    for (auto _ : state) {
        int32_t n = 0;
        benchmark::DoNotOptimize(reg.readDword(platform::RegRoot::LocalMachine, "Software\\Pirkel", "xres", n));
    }
}
BENCHMARK(BM_ReadWithKeptObject);

void BM_WriteDword(benchmark::State& state) {
    BenchRoot root;
    platform::Registry reg(root.path);
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reg.writeDword(platform::RegRoot::LocalMachine, "Software\\Pirkel", "availlevel", ++i));
    }
}
BENCHMARK(BM_WriteDword)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
