// Runs the built game program headless, as a player's replay would, and reads its trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/shell/settings.h"
#include "tests/shell/shell_fixture.h"

namespace {

using testing_support::binDir;

// The value of a numeric field in a flat JSON line.
double field(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const size_t at = line.find(key);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no field " << name << " in " << line;
        return 0;
    }
    const std::string rest = line.substr(at + key.size());
    if (rest.rfind("true", 0) == 0) return 1;
    if (rest.rfind("false", 0) == 0) return 0;
    return std::atof(rest.c_str());
}

class HeadlessRun : public ::testing::Test {
protected:
    // Runs pirkel with the arguments; returns the trace lines.
    std::vector<std::string> runGame(const std::string& args, int* status = nullptr) {
        const std::string trace = root.path() + "/trace.jsonl";
        const std::string command = "cd " + root.path() + " && " + binDir() + "/pirkel --data " + root.path() +
                                    " --trace " + trace + " " + args + " 2>" + root.path() + "/stderr.txt";
        const int rc = std::system(command.c_str());
        if (status != nullptr) *status = rc;
        std::ifstream in(trace);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }

    void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(root.path() + "/" + name) << text;
    }

    TempSystemRoot root;
};

TEST_F(HeadlessRun, MainMenuFadesInOverOneSecond) {
    int status = -1;
    const auto lines = runGame("--frames 120 --dt 0.016", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 120u);
    EXPECT_EQ(field(lines[0], "frame"), 0);
    EXPECT_EQ(field(lines[0], "dt"), 0) << "the first frame counts as 0 s";
    EXPECT_EQ(field(lines[0], "mode"), 2);
    EXPECT_EQ(field(lines[0], "previousMode"), 0);
    EXPECT_EQ(field(lines[0], "fade"), 1.0);
    EXPECT_NEAR(field(lines[1], "dt"), 0.016, 1e-6);
    // 1 / 0.016 = 62.5 frames after the first.
    EXPECT_GT(field(lines[62], "fade"), 0.0);
    EXPECT_EQ(field(lines[63], "fade"), 0.0);
    EXPECT_EQ(field(lines[0], "width"), 800);
    EXPECT_EQ(field(lines[0], "height"), 600);
    EXPECT_EQ(ReadSetting("xres"), -1) << "ending by frame count is closing the window: nothing is saved";
}

TEST_F(HeadlessRun, FullScreenStartsOnADisplayWithoutThatMode) {
    // A virtual X display offers only its own mode; full screen then covers it.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    const std::string command = "cd " + root.path() + " && SDL_VIDEODRIVER=x11 " + binDir() + "/pirkel --data " +
                                root.path() + " --frames 5 --dt 0.016 --trace " + root.path() + "/x.jsonl 2>" +
                                root.path() + "/x-err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << testing_support::readFileText(root.path() + "/x-err.txt");
    const std::string trace = testing_support::readFileText(root.path() + "/x.jsonl");
    EXPECT_NE(trace.find("\"frame\":4"), std::string::npos);
    EXPECT_NE(trace.find("\"width\":800,\"height\":600"), std::string::npos);
}

TEST_F(HeadlessRun, StoredResolutionIsUsed) {
    const std::string sysreg = binDir() + "/sysreg";
    for (const char* cmd : {" add \"HKLM\\Software\\Pirkel\" /v xres /t REG_DWORD /d 1024 >/dev/null",
                            " add \"HKLM\\Software\\Pirkel\" /v yres /t REG_DWORD /d 768 >/dev/null",
                            " add \"HKLM\\Software\\Pirkel\" /v fullscreen /t REG_DWORD /d 0 >/dev/null"}) {
        ASSERT_EQ(std::system((sysreg + cmd).c_str()), 0) << cmd;
    }
    const auto lines = runGame("--frames 3 --dt 0.016");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(field(lines[2], "width"), 1024);
    EXPECT_EQ(field(lines[2], "height"), 768);
}

TEST_F(HeadlessRun, ScriptedUnlockSequenceOpensEveryLevel) {
    std::ostringstream keys;
    int frame = 5;
    for (const char* k : {"v", "q", "z", "k", "x", "j"}) {
        keys << frame << " down " << k << "\n" << frame + 2 << " up " << k << "\n";
        frame += 4;
    }
    writeFile("keys.txt", keys.str());
    const auto lines = runGame("--frames 40 --dt 0.016 --input " + root.path() + "/keys.txt");
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(field(lines[4], "unlockProgress"), 0);
    EXPECT_EQ(field(lines[5], "unlockProgress"), 1);
    EXPECT_EQ(field(lines.back(), "unlockProgress"), 6);
    EXPECT_EQ(field(lines.back(), "availableLevels"), 3);
}

TEST_F(HeadlessRun, BadInputScriptIsRefusedNamingTheLine) {
    writeFile("bad.txt", "1 sideways a\n");
    int status = 0;
    runGame("--frames 3 --dt 0.016 --input " + root.path() + "/bad.txt", &status);
    EXPECT_NE(status, 0);
    std::ifstream err(root.path() + "/stderr.txt");
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_NE(text.str().find("line 1"), std::string::npos) << text.str();
}

TEST_F(HeadlessRun, ShotWritesTheBackBufferAsPng) {
    const std::string png = root.path() + "/shot.png";
    runGame("--frames 3 --dt 0.016 --shot 1:" + png);
    std::ifstream in(png, std::ios::binary);
    ASSERT_TRUE(in) << "no picture written";
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 1, 3), "PNG");
    const auto be32 = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
    EXPECT_EQ(be32(16), 800);
    EXPECT_EQ(be32(20), 600);
}

// Relative --shot and --trace paths both name the folder the program was started in.
TEST_F(HeadlessRun, RelativeShotAndTracePathsNameTheStartingFolder) {
    const std::string start = root.path() + "/start";
    ASSERT_EQ(std::system(("mkdir -p " + start).c_str()), 0);
    const std::string command = "cd " + start + " && " + binDir() + "/pirkel --data " + root.path() +
                                " --frames 3 --dt 0.016 --trace rel.jsonl --shot 1:rel.png 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(std::ifstream(start + "/rel.jsonl").good()) << "trace in the starting folder";
    EXPECT_TRUE(std::ifstream(start + "/rel.png").good()) << "picture in the starting folder";
    EXPECT_FALSE(std::ifstream(root.path() + "/rel.png").good()) << "not in the data folder";
}

}  // namespace
