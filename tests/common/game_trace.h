// Reading the game's per-frame trace (one JSON object a line, written with
// --trace) in tests that run the game program.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// A numeric field of one trace line; false when the line has no such field.
inline bool traceField(const std::string& line, const std::string& name, double& value) {
    const size_t at = line.find("\"" + name + "\":");
    if (at == std::string::npos) return false;
    value = std::atof(line.c_str() + at + name.size() + 3);
    return true;
}

// The modes a trace went through, each once in order.
inline std::vector<int> traceModes(const std::string& trace) {
    std::vector<int> modes;
    std::istringstream in(trace);
    std::string line;
    double mode = 0;
    while (std::getline(in, line)) {
        if (!traceField(line, "mode", mode)) continue;
        if (modes.empty() || modes.back() != static_cast<int>(mode)) modes.push_back(static_cast<int>(mode));
    }
    return modes;
}

}  // namespace testing_support
