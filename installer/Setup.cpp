/*
 * Holds the process's one set-up state and appends lines to the run's report.
 */
#include "installer/Setup.h"

#include <cstdio>
#include <mutex>

TSetupState& SetupState() {
    static TSetupState state;
    return state;
}

void RunLogLine(const std::string& Text) {
    static std::mutex lock;
    const std::string& file = SetupState().RunLog;
    if (file.empty()) return;
    std::lock_guard<std::mutex> hold(lock);
    if (std::FILE* out = std::fopen(file.c_str(), "ab")) {
        std::string line;
        // Each '\r' becomes the two characters \n, keeping every call on one report line.
        for (char c : Text) line += c == '\r' ? std::string("\\n") : std::string(1, c);
        std::fprintf(out, "%s\n", line.c_str());
        std::fclose(out);
    }
}
