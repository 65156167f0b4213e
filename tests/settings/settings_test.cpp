/*
 * Settings are stored as named 32-bit values in a registry file, and these tests check reading,
 * writing, volume clamping, wrong value types, damaged files, users without administrator rights
 * and concurrent writers. Each test makes a fresh temporary folder and exports it as
 * PIRKEL_SYSTEM_ROOT, so ReadSetting and WriteSetting use registry.reg inside it. The file is read
 * back directly, or written through platform::Registry, to check the on-disk form against what the
 * settings functions report.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/shell/settings.h"
#include "platform/registry/registry.h"
#include "platform/sysroot/sysroot.h"

namespace fs = std::filesystem;

namespace {

// These are the eight setting names the game reads and writes.
const char* const kNames[] = {"xres", "yres", "bitdepth", "fullscreen", "mipmap", "music_vol", "sound_vol", "availlevel"};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template must be a writable array.
        // Its result is copied into dir before the array goes out of scope.
        char tmpl[] = "/tmp/settingstest-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("PIRKEL_SYSTEM_ROOT", dir.c_str(), 1);
    }
    void TearDown() override {
        // The variable is removed before the folder, so no later test sees a root that no longer
        // exists.
        unsetenv("PIRKEL_SYSTEM_ROOT");
        fs::remove_all(dir);
    }
    std::string file() const { return dir + "/registry.reg"; }
    std::string fileText() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string dir;
};

TEST_F(SettingsTest, MissingKeyReadsMinusOneAndWritesNothing) {
    // A missing name and a null name both read as -1.
    for (const char* name : kNames) EXPECT_EQ(ReadSetting(name), -1) << name;
    EXPECT_FALSE(fs::exists(file())) << "reading settings never writes";
    EXPECT_EQ(ReadSetting(nullptr), -1);
}

TEST_F(SettingsTest, WrittenValuesReadBackAsDwords) {
    const int32_t values[] = {1024, 768, 16, 0, 1, 55, 100, -1};
    for (size_t i = 0; i < std::size(kNames); ++i) WriteSetting(kNames[i], values[i]);
    // 1280 is 0x500, which the file check below expects as dword:00000500.
    WriteSetting("xres", 1280);  // a second write replaces the first
    for (size_t i = 0; i < std::size(kNames); ++i) {
        EXPECT_EQ(ReadSetting(kNames[i]), i == 0 ? 1280 : values[i]) << kNames[i];
    }
    EXPECT_EQ(ReadSetting("XRES"), 1280) << "names compare without letter case";
    std::string text = fileText();
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Pirkel]\n\"xres\"=dword:00000500\n"), std::string::npos) << text;
    // -1 is stored as its 32-bit pattern, eight f digits.
    EXPECT_NE(text.find("\"availlevel\"=dword:ffffffff\n"), std::string::npos) << text;
}

// Volumes written by another program may lie anywhere in the 32-bit range; the
// game shows and fades them as 0 .. 100.
TEST_F(SettingsTest, VolumesAreClampedToTheirRange) {
    const struct {
        int32_t stored;
        int32_t read;
    } cases[] = {{0x7FFFFFFF, 100}, {101, 100}, {100, 100}, {55, 55}, {0, 0}, {-2, 0},
                 {static_cast<int32_t>(0x80000000u), 0}, {-1, 80}};
    for (const auto& c : cases) {
        WriteSetting("music_vol", c.stored);
        EXPECT_EQ(ReadVolumeSetting("music_vol"), c.read) << "stored " << c.stored;
    }
    EXPECT_EQ(ReadVolumeSetting("sound_vol"), 80) << "a missing volume reads as 80";
}

TEST_F(SettingsTest, ValuesOtherThanFourByteDwordsAreUnreadable) {
    platform::Registry reg(dir);
    const struct {
        const char* name;
        platform::RegValue value;
    } stored[] = {
        {"text800", platform::makeStringValue("800")},          // four bytes of text
        {"text1024", platform::makeStringValue("1024")},
        {"short", platform::RegValue{platform::kRegBinary, {1, 0}}},
        {"long", platform::RegValue{platform::kRegBinary, {1, 0, 0, 0, 0, 0, 0, 0}}},
        {"dword2", platform::RegValue{platform::kRegDword, {1, 0}}},
    };
    // These values are written straight into the key the settings use, bypassing WriteSetting.
    for (const auto& s : stored) ASSERT_TRUE(reg.writeValue(platform::RegRoot::LocalMachine, "Software\\Pirkel", s.name, s.value));
    // Four bytes of text still read as -1, because only the dword type with exactly four bytes is
    // accepted.
    for (const auto& s : stored) EXPECT_EQ(ReadSetting(s.name), -1) << s.name;
}

TEST_F(SettingsTest, DamagedRegistryIsReportedKeptAsideAndReplaced) {
    const std::string damaged = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Pirkel]\n\"xres\"=dword:zz\n";
    {
        std::ofstream out(file(), std::ios::binary);
        out << damaged;
    }
    // The message-box text is printed to standard error, so stderr is captured to check it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadSetting("xres"), -1) << "defaults apply";
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[msgbox] ERROR: The registry file"), std::string::npos) << err;
    // The damaged file is moved to registry.reg.damaged-1, and reads then behave as if no file
    // existed.
    std::ifstream in(file() + ".damaged-1", std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), damaged) << "the damaged file is kept aside unchanged";
    EXPECT_EQ(ReadSetting("yres"), -1);
    WriteSetting("xres", 640);
    EXPECT_EQ(ReadSetting("xres"), 640);
    EXPECT_EQ(fileText().rfind("REGEDIT4\n", 0), 0u) << "the next write made a valid file";
}

TEST_F(SettingsTest, WritesOfAUserWithoutAdministratorRightsAreLostSilently) {
    platform::SystemRootSetup setup;
    setup.admin = 0;
    // The system root over dir is set up without administrator rights, so the write below neither
    // fails loudly nor stores the value.
    platform::SystemRoot root(dir, setup);
    ASSERT_TRUE(root.ok()) << root.error();
    WriteSetting("xres", 1024);
    EXPECT_EQ(ReadSetting("xres"), -1);
}

TEST_F(SettingsTest, ProgramsWritingAtOnceKeepEachOthersValues) {
    // The settings tool and the game run together: one writes the display
    // values while the other writes its volumes and progress.
    pid_t child = fork();
    if (child == 0) {
        for (int i = 0; i < 20; ++i) {
            WriteSetting("xres", 1024);
            WriteSetting("yres", 768);
        }
        // _exit ends the child without running the test framework's exit handling, which belongs
        // to the parent.
        _exit(0);
    }
    std::thread other([] {
        for (int i = 0; i < 20; ++i) WriteSetting("bitdepth", 16);
    });
    for (int i = 0; i < 20; ++i) {
        WriteSetting("music_vol", 30);
        WriteSetting("sound_vol", 40);
    }
    other.join();
    int status = 0;
    // The parent waits for both writers before reading. Each writer wrote different names, so all
    // five values survive only if no write drops the others' values.
    waitpid(child, &status, 0);
    EXPECT_EQ(ReadSetting("xres"), 1024);
    EXPECT_EQ(ReadSetting("yres"), 768);
    EXPECT_EQ(ReadSetting("bitdepth"), 16);
    EXPECT_EQ(ReadSetting("music_vol"), 30);
    EXPECT_EQ(ReadSetting("sound_vol"), 40);
}

}  // namespace
