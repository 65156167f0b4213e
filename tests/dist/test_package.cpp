// The Debian package as a player gets it: unpacked with dpkg-deb into a
// temporary folder, its game runs headless from there through the main menu,
// finds its data under share/pirkel beside its games folder, and keeps its
// settings in the player's XDG data folder. lintian, when present, reports
// no errors on the package.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/game_trace.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;
using testing_support::binDir;
using testing_support::readFileText;
using testing_support::runTool;
using testing_support::traceModes;
using testing_support::ToolRun;
using testing_support::writeFileText;

namespace {

// The package the build made: build/pirkel_VERSION_ARCH.deb.
std::string packagePath() {
    const fs::path build = fs::path(binDir()).parent_path();
    for (const auto& entry : fs::directory_iterator(build)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("pirkel_", 0) == 0 && entry.path().extension() == ".deb") return entry.path().string();
    }
    return "";
}

class DebianPackage : public ::testing::Test {
protected:
    void SetUp() override {
        deb_ = packagePath();
        ASSERT_FALSE(deb_.empty()) << "no pirkel_*.deb in the build folder";
        const ToolRun unpacked = runTool("dpkg-deb -x '" + deb_ + "' '" + dir_.path() + "/pkg'");
        ASSERT_EQ(unpacked.status, 0) << unpacked.output;
    }

    // Runs the unpacked game from a neutral folder with only the player's
    // XDG folders set, as the desktop starts it.
    ToolRun play(const std::string& keys, int frames) {
        writeFileText(dir_.path() + "/keys.txt", keys);
        return runTool("cd / && env -u PIRKEL_SYSTEM_ROOT HOME='" + dir_.path() + "/home' XDG_DATA_HOME='" +
                       xdgData() + "' '" + dir_.path() + "/pkg/usr/games/pirkel' --frames " +
                       std::to_string(frames) + " --dt 0.02 --input '" + dir_.path() + "/keys.txt' --trace '" +
                       dir_.path() + "/trace.jsonl'");
    }

    std::string xdgData() const { return dir_.path() + "/xdg-data"; }

    testing_support::TempFolder dir_{"pirkel-deb"};
    std::string deb_;
};

TEST_F(DebianPackage, HoldsTheProgramsDataMenuEntryIconAndManualPages) {
    const std::string root = dir_.path() + "/pkg/usr";
    for (const char* path : {"/games/pirkel", "/games/pirkel_setup", "/share/pirkel/menu.dat",
                             "/share/pirkel/sounds.dat", "/share/pirkel/pirkel.exp", "/share/pirkel/pirkel.htm",
                             "/share/pirkel/menu.ogg", "/share/applications/pirkel.desktop",
                             "/share/icons/hicolor/48x48/apps/pirkel.png", "/share/man/man6/pirkel.6.gz",
                             "/share/man/man6/pirkel_setup.6.gz", "/share/doc/pirkel/copyright"}) {
        EXPECT_TRUE(fs::is_regular_file(root + path)) << "the package lacks /usr" << path;
    }
    const ToolRun fields = runTool("dpkg-deb -f '" + deb_ + "' Package Section Depends");
    EXPECT_NE(fields.output.find("Section: games"), std::string::npos) << fields.output;
    EXPECT_NE(fields.output.find("libsdl2"), std::string::npos) << "the shared libraries are not in Depends: "
                                                                 << fields.output;
}

TEST_F(DebianPackage, UnpackedGameRunsThroughTheMainMenuAndSavesInTheXdgFolder) {
    // Main menu: down to the settings menu and back, down to the exit item;
    // the credits that follow end with Escape and the game quits, saving.
    const std::string keys =
        "10 down Down\n12 up Down\n14 down Enter\n16 up Enter\n"      // settings menu
        "30 down Down\n32 up Down\n34 down Down\n36 up Down\n"        // to VISSZA
        "38 down Enter\n40 up Enter\n"                                // main menu
        "60 down Down\n62 up Down\n64 down Down\n66 up Down\n"        // to KILÉPÉS
        "68 down Enter\n70 up Enter\n"                                // credits
        "120 down Escape\n122 up Escape\n";
    const ToolRun run = play(keys, 400);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("[msgbox]"), std::string::npos) << "a data file was missing:\n" << run.output;
    const std::vector<int> modes = traceModes(readFileText(dir_.path() + "/trace.jsonl"));
    const std::vector<int> expected = {2, 4, 2, 8};
    ASSERT_GE(modes.size(), expected.size()) << run.output;
    EXPECT_EQ(std::vector<int>(modes.begin(), modes.begin() + 4), expected);
    // The settings were saved at quit into the default system root below XDG_DATA_HOME.
    const std::string registry = readFileText(xdgData() + "/pirkel-system/registry.reg");
    EXPECT_NE(registry.find("\"xres\"=dword:00000320"), std::string::npos) << registry;
    EXPECT_FALSE(fs::exists(dir_.path() + "/home/.local/share/pirkel-system"));
}

TEST_F(DebianPackage, LintianReportsNoErrors) {
    if (runTool("command -v lintian").status != 0) GTEST_SKIP() << "lintian is not installed";
    const ToolRun run = runTool("lintian --no-tag-display-limit '" + deb_ + "'");
    // lintian exits non-zero for errors only; warnings and notes are printed.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("\nE: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.rfind("E: ", 0), 0u) << run.output;
}

}  // namespace
