// The game on its bundled data, headless: every picture, sound and track the
// front end loads is in the data folder, and a walk through every screen shows
// no missing-file message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/render/data_pack.h"
#include "tests/shell/shell_fixture.h"

namespace {

// Only an unset variable falls back; a variable that is set, even to an empty value, is returned
// as it stands.
std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : fallback;
}

std::string dataDir() { return envOr("PIRKEL_DATA_DIR", "build/data"); }
std::string binDir() { return envOr("PIRKEL_BIN_DIR", "build/bin"); }

// Reads the whole file as bytes; a file that cannot be opened inserts nothing, so the result is an
// empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixture skips every test in it when menu.dat cannot be opened in the data folder. The root
// member's folder holds the key script, the trace and the captured standard error of the run.
class BundledData : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream probe(dataDir() + "/menu.dat");
        if (!probe) GTEST_SKIP() << "no bundled data in " << dataDir();
    }
    TempSystemRoot root;
};

// Every picture and sound is looked up inside its pack file, not on disk; the music tracks and the
// page are loose files beside the packs.
TEST_F(BundledData, EveryNameTheGameLoadsIsPacked) {
    std::vector<std::string> pictures = {
        "MenuBk00.tga", "level1.tga",  "level2.tga",   "level2gray.tga", "level3.tga", "level3gray.tga",
        "Credits.tga",  "Perforacio.tga", "vetitoalpha.tga", "loading.tga", "PkHead.tga", "pkHead2.tga",
        "Hambi.tga",    "Wood.tga",    "Jogar.tga",    "Machine.tga",    "WC.tga",     "font_a.tga",
        "font_c.tga"};
    // The buffer holds the longest formatted name, "Menu-SNDVol010.tga" (18 characters and the
    // terminator). For example, i = 3 gives "Intro3.tga" and "pk823.tga", "Outro03.tga" comes from
    // %02d, and "MzxVol003.tga" from %03d. That makes 19 + 18 + 8 + 22 = 67 pictures.
    char name[32];
    for (int i = 0; i <= 8; ++i) {
        std::snprintf(name, sizeof name, "Intro%d.tga", i);
        pictures.push_back(name);
        std::snprintf(name, sizeof name, "pk82%d.tga", i);
        pictures.push_back(name);
    }
    for (int i = 0; i <= 7; ++i) {
        std::snprintf(name, sizeof name, "Outro%02d.tga", i);
        pictures.push_back(name);
    }
    for (int i = 0; i <= 10; ++i) {
        std::snprintf(name, sizeof name, "Menu-SNDVol%03d.tga", i);
        pictures.push_back(name);
        std::snprintf(name, sizeof name, "MzxVol%03d.tga", i);
        pictures.push_back(name);
    }
    const struct {
        const char* pack;
        std::vector<std::string> names;
    } packs[] = {{"menu.dat", pictures}, {"sounds.dat", {"Select.wav", "Enter.wav", "Back.wav", "Die.wav"}}};
    for (const auto& p : packs) {
        // The ASSERT stops the test only when the pack cannot be opened; otherwise the file is
        // closed after all of its names have been looked up.
        FILE* file = std::fopen((dataDir() + "/" + p.pack).c_str(), "rb");
        ASSERT_NE(file, nullptr) << p.pack;
        for (const std::string& n : p.names) {
            EXPECT_TRUE(DataPack::lookup(file, n.c_str())) << n << " is missing from " << p.pack;
        }
        std::fclose(file);
    }
    for (const char* track : {"intro.ogg", "outro.ogg", "menu.ogg", "level0.ogg", "level1.ogg", "level2.ogg",
                              "pirkel.htm"}) {
        std::ifstream f(dataDir() + "/" + track);
        EXPECT_TRUE(f.good()) << track;
    }
}

TEST_F(BundledData, WalkThroughEveryScreenWithoutMissingFiles) {
    // The outro item needs the third level to be open.
    ASSERT_EQ(std::system((binDir() + "/sysreg add \"HKLM\\Software\\Pirkel\" /v availlevel /t REG_DWORD /d 3 >/dev/null").c_str()), 0);
    std::ostringstream keys;
    int frame = 10;
    // Each tap writes a press and a release two frames later, then moves six frames on. The first
    // tap writes "10 down Down" and "12 up Down", and the next starts at frame 16.
    auto tap = [&](const char* key) {
        keys << frame << " down " << key << "\n" << frame + 2 << " up " << key << "\n";
        frame += 6;
    };
    tap("Down"); tap("Enter");                          // settings
    tap("Enter");                                       // volume screen
    tap("Down"); tap("Down"); tap("Enter");             // back to settings
    tap("Down"); tap("Enter");                          // video mode screen
    for (int i = 0; i < 5; ++i) tap("Down");
    tap("Enter");                                       // back to settings
    tap("Down"); tap("Down"); tap("Enter");             // main menu
    tap("Enter");                                       // level choice
    tap("Up"); tap("Enter");                            // intro
    // At --dt 0.05, 60 frames give the story 3 s before Escape; the 100 frames further on give the
    // credits 5 s before Space.
    frame += 60;
    tap("Escape");                                      // back to the level choice
    for (int i = 0; i < 4; ++i) tap("Down");           // item 20: the ending
    tap("Enter");                                       // outro
    frame += 60;
    tap("Escape");
    tap("Down"); tap("Enter");                          // main menu
    tap("Down"); tap("Down"); tap("Enter");             // credits, then quit
    frame += 100;
    tap("Space");
    // The 20 extra frames after the last tap let the game handle the Space and end.
    const int frames = frame + 20;
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the game reads it.
    std::ofstream(root.path() + "/keys.txt") << keys.str();

    const std::string trace = root.path() + "/trace.jsonl";
    const std::string err = root.path() + "/stderr.txt";
    // Standard output is dropped and standard error goes to a file, so the messages the game
    // printed can be searched afterwards.
    const std::string cmd = binDir() + "/pirkel --data " + dataDir() + " --dt 0.05 --frames " +
                            std::to_string(frames) + " --input " + root.path() + "/keys.txt --trace " + trace +
                            " >/dev/null 2>" + err;
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    const std::string messages = readFile(err);
    EXPECT_EQ(messages.find("not found"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("[msgbox]"), std::string::npos) << messages;

    std::set<int> modes;
    std::istringstream lines(readFile(trace));
    std::string line;
    int last = -1;
    // The value is read 7 characters after the match, the length of "\"mode\":". A line holding
    // "mode":5 gives 5. The last line read leaves its mode in last.
    while (std::getline(lines, line)) {
        const size_t at = line.find("\"mode\":");
        last = std::atoi(line.c_str() + at + 7);
        modes.insert(last);
    }
    // Only the presence of each mode is checked, not the order in which the screens came.
    for (int mode : {2, 4, 5, 6, 9, 1, 13, 8}) EXPECT_TRUE(modes.count(mode)) << "mode " << mode << " never shown";
    EXPECT_EQ(last, 14) << "the credits after the exit item end the program";
}

}  // namespace
