// Figures for reading INI files (run by hand: build-*/tests/bench_inifile).
// A 1.6 MB line read as "nvini get" reads it, with the normalisations on;
// the anchor is a line of the same length without blanks after its '='.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "installer_common/nvIniFile.h"

namespace {

void readLongLine(benchmark::State& state, char filler) {
    char tmpl[] = "/tmp/inibench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string file = dir + "/long.ini";
    const std::string text = "[S]\r\nkey=" + std::string(1600000, filler) + "value\r\n";
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    for (auto _ : state) {
        TnvIniFile ini(file, true, true, true, true, true, true);
        if (ini.ReadString("S", "key", "").size() < 5) state.SkipWithError("not found");
    }
    std::filesystem::remove_all(dir);
}

void BM_LongLineAnchor(benchmark::State& state) { readLongLine(state, 'x'); }
BENCHMARK(BM_LongLineAnchor)->Unit(benchmark::kMillisecond);
void BM_LongLineBlanksAfterEquals(benchmark::State& state) { readLongLine(state, ' '); }
BENCHMARK(BM_LongLineBlanksAfterEquals)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
