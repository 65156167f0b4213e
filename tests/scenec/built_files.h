// Files the scenec tests read: the data folder the build fills and whole
// files as bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/test_support.h"

namespace scenectest {

// The data folder with the built scenes: PIRKEL_DATA_DIR (set by CTest), else
// the data folder beside the built programs.
inline std::string dataDir() {
    const char* dir = std::getenv("PIRKEL_DATA_DIR");
    return dir ? dir : testing_support::binDir() + "/../data";
}

// The bytes of a file; empty when it cannot be read.
inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace scenectest
