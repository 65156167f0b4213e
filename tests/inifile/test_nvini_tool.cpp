// The nvini tool: each command through the by-name INI functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "tests/common/test_support.h"

namespace fs = std::filesystem;

namespace {

using testing_support::binDir;
using testing_support::ToolRun;

ToolRun nvini(const std::string& arguments, bool withErrors = false) {
    return testing_support::runTool(binDir() + "/nvini " + arguments, withErrors);
}

class NviniToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/test_nvini.XXXXXX";
        dir_ = ::mkdtemp(templ);
        file_ = dir_ + "/t.ini";
        std::ofstream(file_, std::ios::binary)
            << "[Config]\r\nName = \"Pirkel, the ant\"  \r\nHex=$1F\r\nCHex=0x1F\r\nYes=yes\r\nOne=1\r\n"
               "[Files]\r\na=1\r\nb=2\r\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string contents() const {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir_;
    std::string file_;
};

TEST_F(NviniToolTest, ReadCommands) {
    struct Case {
        const char* arguments;
        const char* output;
    };
    const Case cases[] = {
        {"get Config Name", "Pirkel, the ant\n"},
        {"get config NAME", "Pirkel, the ant\n"},
        {"get Config Missing", "\n"},
        {"get Config Missing fallback", "fallback\n"},
        {"get-int Config Hex", "31\n"},
        {"get-int Config CHex 5", "5\n"},
        {"get-int Config Missing -4", "-4\n"},
        {"get-bool Config One", "1\n"},
        {"get-bool Config Yes 1", "0\n"},
        {"get-bool Config Missing 1", "1\n"},
        {"sections", "Config\nFiles\n"},
        {"section Files", "a\nb\n"},
        {"section-values Files", "a=1\nb=2\n"},
        {"section Missing", ""},
        {"--keep-quotes get Config Name", "\"Pirkel, the ant\"\n"},
    };
    for (const Case& c : cases) {
        std::string arguments = c.arguments;
        if (arguments.rfind("--", 0) == 0) arguments.insert(arguments.find(' ') + 1, file_ + " ");
        else arguments = file_ + " " + arguments;
        const ToolRun r = nvini(arguments);
        EXPECT_EQ(r.status, 0) << c.arguments;
        EXPECT_EQ(r.output, c.output) << c.arguments;
    }
}

TEST_F(NviniToolTest, ChangesAreWrittenAtExit) {
    EXPECT_EQ(nvini(file_ + " set Files c 3").status, 0);
    EXPECT_EQ(nvini(file_ + " delete Files a").status, 0);
    EXPECT_EQ(nvini(file_ + " erase Config").status, 0);
    EXPECT_EQ(contents(), "[Files]\r\nb=2\r\nc=3\r\n\r\n");
    EXPECT_EQ(nvini(file_ + " set Files b 2").status, 0);
    EXPECT_EQ(contents(), "[Files]\r\nb=2\r\nc=3\r\n\r\n");
}

TEST_F(NviniToolTest, FailuresExitNonZero) {
    ToolRun r = nvini(dir_ + " get S K", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Cannot open file " + dir_ + "\n");
    EXPECT_EQ(nvini(file_ + " frobnicate").status, 2);
    EXPECT_EQ(nvini(file_ + " get-int S K notanumber").status, 2);
    EXPECT_EQ(nvini(file_).status, 2);
}

}  // namespace
