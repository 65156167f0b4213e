/*
 * Tests the registry-path and file helpers against a temporary system root. Each fixture test
 * builds a root of a chosen version under a fresh /tmp folder and points the system-root
 * environment variable at it. It then calls the helpers with drive-letter and registry paths and
 * checks the results on the host files under that root. Registry paths are split into root, key
 * and value name, with single-quote quoting for value names that hold backslashes. The file tests
 * cover name parts, unique names, folders, deletion, chunked copying, free space, and work queued
 * for a restart, which is recorded differently for the NT and 9x root versions.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "installer_common/nvFileUtils.h"
#include "installer_common/nvRegIni.h"
#include "platform/sysroot/sysroot.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;
using platform::RegRoot;

namespace {

// Short names for the shared helpers that read or write a whole host file.
std::string readText(const std::string& path) { return testing_support::readFileText(path); }

void writeText(const std::string& path, const std::string& text) { testing_support::writeFileText(path, text); }

// A fresh system root of the given version, made current for the test.
class RootTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX of tmpl in place, so tmpl has to be a writable array. canonical
    // gives the resolved absolute form of the new folder.
    void SetUp() override {
        char tmpl[] = "/tmp/regfiletest-XXXXXX";
        dir = fs::canonical(mkdtemp(tmpl)).string();
    }
    // The variable is cleared before the folder is removed, so nothing later sees a root that no
    // longer exists.
    void TearDown() override {
        unsetenv("PIRKEL_SYSTEM_ROOT");
        fs::remove_all(dir);
    }
    // Each version gets its own subfolder of dir, so a test can call use() for several versions in
    // turn. setenv overwrites the variable (last argument 1), and root follows the newest call, so
    // host() always maps into the latest root. The returned reference is looked up only after the
    // variable is set.
    platform::SystemRoot& use(const std::string& version = "2000") {
        platform::SystemRootSetup setup;
        setup.version = version;
        setup.admin = 1;
        std::string path = dir + "/" + version;
        platform::SystemRoot made(path, setup);
        EXPECT_TRUE(made.ok()) << made.error();
        setenv("PIRKEL_SYSTEM_ROOT", path.c_str(), 1);
        root = path;
        return platform::currentSystemRoot();
    }
    // Maps a root-relative path such as "C:/f.txt" to the host file under the current root.
    std::string host(const std::string& rel) const { return root + "/" + rel; }

    std::string dir;
    std::string root;
};

using RegPathTest = RootTest;
using FileUtilsTest = RootTest;

TEST(RegPath, SplitsAtTheLastBackslashOutsideQuotes) {
    struct Case {
        const char* path;
        bool supported;
        RegRoot root;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir", true, RegRoot::LocalMachine,
         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"},
        {"HKCU\\Software\\Pirkel\\", true, RegRoot::CurrentUser, "Software\\Pirkel", ""},
        {"HKCR\\.pkl\\", true, RegRoot::ClassesRoot, ".pkl", ""},
        {"HKU\\.DEFAULT\\x", true, RegRoot::Users, ".DEFAULT", "x"},
        {"HKLM\\Value", true, RegRoot::LocalMachine, "", "Value"},
        {"HKLM\\", true, RegRoot::LocalMachine, "", ""},
        {"HKLM\\SharedDLLs\\'C:\\WINDOWS\\SYSTEM\\x.dll'", true, RegRoot::LocalMachine, "SharedDLLs",
         "C:\\WINDOWS\\SYSTEM\\x.dll"},
        {"HKLM\\K\\'Bob''s \\ file'", true, RegRoot::LocalMachine, "K", "Bob's \\ file"},
        {"HKLM\\K\\''''", true, RegRoot::LocalMachine, "K", "'"},
        {"HKLM\\K\\\"a\\b\"", true, RegRoot::LocalMachine, "K", "\"a\\b\""},  // double quotes stay in the name
        {"HKLM\\K\\'x'y", true, RegRoot::LocalMachine, "K", "'x'y"},  // not wholly quoted: kept as written
        {"hklm\\K\\v", false, RegRoot::LocalMachine, "K", "v"},
        {"HKEY_LOCAL_MACHINE\\K\\v", false, RegRoot::LocalMachine, "K", "v"},
        {"HKCC\\K\\v", false, RegRoot::LocalMachine, "K", "v"},
        {"", false, RegRoot::LocalMachine, "", ""},
    };
    for (const auto& c : cases) {
        TRegPath p = SplitRegPath(c.path);
        EXPECT_EQ(p.Supported, c.supported) << c.path;
        if (!c.supported) continue;
        EXPECT_EQ(p.Root, c.root) << c.path;
        EXPECT_EQ(p.Key, c.key) << c.path;
        EXPECT_EQ(p.ValueName, c.value) << c.path;
    }
    // Round trip: every name quoted by RegQuoteValueName, even a lone quote, splits back to itself
    // under the key "Key".
    for (const std::string name : {"plain", "C:\\x\\y.dll", "it's", "say \"hi\"", "'"}) {
        TRegPath p = SplitRegPath("HKLM\\Key\\" + RegQuoteValueName(name));
        EXPECT_EQ(p.Key, "Key") << name;
        EXPECT_EQ(p.ValueName, name) << "a quoted name reads back as itself";
    }
    // A name that needs no quoting stays bare. "C:\it's" shows the other case: the name is wrapped
    // in single quotes and its inner quote is doubled.
    EXPECT_EQ(RegQuoteValueName("plain"), "plain");
    EXPECT_EQ(RegQuoteValueName("C:\\it's"), "'C:\\it''s'");
}

TEST_F(RegPathTest, ReadsAndWritesValuesByPath) {
    use();
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir", "?"),
              "C:\\Program Files");
    EXPECT_EQ(RegReadString("HKLM\\Software\\Pirkel\\missing", "dflt"), "dflt");
    EXPECT_EQ(RegReadInteger("HKLM\\Software\\Pirkel\\missing", 7), 7);

    ASSERT_TRUE(RegWriteString("HKLM\\Software\\Pirkel\\Path", "C:\\Program Files\\Pirkel"));
    ASSERT_TRUE(RegWriteInteger("HKLM\\Software\\Pirkel\\Count", -5));
    // A path ending in a backslash has an empty value name, so it writes the key's default value;
    // queryValue with "" confirms this below.
    ASSERT_TRUE(RegWriteString("HKLM\\Software\\Pirkel\\", "the default"));
    // Quoting keeps the backslashes of a file path inside one value name instead of turning them
    // into subkeys.
    ASSERT_TRUE(RegWriteInteger("HKLM\\Software\\SharedDLLs\\" + RegQuoteValueName("C:\\WINDOWS\\SYSTEM32\\a.dll"), 2));
    EXPECT_EQ(RegReadString("HKLM\\Software\\Pirkel\\Path", ""), "C:\\Program Files\\Pirkel");
    EXPECT_EQ(RegReadInteger("HKLM\\Software\\Pirkel\\Count", 0), -5);
    EXPECT_EQ(RegReadString("HKLM\\Software\\Pirkel\\", ""), "the default");
    EXPECT_EQ(RegReadInteger("HKLM\\Software\\SharedDLLs\\'C:\\WINDOWS\\SYSTEM32\\a.dll'", 0), 2);

    auto reg = platform::currentSystemRoot().openRegistry();
    platform::RegValue v;
    ASSERT_EQ(reg->queryValue(RegRoot::LocalMachine, "Software\\Pirkel", "Path", v), platform::RegStatus::Ok);
    EXPECT_EQ(v.type, platform::kRegSz);
    // String data is stored with its terminating zero, so this 23-character path takes 24 bytes.
    EXPECT_EQ(v.data.size(), std::string("C:\\Program Files\\Pirkel").size() + 1) << "length + 1 bytes";
    ASSERT_EQ(reg->queryValue(RegRoot::LocalMachine, "Software\\Pirkel", "", v), platform::RegStatus::Ok)
        << "a path ending in '\\' is the default value";
    ASSERT_EQ(reg->queryValue(RegRoot::LocalMachine, "Software\\SharedDLLs", "C:\\WINDOWS\\SYSTEM32\\a.dll", v),
              platform::RegStatus::Ok);
    EXPECT_EQ(v.type, platform::kRegDword);

    // Reads that do not fit give the default.
    ASSERT_TRUE(RegWriteString("HKLM\\Software\\Pirkel\\Long", std::string(1023, 'x')));
    // 1023 characters plus the zero fill 1024 bytes and read back whole. The 1024-character value
    // written next needs 1025 bytes, so that read falls back to the default "d".
    EXPECT_EQ(RegReadString("HKLM\\Software\\Pirkel\\Long", "d").size(), 1023u) << "1,023 characters and the zero fit";
    ASSERT_TRUE(RegWriteString("HKLM\\Software\\Pirkel\\Long", std::string(1024, 'x')));
    EXPECT_EQ(RegReadString("HKLM\\Software\\Pirkel\\Long", "d"), "d");
    EXPECT_EQ(RegReadInteger("HKLM\\Software\\Pirkel\\Path", 9), 9) << "a long text is no integer";
    // RegReadString returns the four raw bytes that RegWriteInteger stored for Count, exactly four
    // bytes long with no added zero.
    EXPECT_EQ(RegReadString("HKLM\\Software\\Pirkel\\Count", "d"), std::string("\xFB\xFF\xFF\xFF", 4))
        << "the type is not looked at";

    // Unsupported roots fail every way.
    EXPECT_FALSE(RegWriteString("hklm\\Software\\Pirkel\\x", "y"));
    // Lower-case and long root spellings are unsupported, so writes return false, reads give the
    // default, and existence checks and deletes report false.
    EXPECT_FALSE(RegWriteInteger("HKEY_LOCAL_MACHINE\\Software\\Pirkel\\x", 1));
    EXPECT_EQ(RegReadString("hklm\\Software\\Pirkel\\Path", "d"), "d");
    EXPECT_FALSE(RegKeyExists("hklm\\Software"));
    EXPECT_FALSE(RegDelete("hklm\\Software\\Pirkel"));
}

// Key lookups ignore case ("software\PIRKEL" finds the key written as "Software\Pirkel").
// RegEnumKeys lists only direct subkeys, here A and A2. RegEnumValues returns value names without
// their quotes.
TEST_F(RegPathTest, KeysExistEnumerateAndDeleteWithEverythingBelow) {
    use();
    ASSERT_TRUE(RegWriteString("HKLM\\Software\\Pirkel\\A\\B\\C\\v", "1"));
    ASSERT_TRUE(RegWriteString("HKLM\\Software\\Pirkel\\A\\B\\" + RegQuoteValueName("C:\\x\\y.dll"), "2"));
    ASSERT_TRUE(RegWriteString("HKLM\\Software\\Pirkel\\A\\w", "3"));
    ASSERT_TRUE(RegWriteString("HKLM\\Software\\Pirkel\\A2\\w", "4"));
    ASSERT_TRUE(RegWriteString("HKLM\\Software\\Pirkel\\top", "5"));

    EXPECT_TRUE(RegKeyExists("HKLM\\Software\\Pirkel\\A\\B"));
    EXPECT_TRUE(RegKeyExists("HKLM\\software\\PIRKEL"));
    EXPECT_FALSE(RegKeyExists("HKLM\\Software\\Pirkel\\top")) << "a value is not a key";
    EXPECT_TRUE(RegValueExists("HKLM\\Software\\Pirkel\\top"));
    EXPECT_FALSE(RegValueExists("HKLM\\Software\\Pirkel\\A")) << "a key is not a value";

    TStrings keys, values;
    RegEnumKeys("HKLM\\Software\\Pirkel", keys);
    EXPECT_EQ(keys, (TStrings{"A", "A2"}));
    RegEnumValues("HKLM\\Software\\Pirkel\\A\\B", values);
    EXPECT_EQ(values, (TStrings{"C:\\x\\y.dll"}));
    // Seeded with a stale entry to show that RegEnumValues clears the list before it looks up the
    // key.
    values = {"stale"};
    RegEnumValues("HKLM\\Software\\Nothing", values);
    EXPECT_TRUE(values.empty()) << "the list is cleared even when the key is missing";

    // Deleting A removes its whole subtree. The sibling A2, whose name only starts with A,
    // survives, and a second delete of the now-missing key returns false.
    EXPECT_TRUE(RegDeleteKey("HKLM\\Software\\Pirkel\\A"));
    EXPECT_FALSE(RegKeyExists("HKLM\\Software\\Pirkel\\A"));
    EXPECT_FALSE(RegKeyExists("HKLM\\Software\\Pirkel\\A\\B\\C"));
    EXPECT_TRUE(RegKeyExists("HKLM\\Software\\Pirkel\\A2")) << "a key of a longer name stays";
    EXPECT_FALSE(RegDeleteKey("HKLM\\Software\\Pirkel\\A"));

    // RegDelete: the value first, else the key.
    EXPECT_TRUE(RegDelete("HKLM\\Software\\Pirkel\\top"));
    EXPECT_FALSE(RegValueExists("HKLM\\Software\\Pirkel\\top"));
    // No value is named Pirkel under Software, so RegDelete deletes the key with everything below
    // it and leaves its parent in place.
    EXPECT_TRUE(RegDelete("HKLM\\Software\\Pirkel"));
    EXPECT_FALSE(RegKeyExists("HKLM\\Software\\Pirkel"));
    EXPECT_FALSE(RegDelete("HKLM\\Software\\Pirkel"));
    EXPECT_TRUE(RegKeyExists("HKLM\\Software")) << "the parent stays";
    // A bare root path is refused rather than deleted.
    EXPECT_FALSE(RegDeleteKey("HKLM\\")) << "a root is never deleted";
}

// IncludeTrailingBackslash adds a backslash only when none is there, so "C:" becomes "C:\".
// ExcludeTrailingBackslash drops it, except after a drive letter: "C:\" and "D:\" keep theirs. An
// empty path stays empty both ways, while a lone backslash becomes empty when excluded.
TEST(FileNames, TrailingBackslashes) {
    const struct {
        const char* path;
        const char* included;
        const char* excluded;
    } cases[] = {
        {"C:\\Program Files", "C:\\Program Files\\", "C:\\Program Files"},
        {"C:\\Program Files\\", "C:\\Program Files\\", "C:\\Program Files"},
        {"C:\\", "C:\\", "C:\\"},
        {"D:\\", "D:\\", "D:\\"},
        {"C:", "C:\\", "C:"},
        {"", "", ""},
        {"\\", "\\", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IncludeTrailingBackslash(c.path), c.included) << c.path;
        EXPECT_EQ(ExcludeTrailingBackslash(c.path), c.excluded) << c.path;
    }
}

// The folder part keeps its trailing backslash, and the file part is what follows the last
// backslash. A path without any backslash is all file name; a path ending in one has an empty file
// name.
TEST(FileNames, FolderAndFileParts) {
    const struct {
        const char* path;
        const char* folder;  // ExtractFilePath
        const char* file;    // ExtractFileName
    } cases[] = {
        {"C:\\Program Files\\Pirkel\\pirkel.exe", "C:\\Program Files\\Pirkel\\", "pirkel.exe"},
        {"C:\\boot.ini", "C:\\", "boot.ini"},
        {"C:\\Program Files\\", "C:\\Program Files\\", ""},
        {"Data\\*.dat", "Data\\", "*.dat"},
        {"readme.txt", "", "readme.txt"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.file) << c.path;
    }
}

// Only the year, day of year and time are set, and every other tm field stays zero. The expected
// names therefore depend on tm_yday, which counts from 0, so 60 in a leap year is 1 March.
TEST(FileNames, UniqueNameOfAMoment) {
    auto moment = [](int year, int yday, int hour, int minute, int second) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_yday = yday;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        return t;
    };
    EXPECT_EQ(UniqueNameFor(moment(2026, 345, 13, 45, 30), 129), "2F94N4TK");
    EXPECT_EQ(UniqueNameFor(moment(2020, 0, 0, 0, 0), 0), "00100000");
    EXPECT_EQ(UniqueNameFor(moment(2029, 364, 23, 59, 59), 999), "3I487LFV") << "the largest day and time";
    EXPECT_EQ(UniqueNameFor(moment(2024, 60, 12, 0, 0), 5), "1FI43QO0") << "1 March of a leap year is day 61";
}

// Creates files for every 10 ms step over the next half second (50 names), so a UniqueName call
// inside that window has to move past the taken names. ms is the millisecond part of each moment
// (count % 1000). UniqueName is called with a drive path and with a host path, and each result
// must be free.
TEST_F(FileUtilsTest, UniqueNameAvoidsExistingNames) {
    use();
    // Take the names of the next half second.
    auto now = std::chrono::system_clock::now();
    for (int i = 0; i < 50; ++i) {
        auto at = now + std::chrono::milliseconds(10 * i);
        std::time_t s = std::chrono::system_clock::to_time_t(at);
        int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000);
        std::tm local{};
        localtime_r(&s, &local);
        writeText(host("C:/WINDOWS/Temp/" + UniqueNameFor(local, ms)), "");
    }
    std::string name = UniqueName("C:\\WINDOWS\\Temp");
    EXPECT_EQ(name.size(), 8u);
    EXPECT_FALSE(fs::exists(host("C:/WINDOWS/Temp/" + name))) << name;
    std::string hostName = UniqueName(host("C:/WINDOWS/Temp"));
    EXPECT_FALSE(fs::exists(host("C:/WINDOWS/Temp/" + hostName))) << "host folders work too";
}

// Drive paths match without regard to case: "c:\program files" finds the existing folder.
// ForceDirectories with "PROGRAM FILES" reuses "Program Files" instead of making a second host
// folder. A path starting with two backslashes, the empty path and the unknown drive Q: all fail.
TEST_F(FileUtilsTest, FoldersAndFiles) {
    use();
    EXPECT_TRUE(DirectoryExists("C:\\"));
    EXPECT_TRUE(DirectoryExists("c:\\program files"));
    EXPECT_FALSE(DirectoryExists("C:\\nothing"));
    EXPECT_FALSE(DirectoryExists("Q:\\"));
    ASSERT_TRUE(ForceDirectories("C:\\PROGRAM FILES\\Pirkel\\Data\\Levels\\"));
    EXPECT_TRUE(fs::is_directory(host("C:/Program Files/Pirkel/Data/Levels"))) << "existing folders are reused";
    EXPECT_FALSE(fs::exists(host("C:/PROGRAM FILES")));
    EXPECT_TRUE(ForceDirectories("C:\\Program Files\\Pirkel"));
    EXPECT_FALSE(ForceDirectories("\\\\server\\share\\x"));
    EXPECT_FALSE(ForceDirectories(""));

    writeText(host("C:/f.txt"), "12345");
    // The link's target is never created, so FileExists reports false for it while PathExists
    // reports true.
    fs::create_symlink(host("C:/gone.txt"), host("C:/dangling.lnk"));
    EXPECT_TRUE(FileExists("C:\\F.TXT"));
    EXPECT_FALSE(FileExists("C:\\Program Files")) << "a folder is no file";
    EXPECT_FALSE(FileExists("C:\\dangling.lnk")) << "a link to nothing names no file";
    EXPECT_TRUE(PathExists("C:\\dangling.lnk")) << "but something is there";
    EXPECT_TRUE(PathExists("C:\\Program Files"));
    EXPECT_FALSE(PathExists("C:\\missing.txt"));
    EXPECT_EQ(FileSize("C:\\F.TXT"), 5);
    EXPECT_EQ(FileSize("C:\\missing.txt"), -1);
    // The file is made read-only and hidden through the root before the delete. Once it is gone, a
    // second DeleteFileForce returns false.
    ASSERT_TRUE(platform::currentSystemRoot().setAttributes("C:\\f.txt", platform::kAttrReadOnly | platform::kAttrHidden));
    EXPECT_TRUE(DeleteFileForce("C:\\f.txt")) << "read-only files are deleted";
    EXPECT_FALSE(fs::exists(host("C:/f.txt")));
    EXPECT_FALSE(DeleteFileForce("C:\\f.txt"));

    // Only parts that need it are shortened: "Program Files" becomes "PROGRA~1" and the already
    // short parts stay as they are. If any part is missing, the whole path comes back unchanged.
    EXPECT_EQ(ShortPathName("C:\\Program Files\\Pirkel\\Data"), "C:\\PROGRA~1\\Pirkel\\Data");
    EXPECT_EQ(ShortPathName("C:\\Program Files\\Not There"), "C:\\Program Files\\Not There");
}

// Each pass rebuilds a tree holding a dot file, a read-only file, a read-only subfolder and a link
// to a folder outside the tree. DeleteTree, given a lower-case path with a trailing backslash,
// must empty the tree either way. It removes the folder itself only when asked, and never touches
// what the link points at.
TEST_F(FileUtilsTest, DeleteTreeRemovesEverythingItCan) {
    platform::SystemRoot& system = use();
    struct Case {
        const char* what;
        bool removeFolder;
        bool folderGone;
    };
    const Case cases[] = {{"keep the folder", false, false}, {"remove the folder", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(host("C:/Tree/a.txt"), "a");
        writeText(host("C:/Tree/.hidden"), "dot");
        writeText(host("C:/Tree/sub/ro.txt"), "ro");
        writeText(host("C:/Tree/sub/deeper/x.bin"), "x");
        writeText(host("C:/Outside/precious.txt"), "keep");
        fs::create_symlink(host("C:/Outside"), host("C:/Tree/link"));
        ASSERT_TRUE(system.setAttributes("C:\\Tree\\sub\\ro.txt", platform::kAttrReadOnly));
        ASSERT_TRUE(system.setAttributes("C:\\Tree\\sub\\deeper", platform::kAttrReadOnly | platform::kAttrDirectory));
        EXPECT_TRUE(DeleteTree("C:\\tree\\", c.removeFolder));
        EXPECT_EQ(fs::exists(host("C:/Tree")), !c.folderGone);
        if (!c.folderGone) {
            EXPECT_TRUE(fs::is_empty(host("C:/Tree")));
        }
        EXPECT_EQ(readText(host("C:/Outside/precious.txt")), "keep") << "a link is removed, never followed";
        // Clears whatever is left, so the next pass starts from nothing whether or not DeleteTree
        // removed the folder.
        fs::remove_all(host("C:/Tree"));
    }
    EXPECT_FALSE(DeleteTree("C:\\no such folder", true));

    // A drive is emptied but never removed.
    writeText(host("D:/x/y.txt"), "y");
    // A drive root, with or without its backslash, is emptied but kept even when removal is asked
    // for.
    EXPECT_TRUE(DeleteTree("D:\\", true));
    EXPECT_TRUE(fs::is_directory(host("D:")));
    EXPECT_TRUE(fs::is_empty(host("D:")));
    writeText(host("D:/z.txt"), "z");
    EXPECT_TRUE(DeleteTree("D:", true));
    EXPECT_TRUE(fs::is_directory(host("D:")));
}

// The copy runs in chunks of at most 131072 bytes and calls progress after each one with the chunk
// size, the total size and the running count. For example, 300000 bytes give 131072 + 131072 +
// 37856, and 262144 bytes give exactly two full chunks. An empty file makes no progress call at
// all.
TEST_F(FileUtilsTest, CopyInChunksWithProgressTimesAndAttributes) {
    platform::SystemRoot& system = use();
    struct Case {
        size_t size;
        std::vector<int64_t> chunks;
    };
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {131072, {131072}},
        {300000, {131072, 131072, 37856}},
        {262144, {131072, 131072}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::string data(c.size, '\0');
        // Byte i is i*7 cut to a char, so the data varies and contains zero bytes, starting at i =
        // 0.
        for (size_t i = 0; i < c.size; ++i) data[i] = static_cast<char>(i * 7);
        writeText(host("C:/src.bin"), data);
        std::vector<int64_t> chunks;
        int64_t lastCopied = 0;
        auto progress = [&](const std::string& s, const std::string& d, int64_t chunk, int64_t size, int64_t copied) {
            EXPECT_EQ(s, "C:\\src.bin");
            EXPECT_EQ(d, "C:\\Dest\\out.bin");
            EXPECT_EQ(size, static_cast<int64_t>(c.size));
            // Each call's running count must equal the previous count plus this chunk, so chunks
            // arrive in order with no gaps.
            EXPECT_EQ(copied, lastCopied + chunk);
            lastCopied = copied;
            chunks.push_back(chunk);
            return true;
        };
        fs::create_directories(host("C:/Dest"));
        ASSERT_TRUE(CopyFileWithProgress("C:\\src.bin", "C:\\Dest\\out.bin", progress, false));
        EXPECT_EQ(chunks, c.chunks);
        EXPECT_EQ(readText(host("C:/Dest/out.bin")), data);
        fs::remove(host("C:/Dest/out.bin"));
    }

    // Time and attributes follow the copy.
    writeText(host("C:/src.bin"), "source");
    // The access time is left alone (UTIME_OMIT), and the modification time is set to 1000000000
    // seconds. The copy must carry over both that time and the hidden and archive attributes.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    utimensat(AT_FDCWD, host("C:/src.bin").c_str(), times, 0);
    ASSERT_TRUE(system.setAttributes("C:\\src.bin", platform::kAttrHidden | platform::kAttrArchive));
    ASSERT_TRUE(CopyFileWithProgress("C:\\src.bin", "C:\\Dest\\out.bin", nullptr, false));
    struct stat st;
    stat(host("C:/Dest/out.bin").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(system.getAttributes("C:\\Dest\\out.bin"), platform::kAttrHidden | platform::kAttrArchive);

    // Append adds to the end; a refusing progress stops the copy.
    ASSERT_TRUE(CopyFileWithProgress("C:\\src.bin", "C:\\Dest\\out.bin", nullptr, true));
    // With append true, the second copy lands after the first one already in out.bin.
    EXPECT_EQ(readText(host("C:/Dest/out.bin")), "sourcesource");
    int calls = 0;
    // The 6-byte source fits in one chunk, so progress is called once. Its false return makes the
    // whole copy return false.
    EXPECT_FALSE(CopyFileWithProgress("C:\\src.bin", "C:\\Dest\\stop.bin",
                                      [&](const std::string&, const std::string&, int64_t, int64_t, int64_t) {
                                          ++calls;
                                          return false;
                                      },
                                      false));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(CopyFileWithProgress("C:\\missing.bin", "C:\\Dest\\m.bin", nullptr, false));
    EXPECT_FALSE(fs::exists(host("C:/Dest/m.bin"))) << "nothing is made for a missing source";
    // The destination differs from the source only in case, so it names the source itself. The
    // copy fails and the source keeps its content.
    EXPECT_FALSE(CopyFileWithProgress("C:\\src.bin", "c:\\SRC.BIN", nullptr, false));
    EXPECT_EQ(readText(host("C:/src.bin")), "source") << "copying a file onto itself leaves it intact";
}

// Each version gets its own root. Free space is reported in KB, so the 95 limit of 2*1024*1024 KB
// is 2 GB. A folder that does not exist yet still reports the space of its drive, and the unknown
// drive Q: gives 0.
TEST_F(FileUtilsTest, DiskFreeByVersion) {
    for (const char* version : {"2000", "98", "95"}) {
        SCOPED_TRACE(version);
        use(version);
        int64_t kb = DiskFreeKB("C:\\Program Files\\Not Yet");
        EXPECT_GT(kb, 0);
        if (std::string(version) == "95") {
            EXPECT_LE(kb, 2 * 1024 * 1024) << "the old query stops at 2 GB";
        }
    }
    EXPECT_GT(DiskFreeKB("/tmp"), 0) << "host folders work too";
    EXPECT_EQ(DiskFreeKB("Q:\\"), 0);
}

// On the NT-family root, queued replacements and deletions leave the files alone until
// RestartComputer carries them out. stderr is captured because the restart logs each action there.
TEST_F(FileUtilsTest, RestartWorkOnTheNtFamily) {
    use("2000");
    writeText(host("C:/WINDOWS/SYSTEM32/lib.dll"), "old");
    writeText(host("C:/WINDOWS/Temp/lib.new"), "new");
    writeText(host("C:/Program Files/Pirkel/old.txt"), "x");
    ASSERT_TRUE(ReplaceOnRestart("C:\\WINDOWS\\Temp\\lib.new", "C:\\WINDOWS\\SYSTEM32\\lib.dll"));
    ASSERT_TRUE(DeleteOnRestart("C:\\Program Files\\Pirkel\\old.txt"));
    EXPECT_EQ(readText(host("C:/WINDOWS/SYSTEM32/lib.dll")), "old") << "nothing happens before the restart";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RestartComputer());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readText(host("C:/WINDOWS/SYSTEM32/lib.dll")), "new");
    EXPECT_FALSE(fs::exists(host("C:/WINDOWS/Temp/lib.new")));
    EXPECT_FALSE(fs::exists(host("C:/Program Files/Pirkel/old.txt")));
    EXPECT_NE(log.find("restart: deleted C:\\Program Files\\Pirkel\\old.txt"), std::string::npos) << log;
}

// On the 9x root, queued work goes into WINDOWS\wininit.ini under [Rename], with CRLF line ends
// and short names. A deletion is a NUL= line. A replacement writes a NUL= line for the target,
// then target=source. Each deletion keeps its own line even though the NUL key repeats, and the
// captured stderr is discarded.
TEST_F(FileUtilsTest, RestartWorkOnThe9xFamilyUsesShortNames) {
    use("98");
    writeText(host("C:/Program Files/Pirkel/pirkel.dll"), "old");
    writeText(host("C:/WINDOWS/TEMP/new version.dll"), "new");
    writeText(host("C:/My Documents/old notes.txt"), "x");
    writeText(host("C:/My Documents/other notes.txt"), "y");
    ASSERT_TRUE(ReplaceOnRestart("C:\\WINDOWS\\TEMP\\new version.dll", "C:\\Program Files\\Pirkel\\pirkel.dll"));
    ASSERT_TRUE(DeleteOnRestart("C:\\My Documents\\old notes.txt"));
    ASSERT_TRUE(DeleteOnRestart("C:\\My Documents\\other notes.txt"));
    EXPECT_EQ(readText(host("C:/WINDOWS/wininit.ini")),
              "[Rename]\r\n"
              "NUL=C:\\PROGRA~1\\Pirkel\\pirkel.dll\r\n"
              "C:\\PROGRA~1\\Pirkel\\pirkel.dll=C:\\WINDOWS\\TEMP\\NEWVER~1.DLL\r\n"
              "NUL=C:\\MYDOCU~1\\OLDNOT~1.TXT\r\n"
              "NUL=C:\\MYDOCU~1\\OTHERN~1.TXT\r\n")
        << "every deletion keeps its own line";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RestartComputer());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readText(host("C:/Program Files/Pirkel/pirkel.dll")), "new");
    EXPECT_FALSE(fs::exists(host("C:/My Documents/old notes.txt")));
    EXPECT_FALSE(fs::exists(host("C:/My Documents/other notes.txt")));
}

}  // namespace
