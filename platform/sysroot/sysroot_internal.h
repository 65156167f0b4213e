// Helpers shared by the system root's source files.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// mkdir -p with the given mode for the folders it creates.
bool makeHostDirs(const std::string& path, mode_t mode);

// Names in a host folder (without "." and ".."); empty when it cannot be read.
std::vector<std::string> listHostDir(const std::string& dir);

// ASCII case-insensitive equality of two names.
bool sameNameIgnoringCase(const std::string& a, const std::string& b);

}  // namespace platform
