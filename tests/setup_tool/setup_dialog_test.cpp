// The settings dialog driven as a user drives it, each test in a fresh system
// root so the registry starts empty.
#include "game/shell/settings.h"
#include "platform/dialogs/dialog_driver.h"
#include "platform/registry/registry.h"
#include "setup_tool/settings_dialog.h"

#include <FL/Enumerations.H>
#include <FL/Fl_Widget.H>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Dialog;
using namespace setup_tool;

// The eight names that allSettings reads; OK on an empty registry is expected to write every one
// of them.
const char* const kAllSettings[] = {"xres",      "yres",      "bitdepth",  "fullscreen",
                                    "mipmap",    "music_vol", "sound_vol", "availlevel"};

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary ofstream is flushed and closed at the end of its statement, so the script is
// complete before chmod makes it executable.
void writeScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
}

// The file must also be non-empty, so a file the script has created but not yet written does not
// count; it polls every 20 ms.
bool waitForFile(const fs::path& path, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (fs::exists(path) && fs::file_size(path) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip happens before `folder_` is set, so TearDown sees an empty path and returns at
        // once.
        if (!platform::dialogDisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
        char pattern[] = "/tmp/pirkel-setup-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // The system root is a subfolder, which leaves room next to it in `folder_` for game
        // folders, scripts and output files.
        fs::create_directories(folder_ / "root");
        ::setenv("PIRKEL_SYSTEM_ROOT", (folder_ / "root").c_str(), 1);
        // Some tests change the working directory; TearDown restores it before remove_all, so the
        // process is not left inside the deleted folder.
        savedCwd_ = fs::current_path();
    }

    void TearDown() override {
        if (folder_.empty()) return;
        fs::current_path(savedCwd_);
        ::unsetenv("PIRKEL_SYSTEM_ROOT");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::unique_ptr<Dialog> makeDialog() {
        // The callback only records each file name the dialog asks to open; the later tests call
        // CreateSettingsDialog without it, and there the game and page really are launched.
        return CreateSettingsDialog([this](const std::string& file) { opened_.push_back(file); });
    }

    std::map<std::string, int32_t> allSettings() {
        std::map<std::string, int32_t> values;
        for (const char* name : kAllSettings) values[name] = ReadSetting(name);
        return values;
    }

    std::string registryBytes() {
        platform::Registry registry((folder_ / "root").string());
        // "<no file>" tells an absent registry file apart from an empty one, so a byte comparison
        // shows that nothing was created or changed.
        return fs::exists(registry.filePath()) ? readFile(registry.filePath()) : std::string("<no file>");
    }

    fs::path folder_;
    fs::path savedCwd_;
    std::vector<std::string> opened_;
};

TEST_F(SetupDialogTest, TemplateMatchesTheResource) {
    const platform::DialogTemplate t = settingsDialogTemplate();
    EXPECT_EQ(t.resourceId, 102);
    EXPECT_EQ(t.caption, "Pirkel be\xE1ll\xEDt\xE1sok");
    EXPECT_EQ(t.width, 271);
    EXPECT_EQ(t.height, 126);
    auto dialog = makeDialog();
    // The lists are filled in their order; the depth list is sorted.
    std::vector<std::string> resolutions, depths;
    for (int i = 0; i < dialog->itemCount(kResolutionList); ++i) resolutions.push_back(dialog->itemText(kResolutionList, i));
    for (int i = 0; i < dialog->itemCount(kColourDepthList); ++i) depths.push_back(dialog->itemText(kColourDepthList, i));
    // Order matters here: the chooseItem indexes in the later tests, 2 for 1024x768, 3 for
    // 1280x1024 and 4 for 1600x1200, rely on it.
    EXPECT_EQ(resolutions, (std::vector<std::string>{"640x480", "800x600", "1024x768", "1280x1024", "1600x1200"}));
    EXPECT_EQ(depths, (std::vector<std::string>{"16 bit", "32 bit"}));
    // Hungarian texts reach the toolkit as UTF-8.
    EXPECT_STREQ(dialog->widget(kStartGameButton)->label(), "&J\xC3\xA1t\xC3\xA9k ind\xC3\xADt\xC3\xA1sa");
    EXPECT_STREQ(dialog->widget(kFullScreenBox)->label(), "&Teljes k\xC3\xA9perny\xC5\x91s \xC3\xBCzemm\xC3\xB3" "d");
}

TEST_F(SetupDialogTest, NoSettingsShowDefaultsAndOkWritesAllEight) {
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->text(kResolutionList), "800x600");
    EXPECT_EQ(dialog->text(kColourDepthList), "32 bit");
    EXPECT_TRUE(dialog->isChecked(kFullScreenBox));
    EXPECT_FALSE(dialog->isChecked(kMipmapBox));
    EXPECT_EQ(registryBytes(), "<no file>") << "showing the dialog must not write anything";

    // The scripted steps run inside the modal loop, and the call returns the id of the control
    // that ended the dialog.
    const int result = platform::runModalScripted(*dialog, {[&] { platform::clickControl(*dialog, platform::kIdOk); }});
    EXPECT_EQ(result, platform::kIdOk);
    const std::map<std::string, int32_t> expected = {
        {"xres", 800},   {"yres", 600},       {"bitdepth", 32},  {"fullscreen", 1},
        {"mipmap", 0},   {"music_vol", 80},   {"sound_vol", 80}, {"availlevel", 0}};
    EXPECT_EQ(allSettings(), expected);
}

// What the dialog shows for stored values.
TEST_F(SetupDialogTest, LoadSettingsShowsStoredValues) {
    // In a case, -1 means the setting is left unwritten, and an empty text means the list has no
    // selection.
    struct Case {
        int32_t xres, bitdepth, fullscreen, mipmap;
        std::string resolution, depth;  // "" = no selection
        bool fullscreenTicked, mipmapTicked;
    };
    const Case cases[] = {
        {640, 16, 0, 1, "640x480", "16 bit", false, true},
        {1024, 32, 1, 0, "1024x768", "32 bit", true, false},
        {1280, 16, 7, 3, "1280x1024", "16 bit", true, true},  // any non-zero value is on
        {1600, 24, 0, 0, "1600x1200", "", false, false},      // unlisted depth: no selection
        {1152, -1, -1, -1, "", "32 bit", true, false},        // unlisted width; missing values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("xres " + std::to_string(c.xres) + " bitdepth " + std::to_string(c.bitdepth));
        // The key is deleted before each case so values from the previous case do not carry over
        // into the next dialog.
        platform::Registry((folder_ / "root").string()).deleteKey(platform::RegRoot::LocalMachine, "Software\\Pirkel", true);
        if (c.xres != -1) WriteSetting("xres", c.xres);
        if (c.bitdepth != -1) WriteSetting("bitdepth", c.bitdepth);
        if (c.fullscreen != -1) WriteSetting("fullscreen", c.fullscreen);
        if (c.mipmap != -1) WriteSetting("mipmap", c.mipmap);
        auto dialog = makeDialog();
        EXPECT_EQ(dialog->text(kResolutionList), c.resolution);
        EXPECT_EQ(dialog->text(kColourDepthList), c.depth);
        EXPECT_EQ(dialog->isChecked(kFullScreenBox), c.fullscreenTicked);
        EXPECT_EQ(dialog->isChecked(kMipmapBox), c.mipmapTicked);
    }
}

TEST_F(SetupDialogTest, UnlistedValuesAreKeptUnlessTheUserChooses) {
    WriteSetting("xres", 1152);
    WriteSetting("yres", 864);
    WriteSetting("bitdepth", 24);
    WriteSetting("availlevel", 2);
    WriteSetting("music_vol", 30);
    WriteSetting("sound_vol", 0);
    {
        auto dialog = makeDialog();
        // Because 1152 and 24 are not in the lists, neither list gets a selection, and OK then
        // leaves xres, yres and bitdepth as stored.
        EXPECT_EQ(dialog->selection(kResolutionList), -1);
        EXPECT_EQ(dialog->selection(kColourDepthList), -1);
        EXPECT_EQ(platform::runModalScripted(*dialog, {[&] { platform::clickControl(*dialog, platform::kIdOk); }}),
                  platform::kIdOk);
    }
    EXPECT_EQ(ReadSetting("xres"), 1152);
    EXPECT_EQ(ReadSetting("yres"), 864);
    EXPECT_EQ(ReadSetting("bitdepth"), 24);
    // Existing values of the three defaults are not touched.
    EXPECT_EQ(ReadSetting("availlevel"), 2);
    EXPECT_EQ(ReadSetting("music_vol"), 30);
    EXPECT_EQ(ReadSetting("sound_vol"), 0);

    // Once the user picks entries, they are written.
    auto dialog = makeDialog();
    // Index 2 of the resolution list is "1024x768", which yields xres 1024 and yres 768; index 0
    // of the depth list is "16 bit".
    platform::runModalScripted(*dialog, {[&] { platform::chooseItem(*dialog, kResolutionList, 2); },
                                         [&] { platform::chooseItem(*dialog, kColourDepthList, 0); },
                                         [&] { platform::clickControl(*dialog, platform::kIdOk); }});
    EXPECT_EQ(ReadSetting("xres"), 1024);
    EXPECT_EQ(ReadSetting("yres"), 768);
    EXPECT_EQ(ReadSetting("bitdepth"), 16);
}

TEST_F(SetupDialogTest, EscapeClosesWithoutSaving) {
    // The first pass has no registry file at all; the second stores values first, so Escape must
    // leave existing bytes unchanged as well as create no file.
    for (bool withStoredSettings : {false, true}) {
        SCOPED_TRACE(withStoredSettings ? "stored settings" : "no settings");
        if (withStoredSettings) {
            WriteSetting("xres", 640);
            WriteSetting("mipmap", 0);
        }
        const std::string before = registryBytes();
        auto dialog = makeDialog();
        // The isChecked step shows the mipmap click took effect, so an unchanged registry comes
        // from Escape and not from a missed click.
        const int result = platform::runModalScripted(
            *dialog, {[&] { platform::chooseItem(*dialog, kResolutionList, 4); },
                      [&] { platform::clickControl(*dialog, kMipmapBox); },
                      [&] { EXPECT_TRUE(dialog->isChecked(kMipmapBox)); },
                      [&] { platform::pressKey(*dialog, FL_Escape); }});
        EXPECT_EQ(result, platform::kIdCancel);
        EXPECT_EQ(registryBytes(), before);
    }
}

// The close button ends the dialog with kIdCancel, as Escape does, but unlike Escape it saves.
TEST_F(SetupDialogTest, CloseButtonSaves) {
    auto dialog = makeDialog();
    const int result = platform::runModalScripted(
        *dialog, {[&] { platform::chooseItem(*dialog, kResolutionList, 3); },
                  [&] { platform::clickControl(*dialog, kFullScreenBox); },
                  [&] { platform::clickCloseButton(*dialog); }});
    EXPECT_EQ(result, platform::kIdCancel);
    // Index 3 is "1280x1024"; full screen starts ticked and one click unticks it, and the default
    // availlevel 0 is written with the rest.
    EXPECT_EQ(ReadSetting("xres"), 1280);
    EXPECT_EQ(ReadSetting("yres"), 1024);
    EXPECT_EQ(ReadSetting("fullscreen"), 0);
    EXPECT_EQ(ReadSetting("availlevel"), 0);
}

TEST_F(SetupDialogTest, KeyboardEnterAndMnemonics) {
    auto dialog = makeDialog();
    // Alt+M ticks "Mipmapping", Alt+T unticks "Teljes képernyős üzemmód", Enter is OK.
    const int result = platform::runModalScripted(*dialog, {[&] { platform::pressKey(*dialog, 'm', FL_ALT); },
                                                            [&] { platform::pressKey(*dialog, 't', FL_ALT); },
                                                            [&] { platform::pressKey(*dialog, FL_Enter); }});
    // Enter ends the dialog as OK, and the two mnemonics turn mipmap on and full screen, which
    // starts ticked, off.
    EXPECT_EQ(result, platform::kIdOk);
    EXPECT_EQ(ReadSetting("mipmap"), 1);
    EXPECT_EQ(ReadSetting("fullscreen"), 0);
}

TEST_F(SetupDialogTest, ButtonsSaveAndAskTheShellWhileTheDialogStaysOpen) {
    auto dialog = makeDialog();
    bool openAfterStart = false, openAfterInfo = false;
    // -2 differs from both -1 (missing) and the expected 1, so a step that never ran shows up as a
    // distinct value.
    int32_t mipmapWhenStarted = -2;
    const int result = platform::runModalScripted(
        *dialog, {[&] { platform::clickControl(*dialog, kMipmapBox); },
                  [&] {
                      platform::clickControl(*dialog, kStartGameButton);
                      mipmapWhenStarted = ReadSetting("mipmap");
                  },
                  [&] { openAfterStart = !dialog->ended() && dialog->isShown(); },
                  [&] { platform::clickControl(*dialog, kInformationButton); },
                  [&] { openAfterInfo = !dialog->ended() && dialog->isShown(); },
                  [&] { platform::pressKey(*dialog, FL_Escape); }});
    EXPECT_EQ(result, platform::kIdCancel);
    // The start button asks for "pirkel.exe" and the information button for "pirkel.htm", in click
    // order.
    EXPECT_EQ(opened_, (std::vector<std::string>{"pirkel.exe", "pirkel.htm"}));
    EXPECT_EQ(mipmapWhenStarted, 1) << "settings must be saved before the game starts";
    EXPECT_TRUE(openAfterStart);
    EXPECT_TRUE(openAfterInfo);
}

// The real shell: a stand-in "pirkel" program in the current folder observes
// that it was started, from which folder, and a stand-in opener on PATH
// receives the information page.
TEST_F(SetupDialogTest, StartGameRunsTheProgramThroughTheShell) {
    const fs::path game = folder_ / "game";
    fs::create_directories(game);
    // The script writes `pwd` into started.txt relative to its working folder, so the file landing
    // in `game` shows where it was run from.
    writeScript(game / "pirkel", "pwd > started.txt\nexit 0\n");
    std::ofstream(game / "pirkel.htm") << "<html></html>";
    const fs::path tools = folder_ / "tools";
    fs::create_directories(tools);
    // With `tools` placed first on PATH, this xdg-open is found before any installed one and
    // writes its first argument to opened.txt.
    writeScript(tools / "xdg-open", "echo \"$1\" > \"" + (folder_ / "opened.txt").string() + "\"\n");
    const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (tools.string() + ":" + savedPath).c_str(), 1);
    fs::current_path(game);

    auto dialog = CreateSettingsDialog();
    bool stillOpen = false;
    bool started = false;
    const int result = platform::runModalScripted(
        *dialog, {[&] { platform::clickControl(*dialog, kStartGameButton); },
                  [&] {
                      // The wait runs inside a scripted step, while the modal loop is active, so
                      // the dialog is still up when `stillOpen` is read.
                      started = waitForFile(game / "started.txt", 5.0);
                      stillOpen = dialog->isShown() && !dialog->ended();
                  },
                  [&] { platform::clickControl(*dialog, kInformationButton); },
                  [&] { waitForFile(folder_ / "opened.txt", 5.0); },
                  [&] { platform::clickControl(*dialog, platform::kIdOk); }},
        20.0);
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(result, platform::kIdOk);
    ASSERT_TRUE(started) << "the stand-in game never ran";
    EXPECT_TRUE(stillOpen);
    // fs::canonical resolves any symbolic links in the temporary path before it is compared with
    // the folder the script printed.
    EXPECT_EQ(readFile(game / "started.txt"), fs::canonical(game).string() + "\n") << "working folder";
    // The page is passed to the opener as an absolute path inside the working folder.
    EXPECT_EQ(readFile(folder_ / "opened.txt"), fs::canonical(game).string() + "/pirkel.htm\n");
    EXPECT_EQ(ReadSetting("xres"), 800);
}

TEST_F(SetupDialogTest, FailingShellRequestsAreIgnored) {
    // No game and no page anywhere: the buttons still save and the dialog goes on.
    fs::current_path(folder_);
    auto dialog = CreateSettingsDialog();
    const int result = platform::runModalScripted(*dialog, {[&] { platform::clickControl(*dialog, kStartGameButton); },
                                                            [&] { platform::clickControl(*dialog, kInformationButton); },
                                                            [&] { platform::clickControl(*dialog, platform::kIdOk); }});
    EXPECT_EQ(result, platform::kIdOk);
    // The default depth of 32 shows the settings were still saved despite the failed requests.
    EXPECT_EQ(ReadSetting("bitdepth"), 32);
}

// A picture of the dialog for people to look at: written to PIRKEL_SHOT_DIR
// when it is set.
TEST_F(SetupDialogTest, Picture) {
    const char* shots = std::getenv("PIRKEL_SHOT_DIR");
    auto dialog = makeDialog();
    bool saved = false;
    // Without PIRKEL_SHOT_DIR the picture goes into `folder_`, which TearDown deletes.
    const std::string path = shots != nullptr && shots[0] != '\0' ? std::string(shots) + "/pirkel_setup_dialog.png"
                                                                   : (folder_ / "dialog.png").string();
    // The picture is saved in a step after settle(0.2), and Escape closes the dialog without
    // saving settings.
    platform::runModalScripted(*dialog, {[&] { platform::settle(0.2); },
                                         [&] { saved = platform::saveDialogPicture(*dialog, path); },
                                         [&] { platform::pressKey(*dialog, FL_Escape); }});
    EXPECT_TRUE(saved);
    // More than 1000 bytes rules out an empty or nearly empty image file.
    EXPECT_GT(fs::file_size(path), 1000u);
}

}  // namespace
