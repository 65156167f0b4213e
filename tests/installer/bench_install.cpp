// Installing and uninstalling at scale next to the host's own tools, in one
// run on one machine:
//
//   bench_install [FILES] [MEGABYTES] [UNINSTALL_FILES]   (default 2000 100 10000)
//
// Install: a payload of FILES files of mixed sizes (text, structured and
// random bytes) packed onto the real Narvi and installed unattended into a
// fresh system root, against `unzip -o` of the same files zipped and `cp -r`
// of the unpacked tree. Uninstall: UnNarvi removing UNINSTALL_FILES logged
// files in 100 folders, against `rm -rf` of the same tree. Every side runs
// three times; the best time counts. Figures only: nothing is asserted.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/common/test_support.h"

namespace fs = std::filesystem;
using testing_support::binDir;
using testing_support::runTool;
using testing_support::writeFileText;

namespace {

std::string content(size_t size, std::mt19937& rng) {
    std::string data(size, '\0');
    switch (rng() % 3) {
        case 0: {  // text
            static const char* words[] = {"the ", "ant ", "walks ", "over ", "a ", "leaf\r\n", "queen ", "level "};
            size_t at = 0;
            while (at < size)
                for (const char* w = words[rng() % 8]; *w && at < size; ++w) data[at++] = *w;
            break;
        }
        case 1:  // structured: small counters
            for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i / 4) & 0x3F);
            break;
        default:  // incompressible
            for (char& c : data) c = static_cast<char>(rng());
    }
    return data;
}

double seconds(const std::function<void()>& prepare, const std::function<bool()>& run) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        if (!run()) {
            std::fprintf(stderr, "bench_install: a run failed\n");
            std::exit(1);
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

bool sh(const std::string& command) {
    const testing_support::ToolRun r = runTool(command);
    if (r.status != 0) std::fprintf(stderr, "%s\n%s\n", command.c_str(), r.output.c_str());
    return r.status == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100;
    const int uninstallFiles = argc > 3 ? std::atoi(argv[3]) : 10000;
    testing_support::TempFolder dir("bench-install");
    const std::string d = dir.path();
    const std::string root = d + "/root";
    ::setenv("PIRKEL_SYSTEM_ROOT", root.c_str(), 1);
    ::setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    if (!sh(binDir() + "/sysroot create --admin yes >/dev/null")) return 1;

    // Mixed sizes: weights grow with the index so a few files are large.
    std::mt19937 rng(11);
    std::vector<double> weights(files);
    double sum = 0;
    for (int i = 0; i < files; ++i) sum += weights[i] = 1.0 + std::pow(static_cast<double>(rng() % 1000) / 1000.0, 6) * 200;
    const std::string payload = d + "/payload";
    size_t total = 0;
    for (int i = 0; i < files; ++i) {
        const size_t size = static_cast<size_t>(weights[i] / sum * megabytes * 1024 * 1024);
        const std::string name = "dir" + std::to_string(i % 40) + "/file" + std::to_string(i) + ".dat";
        writeFileText(payload + "/Data/" + name, content(size, rng));
        total += size;
    }
    writeFileText(payload + "/Presetup/Narvi.ini",
          "[Config]\r\nDefaultInstallPath=C:\\Bench\r\nInsFiles=App.ins\r\nLogFile=%InstallPath%\\install.log\r\n"
          "[Variables]\r\nProgramName=Bench\r\n");
    writeFileText(payload + "/Presetup/Enu.lng", "[DLG_PROGRESS]\r\n200=Extracting %s...\r\n");
    writeFileText(payload + "/Presetup/App.ins", "[CopyFiles]\r\nAll=%InstallPath%\r\n[All]\r\n*=\r\n");
    const std::string setup = root + "/C:/Setup/Narvi.exe";
    fs::create_directories(root + "/C:/Setup");
    if (!sh(binDir() + "/nvarchive create " + d + "/payload.nvz " + payload) ||
        !sh(binDir() + "/nvarchive append " + binDir() + "/Narvi " + d + "/payload.nvz '" + setup + "'") ||
        !sh("cd " + payload + " && zip -q -r " + d + "/payload.zip Data"))
        return 1;
    ::chmod(setup.c_str(), 0755);

    const std::string target = root + "/C:/Bench";
    auto clean = [&] { fs::remove_all(target); fs::remove_all(d + "/unzipped"); fs::remove_all(d + "/copied"); };
    const double install = seconds(clean, [&] { return sh("'" + setup + "' /S"); });
    const double unzip = seconds(clean, [&] { return sh("unzip -q -o " + d + "/payload.zip -d " + d + "/unzipped"); });
    const double copy = seconds(clean, [&] { return sh("cp -r " + payload + "/Data " + d + "/copied"); });
    std::printf("install: %d files, %.1f MB\n", files, total / 1048576.0);
    std::printf("  Narvi /S      %8.3f s\n", install);
    std::printf("  unzip -o      %8.3f s   Narvi / unzip = %.2f (goal <= 1.3)\n", unzip, install / unzip);
    std::printf("  cp -r         %8.3f s   Narvi / cp -r = %.2f\n", copy, install / copy);

    // Uninstall: a tree of small files and the log that lists them.
    const std::string tree = root + "/C:/Logged";
    std::string log = "[CopyFiles]\r\n";
    std::string dirs = "[CreateDirs]\r\nC:\\Logged=\r\n";
    for (int f = 0; f < 100; ++f) dirs += "C:\\Logged\\d" + std::to_string(f) + "=\r\n";
    for (int i = 0; i < uninstallFiles; ++i)
        log += "C:\\Logged\\d" + std::to_string(i % 100) + "\\f" + std::to_string(i) + ".txt=\r\n";
    auto makeTree = [&] {
        fs::remove_all(tree);
        for (int f = 0; f < 100; ++f) fs::create_directories(tree + "/d" + std::to_string(f));
        for (int i = 0; i < uninstallFiles; ++i)
            writeFileText(tree + "/d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".txt", "x");
        writeFileText(tree + "/install.log", log + dirs);
    };
    const double uninstall =
        seconds(makeTree, [&] { return sh(binDir() + "/UnNarvi /S 'C:\\Logged\\install.log' >/dev/null"); });
    if (fs::exists(tree)) std::fprintf(stderr, "bench_install: the uninstaller left the tree\n");
    const double remove = seconds(makeTree, [&] { return sh("rm -rf '" + tree + "'"); });
    std::printf("uninstall: %d logged files\n", uninstallFiles);
    std::printf("  UnNarvi /S    %8.3f s\n", uninstall);
    std::printf("  rm -rf        %8.3f s   UnNarvi / rm -rf = %.2f (goal <= 1.5)\n", remove, uninstall / remove);
    return 0;
}
