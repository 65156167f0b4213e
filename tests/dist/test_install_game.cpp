// The game's own installer end to end, as a player uses it: build/dist/Narvi
// runs unattended in a fresh system root, the installed game plays headless
// from its install folder through the main menu into the first level, the
// settings tool changes the resolution the installed game then uses, and the
// system's uninstall command removes everything of the game but a file the
// player saved in the game's folder. The desktop entry comes and goes with it.
// Attended, the same installer is led through every page of its wizard by a
// user's presses, in English and in Hungarian, picturing each page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installer/nvShellLink.h"
#include "installer_common/nvRegIni.h"
#include "installer_common/nvUtils.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/dialog_driver.h"
#include "platform/sysroot/sysroot.h"
#include "setup_tool/settings_dialog.h"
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

const char kInstallDir[] = "C:\\Program Files\\Pirkel";

// Every path below `folder`, relative to it.
std::set<std::string> treeOf(const std::string& folder) {
    std::set<std::string> paths;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        paths.insert(fs::relative(it->path(), folder).string());
    return paths;
}

// A numeric field of the trace's last line; -1 when it has none.
int lastField(const std::string& trace, const std::string& name) {
    const size_t lineStart = trace.rfind('\n', trace.size() > 1 ? trace.size() - 2 : 0);
    double value = -1;
    testing_support::traceField(trace.substr(lineStart == std::string::npos ? 0 : lineStart), name, value);
    return static_cast<int>(value);
}

class InstalledGame : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path() + "/root";
        xdg_ = dir_.path() + "/xdg-data";
        ::setenv("PIRKEL_SYSTEM_ROOT", root_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", xdg_.c_str(), 1);
        platform::SystemRootSetup setup;
        setup.admin = 1;
        platform::SystemRoot made(root_, setup);
        ASSERT_TRUE(made.ok()) << made.error();
        installer_ = fs::path(binDir()).parent_path().string() + "/dist/Narvi";
        ASSERT_TRUE(fs::exists(installer_)) << "build the dist target first";
    }

    std::string env() const {
        return "PIRKEL_SYSTEM_ROOT='" + root_ + "' XDG_DATA_HOME='" + xdg_ + "' PIRKEL_NONINTERACTIVE=1 ";
    }
    std::string host(const std::string& win) const { return HostPath(win); }

    // Runs the installed game in its folder with scripted keys; returns its trace.
    std::string play(const std::string& keys, int frames, ToolRun& run) {
        writeFileText(dir_.path() + "/keys.txt", keys);
        const std::string trace = dir_.path() + "/trace.jsonl";
        run = runTool("cd '" + host(kInstallDir) + "' && " + env() + "./pirkel.exe --frames " +
                      std::to_string(frames) + " --dt 0.02 --input '" + dir_.path() + "/keys.txt' --trace '" + trace +
                      "'");
        return readFileText(trace);
    }

    testing_support::TempFolder dir_{"pirkel-dist"};
    std::string root_, xdg_, installer_;
};

TEST_F(InstalledGame, InstallPlayConfigureAndUninstallLeavesOnlyThePlayersFile) {
    const std::set<std::string> filesBefore = treeOf(root_ + "/C:");
    const std::string registryBefore = readFileText(root_ + "/registry.reg");

    // --- install -----------------------------------------------------------
    const std::string report = dir_.path() + "/install.txt";
    ToolRun run = runTool(env() + "'" + installer_ + "' /S /LOG=" + report);
    ASSERT_EQ(run.status, 0) << run.output << readFileText(report);
    const std::string dir = kInstallDir;
    const platform::SystemRoot& system = platform::currentSystemRoot();
    const std::string groupDir = system.shellFolder("Programs") + "\\Pirkel";
    const std::string unNarvi = system.windowsDir() + "\\UnNarvi.exe";
    for (const char* name : {"pirkel.exe", "pirkel_setup.exe", "pirkel.htm", "menu.dat", "sounds.dat",
                             "pirkel.exp", "level1.exp", "level2.exp", "level3.exp", "menu.ogg", "level0.ogg"}) {
        EXPECT_TRUE(fs::is_regular_file(host(dir + "\\" + name))) << name << " is not installed";
    }
    struct stat st;
    ASSERT_EQ(::stat(host(dir + "\\pirkel.exe").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u) << "the installed game cannot be run";
    // The Start-menu group: the game, the settings tool, the information page, the uninstaller.
    struct Link {
        const char* name;
        const char* target;
    } links[] = {{"Pirkel", "C:\\Program Files\\Pirkel\\pirkel.exe"},
                 {"Pirkel settings", "C:\\Program Files\\Pirkel\\pirkel_setup.exe"},
                 {"Pirkel information", "C:\\Program Files\\Pirkel\\pirkel.htm"},
                 {"Uninstall Pirkel", unNarvi.c_str()}};
    for (const Link& l : links) {
        TShellLink link;
        ASSERT_TRUE(LoadShellLink(groupDir + "\\" + l.name + ".lnk", link)) << l.name;
        EXPECT_TRUE(SameText(link.Target, l.target)) << l.name << ": " << link.Target;
    }
    TShellLink uninstallLink;
    ASSERT_TRUE(LoadShellLink(groupDir + "\\Uninstall Pirkel.lnk", uninstallLink));
    EXPECT_EQ(uninstallLink.Arguments, "\"C:\\Program Files\\Pirkel\\Pirkel.log\"");
    // The game's default settings and the uninstall registration.
    EXPECT_EQ(RegReadInteger("HKLM\\Software\\Pirkel\\xres", -1), 800);
    EXPECT_EQ(RegReadInteger("HKLM\\Software\\Pirkel\\fullscreen", -1), 1);
    EXPECT_EQ(RegReadInteger("HKLM\\Software\\Pirkel\\music_vol", -1), 80);
    const std::string uninstallKey = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pirkel";
    EXPECT_EQ(RegReadString(uninstallKey + "\\DisplayName", ""), "Pirkel");
    EXPECT_NE(RegReadString(uninstallKey + "\\UninstallString", "").find("UnNarvi.exe \"C:\\Program Files\\Pirkel\\Pirkel.log\""),
              std::string::npos);
    // The desktop's menu entry starts the installed game in its folder.
    const std::string entry = readFileText(xdg_ + "/applications/pirkel.desktop");
    EXPECT_NE(entry.find("Exec=env PIRKEL_SYSTEM_ROOT=" + root_ + " \"" + host(dir + "\\pirkel.exe") + "\""),
              std::string::npos) << entry;
    EXPECT_TRUE(fs::is_regular_file(xdg_ + "/icons/hicolor/48x48/apps/pirkel.png"));

    // --- play from the install folder --------------------------------------
    // New game, the first level, a walk and a jump, Escape to the in-game menu.
    const std::string keys =
        "10 down Enter\n12 up Enter\n40 down Enter\n42 up Enter\n"
        "100 down Right\n160 up Right\n170 down Up\n175 up Up\n200 down Escape\n202 up Escape\n";
    std::string trace = play(keys, 240, run);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("[msgbox]"), std::string::npos) << run.output;
    const std::vector<int> modes = traceModes(trace);
    std::vector<int> seen;  // main menu, level choice, level play, in-game menu
    for (int m : modes)
        if (m == 2 || m == 9 || m == 10 || m == 7) seen.push_back(m);
    EXPECT_EQ(seen, (std::vector<int>{2, 9, 10, 7})) << trace.substr(0, 400);
    // In the level the hero walks to the right while Right is held.
    double startX = -1, walkedX = -1;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        double x = 0, frame = -1;
        if (!testing_support::traceField(line, "heroX", x) || !testing_support::traceField(line, "frame", frame)) continue;
        if (frame == 99) startX = x;
        if (frame == 130) walkedX = x;
    }
    EXPECT_GT(walkedX, startX + 20) << "the hero did not walk";
    EXPECT_EQ(lastField(trace, "width"), 800);

    // --- the settings tool changes the resolution ---------------------------
    if (platform::dialogDisplayAvailable()) {
        auto dialog = setup_tool::CreateSettingsDialog([](const std::string&) {});
        platform::runModalScripted(*dialog, {[&] { platform::chooseItem(*dialog, setup_tool::kResolutionList, 2); },
                                             [&] { platform::clickControl(*dialog, platform::kIdOk); }});
        EXPECT_EQ(RegReadInteger("HKLM\\Software\\Pirkel\\xres", -1), 1024);
        trace = play("", 5, run);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(lastField(trace, "width"), 1024) << "the installed game ignores the settings tool";
        EXPECT_EQ(lastField(trace, "height"), 768);
    } else {
        ADD_FAILURE() << "no display for the settings tool (run under xvfb-run -a)";
    }

    // --- uninstall -----------------------------------------------------------
    writeFileText(host(dir + "\\my level notes.txt"), "keep me");
    run = runTool(env() + binDir() + "/sysroot uninstall Pirkel");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFileText(host(dir + "\\my level notes.txt")), "keep me");
    EXPECT_EQ(treeOf(host(dir)), (std::set<std::string>{"my level notes.txt"}));
    EXPECT_FALSE(fs::exists(host(groupDir)));
    EXPECT_FALSE(fs::exists(xdg_ + "/applications/pirkel.desktop"));
    EXPECT_FALSE(fs::exists(xdg_ + "/icons/hicolor/48x48/apps/pirkel.png"));
    // The registry is as it was; on disk only the player's file with its folder
    // and the uninstaller, which every program of this installer shares, remain.
    EXPECT_EQ(readFileText(root_ + "/registry.reg"), registryBefore);
    std::set<std::string> added;
    for (const std::string& path : treeOf(root_ + "/C:"))
        if (!filesBefore.count(path)) added.insert(path);
    const std::string windowsFolder = fs::relative(host(system.windowsDir()), root_ + "/C:").string();
    EXPECT_EQ(added, (std::set<std::string>{"Program Files/Pirkel", "Program Files/Pirkel/my level notes.txt",
                                            windowsFolder + "/UnNarvi.exe"}));
}

TEST_F(InstalledGame, HungarianInstallationNamesItsShortcutsAndUninstallTextsInHungarian) {
    const std::string report = dir_.path() + "/install.txt";
    ToolRun run = runTool(env() + "'" + installer_ + "' /S /LANG=Hun /LOG=" + report);
    ASSERT_EQ(run.status, 0) << run.output << readFileText(report);
    const platform::SystemRoot& system = platform::currentSystemRoot();
    const std::string groupDir = system.shellFolder("Programs") + "\\Pirkel";
    // Windows-1250 names: "beállítások", "információk", "eltávolítása".
    for (const char* name : {"Pirkel", "Pirkel be\xE1ll\xEDt\xE1sok", "Pirkel inform\xE1" "ci\xF3k",
                             "Pirkel elt\xE1vol\xEDt\xE1sa"}) {
        TShellLink link;
        EXPECT_TRUE(LoadShellLink(groupDir + "\\" + name + ".lnk", link)) << name;
    }
    EXPECT_FALSE(fs::exists(host(groupDir + "\\Pirkel settings.lnk"))) << "English shortcuts in a Hungarian installation";
    // The uninstaller speaks the installation's language.
    const std::string log = readFileText(host(std::string(kInstallDir) + "\\Pirkel.log"));
    EXPECT_NE(log.find("5=A program elt\xE1vol\xEDt\xE1sa befejez\xF5" "d\xF6tt."), std::string::npos) << log;

    run = runTool(env() + binDir() + "/sysroot uninstall Pirkel");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(host(groupDir)));
    EXPECT_FALSE(fs::exists(host(kInstallDir)));
    EXPECT_FALSE(fs::exists(xdg_ + "/applications/pirkel.desktop"));
}

// The attended installation: build/dist/Narvi shows its wizard, the script
// presses what a user would on every page, each page is pictured, and the game
// is installed (in the language chosen on the language page) and removed.
TEST_F(InstalledGame, AttendedInstallationShowsAndPicturesEveryPage) {
    if (!platform::dialogDisplayAvailable()) GTEST_FAIL() << "no display for the wizard (run under xvfb-run -a)";
    // PIRKEL_SCREENSHOT_DIR keeps the pictures for people to look at.
    const char* keep = std::getenv("PIRKEL_SCREENSHOT_DIR");
    const struct {
        const char* language;
        const char* settingsLink;  // the settings tool's shortcut in that language
    } cases[] = {{"Enu", "Pirkel settings"}, {"Hun", "Pirkel be\xE1ll\xEDt\xE1sok"}};
    const char* const pages[] = {"DLG_LANGUAGE", "DLG_WELCOME", "DLG_LICENSE", "DLG_README", "DLG_DIR",
                                 "DLG_GROUP",    "DLG_START",   "DLG_PROGRESS", "DLG_FINISH"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const std::string pictures =
            (keep != nullptr && keep[0] != '\0' ? std::string(keep) : dir_.path() + "/pictures") + "/" + c.language;
        fs::create_directories(pictures);
        // A message box would be answered and written out: none may show.
        // The time limit ends a run whose script got stuck.
        const std::string report = dir_.path() + "/install.txt";
        ToolRun run = runTool(env() + "PIRKEL_WIZARD_CLICKS=DLG_LANGUAGE=" + c.language + " PIRKEL_SCREENSHOT_DIR='" +
                              pictures + "' timeout 300 '" + installer_ + "' /LOG=" + report);
        ASSERT_EQ(run.status, 0) << run.output << readFileText(report);
        EXPECT_EQ(run.output.find("[msgbox]"), std::string::npos) << run.output;
        int number = 0;
        for (const char* page : pages) {
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%02d-", ++number);
            for (const char* suffix : {".png", "-screen.png"}) {
                const std::string png = pictures + "/" + prefix + page + suffix;
                EXPECT_EQ(readFileText(png).substr(1, 3), "PNG") << png << " is not a picture";
            }
        }
        EXPECT_FALSE(fs::exists(pictures + "/10-DLG_FINISH.png")) << "a page showed twice";

        const platform::SystemRoot& system = platform::currentSystemRoot();
        const std::string groupDir = system.shellFolder("Programs") + "\\Pirkel";
        EXPECT_TRUE(fs::is_regular_file(host(std::string(kInstallDir) + "\\pirkel.exe")));
        TShellLink link;
        EXPECT_TRUE(LoadShellLink(groupDir + "\\" + c.settingsLink + ".lnk", link)) << c.settingsLink;
        run = runTool(env() + binDir() + "/sysroot uninstall Pirkel");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_FALSE(fs::exists(host(kInstallDir)));
        EXPECT_FALSE(fs::exists(host(groupDir)));
    }
}

}  // namespace
