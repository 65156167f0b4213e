// Command-line options of the game for headless runs, replays and traces.
// Without options the game runs on the bundled data with the real clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ShotRequest {
    int64_t frame;     // frame number (0 = first frame)
    std::string path;  // PNG file to write
};

struct RunOptions {
    std::string dataDir;             // working folder with the game's files; empty = bundled data
    int64_t frames = -1;             // end after this many frames; -1 = run until quit
    float fixedDt = -1.0f;           // fixed frame time in seconds; negative = tick counter
    std::string inputFile;           // scripted keys
    std::string traceFile;           // one JSON object per frame
    std::vector<ShotRequest> shots;  // back-buffer pictures to write
};

// Parses argv; on a bad option returns false with a message in `error`.
bool parseRunOptions(int argc, char** argv, RunOptions& options, std::string& error);

// The usage text printed for --help and bad options.
const char* runOptionsUsage();
