// Figures for the registry store (run by hand: build-*/tests/bench_registry).
// Every operation reads the file again only when another program replaced it;
// a change costs a locked rewrite that is flushed to disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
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

// A registry file with `keys` subkeys of Software\\Wide, spread over
// `keys / perParent` parent keys, written as text so that setting it up
// costs no registry operations.
struct WideRoot : BenchRoot {
    WideRoot(int keys, int perParent) {
        std::string text = "REGEDIT4\r\n";
        char line[96];
        for (int i = 0; i < keys; ++i) {
            std::snprintf(line, sizeof line, "\r\n[HKEY_LOCAL_MACHINE\\Software\\Wide\\P%05d\\Key%06d]\r\n\"n\"=dword:%08x\r\n",
                          i / perParent, i, i);
            text += line;
        }
        FILE* f = std::fopen((path + "/registry.reg").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
};

// What every "sysreg query" does on a registry with 140,000 subkeys under
// one key: read the file and look one value up. The anchor holds as many
// keys, 400 per parent, so it measures the same amount of text.
void queryFresh(benchmark::State& state, int perParent) {
    const int keys = 140000;
    WideRoot root(keys, perParent);
    char key[64];
    std::snprintf(key, sizeof key, "Software\\Wide\\P%05d\\key%06d", (keys - 1) / perParent, keys - 1);
    for (auto _ : state) {
        platform::Registry reg(root.path);
        int32_t n = 0;
        if (!reg.readDword(platform::RegRoot::LocalMachine, key, "n", n) || n != keys - 1) state.SkipWithError("not found");
    }
}
void BM_QuerySpreadSubkeysAnchor(benchmark::State& state) { queryFresh(state, 400); }
BENCHMARK(BM_QuerySpreadSubkeysAnchor)->Unit(benchmark::kMillisecond);
void BM_Query140000SubkeysUnderOneKey(benchmark::State& state) { queryFresh(state, 140000); }
BENCHMARK(BM_Query140000SubkeysUnderOneKey)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
