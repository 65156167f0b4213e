// Figures for the game's start and end, headless, each against an anchor
// measured in the same run:
//
//   bench_startup [--game PATH] [--data DIR] [--runs N]
//
//  * start to first frame swapped: the game (`--frames 1 --dt 0.016`) against
//    bench_startup_anchor, a minimal SDL2 + OpenGL program that opens the same
//    window and swaps once (goal: at most 1.5 x the anchor);
//  * process exit after the last frame swapped (goal: at most 20 ms);
//  * CPU while the main menu idles at 60 Hz for 4 s, in % of one core;
//  * the frame limiter's own share of that: its wait alone, run here for
//    240 frames of 60 Hz with nothing drawn (goal: at most 2 % of a core);
//  * peak memory of replays with fixed frame times (--dt) of 60 and 2,400
//    frames (goal: the long one at most 1.2 x the short one).
//
// The swap times come from swap_probe, preloaded into both programs, which
// writes the time of every swap into a pipe. Each figure is the median of the
// runs. --game and --data let the same bench measure another build.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/window/window.h"

namespace {

int64_t nowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Run {
    int64_t started = 0;     // just before fork
    int64_t firstSwap = 0;   // end of the first swap (0: none)
    int64_t lastSwap = 0;    // end of the last swap
    int64_t ended = 0;       // the process has ended
    double cpuSeconds = 0;   // user + system time of the process
    long peakKb = 0;         // peak resident memory of the process, KB
    bool ok = false;         // exited with status 0 and swapped
};

// Runs `args` with the probe preloaded and stdout/stderr silenced.
Run runProbed(const std::vector<std::string>& args) {
    int fds[2];
    Run run;
    if (pipe(fds) != 0) return run;
    run.started = nowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        setenv("PIRKEL_SWAP_PROBE_FD", std::to_string(fds[1]).c_str(), 1);
        setenv("LD_PRELOAD", BENCH_SWAP_PROBE, 1);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fds[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.ended = nowNs();
    run.peakKb = usage.ru_maxrss;
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec * 1e-6;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const int64_t t = std::atoll(text.substr(at, end - at).c_str());
        if (!run.firstSwap) run.firstSwap = t;
        run.lastSwap = t;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.firstSwap != 0;
    return run;
}

// CPU of this thread while the frame limiter holds `frames` frames of 60 Hz
// with no work between them, in % of one core.
double limiterCpuPercent(int frames) {
    timespec cpu0, cpu1;
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t interval = frequency / 60;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    const uint64_t start = SDL_GetPerformanceCounter();
    uint64_t last = start;
    for (int i = 0; i < frames; ++i) last = platform::waitForFrameDeadline(SDL_GetPerformanceCounter(), last + interval);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    const double cpu = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
    const double wall = static_cast<double>(last - start) / static_cast<double>(frequency);
    return wall > 0 ? 100.0 * cpu / wall : 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string game = BENCH_BIN_DIR "/pirkel";
    std::string data = BENCH_DATA_DIR;
    int runs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--game") game = argv[i + 1];
        else if (a == "--data") data = argv[i + 1];
        else if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    }
    // A fresh system root, so that no stored settings (full screen, size) apply.
    char root[] = "/tmp/bench_startup.XXXXXX";
    if (!mkdtemp(root)) return 1;
    setenv("PIRKEL_SYSTEM_ROOT", root, 1);
    setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    if (!getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::vector<double> anchorStart, gameStart, gameExit, idleCpu;
    for (int r = 0; r < runs; ++r) {
        const Run a = runProbed({BENCH_TESTS_DIR "/bench_startup_anchor"});
        const Run g = runProbed({game, "--data", data, "--frames", "1", "--dt", "0.016"});
        if (!a.ok || !g.ok) {
            std::fprintf(stderr, "a run failed (anchor %d, game %d)\n", a.ok, g.ok);
            return 1;
        }
        anchorStart.push_back((a.firstSwap - a.started) / 1e6);
        gameStart.push_back((g.firstSwap - g.started) / 1e6);
        gameExit.push_back((g.ended - g.lastSwap) / 1e6);
    }
    for (int r = 0; r < std::min(runs, 3); ++r) {
        // The main menu at the display rate: no --dt, so the limiter paces it.
        const Run idle = runProbed({game, "--data", data, "--frames", "240"});
        if (!idle.ok) return 1;
        idleCpu.push_back(100.0 * idle.cpuSeconds / ((idle.ended - idle.started) / 1e9));
    }
    const double limiter = limiterCpuPercent(240);
    const Run shortReplay = runProbed({game, "--data", data, "--frames", "60", "--dt", "0.016"});
    const Run longReplay = runProbed({game, "--data", data, "--frames", "2400", "--dt", "0.016"});
    if (!shortReplay.ok || !longReplay.ok) return 1;
    const double anchor = median(anchorStart), start = median(gameStart);
    std::printf("start to first swap  game %.1f ms, anchor %.1f ms: %.2f x (goal <= 1.5 x)\n", start, anchor,
                start / anchor);
    std::printf("exit after last swap %.1f ms (goal <= 20 ms)\n", median(gameExit));
    std::printf("menu idle at 60 Hz   %.1f %% of a core, whole process (median of %zu runs of 4 s)\n",
                median(idleCpu), idleCpu.size());
    std::printf("frame limiter alone  %.2f %% of a core over 240 frames at 60 Hz (goal <= 2 %%)\n", limiter);
    std::printf("replay peak memory   60 frames %.1f MB, 2,400 frames %.1f MB: %.2f x (goal <= 1.2 x)\n",
                shortReplay.peakKb / 1024.0, longReplay.peakKb / 1024.0,
                static_cast<double>(longReplay.peakKb) / static_cast<double>(shortReplay.peakKb));
    std::string cleanup = std::string("rm -rf ") + root;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
