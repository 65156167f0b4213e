// Shell "open": finding programs and documents, starting programs detached or
// waiting, and handing documents to the desktop's opener.
#include "platform/shell/shell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform;

TEST(SplitCommandLine, PlatformQuotingRules) {
    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"\"", {""}},
        {"a\"b c\"d", {"ab cd"}},
        {"C:\\Program Files\\x", {"C:\\Program", "Files\\x"}},
        {"\"C:\\Program Files\\\\\" next", {"C:\\Program Files\\", "next"}},  // 2n backslashes + quote
        {"a\\\"b", {"a\"b"}},                                                 // 2n+1: literal quote
        {"a\\\\b", {"a\\\\b"}},                                               // no quote: literal
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},                               // "" inside quotes
        {"/S \"/D=C:\\a b\"", {"/S", "/D=C:\\a b"}},
    };
    // Each failing case streams its input line, so the report shows which line split wrongly.
    // Unquoted spaces and tabs separate arguments. A quoted span does not end an argument, so a"b
    // c"d joins into the one argument ab cd.
    for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

class ShellOpenTest : public ::testing::Test {
protected:
    // mkdtemp rewrites the XXXXXX of pattern in place, so pattern then names the real folder.
    // canonical resolves any symbolic links in it, so paths built from folder_ compare equal to
    // the resolved paths the shell code reports.
    void SetUp() override {
        char pattern[] = "/tmp/pirkel-shell-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = fs::canonical(pattern);
        savedCwd_ = fs::current_path();
        // getenv may return null, and building a std::string from null is undefined, so an unset
        // PATH is saved as empty. PATH is saved because the desktop opener test replaces it.
        savedPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        // Relative names such as "game.exe" are then looked up inside the fresh folder. TearDown
        // puts the old folder back before it deletes this one.
        fs::current_path(folder_);
    }
    void TearDown() override {
        fs::current_path(savedCwd_);
        ::setenv("PATH", savedPath_.c_str(), 1);
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // A 0644 mode leaves the script unrunnable, which the lookup must not take for a program. The
    // temporary ofstream is closed at the end of its statement, before chmod runs.
    void script(const fs::path& path, const std::string& body, bool executable = true) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), executable ? 0755 : 0644);
    }

    // Programs started detached write their output later. This polls every 20 ms up to 250 times,
    // about five seconds, until the file is non-empty. It then waits one more tick so the writer
    // can finish. The sentinel turns a timeout into a readable mismatch.
    static std::string readWhenWritten(const fs::path& path) {
        for (int i = 0; i < 250; ++i) {
            if (fs::exists(path) && fs::file_size(path) > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                std::ifstream in(path);
                std::stringstream s;
                s << in.rdbuf();
                return s.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "<never written>";
    }

    fs::path folder_;
    fs::path savedCwd_;
    std::string savedPath_;
};

// fake.exe exists but cannot run, while fake can. The table expects "fake.exe" to find f/fake, so
// a runnable file without the extension wins over a non-runnable exact match.
TEST_F(ShellOpenTest, FindsProgramsAndDocuments) {
    script(folder_ / "game", "exit 0\n");
    script(folder_ / "tool.exe", "exit 0\n");
    script(folder_ / "Setup.EXE", "exit 0\n");
    script(folder_ / "fake.exe", "exit 0\n", false);  // not runnable here
    script(folder_ / "fake", "exit 0\n");
    script(folder_ / "noexec", "exit 0\n", false);
    std::ofstream(folder_ / "page.htm") << "<html></html>";
    script(folder_ / "sub" / "inner", "exit 0\n");
    struct Case {
        const char* name;
        std::string found;  // "" = nothing
        bool program;
    };
    const std::string f = folder_.string();
    const Case cases[] = {
        {"game.exe", f + "/game", true},        // the host program without the extension
        {"tool.exe", f + "/tool.exe", true},
        {"setup.exe", f + "/Setup.EXE", true},  // letter case does not matter
        {"PAGE.HTM", f + "/page.htm", false},
        {"fake.exe", f + "/fake", true},
        {"missing.exe", "", false},
        {"noexec", "", false},
        {"sub/inner.exe", f + "/sub/inner", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        // program starts opposite to the expected value, so a lookup that never sets it fails the
        // check. It is checked only when something was found.
        bool program = !c.program;
        EXPECT_EQ(findShellFile(c.name, program), c.found) << c.name;
        if (!c.found.empty()) {
            EXPECT_EQ(program, c.program) << c.name;
        }
    }
    // Not in the current folder: the running program's own folder.
    bool program = false;
    const std::string own = runningProgramFolder();
    ASSERT_FALSE(own.empty());
    // The test binary is not in the temp folder, so this finds it through the fallback folder,
    // again with .exe dropped.
    EXPECT_EQ(findShellFile("test_shell_open.exe", program), own + "/test_shell_open");
    EXPECT_TRUE(program);
}

TEST_F(ShellOpenTest, StartsProgramsDetachedInTheirFolder) {
    const fs::path out = folder_ / "out.txt";
    // The script writes its working folder, its argument count and its first two arguments, joined
    // by |.
    script(folder_ / "bin" / "prog", "printf '%s|%s|%s|%s' \"$PWD\" \"$#\" \"$1\" \"$2\" > \"" + out.string() + "\"\n");
    ShellOpenRequest request;
    request.file = "bin/prog.exe";
    // As C++ text this is "a b" c\"d, which splits into a b and c"d, giving 2|a b|c"d.
    request.parameters = "\"a b\" c\\\"d";
    const ShellOpenResult result = shellOpen(request);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(result.isProgram);
    EXPECT_EQ(result.resolvedPath, (folder_ / "bin" / "prog").string());
    // Without a directory, the program runs in its own folder bin, not in the caller's current
    // folder.
    EXPECT_EQ(readWhenWritten(out), (folder_ / "bin").string() + "|2|a b|c\"d");

    // An explicit working folder wins.
    fs::remove(out);
    // With no parameters, $# is 0 and $1 and $2 are empty, hence "|0||".
    request.parameters.clear();
    request.directory = folder_.string();
    ASSERT_TRUE(shellOpen(request).started);
    EXPECT_EQ(readWhenWritten(out), folder_.string() + "|0||");
}

TEST_F(ShellOpenTest, WaitsForTheExitCodeAndReportsFailures) {
    script(folder_ / "seven", "exit 7\n");
    script(folder_ / "broken", "exit 0\n");
    {
        // A program whose interpreter is missing cannot start.
        std::ofstream(folder_ / "broken") << "#!/nonexistent/interpreter\n";
    }
    ShellOpenRequest request;
    request.file = "seven";
    request.wait = true;
    ShellOpenResult result = shellOpen(request);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 7);

    // Both the waiting and the detached paths must report a failed start, with a message.
    for (bool wait : {true, false}) {
        request.file = "broken";
        request.wait = wait;
        result = shellOpen(request);
        EXPECT_FALSE(result.started) << "wait " << wait;
        EXPECT_FALSE(result.error.empty());
    }
    request.file = "nothing-here.exe";
    EXPECT_FALSE(shellOpen(request).started);
    EXPECT_FALSE(shellOpen("nothing-here.htm"));
}

TEST_F(ShellOpenTest, DocumentsGoToTheDesktopOpener) {
    std::ofstream(folder_ / "pirkel.htm") << "<html></html>";
    const fs::path tools = folder_ / "tools";
    fs::create_directories(tools);

    // No opener on PATH: nothing starts, and the caller hears why.
    ::setenv("PATH", tools.c_str(), 1);
    ShellOpenResult result = shellOpen(ShellOpenRequest{"pirkel.htm", "", "", ShowCommand::Maximised, false});
    EXPECT_FALSE(result.started);
    EXPECT_NE(result.error.find("xdg-open"), std::string::npos);

    const fs::path out = folder_ / "opened.txt";
    // The fake opener records its first argument. The expected value is the absolute path, so a
    // relative document name is resolved before it is handed over.
    script(tools / "xdg-open", "printf '%s' \"$1\" > \"" + out.string() + "\"\n");
    result = shellOpen(ShellOpenRequest{"pirkel.htm", "", "", ShowCommand::Maximised, true});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.isProgram);
    EXPECT_EQ(readWhenWritten(out), (folder_ / "pirkel.htm").string());
}

}  // namespace
