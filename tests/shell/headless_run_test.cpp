// Runs the built game program headless, as a player's replay would, and reads its trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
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

// The keys a trace line lists as down ("keysDown":[...]).
std::vector<int> keysDown(const std::string& line) {
    const std::string key = "\"keysDown\":[";
    const size_t at = line.find(key);
    std::vector<int> codes;
    if (at == std::string::npos) {
        ADD_FAILURE() << "no keysDown in " << line;
        return codes;
    }
    std::istringstream list(line.substr(at + key.size(), line.find(']', at) - at - key.size()));
    std::string code;
    while (std::getline(list, code, ',')) codes.push_back(std::atoi(code.c_str()));
    return codes;
}

// One scripted controller input and what the game shows the frame it arrives.
struct PadStep {
    int frame;            // frame of the script line
    const char* line;     // "down pad:..." or "up pad:..."
    std::vector<int> keys;  // game key codes down in that frame
    int mode;             // game mode after that frame
};

class PadRun : public HeadlessRun {
protected:
    // Writes the steps as an input script, runs the game and checks each step's frame.
    void runSteps(const std::vector<PadStep>& steps, int frames) {
        // The hero scene and a first level, for the steps that start one.
        const char* bundled = std::getenv("PIRKEL_DATA_DIR");
        const char* level = std::getenv("PIRKEL_TEST_LEVEL");
        ASSERT_TRUE(bundled != nullptr && level != nullptr) << "run through ctest";
        using Link = std::pair<std::string, std::string>;  // (file, its name in the data folder)
        for (const Link& link : {Link{std::string(bundled) + "/pirkel.exp", "pirkel.exp"}, Link{level, "level1.exp"}}) {
            std::filesystem::remove(root.path() + "/" + link.second);
            std::filesystem::create_symlink(link.first, root.path() + "/" + link.second);
        }
        std::ostringstream script;
        for (const PadStep& s : steps) script << s.frame << " " << s.line << "\n";
        writeFile("pad.txt", script.str());
        int status = -1;
        const auto lines = runGame("--frames " + std::to_string(frames) + " --dt 0.02 --input " + root.path() + "/pad.txt",
                                   &status);
        ASSERT_EQ(status, 0) << testing_support::readFileText(root.path() + "/stderr.txt");
        ASSERT_EQ(lines.size(), static_cast<size_t>(frames));
        for (const PadStep& s : steps) {
            SCOPED_TRACE(std::to_string(s.frame) + " " + s.line);
            EXPECT_EQ(keysDown(lines[s.frame]), s.keys);
            EXPECT_EQ(field(lines[s.frame], "mode"), s.mode);
        }
    }
};

// A virtual controller plugged in for the run drives the menus and level play
// through the keyboard path: each input shows as its key in the trace, in the
// frame it is scripted for, and the game acts on it as on that key.
TEST_F(PadRun, ControllerDrivesMenusAndLevelPlayThroughTheKeys) {
    runSteps({
                 {10, "down pad:dpdown", {129}, kModeMainMenu},       // Down: to the settings item
                 {12, "up pad:dpdown", {}, kModeMainMenu},
                 {14, "down pad:start", {13}, kModeSettings},         // Enter
                 {16, "up pad:start", {}, kModeSettings},
                 {18, "down pad:back", {27}, kModeSettings},          // Escape: no game in progress, stays
                 {20, "up pad:back", {}, kModeSettings},
                 {22, "down pad:lstick-down", {129}, kModeSettings},  // the stick moves as the D-pad
                 {24, "up pad:lstick-down", {}, kModeSettings},
                 {26, "down pad:lstick-down", {129}, kModeSettings},  // to VISSZA
                 {28, "up pad:lstick-down", {}, kModeSettings},
                 {30, "down pad:start", {13}, kModeMainMenu},
                 {32, "up pad:start", {}, kModeMainMenu},
                 {34, "down pad:dpup", {128}, kModeMainMenu},         // back to the first item
                 {36, "up pad:dpup", {}, kModeMainMenu},
                 {38, "down pad:start", {13}, kModeLevelChoice},      // new game
                 {40, "up pad:start", {}, kModeLevelChoice},
                 {42, "down pad:start", {13}, kModeLevelPlay},        // the first level
                 {44, "up pad:start", {}, kModeLevelPlay},
                 {50, "down pad:a", {128}, kModeLevelPlay},           // jump
                 {51, "down pad:rightshoulder", {128, 134}, kModeLevelPlay},  // and run
                 {52, "down pad:b", {128, 132, 134}, kModeLevelPlay},        // pick up
                 {53, "up pad:a", {132, 134}, kModeLevelPlay},
                 {54, "up pad:b", {134}, kModeLevelPlay},
                 {55, "up pad:rightshoulder", {}, kModeLevelPlay},
                 {56, "down pad:x", {133}, kModeLevelPlay},           // saw
                 {57, "up pad:x", {}, kModeLevelPlay},
                 {58, "down pad:y", {32}, kModeLevelPlay},            // switch
                 {59, "up pad:y", {}, kModeLevelPlay},
                 {60, "down pad:leftshoulder", {8}, kModeLevelPlay},  // back to the checkpoint
                 {61, "up pad:leftshoulder", {}, kModeLevelPlay},
                 {62, "down pad:dpleft", {130}, kModeLevelPlay},
                 {63, "down pad:lstick-right", {130, 131}, kModeLevelPlay},
                 {64, "up pad:dpleft", {131}, kModeLevelPlay},
                 {65, "up pad:lstick-right", {}, kModeLevelPlay},
                 {66, "down pad:righttrigger", {134}, kModeLevelPlay},
                 {67, "up pad:righttrigger", {}, kModeLevelPlay},
                 {70, "down pad:back", {27}, kModeInGameMenu},        // Escape pauses
                 {72, "up pad:back", {}, kModeInGameMenu},
             },
             80);
}

// The player's mapping file beside the registry replaces inputs of the
// default layout; a broken one is reported, naming the file and the line, and
// the whole default layout is used.
TEST_F(PadRun, MappingFileIsUsedAndABrokenOneReported) {
    const struct {
        const char* file;     // gamepad.txt, or nullptr for none
        int keyOfA;           // what the south button presses
        int keyOfStart;       // what Start presses
        const char* message;  // expected on standard error, or nullptr for no message box
    } cases[] = {
        {nullptr, 128, 13, nullptr},
        {"# jump on the shoulder\na Space\nleftshoulder Up\n", 32, 13, nullptr},
        {"a Space\nstart Jump\n", 128, 13,
         "[msgbox] ERROR: Gamepad mapping file ${ROOT}/gamepad.txt: line 2: unknown key 'Jump'\\nThe default gamepad "
         "mapping is used."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        std::remove((root.path() + "/gamepad.txt").c_str());
        if (c.file != nullptr) writeFile("gamepad.txt", c.file);
        runSteps({{5, "down pad:a", {c.keyOfA}, kModeMainMenu},
                  {6, "up pad:a", {}, kModeMainMenu},
                  {7, "down pad:start", {c.keyOfStart}, kModeLevelChoice}},
                 8);
        const std::string errors = testing_support::readFileText(root.path() + "/stderr.txt");
        if (c.message == nullptr) {
            EXPECT_EQ(errors.find("Gamepad mapping"), std::string::npos) << errors;
        } else {
            std::string message = c.message;
            message.replace(message.find("${ROOT}"), 7, root.path());
            EXPECT_NE(errors.find(message), std::string::npos) << errors;
        }
    }
}

TEST_F(HeadlessRun, UnknownPadButtonInTheScriptIsRefused) {
    writeFile("bad.txt", "3 down pad:turbo\n");
    int status = 0;
    runGame("--frames 3 --dt 0.016 --input " + root.path() + "/bad.txt", &status);
    EXPECT_NE(status, 0);
    const std::string errors = testing_support::readFileText(root.path() + "/stderr.txt");
    EXPECT_NE(errors.find("line 1: unknown gamepad button 'pad:turbo'"), std::string::npos) << errors;
}

}  // namespace
