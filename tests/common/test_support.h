// Small helpers the test programs share: the built programs' folder, running
// a program and collecting what it prints, and a temporary folder that is
// removed again.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

// Folder of the built programs: PIRKEL_BIN_DIR (set by CTest), else the bin
// folder beside the test program's folder.
inline std::string binDir() {
    if (const char* dir = std::getenv("PIRKEL_BIN_DIR")) return dir;
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string() + "/bin";
}

struct ToolRun {
    int status = -1;     // exit code; -1 when the program did not exit normally
    std::string output;  // standard output (and standard error with `withErrors`)
};

// Runs a shell command line and collects its output.
inline ToolRun runTool(const std::string& command, bool withErrors = true) {
    ToolRun result;
    std::FILE* pipe = ::popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// An environment variable's value; "" when it is not set.
inline std::string envText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

inline std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes a text file, creating its folder.
inline void writeFileText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh folder under /tmp for one test, removed with the object.
class TempFolder {
public:
    explicit TempFolder(const char* prefix = "pirkel-test") {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        path_ = made != nullptr ? made : "";
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A temporary folder that is also the system root (PIRKEL_SYSTEM_ROOT) of this process.
class TempSystemRoot : public TempFolder {
public:
    TempSystemRoot() : TempFolder("pirkel-root") { ::setenv("PIRKEL_SYSTEM_ROOT", path().c_str(), 1); }
};

}  // namespace testing_support
