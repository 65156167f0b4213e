// The installer's small rules: field splitting, copy-list matching, version
// texts, progress percentages and shell links written and read back.
#include <gtest/gtest.h>

#include "installer/Install.h"
#include "installer/Msg.h"
#include "installer/PageRules.h"
#include "installer/Pages.h"
#include "installer/nvShellLink.h"
#include "installer_common/nvFields.h"
#include "tests/common/test_support.h"

// Each case pairs a line with the fields SplitFields must return. A ' or " counts as a quote only
// as the first character of a field; it shields commas up to its match and stays in the field. An
// empty line still gives one empty field, and "a,," gives three fields, the last two empty.
TEST(InstallFields, SplitsAtCommasOutsideLeadingQuotes) {
    const struct {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"", {""}},
        {"\"a,b\",c", {"\"a,b\"", "c"}},
        {"'x,y',2", {"'x,y'", "2"}},
        {"ab\"c,d\",e", {"ab\"c", "d\"", "e"}},  // a quote opens only at the start of a field
        {"\"open,to end", {"\"open,to end"}},     // an unclosed quote runs to the end of the line
        {"a,,", {"a", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitFields(c.line), c.fields) << c.line;
    // Only the text after the final '=' is dropped, so a file name that holds an '=' keeps it:
    // "C:\a=b.txt=" becomes "C:\a=b.txt".
    EXPECT_EQ(LogLineItem("C:\\a=b.txt="), "C:\\a=b.txt");
    EXPECT_EQ(LogLineItem("HKLM\\x\\v=data"), "HKLM\\x\\v");
}

// Program lines hold up to six comma fields in order: file, parameters, directory, show, message
// and wait. Quotes around a field come off, and a quote pair nested inside another comes off too.
// Fields that are missing, empty or not numbers leave show at 1 and wait true; only "1" or an
// empty field waits, so "yes" turns waiting off.
TEST(InstallFields, ProgramLinesKeepTheirQuotedParts) {
    const struct {
        const char* line;
        const char* file;
        const char* parameters;
        const char* directory;
        int show;
        const char* message;
        bool wait;
    } cases[] = {
        {"\"C:\\My Apps\\a.exe\",'-x, -y',C:\\Temp,2,\"Running, please wait\",0",
         "C:\\My Apps\\a.exe", "-x, -y", "C:\\Temp", 2, "Running, please wait", false},
        {"'\"C:\\b.exe\"',,,,,1", "C:\\b.exe", "", "", 1, "", true},  // both quotes come off
        {"C:\\c.exe", "C:\\c.exe", "", "", 1, "", true},              // missing fields keep their defaults
        {"C:\\d.exe,,,x,,yes", "C:\\d.exe", "", "", 1, "", false},    // only "1" or nothing waits
    };
    for (const auto& c : cases) {
        const TProgramLine program = ParseProgramLine(c.line);
        EXPECT_EQ(program.File, c.file) << c.line;
        EXPECT_EQ(program.Parameters, c.parameters) << c.line;
        EXPECT_EQ(program.Directory, c.directory) << c.line;
        EXPECT_EQ(program.Show, c.show) << c.line;
        EXPECT_EQ(program.Message, c.message) << c.line;
        EXPECT_EQ(program.Wait, c.wait) << c.line;
    }
}

// Matching ignores case, and a '*' may run across folder separators. A single folder name must
// still match in full, so "su" never matches "sub". A name with no extension is compared with a
// '.' appended, which lets "*." match README but makes "a*b*c" fail against "aXbYc.".
TEST(InstallMatching, KeysMatchNamesAsTheCopyListDoes) {
    const struct {
        const char* key;
        const char* name;
        bool match;
    } cases[] = {
        {"Data\\a.txt", "data\\A.TXT", true},
        {"Data\\*.txt", "Data\\sub\\deep\\x.txt", true},  // patterns reach into subfolders
        {"Data\\*.txt", "Data\\x.txt.bak", false},
        {"Data\\*.", "Data\\README", true},                // a name without extension gets a '.'
        {"Data\\README", "Data\\README", true},
        {"Data\\su\\*.txt", "Data\\sub\\x.txt", false},    // whole folder names only
        {"Data\\sub\\?.txt", "Data\\sub\\x.txt", true},
        {"Data\\sub\\?.txt", "Data\\sub\\xy.txt", false},
        {"Data\\*", "Presetup\\Narvi.ini", false},
        {"Data\\a*b*c", "Data\\aXbYc", false},   // "aXbYc." after the appended dot
        {"Data\\a*b*c.txt", "Data\\aXbYc.txt", true},
    };
    for (const auto& c : cases) EXPECT_EQ(CopyKeyMatches(c.key, c.name), c.match) << c.key << " vs " << c.name;
}

TEST(InstallVersions, VersionTextsPackIntoTwoWords) {
    const struct {
        const char* text;
        uint32_t ms, ls;
    } cases[] = {
        {"1.2.3.4", 0x00010002, 0x00030004},
        {"1.0.0.1", 0x00010000, 0x00000001},
        {"2", 0x00020000, 0},
        {"1.x.3", 0x00010000, 0x00030000},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t ms = 9, ls = 9;
        ParseVersionText(c.text, ms, ls);
        EXPECT_EQ(ms, c.ms) << c.text;
        EXPECT_EQ(ls, c.ls) << c.text;
    }
}

// Lines use the program-line fields. With waiting, the result is the exit code, or -1 when the
// program cannot start; without waiting it is 0.
TEST(InstallRunProgram, FieldsQuotesAndResults) {
    testing_support::TempFolder dir;
    const struct {
        std::string line;
        bool wait;
        int result;
    } cases[] = {
        {"'/bin/sh','-c \"exit 3\"'", true, 3},
        {"\"/bin/sh\",'-c \"exit 0\"'", true, 0},
        {"/bin/sh,'-c \"exit 3\"'", false, 0},        // without waiting there is no exit code
        {"'/no/such/program'", true, -1},
        {"'/bin/sh','-c \"pwd > out.txt\"','" + dir.path() + "',0", true, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RunProgram(c.line, c.wait), c.result) << c.line;
    // pwd ran in the line's directory field, so out.txt holds that folder's path plus a newline.
    EXPECT_EQ(testing_support::readFileText(dir.path() + "/out.txt"), dir.path() + "\n");
}

// Each axis uses the same mode. Mode 1 centres: (1600-600)/2 = 500. Mode 0 leaves 100 from the
// near edge, and mode 2 leaves 100 from the far one (900+600 = 1500). Mode 3 and unknown modes
// give 0.
TEST(InstallPages, PlacementModes) {
    const struct {
        int mode, area, size, at;
    } cases[] = {
        {0, 1600, 600, 100}, {1, 1600, 600, 500}, {2, 1600, 600, 900}, {3, 1600, 600, 0}, {-1, 1600, 600, 0},
    };
    for (const auto& c : cases) {
        int x = -1, y = -1;
        PagePosition(c.mode, c.mode, c.area, c.area, c.size, c.size, x, y);
        EXPECT_EQ(x, c.at) << "mode " << c.mode;
        EXPECT_EQ(y, c.at) << "mode " << c.mode;
    }
}

// A zero total reads as complete instead of dividing by zero, and a count above the total is
// capped at 100.
TEST(InstallProgress, ZeroTotalShowsFull) {
    EXPECT_EQ(ProgressPercent(0, 0), 100);
    EXPECT_EQ(ProgressPercent(5, 0), 100);
    EXPECT_EQ(ProgressPercent(1, 4), 25);
    EXPECT_EQ(ProgressPercent(9, 4), 100);
}

// Every field written must come back unchanged, including an argument with bytes above 127.
TEST(ShellLinks, WrittenLinksReadBack) {
    testing_support::TempFolder dir;
    TShellLink link;
    link.Target = "C:\\Program Files\\Pirkel\\pirkel.exe";
    link.Arguments = "-window \xE9t\xE9";
    link.WorkingDir = "C:\\Program Files\\Pirkel";
    link.IconFile = link.Target;
    link.IconIndex = 2;
    link.HotKey = 0x0650;  // Ctrl+Alt (high byte) + 'P'
    const std::string file = dir.path() + "/p.lnk";
    ASSERT_TRUE(SaveShellLink(link, file));
    TShellLink back;
    ASSERT_TRUE(LoadShellLink(file, back));
    EXPECT_EQ(back.Target, link.Target);
    EXPECT_EQ(back.Arguments, link.Arguments);
    EXPECT_EQ(back.WorkingDir, link.WorkingDir);
    EXPECT_EQ(back.IconFile, link.IconFile);
    EXPECT_EQ(back.IconIndex, 2);
    EXPECT_EQ(back.HotKey, 0x0650);
    testing_support::writeFileText(dir.path() + "/not.lnk", "plain text");
    // A file without link content must be refused.
    EXPECT_FALSE(LoadShellLink(dir.path() + "/not.lnk", back));
}
