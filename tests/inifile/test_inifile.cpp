// The INI engine: load normalisations, lookups, write-back and the by-name cache.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "installer_common/nvIniFile.h"
#include "tests/common/test_support.h"
#include "platform/sysroot/sysroot.h"
#include "platform/text/casefold.h"

namespace fs = std::filesystem;

namespace {

// Fixture giving each test its own temporary folder and undoing the global state the by-name
// functions keep between calls (the object cache, the keep-quotes mode and the active code page),
// so no test sees another test's objects or settings.
class IniTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX of templ in place and returns that buffer; dir_ copies it before
    // templ goes out of scope at the end of SetUp.
    void SetUp() override {
        char templ[] = "/tmp/test_inifile.XXXXXX";
        dir_ = ::mkdtemp(templ);
    }
    // IniCloseAll runs first so that cached objects write back their pending changes while the
    // folder still exists; only after that is the folder removed. Keep-quotes and code page 1252
    // are restored because KeepQuotesModeAppliesToNewObjectsOnly and NamesFoldByTheRootsCodePage
    // change them.
    void TearDown() override {
        IniCloseAll();
        IniSetKeepQuotes(false);
        platform::setActiveCodePage(1252);
        fs::remove_all(dir_);
    }
    // Names may hold a '/' to reach a subfolder, as in "a/b/new.ini" or "root1250/system.ini".
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // The ofstream is a temporary opened in binary mode, so "\r\n", lone CR or LF and high bytes
    // land unchanged; it is closed at the end of the full expression, so the file is complete
    // before its path is returned.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    // Reads the whole file as raw bytes; the tests compare write-back output byte for byte against
    // this.
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Absolute path of the per-test temporary folder.
    std::string dir_;
};

// Options as the by-name functions use them (every normalisation on).
std::unique_ptr<TnvIniFile> openAllOptions(const std::string& file, bool readOnly = true) {
    // Six arguments after the file name and no seventh, which gives the normalising model rather
    // than the preserving one (see openPreserving). readOnly defaults to true, so only the tests
    // that pass false expect the object to write back.
    return std::make_unique<TnvIniFile>(file, readOnly, true, true, true, true, true);
}

// One row of LoadNormalisations: the raw file bytes, the section and key to look up, and the value
// that lookup must return.
struct LoadCase {
    const char* what;
    const char* file;
    const char* section;
    const char* key;
    const char* expected;  // "<default>" when the lookup must fail
};

// Each row checks one rule of the load step with all options on. Only CR, alone or followed by LF,
// ends a line, and a bare LF is deleted, so "k=\n1\n" reads as "k=1" and an LF-only file yields no
// usable key. A header followed or preceded by a blank is not a header, so its lines stay in the
// section before it.
TEST_F(IniTest, LoadNormalisations) {
    const LoadCase cases[] = {
        {"blanks around '=' and quotes", "[S]\r\nkey = \"value\"  \r\n", "S", "key", "value"},
        {"tabs around '='", "[S]\r\nkey\t=\tv\r\n", "S", "key", "v"},
        {"single quotes", "[S]\r\nk='a b'\r\n", "S", "k", "a b"},
        {"mixed quotes kept", "[S]\r\nk='abc\"\r\n", "S", "k", "'abc\""},
        {"one quote kept", "[S]\r\nk=\"\r\n", "S", "k", "\""},
        {"only the outer pair", "[S]\r\nk=\"\"x\"\"\r\n", "S", "k", "\"x\""},
        {"leading blank stays in key", "[S]\r\n key=1\r\n", "S", "key", "<default>"},
        {"leading blank key found with blank", "[S]\r\n key=1\r\n", "S", " key", "1"},
        {"empty value is not the default", "[S]\r\nk=\r\n", "S", "k", ""},
        {"first of two equal keys", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        {"value keeps later '='", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
        {"case-insensitive names", "[Sec]\r\nKey=1\r\n", "sEC", "kEY", "1"},
        {"header with trailing blank is no header", "[A]\r\na=1\r\n[B] \r\nb=2\r\n", "A", "b", "2"},
        {"header with leading blank is no header", "[A]\r\n [B]\r\nb=2\r\n", "B", "b", "<default>"},
        {"lines before first section ignored", "//x=1\r\nk=1\r\n[S]\r\nj=2\r\n", "S", "k", "<default>"},
        {"comment lines dropped", "[S]\r\n;k=1\r\nk=2\r\n", "S", "k", "2"},
        {"LF-only file is one line", "[S]\nk=1\n", "S", "k", "<default>"},
        {"LF inside a line is deleted", "[S]\r\nk=\n1\n\r\n", "S", "k", "1"},
        {"lone CR ends a line", "[S]\rk=1\rj=2", "S", "j", "2"},
        {"last line without line end", "[S]\r\nk=1", "S", "k", "1"},
        {"Ctrl-Z line is empty", "[S]\r\n\x1A\r\nk=1\r\n", "S", "k", "1"},
        {"trailing control characters dropped", "[S]\r\nk=v \t\x01\r\n", "S", "k", "v"},
        {"high bytes never trimmed", "[S]\r\nk=v\xA0\r\n", "S", "k", "v\xA0"},
        {"'=' first keeps blanks after it", "[S]\r\n = x\r\n", "S", "", " x"},
        {"line without '=' dropped", "[S]\r\nplain\r\n", "S", "plain", "<default>"},
    };
    // n numbers the files case0.ini, case1.ini and so on, so every row loads its own file.
    int n = 0;
    for (const LoadCase& c : cases) {
        const std::string file = write("case" + std::to_string(n++) + ".ini", c.file);
        auto ini = openAllOptions(file);
        // "<default>" as the default tells a failed lookup apart from a found empty value, which
        // the "empty value is not the default" row depends on.
        EXPECT_EQ(ini->ReadString(c.section, c.key, "<default>"), c.expected) << c.what;
    }
}

// With all five options off nothing is normalised: the comment, the blanks around '=', the quotes
// and the line without '=' all stay. The lookup therefore needs the key as written, "key " with
// its trailing blank, and gets the value with its leading blank and quotes.
TEST_F(IniTest, OptionsOffKeepLinesAsTheyAre) {
    const std::string file = write("raw.ini", "[S]\r\n;note\r\nkey = \"v\" \r\nplain\r\n");
    TnvIniFile ini(file, true, false, false, false, false, false);
    TStrings lines;
    ini.GetStrings(lines);
    // The final "" is the empty last line that follows the CRLF after "plain".
    EXPECT_EQ(lines, (TStrings{"[S]", ";note", "key = \"v\" ", "plain", ""}));
    EXPECT_EQ(ini.ReadString("S", "key ", "-"), " \"v\" ");
}

// Section names compare without regard to case, so [config] and [CONFIG] both duplicate [Config].
// Only the first is kept, with its own lines; the later copies and their keys are dropped, and the
// load marks the model modified so that the merged file is written back.
TEST_F(IniTest, DuplicateSectionsKeepTheFirstAndAreWrittenBackWithoutTheRest) {
    const std::string file =
        write("dup.ini", "[Config]\r\na=1\r\n[Other]\r\nx=1\r\n[config]\r\nb=2\r\n[CONFIG]\r\nc=3\r\n");
    {
        // Opened writable; the object is destroyed when the block ends, and that is when the
        // merged model reaches the file, as the check after the block shows.
        auto ini = openAllOptions(file, false);
        EXPECT_EQ(ini->ReadString("Config", "a", "-"), "1");
        EXPECT_EQ(ini->ReadString("Config", "b", "-"), "-") << "lines of a dropped duplicate leaked";
        TStrings names;
        ini->ReadSections(names);
        EXPECT_EQ(names, (TStrings{"Config", "Other"}));
        EXPECT_TRUE(ini->Modified()) << "a merged file must be written back";
    }
    // The normalised write-back form: "[Name]" with its keys as "key=value", and an empty line
    // after each section.
    EXPECT_EQ(read("dup.ini"), "[Config]\r\na=1\r\n\r\n[Other]\r\nx=1\r\n\r\n");
}

// The method and the by-name function parse numbers differently. ReadInteger takes "0x", "0X" and
// "$" hex, while IniReadInteger takes only "$". ReadBool is true for any nonzero integer, while
// IniReadBool is true only for 1. "1 " counts as 1 because the trailing blank is trimmed at load.
TEST_F(IniTest, ReadIntegerAndBool) {
    struct Case {
        const char* value;
        int32_t method;   // TnvIniFile::ReadInteger with default 7
        int32_t byName;   // IniReadInteger with default 7
        bool boolMethod;  // ReadBool with default false
        bool boolByName;  // IniReadBool with default false
    };
    // Worked values: "$FFFFFFFF" wraps to -1 in 32 bits; "99999999999" does not fit and gives the
    // default 7, and false. "yes" and "" are not numbers and give the default for both integer and
    // bool.
    const Case cases[] = {
        {"0x1F", 31, 7, true, false},  {"0X1f", 31, 7, true, false}, {"$1F", 31, 31, true, false},
        {"abc", 7, 7, false, false},   {"12", 12, 12, true, false},  {"-3", -3, -3, true, false},
        {"2", 2, 2, true, false},      {"1", 1, 1, true, true},      {"yes", 7, 7, false, false},
        {"0", 0, 0, false, false},     {"", 7, 7, false, false},     {"1 ", 1, 1, true, true},
        {"$FFFFFFFF", -1, -1, true, false}, {"99999999999", 7, 7, false, false},
    };
    // All rows sit in one section as k0, k1, and so on, so one file serves both the object and the
    // by-name functions.
    std::string text = "[S]\r\n";
    for (size_t i = 0; i < std::size(cases); ++i) text += "k" + std::to_string(i) + "=" + cases[i].value + "\r\n";
    const std::string file = write("num.ini", text);
    auto ini = openAllOptions(file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "k" + std::to_string(i);
        const Case& c = cases[i];
        EXPECT_EQ(ini->ReadInteger("S", key, 7), c.method) << "ReadInteger of '" << c.value << "'";
        // IniReadInteger opens the file by name through the cache. The file is never written in
        // this test, so the cached object and the disk agree.
        EXPECT_EQ(IniReadInteger(file, "S", key, 7), c.byName) << "IniReadInteger of '" << c.value << "'";
        EXPECT_EQ(ini->ReadBool("S", key, false), c.boolMethod) << "ReadBool of '" << c.value << "'";
        EXPECT_EQ(IniReadBool(file, "S", key, false), c.boolByName) << "IniReadBool of '" << c.value << "'";
    }
    // A missing key returns the caller's default, for integers and bools alike.
    EXPECT_EQ(IniReadInteger(file, "S", "missing", -9), -9);
    EXPECT_TRUE(IniReadBool(file, "S", "missing", true));
}

// Writing the value already stored is no change. The file keeps its exact bytes, including the
// comment and the "k = v" blanks, and an equal st_ino shows it was not replaced by a new file.
// IniWriteString still reports true.
TEST_F(IniTest, UnchangedWriteDoesNotRewriteTheFile) {
    const std::string original = "; comment kept\r\n[S]\r\nk = v\r\n";
    const std::string file = write("same.ini", original);
    struct stat before;
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    EXPECT_TRUE(IniWriteString(file, "S", "k", "v"));
    IniCloseAll();
    EXPECT_EQ(read("same.ini"), original) << "an identical value rewrote the file";
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A write-back that made a new file and moved it over the old name would show up here as a
    // different inode.
    EXPECT_EQ(before.st_ino, after.st_ino);

    // A different letter case is a change: lines compare exactly.
    IniWriteString(file, "S", "k", "V");
    // Once "V" differs from "v", the whole file is written in normalised form: the comment and the
    // blanks around '=' are gone.
    IniCloseAll();
    EXPECT_EQ(read("same.ini"), "[S]\r\nk=V\r\n\r\n");
}

// Covers the normalised output. A section with no keys is not written, a comment line is dropped,
// and "y = 2" becomes "y=2". New keys go at the end of their section and new sections at the end
// of the file, in the order they were made. WriteInteger(-5) gives "-5", WriteBool(true) gives
// "1", and a value is written with its quotes as given.
TEST_F(IniTest, WriteBackForm) {
    const std::string file = write("out.ini", "[A]\r\nx=1\r\n[Empty]\r\n[B]\r\ny = 2\r\n;gone\r\n");
    {
        auto ini = openAllOptions(file, false);
        ini->WriteString("B", "z", "3");
        ini->WriteString("New", "n", "\"quoted\"");
        ini->WriteInteger("A", "x", -5);
        ini->WriteBool("A", "b", true);
        ini->WriteString("Later", "k", "v");
        ini->DeleteKey("Later", "k");  // leaves an empty section, which is not written
    }
    EXPECT_EQ(read("out.ini"),
              "[A]\r\nx=-5\r\nb=1\r\n\r\n[B]\r\ny=2\r\nz=3\r\n\r\n[New]\r\nn=\"quoted\"\r\n\r\n");
}

// Write-back through a symbolic link changes the target's contents, and the link remains a link
// rather than being replaced by a regular file.
TEST_F(IniTest, WriteBackKeepsSymbolicLinks) {
    const std::string target = write("target.ini", "[S]\r\nk=1\r\n");
    fs::create_symlink(target, path("link.ini"));
    IniWriteString(path("link.ini"), "S", "k", "2");
    IniCloseAll();
    EXPECT_TRUE(fs::is_symlink(path("link.ini")));
    EXPECT_EQ(read("target.ini"), "[S]\r\nk=2\r\n\r\n");
}

// Rename first writes back the pending change to the old file, then loads the new one. Afterwards
// the model holds only the new file's sections and is not modified. Rename("") leaves an empty
// model with no file behind it.
TEST_F(IniTest, RenameWritesBackAndLoadsTheNextFile) {
    const std::string first = write("first.ini", "[S]\r\nk=1\r\n");
    const std::string second = write("second.ini", "[T]\r\nj=2\r\n");
    auto ini = openAllOptions(first, false);
    ini->WriteString("S", "k", "changed");
    ini->Rename(second);
    EXPECT_EQ(read("first.ini"), "[S]\r\nk=changed\r\n\r\n");
    EXPECT_FALSE(ini->Modified());
    EXPECT_EQ(ini->ReadString("S", "k", "-"), "-");
    EXPECT_EQ(ini->ReadString("T", "j", "-"), "2");
    ini->Rename("");
    EXPECT_EQ(ini->Sections().Count(), 0) << "an empty name leaves a memory-only model";
}

// An empty key erases the named section, matched without regard to case, so "a" erases [A]. An
// empty section and empty key write the model back immediately and clear Modified. Erasing a
// missing section or deleting a missing key leaves Modified false.
TEST_F(IniTest, EmptyKeyErasesSectionOrFlushes) {
    const std::string file = write("erase.ini", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
    auto ini = openAllOptions(file, false);
    ini->WriteString("a", "", "");  // erase section A
    EXPECT_TRUE(ini->Modified());
    EXPECT_EQ(ini->ReadString("A", "x", "-"), "-");
    ini->WriteString("", "", "");  // write back now
    EXPECT_FALSE(ini->Modified());
    EXPECT_EQ(read("erase.ini"), "[B]\r\ny=2\r\n\r\n");
    ini->EraseSection("missing");
    EXPECT_FALSE(ini->Modified());
    ini->DeleteKey("B", "missing");
    EXPECT_FALSE(ini->Modified()) << "deleting a missing key is no change";
}

// ReadSection appends key names in file order and keeps the entries already in the list; a missing
// section adds nothing. ReadSectionValues replaces a line in place when its name is already in the
// list, compared without regard to case ("a=old" becomes "A=1"), leaves unknown lines alone and
// appends the rest. ReadSections clears the list first.
TEST_F(IniTest, ReadSectionAndSectionValues) {
    const std::string file = write("vals.ini", "[S]\r\nA=1\r\nb=2\r\n[T]\r\nk=v\r\n");
    auto ini = openAllOptions(file);
    TStrings keys{"old"};
    ini->ReadSection("S", keys);
    EXPECT_EQ(keys, (TStrings{"old", "A", "b"})) << "ReadSection appends";
    ini->ReadSection("missing", keys);
    EXPECT_EQ(keys.size(), 3u);

    TStrings values{"a=old", "c=3"};
    ini->ReadSectionValues("S", values);
    EXPECT_EQ(values, (TStrings{"A=1", "c=3", "b=2"})) << "known names are replaced in place";

    TStrings sections{"stale"};
    ini->ReadSections(sections);
    EXPECT_EQ(sections, (TStrings{"S", "T"}));
}

// The section lookups are made in the order C, A, B and then a miss. The test checks that IndexOf
// finds names without regard to case, that a hit sets LastFound to its index, and that a miss
// returns -1 and leaves LastFound at the previous hit, 0 here.
TEST_F(IniTest, LookupsWrapAroundFromTheLastHit) {
    const std::string file = write("wrap.ini", "[A]\r\na=1\r\n[B]\r\nb=2\r\n[C]\r\nc=3\r\n");
    auto ini = openAllOptions(file);
    EXPECT_EQ(ini->ReadString("C", "c", "-"), "3");
    EXPECT_EQ(ini->ReadString("A", "a", "-"), "1");
    EXPECT_EQ(ini->ReadString("B", "b", "-"), "2");
    EXPECT_EQ(ini->ReadString("D", "d", "-"), "-");
    TSectionList& list = ini->Sections();
    EXPECT_EQ(list.IndexOf("c"), 2);
    EXPECT_EQ(list.LastFound, 2u);
    EXPECT_EQ(list.IndexOf("a"), 0);
    EXPECT_EQ(list.IndexOf("x"), -1);
    EXPECT_EQ(list.LastFound, 0u);
}

// Reading a file that does not exist gives the default and creates nothing. A write creates the
// missing folders a/b, and IniClose writes back that one file's cached object.
TEST_F(IniTest, MissingFileGivesDefaultsAndWriteCreatesFolders) {
    const std::string file = path("a/b/new.ini");
    EXPECT_EQ(IniReadString(file, "S", "k", "def"), "def");
    EXPECT_FALSE(fs::exists(file)) << "reading must not create the file";
    IniWriteString(file, "S", "k", "v");
    IniClose(file);
    EXPECT_EQ(read("a/b/new.ini"), "[S]\r\nk=v\r\n\r\n");
}

// A folder standing where the file should be cannot be opened. A read raises EInOutError with the
// message "Cannot open file " followed by the path, a write raises it too, and the folder itself
// is left in place.
TEST_F(IniTest, UnreadableFileRaisesCannotOpen) {
    fs::create_directory(path("dir.ini"));
    const std::string file = path("dir.ini");
    try {
        IniReadString(file, "S", "k", "");
        FAIL() << "no error raised";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + file);
    }
    EXPECT_THROW(IniWriteString(file, "S", "k", "v"), EInOutError);
    EXPECT_TRUE(fs::is_directory(file));
}

// A by-name read caches a read-only object, so a later change on disk goes unseen. The first
// by-name write replaces that object with a writable one loaded from disk again, and later reads
// use it. "CACHE.INI" reaches the same object, so its key lands in cache.ini.
TEST_F(IniTest, CacheReopensReadOnlyObjectsForWriting) {
    const std::string file = write("cache.ini", "[S]\r\nk=1\r\n");
    EXPECT_EQ(IniReadString(file, "S", "k", ""), "1");
    write("cache.ini", "[S]\r\nk=2\r\n");
    EXPECT_EQ(IniReadString(file, "S", "k", ""), "1") << "a cached read-only object is reused";
    IniWriteString(file, "S", "j", "x");  // replaces the read-only object: reads the disk again
    EXPECT_EQ(IniReadString(file, "S", "k", ""), "2");
    EXPECT_EQ(IniReadString(file, "S", "j", ""), "x") << "reads use the writable object";
    // The same file by another spelling of its name is the same object.
    IniWriteString(dir_ + "/CACHE.INI", "S", "m", "y");
    IniClose(file);
    EXPECT_EQ(read("cache.ini"), "[S]\r\nk=2\r\nj=x\r\nm=y\r\n\r\n");
    IniDeleteKey(file, "S", "k");
    IniCloseAll();
    EXPECT_EQ(read("cache.ini"), "[S]\r\nj=x\r\nm=y\r\n\r\n");
}

// With PIRKEL_SYSTEM_ROOT set, a drive path is placed under that root by HostPath. Spellings that
// differ in case, in '/' against '\\', or by a "./" all reach one object. A UNC path gives the
// default. A write to the undefined drive Q: returns true, but the loss shows when IniCloseAll
// throws EInOutError.
TEST_F(IniTest, WindowsPathsLiveInTheSystemRoot) {
    ::setenv("PIRKEL_SYSTEM_ROOT", (dir_ + "/root").c_str(), 1);
    IniWriteString("C:\\WINDOWS\\Test\\Win.ini", "S", "k", "v");
    EXPECT_EQ(IniReadString("c:/windows/./test\\WIN.INI", "s", "K", ""), "v") << "one object per file";
    IniCloseAll();
    const std::string host = HostPath("C:\\WINDOWS\\Test\\Win.ini");
    // dir_.size() + 5 covers dir_ plus "/root", whose length is 5, so the mapped path must start
    // inside the root.
    ASSERT_EQ(host.compare(0, dir_.size() + 5, dir_ + "/root"), 0) << host;
    std::ifstream in(host, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[S]\r\nk=v\r\n\r\n");
    EXPECT_EQ(IniReadString("\\\\server\\share\\a.ini", "S", "k", "none"), "none") << "UNC paths hold no file";
    EXPECT_TRUE(IniWriteString("Q:\\a.ini", "S", "k", "v"));
    EXPECT_THROW(IniCloseAll(), EInOutError) << "an undefined drive holds no file: the change is lost, and said so";
}

// Section and key names fold by the letters of the system root's code page.
TEST_F(IniTest, NamesFoldByTheRootsCodePage) {
    // Makes a system root of its own, whose system.ini is written with CodePage=1252, and switches
    // it to 1250 before any INI name is folded.
    const std::string rootPath = dir_ + "/root1250";
    {
        // Created in its own block, so the SystemRoot object is gone before its system.ini is read
        // and edited.
        platform::SystemRoot made(rootPath);
        ASSERT_TRUE(made.ok());
    }
    std::string config = read("root1250/system.ini");
    const size_t at = config.find("CodePage=1252");
    ASSERT_NE(at, std::string::npos) << config;
    // 13 is the length of "CodePage=1252", so exactly that text is replaced.
    config.replace(at, 13, "CodePage=1250");
    write("root1250/system.ini", config);
    ::setenv("PIRKEL_SYSTEM_ROOT", rootPath.c_str(), 1);
    const std::string file = "C:\\WINDOWS\\cities.ini";
    // The names are written in upper case and then read in lower case; the match succeeds only if
    // folding follows the root's code page.
    IniWriteString(file, "\xA3\xD3" "D\x8F", "\x8C" "L\xA5SK", "1");  // [ŁÓDŹ] ŚLĄSK=1
    IniCloseAll();
    EXPECT_EQ(IniReadString(file, "\xB3\xF3" "d\x9F", "\x9C" "l\xB9sk", "none"), "1");  // [łódź] śląsk
    EXPECT_EQ(IniReadString(file, "\xB3\xF3" "d\xFF", "\x9C" "l\xB9sk", "none"), "none")
        << "0x9F and 0xFF are a pair only in 1252";
    // After the 1250 root is in use, SameText pairs these upper and lower bytes. Once code page
    // 1252 is set again, the same pair no longer matches.
    EXPECT_TRUE(SameText("\xA3\xD3", "\xB3\xF3"));
    platform::setActiveCodePage(1252);
    EXPECT_FALSE(SameText("\xA3\xD3", "\xB3\xF3")) << "in 1252 these are \"£Ó\" and \"³ó\"";
}

// The child process writes two files through the by-name functions and leaves through std::exit
// without calling IniCloseAll. The parent then finds both files written, so pending changes are
// written as the program ends. std::exit also keeps the child from going on to run the remaining
// tests.
TEST_F(IniTest, ChangesAreWrittenWhenTheProgramEnds) {
    ::setenv("PIRKEL_SYSTEM_ROOT", (dir_ + "/root").c_str(), 1);
    const std::string hostFile = path("host.ini");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A program that never calls IniCloseAll.
        IniWriteString(hostFile, "S", "k", "host");
        IniWriteString("C:\\WINDOWS\\atexit.ini", "S", "k", "root");
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A signal or a nonzero status would mean the write at exit failed or crashed.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program crashed at exit";
    EXPECT_EQ(read("host.ini"), "[S]\r\nk=host\r\n\r\n");
    std::ifstream in(HostPath("C:\\WINDOWS\\atexit.ini"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[S]\r\nk=root\r\n\r\n");
}

// IniSetKeepQuotes changes only objects made after the call. The cached object for q.ins still
// strips quotes, while the new object for q2.ins keeps them. Two files are needed because a second
// read of the first file reuses its cached object.
TEST_F(IniTest, KeepQuotesModeAppliesToNewObjectsOnly) {
    const std::string quoted = write("q.ins", "[S]\r\nk=\"a,b\"\r\n");
    const std::string other = write("q2.ins", "[S]\r\nk=\"a,b\"\r\n");
    EXPECT_EQ(IniReadString(quoted, "S", "k", ""), "a,b");
    IniSetKeepQuotes(true);
    EXPECT_EQ(IniReadString(quoted, "S", "k", ""), "a,b") << "a cached object keeps its options";
    EXPECT_EQ(IniReadString(other, "S", "k", ""), "\"a,b\"");
}

// A write that fails part-way through the new file.
class FailingIniFile : public TnvIniFile {
public:
    // Writable and normalising like the by-name objects; failAtCall is the number of the
    // WriteBytes call, counted from 1, at which writing starts to fail.
    FailingIniFile(const std::string& file, int failAtCall)
        : TnvIniFile(file, false, true, true, true, true, true), failAt_(failAtCall) {}

protected:
    // The call numbered failAt_ and every call after it return false without writing anything;
    // earlier calls write through the base class. With failAt_ 1, even the first block fails.
    bool WriteBytes(int fd, const char* data, size_t size) override {
        if (++calls_ >= failAt_) return false;
        return TnvIniFile::WriteBytes(fd, data, size);
    }

private:
    int failAt_;
    int calls_ = 0;
};

TEST_F(IniTest, FailedWriteBackKeepsTheOldFile) {
    std::string original = "[S]\r\nk=old\r\n";
    std::string big(200000, 'x');  // several write blocks, so the failure comes mid-file
    original += "big=" + big + "\r\n";
    const std::string file = write("safe.ini", original);
    for (int failAt : {1, 2, 3}) {
        {
            FailingIniFile ini(file, failAt);
            ini.WriteString("S", "k", "new");
            EXPECT_THROW(ini.UpdateFile(), EInOutError) << "failure at write " << failAt;
        }
        EXPECT_EQ(read("safe.ini"), original) << "failure at write " << failAt << " damaged the file";
    }
    // Every entry in the folder is counted. Only safe.ini may remain, so no partly written file is
    // left after a failure.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

// The options the installer uses for the files it changes for the user.
std::unique_ptr<TnvIniFile> openPreserving(const std::string& file) {
    // Writable, with the seventh argument true: the preserving model.
    return std::make_unique<TnvIniFile>(file, false, true, true, true, true, true, true);
}

// Same folder fixture, grouping the preserving-model tests.
class IniPreservingTest : public IniTest {};

// Every line that is not written or deleted goes back byte for byte.
TEST_F(IniPreservingTest, UnchangedLinesGoBackByteForByte) {
    // User text with a comment and loose text before any section, blanks around '=', quotes, a
    // line without '=', an empty section, a duplicate [display], LF-only lines and a last line
    // without a line end. In the preserving model every line that is not written or deleted goes
    // back byte for byte.
    const std::string user =
        "; user's notes\r\n"
        "loose text before any section\r\n"
        "\r\n"
        "[Display]\r\n"
        "  Width = 800   \r\n"
        "Title=\"Quoted, kept\"\r\n"
        "no equals sign here\r\n"
        "\r\n"
        "[Empty]\r\n"
        "[display]\r\n"
        "Width=1024\r\n"
        "[Sound]\n"
        "Volume = 80\n"
        "last line without end";
    struct Case {
        const char* what;
        std::function<void(TnvIniFile&)> change;
        std::string expected;
    };
    // Changes only the first occurrence of from, so each expected text is the user text with that
    // one edit.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = user;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // A written key replaces only its own line, in "name=value" form with the caller's spelling. A
    // new key goes after the section's last line, even a line without '='. After the unterminated
    // last line, a CRLF is added before the new key and another after it. An erased empty section
    // loses only its header. Writing " 80" where "80" was read rewrites the line and keeps that
    // line's LF ending.
    const Case cases[] = {
        {"a key of the first of duplicate sections",
         [](TnvIniFile& ini) { ini.WriteString("DISPLAY", "width", "640"); },
         replace("  Width = 800   \r\n", "width=640\r\n")},
        {"a new key after the section's last line",
         [](TnvIniFile& ini) { ini.WriteString("Display", "Depth", "32"); },
         replace("no equals sign here\r\n", "no equals sign here\r\nDepth=32\r\n")},
        {"a new key in a section of LF lines",
         [](TnvIniFile& ini) { ini.WriteString("Sound", "Mute", "0"); },
         replace("last line without end", "last line without end\r\nMute=0\r\n")},
        {"a deleted key", [](TnvIniFile& ini) { ini.DeleteKey("Display", "Title"); },
         replace("Title=\"Quoted, kept\"\r\n", "")},
        {"an erased section", [](TnvIniFile& ini) { ini.EraseSection("Empty"); }, replace("[Empty]\r\n", "")},
        {"a new section", [](TnvIniFile& ini) { ini.WriteString("New", "k", "v"); },
         user + "\r\n\r\n[New]\r\nk=v\r\n"},
        {"an unchanged value", [](TnvIniFile& ini) { ini.WriteString("Sound", "Volume", " 80"); },
         replace("Volume = 80\n", "Volume= 80\n")},
    };
    // Each case starts from a fresh copy of the user text and checks it after the object has been
    // destroyed.
    for (const Case& c : cases) {
        const std::string file = write("user.ini", user);
        {
            auto ini = openPreserving(file);
            // Lookups still trim blanks and quotes, although the lines that hold them are kept as
            // written.
            EXPECT_EQ(ini->ReadString("display", "WIDTH", ""), "800") << "blanks around '=' are ignored";
            EXPECT_EQ(ini->ReadString("Display", "Title", ""), "Quoted, kept");
            EXPECT_EQ(ini->ReadString("Sound", "Volume", ""), "80");
            c.change(*ini);
            ini->UpdateFile();
        }
        EXPECT_EQ(read("user.ini"), c.expected) << c.what;
    }
    // Reading and a write of the same line change nothing at all.
    const std::string file = write("user.ini", user);
    {
        auto ini = openPreserving(file);
        ini->WriteString("Display", "Title", "Quoted, kept");  // stored differently: "Title=Quoted, kept"
        // Deleting a key in a section that does not exist changes nothing.
        ini->DeleteKey("Missing", "k");
    }
    // The object was destroyed without UpdateFile, yet the Title write reached the file; the
    // stored line differed from the "Title=Quoted, kept" form, so it was rewritten.
    EXPECT_EQ(read("user.ini"), replace("Title=\"Quoted, kept\"\r\n", "Title=Quoted, kept\r\n"));
    TStrings names;
    // The line without '=' is not a key, and the Width of the duplicate [display] is not listed.
    openPreserving(file)->ReadSection("Display", names);
    EXPECT_EQ(names, (TStrings{"Width", "Title"}));
}

// The by-name functions use the preserving model for objects made while it
// is switched on.
TEST_F(IniPreservingTest, ByNameFunctionsPreserveWhenAsked) {
    // Objects made while IniSetPreserving(true) is on keep the comment and "k = 1". The new key is
    // appended with no empty line after it. Preserving is switched off again here because TearDown
    // does not reset it.
    const std::string original = "; keep me\r\n[S]\r\nk = 1\r\n";
    const std::string file = write("by-name.ini", original);
    IniSetPreserving(true);
    IniWriteString(file, "S", "j", "2");
    IniCloseAll();
    IniSetPreserving(false);
    EXPECT_EQ(read("by-name.ini"), "; keep me\r\n[S]\r\nk = 1\r\nj=2\r\n");
}

// Two objects changing one file each keep the other's change: write-back
// reads the file again when it changed and applies only its own changes.
TEST_F(IniTest, TwoWritersKeepEachOthersChanges) {
    // Runs in both models. Both objects load the same contents before either writes. The second
    // UpdateFile finds the file changed by the first, reads it again and applies only its own
    // changes, so a, the deletion of gone, b and [T] c all survive, and the second object's model
    // becomes the merged file.
    for (bool preserving : {false, true}) {
        const std::string file = write("shared.ini", "[S]\r\nold=1\r\ngone=1\r\n");
        auto first = std::make_unique<TnvIniFile>(file, false, true, true, true, true, true, preserving);
        auto second = std::make_unique<TnvIniFile>(file, false, true, true, true, true, true, preserving);
        first->WriteString("S", "a", "1");
        first->DeleteKey("S", "gone");
        second->WriteString("S", "b", "2");
        second->WriteString("T", "c", "3");
        first->UpdateFile();
        second->UpdateFile();
        auto check = openAllOptions(file);
        EXPECT_EQ(check->ReadString("S", "old", "-"), "1") << preserving;
        EXPECT_EQ(check->ReadString("S", "a", "-"), "1") << preserving;
        EXPECT_EQ(check->ReadString("S", "b", "-"), "2") << preserving;
        EXPECT_EQ(check->ReadString("T", "c", "-"), "3") << preserving;
        EXPECT_EQ(check->ReadString("S", "gone", "-"), "-") << preserving;
        EXPECT_EQ(second->ReadString("S", "a", "-"), "1") << "the merged file is the object's model";
    }
}

// A writer waits while another holds the folder's lock, then merges.
TEST_F(IniTest, WriterWaitsForTheLockHolder) {
    // The test takes an exclusive flock on the folder and starts a writer thread. After 300 ms the
    // file must still be unchanged. The test then writes its own change as the lock holder and
    // closes the folder descriptor, which releases the lock. The writer then merges, keeping
    // other=1 and adding k=v.
    const std::string file = write("locked.ini", "[S]\r\n");
    const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    std::thread writer([&] {
        TnvIniFile ini(file, false, true, true, true, true, true);
        ini.WriteString("S", "k", "v");
        ini.UpdateFile();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(read("locked.ini"), "[S]\r\n") << "written while another writer held the lock";
    write("locked.ini", "[S]\r\nother=1\r\n");  // the holder's own change
    ::close(folder);
    writer.join();
    EXPECT_EQ(read("locked.ini"), "[S]\r\nother=1\r\nk=v\r\n\r\n");
}

// Runs a shell command, as another user when this test runs as the
// superuser (for whom no folder is read-only).
int runAsUser(const std::string& command) {
    // As the superuser, setpriv switches to uid and gid 65534 with no extra groups; otherwise the
    // command runs as the current user. The command sits inside single quotes, so it must not
    // contain one itself. Its output is discarded.
    const std::string prefix = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const int status = std::system((prefix + "sh -c '" + command + "' >/dev/null 2>&1").c_str());
    // Returns the shell's exit status, or -1 when it did not exit normally, for example when it
    // was killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Write-back keeps the file: its other names, mode and owner, and writes it
// in place where its folder takes no new file; what cannot be written is
// reported.
TEST_F(IniTest, WriteBackKeepsTheFileItself) {
    // mkdtemp makes the folder mode 0700; 0755 lets the other user used by runAsUser reach the
    // files in it.
    const std::string nvini = testing_support::binDir() + "/nvini";
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);

    const std::string linked = write("linked.ini", "[S]\r\nk=1\r\n");
    // With a second hard link, the write-back must change the same inode, or other-name.ini would
    // keep the old text.
    ASSERT_EQ(::link(linked.c_str(), path("other-name.ini").c_str()), 0);
    ASSERT_EQ(std::system((nvini + " " + linked + " set S k 2").c_str()), 0);
    EXPECT_EQ(read("other-name.ini"), "[S]\r\nk=2\r\n\r\n") << "the hard link was broken";

    const std::string moded = write("moded.ini", "[S]\r\nk=1\r\n");
    // Mode 0640 and, for the superuser, owner 4321:4322 must survive the write-back.
    ASSERT_EQ(::chmod(moded.c_str(), 0640), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(moded.c_str(), 4321, 4322), 0);
    }
    ASSERT_EQ(std::system((nvini + " " + moded + " set S k 2").c_str()), 0);
    struct stat st;
    ASSERT_EQ(::stat(moded.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (::geteuid() == 0) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }
    EXPECT_EQ(read("moded.ini"), "[S]\r\nk=2\r\n\r\n");

    // A writable file in a folder its user cannot write.
    fs::create_directory(path("ro"));
    // As the superuser, the file and folder are given to user 65534, so that user may write the
    // file but, with the folder at 0555, may not create anything in it. The change must therefore
    // be written in place.
    const std::string inReadOnly = write("ro/file.ini", "[S]\r\nk=1\r\n");
    if (::geteuid() == 0) {  // the other user the folder is read-only to
        ASSERT_EQ(::chown(path("ro").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(inReadOnly.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(path("ro").c_str(), 0555), 0);
    EXPECT_EQ(runAsUser(nvini + " " + inReadOnly + " set S k 2"), 0);
    EXPECT_EQ(read("ro/file.ini"), "[S]\r\nk=2\r\n\r\n");
    // A new file there cannot be made: reported, not a silent success.
    EXPECT_EQ(runAsUser(nvini + " " + path("ro/new.ini") + " set S k 2"), 1);
    EXPECT_FALSE(fs::exists(path("ro/new.ini")));
    // Write access is restored so the folder can be listed, and removed in TearDown.
    ASSERT_EQ(::chmod(path("ro").c_str(), 0755), 0);
    size_t leftovers = 0;
    // The bool adds 1 for each entry other than file.ini, so any temporary file left behind is
    // counted.
    for (const auto& e : fs::directory_iterator(path("ro"))) leftovers += e.path().filename() != "file.ini";
    EXPECT_EQ(leftovers, 0u);
}

// Two programs setting 200 keys each in one file lose none of them.
TEST_F(IniTest, ParallelToolsLoseNoChange) {
    // Two background loops each run nvini 200 times on one file; $! keeps each loop's process id,
    // and `|| exit 1` ends a loop at its first failure. All 400 keys present means no run's change
    // was overwritten by the other's.
    const std::string nvini = testing_support::binDir() + "/nvini";
    const std::string file = write("busy.ini", "[S]\r\n");
    const std::string loop = "for i in $(seq 1 200); do " + nvini + " " + file + " set S ";
    // Each program's own exit status counts (a bare `wait` would report 0).
    const std::string command =
        "(" + loop + "a$i $i || exit 1; done) & a=$!; (" + loop + "b$i $i || exit 1; done) & b=$!; wait $a && wait $b";
    // The command is wrapped in single quotes for bash -c, so it must not contain one itself.
    ASSERT_EQ(std::system(("bash -c '" + command + "'").c_str()), 0);
    auto ini = openAllOptions(file);
    TStrings keys;
    ini->ReadSection("S", keys);
    EXPECT_EQ(keys.size(), 400u);
}

}  // namespace
