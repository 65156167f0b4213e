// How the tools answer a request for their usage: "--help" (or "-h") prints
// the usage text to standard output and ends with exit code 0; wrong
// arguments print it to standard error and end with an error code.
#pragma once

#include <cstdio>
#include <cstring>

namespace tools {

// True when the only argument asks for the usage.
inline bool asksForHelp(int argc, char** argv) {
    return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

// Prints `text` for a request (stdout, 0) or after wrong arguments (stderr,
// `errorCode`); returns the exit code.
inline int printUsage(const char* text, bool requested, int errorCode = 2) {
    std::fputs(text, requested ? stdout : stderr);
    return requested ? 0 : errorCode;
}

}  // namespace tools
