// Reading the game's per-frame trace (one JSON object a line, written with
// --trace) in tests that run the game program.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// The modes a trace went through, each once in order.
inline std::vector<int> traceModes(const std::string& trace) {
    std::vector<int> modes;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        const size_t at = line.find("\"mode\":");
        if (at == std::string::npos) continue;
        const int mode = std::atoi(line.c_str() + at + 7);
        if (modes.empty() || modes.back() != mode) modes.push_back(mode);
    }
    return modes;
}

}  // namespace testing_support
