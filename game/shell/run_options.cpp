/*
 * Turns the command line into a RunOptions, reading each option name and, where it takes one, the
 * argument after it. Parsing stops at the first unknown option or bad value and leaves a message
 * in error. An option given twice keeps its last value, except --shot, which appends one request
 * each time.
 */
#include "game/shell/run_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Accepts only a whole base-10 number with nothing after it; strtoll still allows leading spaces
// and a sign, and a value out of range sets errno and fails. out is left untouched on failure.
bool parseInteger(const char* text, int64_t& out) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

}  // namespace

const char* runOptionsUsage() {
    return "usage: pirkel [--data DIR] [--frames N] [--dt SECONDS] [--input FILE] [--trace FILE]"
           " [--shot FRAME:PATH]...\n"
           "  --data DIR         working folder with the game's files (default: the bundled data)\n"
           "  --frames N         end after N frames, as if the window were closed (nothing saved)\n"
           "  --dt SECONDS       fixed frame time instead of the tick counter\n"
           "  --input FILE       scripted keys, one event a line: FRAME down KEY | FRAME up KEY\n"
           "  --trace FILE       one JSON object per frame with the game's state\n"
           "  --shot FRAME:PATH  write the back buffer of that frame as PNG (repeatable)\n";
}

bool parseRunOptions(int argc, char** argv, RunOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Takes the next argument whatever it is, so '--data --frames' sets dataDir to '--frames'.
        auto needValue = [&]() {
            if (value == nullptr) {
                error = "option " + arg + " needs a value";
                return false;
            }
            ++i;
            return true;
        };
        if (arg == "--data") {
            if (!needValue()) return false;
            options.dataDir = value;
        } else if (arg == "--frames") {
            if (!needValue()) return false;
            // Negative counts are rejected, which keeps -1 free as the default meaning run until
            // quit.
            if (!parseInteger(value, options.frames) || options.frames < 0) {
                error = "--frames needs a whole number of frames, not '" + std::string(value) + "'";
                return false;
            }
        } else if (arg == "--dt") {
            if (!needValue()) return false;
            char* end = nullptr;
            const double dt = std::strtod(value, &end);
            // The negated comparison also rejects NaN, for which every comparison is false.
            if (*value == '\0' || *end != '\0' || !(dt >= 0.0) || dt > 10.0) {
                error = "--dt needs a frame time in seconds between 0 and 10, not '" + std::string(value) + "'";
                return false;
            }
            options.fixedDt = static_cast<float>(dt);
        } else if (arg == "--input") {
            if (!needValue()) return false;
            options.inputFile = value;
        } else if (arg == "--trace") {
            if (!needValue()) return false;
            options.traceFile = value;
        } else if (arg == "--shot") {
            if (!needValue()) return false;
            // Splits at the first colon, so '10:C:/shot.png' gives frame 10 and path
            // 'C:/shot.png'; an empty frame or an empty path is rejected.
            const char* colon = std::strchr(value, ':');
            ShotRequest shot{};
            if (colon == nullptr || colon[1] == '\0' ||
                !parseInteger(std::string(value, colon).c_str(), shot.frame) || shot.frame < 0) {
                error = "--shot needs FRAME:PATH, not '" + std::string(value) + "'";
                return false;
            }
            shot.path = colon + 1;
            options.shots.push_back(shot);
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}
