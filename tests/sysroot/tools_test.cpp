// The command-line tools, run as programs on a fresh system root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/sysroot/sysroot.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;

namespace {

// Exit status and combined output of one tool run.
struct ToolRun {
    int code;
    std::string out;  // standard output followed by standard error
};

// Each test runs the built programs against its own empty root directory.
class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/toolstest-XXXXXX";
        dir = mkdtemp(tmpl);
        // The programs are taken from PIRKEL_BIN_DIR when it is set, otherwise from "bin" relative
        // to the working directory.
        const char* bin = std::getenv("PIRKEL_BIN_DIR");
        binDir = bin ? bin : "bin";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The line goes through a shell, so args use shell quoting. The root variable and the
    // non-interactive flag come first so they apply only to this one command.
    ToolRun run(const std::string& args) {
        const testing_support::ToolRun r =
            testing_support::runTool("PIRKEL_SYSTEM_ROOT='" + dir + "' PIRKEL_NONINTERACTIVE=1 " + binDir + "/" + args);
        return {r.status, r.output};
    }

    std::string dir;
    std::string binDir;
};

TEST_F(ToolsTest, SysregReadsWritesAndDeletes) {
    struct Step {
        const char* args;
        int code;
        const char* output;  // exact output
    };
    // The steps share one root and run in order, so each depends on those before it. The query
    // lists values in the order they were added, and names are matched without case but printed as
    // typed. Deleting the key with /f also removes its Sub key.
    const Step steps[] = {
        {"sysreg query \"HKLM\\Software\\Pirkel\"", 1,
         "ERROR: The system was unable to find the specified registry key or value.\n"},
        {"sysreg add \"HKLM\\Software\\Pirkel\" /v xres /t REG_DWORD /d 1024", 0, "The operation completed successfully.\n"},
        {"sysreg add 'HKEY_LOCAL_MACHINE\\Software\\Pirkel' /v yres /t reg_dword /d 0x300 /f", 0,
         "The operation completed successfully.\n"},
        {"sysreg add 'HKLM\\Software\\Pirkel' /ve /d \"a \\\"b\\\"\"", 0, "The operation completed successfully.\n"},
        {"sysreg add 'HKLM\\Software\\Pirkel\\Sub'", 0, "The operation completed successfully.\n"},
        {"sysreg query 'HKLM\\Software\\Pirkel'", 0,
         "\nHKEY_LOCAL_MACHINE\\Software\\Pirkel\n"
         "    xres    REG_DWORD    0x400\n"
         "    yres    REG_DWORD    0x300\n"
         "    (Default)    REG_SZ    a \"b\"\n"
         "\nHKEY_LOCAL_MACHINE\\Software\\Pirkel\\Sub\n"},
        {"sysreg query 'HKLM\\Software\\Pirkel' /v XRES", 0,
         "\nHKEY_LOCAL_MACHINE\\Software\\Pirkel\n    XRES    REG_DWORD    0x400\n"},
        {"sysreg add 'HKLM\\Software\\Pirkel' /v bad /t REG_DWORD /d 12x", 1,
         "ERROR: Invalid syntax. The data of a REG_DWORD must be a number from 0 to 0xFFFFFFFF.\n"},
        {"sysreg add 'HKXX\\Software' /v a /d b", 1, "ERROR: Invalid key name.\n"},
        {"sysreg frobnicate 'HKLM\\Software'", 1, nullptr},
        {"sysreg delete 'HKLM\\Software\\Pirkel' /v xres /f", 0, "The operation completed successfully.\n"},
        {"sysreg delete 'HKLM\\Software\\Pirkel' /v xres", 1,
         "ERROR: The system was unable to find the specified registry key or value.\n"},
        {"sysreg delete 'HKLM\\Software\\Pirkel' /f", 0, "The operation completed successfully.\n"},
        {"sysreg query 'HKLM\\Software\\Pirkel\\Sub'", 1,
         "ERROR: The system was unable to find the specified registry key or value.\n"},
    };
    for (const auto& s : steps) {
        ToolRun r = run(s.args);
        EXPECT_EQ(r.code, s.code) << s.args << "\n" << r.out;
        if (s.output) {
            EXPECT_EQ(r.out, s.output) << s.args;
        } else {
            // Without an exact text, only the "ERROR: " prefix is required.
            EXPECT_EQ(r.out.rfind("ERROR: ", 0), 0u) << s.args << "\n" << r.out;
        }
    }
}

// REG_DWORD data is decimal unless it starts with "0x": leading zeros do
// not make it octal, and nothing but digits is taken.
TEST_F(ToolsTest, SysregDwordDataIsDecimalUnlessHex) {
    // Each row overwrites the same value with /f. 010 and 08 are decimal 10 and 8, and 0777 is
    // 777, that is 0x309. 4294967296 and 0x100000000 are one past the largest value. A sign, a
    // bare 0x and a quoted leading space are all refused.
    struct Case {
        const char* data;
        const char* shown;  // query output, nullptr when refused
    } cases[] = {
        {"010", "0xa"},           {"0x10", "0x10"},        {"0X1f", "0x1f"},        {"4294967295", "0xffffffff"},
        {"0", "0x0"},             {"0777", "0x309"},       {"0x", nullptr},         {"-1", nullptr},
        {"+5", nullptr},          {"4294967296", nullptr}, {"0x100000000", nullptr}, {"08", "0x8"},
        {"' 5'", nullptr},        {"0x-5", nullptr},
    };
    for (const auto& c : cases) {
        ToolRun r = run(std::string("sysreg add 'HKCU\\Software\\Pirkel' /v n /t REG_DWORD /d ") + c.data + " /f");
        if (!c.shown) {
            EXPECT_EQ(r.code, 1) << c.data << "\n" << r.out;
            continue;
        }
        ASSERT_EQ(r.code, 0) << c.data << "\n" << r.out;
        r = run("sysreg query 'HKCU\\Software\\Pirkel' /v n");
        EXPECT_EQ(r.out, std::string("\nHKEY_CURRENT_USER\\Software\\Pirkel\n    n    REG_DWORD    ") + c.shown + "\n")
            << c.data;
    }
}

// Every program and tool answers --help with its usage on standard output
// and exit code 0, without opening a window or touching its files.
TEST_F(ToolsTest, EveryProgramAnswersHelp) {
    // Every installed program and tool is listed. Each must exist in binDir before it is run.
    const char* programs[] = {"pirkel", "pirkel_setup", "sysreg", "sysroot", "nvini", "nvarchive", "datapack",
                              "scene-info", "scene-view", "scenec", "artgen", "fontgen", "soundgen", "musicgen",
                              "Narvi", "UnNarvi"};
    for (const char* program : programs) {
        const std::string path = binDir + "/" + program;
        ASSERT_TRUE(fs::exists(path)) << path;
        // Standard output only: the usage goes there.
        const testing_support::ToolRun help = testing_support::runTool(
            "env -u DISPLAY PIRKEL_SYSTEM_ROOT='" + dir + "/help-root' " + path + " --help", false);
        const std::string& out = help.output;
        EXPECT_EQ(help.status, 0) << program;
        EXPECT_TRUE(out.rfind("usage: ", 0) == 0 || out.rfind("Usage: ", 0) == 0) << program << ":\n" << out;
        EXPECT_NE(out.find(program), std::string::npos) << program << ":\n" << out;
        // The help root must stay uncreated, which shows --help returns before any root is opened.
        EXPECT_FALSE(fs::exists(dir + "/help-root")) << program << " made a system root";
        // Checked relative to the test's working directory, where a program that took --help as a
        // file name would have created it.
        EXPECT_FALSE(fs::exists("--help")) << program << " took --help for a file name";
    }
}

TEST_F(ToolsTest, SysrootCreatesRestartsAndRefusesMachineKeysToUsers) {
    // Creating with --admin no makes the machine keys read-only for sysreg in the same root.
    ToolRun r = run("sysroot create --version 95 --admin no");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Windows 95 4.0.950 (9x family)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Administrator:   no"), std::string::npos) << r.out;
    r = run("sysreg add 'HKLM\\Software\\Pirkel' /v xres /t REG_DWORD /d 1");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "ERROR: Access is denied.\n");
    EXPECT_EQ(run("sysreg add 'HKCU\\Software\\Pirkel' /v xres /t REG_DWORD /d 1").code, 0);

    // Creating again on the same directory replaces the version, and info then reports the new
    // one.
    r = run("sysroot create --version nt4 --admin yes");
    ASSERT_EQ(r.code, 0) << r.out;
    r = run("sysroot info");
    EXPECT_NE(r.out.find("Windows NT 4.0.1381 (NT family)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("System folder:   C:\\WINDOWS\\SYSTEM32"), std::string::npos) << r.out;
    // An unknown version fails with exit code 1.
    EXPECT_EQ(run("sysroot create --version 3.1").code, 1);

    // Opened in this process on the directory the tools use, so a delete queued here is seen by
    // the sysroot restart tool.
    platform::SystemRoot root(dir);
    std::string host;
    ASSERT_TRUE(root.toHost("C:\\doomed.txt", host));
    FILE* f = fopen(host.c_str(), "w");
    fclose(f);
    ASSERT_TRUE(root.moveFileOnRestart("C:\\doomed.txt", "", false));
    r = run("sysroot restart");
    EXPECT_EQ(r.code, 0) << r.out;
    // Restart prints one line for each applied operation.
    EXPECT_EQ(r.out, "deleted C:\\doomed.txt\n");
    EXPECT_FALSE(fs::exists(host));
}

TEST_F(ToolsTest, RelativePathsStartAtAnInstalledProgramsFolder) {
    ASSERT_EQ(run("sysroot create").code, 0);
    ToolRun r = run("sysroot path 'data\\x.txt'");
    EXPECT_EQ(r.code, 0);
    // A program outside the root resolves relative paths from C:\.
    EXPECT_EQ(r.out, dir + "/C:/data/x.txt\n") << "a program outside the root starts at C:\\";
    r = run("sysroot path '\\\\server\\share'");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "ERROR: the path cannot be held by this machine\n");

    // The same program installed inside the root starts at its own folder.
    fs::create_directories(dir + "/C:/Program Files/Tool");
    fs::copy_file(binDir + "/sysroot", dir + "/C:/Program Files/Tool/sysroot");
    std::string saved = binDir;
    // Single quotes keep the space in the folder name. The shell joins the quoted folder and the
    // "/sysroot" that run appends into one word.
    binDir = "'" + dir + "/C:/Program Files/Tool'";
    r = run("sysroot path '..\\Other\\y.txt'");
    // Restored right away so later runs use the built tools again.
    binDir = saved;
    EXPECT_EQ(r.code, 0) << r.out;
    // From C:\Program Files\Tool, "..\Other" resolves to C:\Program Files\Other.
    EXPECT_EQ(r.out, dir + "/C:/Program Files/Other/y.txt\n");
}

}  // namespace
