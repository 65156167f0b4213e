/*
 * Checks SystemRoot, which models a Windows machine inside a host directory, together with its
 * registry and its path, attribute and restart services. Each test gets a fresh private directory
 * from the fixture and a root built and configured by make. Windows paths are turned into host
 * paths with toHost, and host paths back into Windows paths with toWindows. Name lookups fold case
 * on code page 1252 text, while the host side is UTF-8. Delayed moves, WININIT.INI renames and
 * RunOnce commands are queued first and only take effect when restart() is called.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/sysroot/sysroot.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Thin wrapper so the tests can read a host file's whole text in one call.
std::string readText(const std::string& path) { return testing_support::readFileText(path); }

// Counterpart of readText that puts a whole text into a host file.
void writeText(const std::string& path, const std::string& text) { testing_support::writeFileText(path, text); }

// Gives every test its own root directory, so roots, registries and attribute tables never leak
// between tests.
class SysrootTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/sysroottest-XXXXXX";
        dir = mkdtemp(tmpl);
        // The canonical form resolves any symbolic links in the temporary path, so expected paths
        // built by host() compare equal to the paths SystemRoot reports.
        dir = fs::canonical(dir).string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Builds a root on dir and applies the setup again through configure. Admin 0 means not an
    // administrator and 1 means an administrator. With -1 the answer comes from whether the root
    // is writable (see AdministratorFlagGuardsTheMachineKeys). Failures are reported through
    // EXPECT, but the root is still returned.
    std::unique_ptr<SystemRoot> make(const std::string& version = "2000", int admin = -1) {
        SystemRootSetup setup;
        setup.version = version;
        setup.admin = admin;
        auto root = std::make_unique<SystemRoot>(dir, setup);
        EXPECT_TRUE(root->ok()) << root->error();
        EXPECT_TRUE(root->configure(setup)) << root->error();
        return root;
    }
    // Joins with '/', so "C:/x" becomes dir + "/C:/x". Each drive is a folder named after its
    // letter and colon directly below the root.
    std::string host(const std::string& rel) const { return dir + "/" + rel; }

    std::string dir;
};

// A single table drives all five versions, and the root is rebuilt from nothing for each one.
TEST_F(SysrootTest, EveryVersionLaysOutItsFoldersAndValues) {
    // One row per version: the expected folders and registry texts, with "<user>" standing for the
    // root's user name.
    struct Case {
        const char* version;
        bool nt;
        const char* systemDir;
        const char* tempDir;                  // with <user> for the user's name
        const char* versionKey;               // below HKLM
        const char* versionValue;
        const char* versionText;
        const char* desktop;
    };
    const Case cases[] = {
        {"95", false, "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\TEMP", "Software\\Microsoft\\Windows\\CurrentVersion",
         "VersionNumber", "4.00.950", "C:\\WINDOWS\\Desktop"},
        {"98", false, "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\TEMP", "Software\\Microsoft\\Windows\\CurrentVersion",
         "VersionNumber", "4.10.1998", "C:\\WINDOWS\\Desktop"},
        {"nt4", true, "C:\\WINDOWS\\SYSTEM32", "C:\\TEMP", "Software\\Microsoft\\Windows NT\\CurrentVersion",
         "CurrentVersion", "4.0", "C:\\WINDOWS\\Profiles\\<user>\\Desktop"},
        {"2000", true, "C:\\WINDOWS\\SYSTEM32", "C:\\Documents and Settings\\<user>\\Local Settings\\Temp",
         "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "5.0",
         "C:\\Documents and Settings\\<user>\\Desktop"},
        {"xp", true, "C:\\WINDOWS\\SYSTEM32", "C:\\Documents and Settings\\<user>\\Local Settings\\Temp",
         "Software\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "5.1",
         "C:\\Documents and Settings\\<user>\\Desktop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Deletes the directory itself, so make must lay the whole root out again and no version
        // sees another version's files.
        fs::remove_all(dir);
        auto root = make(c.version);
        // Replaces only the first "<user>"; 6 is the length of that marker. Texts without the
        // marker are returned unchanged.
        auto withUser = [&](std::string s) {
            size_t at = s.find("<user>");
            if (at != std::string::npos) s.replace(at, 6, root->userName());
            return s;
        };
        EXPECT_EQ(root->isNT(), c.nt);
        EXPECT_EQ(root->systemDir(), c.systemDir);
        EXPECT_EQ(root->tempDir(), withUser(c.tempDir));
        // Every standard folder that the root reports must already exist on the host as a
        // directory.
        for (const std::string& f : {root->windowsDir(), root->systemDir(), root->fontsDir(), root->programFilesDir(),
                                     root->commonFilesDir(), root->shellFolder("Desktop"), root->shellFolder("Programs"),
                                     root->shellFolder("Startup"), root->shellFolder("Personal"),
                                     root->shellFolder("SendTo"), root->shellFolder("Templates"),
                                     root->shellFolder("NetHood"), root->shellFolder("Recent")}) {
            std::string h;
            ASSERT_TRUE(root->toHost(f, h)) << f;
            EXPECT_TRUE(fs::is_directory(h)) << f;
        }
        std::string temp;
        ASSERT_TRUE(root->toHost(root->tempDir(), temp));
        struct stat st;
        ASSERT_EQ(stat(temp.c_str(), &st), 0);
        // Only the owner may use the temporary folder: the permission bits must be exactly 0700.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "the temporary folder is private";

        auto reg = root->openRegistry();
        std::string text;
        // The version value's key and name differ between the 9x and NT families, which is why the
        // row supplies them.
        ASSERT_TRUE(reg->readString(RegRoot::LocalMachine, c.versionKey, c.versionValue, text));
        EXPECT_EQ(text, c.versionText);
        ASSERT_TRUE(reg->readString(RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                                    "ProgramFilesDir", text));
        EXPECT_EQ(text, "C:\\Program Files");
        ASSERT_TRUE(reg->readString(RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
                                    "CommonFilesDir", text));
        EXPECT_EQ(text, "C:\\Program Files\\Common Files");
        const char* shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
        ASSERT_TRUE(reg->readString(RegRoot::CurrentUser, shell, "Desktop", text));
        EXPECT_EQ(text, withUser(c.desktop));
        RegValue userDesktop;
        ASSERT_EQ(reg->queryValue(RegRoot::CurrentUser,
                                  "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                                  "Desktop", userDesktop),
                  RegStatus::Ok);
        // On NT the per-user Desktop is the unexpanded REG_EXPAND_SZ form and an all-users Common
        // Programs folder exists. On 9x the per-user value is the plain path and Common Programs
        // is absent.
        if (c.nt) {
            EXPECT_EQ(userDesktop.type, kRegExpandSz);
            EXPECT_EQ(regValueText(userDesktop), "%USERPROFILE%\\Desktop");
            ASSERT_TRUE(reg->readString(RegRoot::LocalMachine, shell, "Common Programs", text));
            std::string h;
            ASSERT_TRUE(root->toHost(text, h));
            EXPECT_TRUE(fs::is_directory(h)) << text;
        } else {
            EXPECT_EQ(regValueText(userDesktop), withUser(c.desktop));
            EXPECT_FALSE(reg->readString(RegRoot::LocalMachine, shell, "Common Programs", text));
        }
        // Opening again reads the recorded version.
        SystemRoot again(dir);
        EXPECT_STREQ(again.version().id, c.version);
    }
}

TEST_F(SysrootTest, WindowsPathsMapIntoTheRoot) {
    auto root = make();
    // Stored with mixed case so that lookups spelled differently below must fold case to find it.
    writeText(host("C:/Program Files/Pirkel/Pirkel.EXE"), "x");
    fs::create_directories(host("C:/Data"));
    struct Case {
        const char* win;
        const char* host;  // below the root; nullptr = refused
    };
    // ".." at a drive's top stays at the drive and "." is dropped. For example,
    // C:\Data\sub\..\..\..\y goes Data, sub, Data, C:, C:, then y, giving C:/y. Trailing dots and
    // spaces are trimmed from each part. "C:data" and "\Data" resolve from C:\. UNC forms, unknown
    // drives, wildcards, colons, control characters and the empty string are refused.
    const Case cases[] = {
        {"C:\\Program Files\\Pirkel\\pirkel.exe", "C:/Program Files/Pirkel/Pirkel.EXE"},
        {"c:/PROGRAM FILES/pirkel/PIRKEL.exe", "C:/Program Files/Pirkel/Pirkel.EXE"},
        {"C:\\Program Files\\Pirkel\\New Folder\\a.txt", "C:/Program Files/Pirkel/New Folder/a.txt"},
        {"C:\\..\\..\\data\\.\\x", "C:/Data/x"},
        {"C:\\Data\\sub\\..\\..\\..\\y", "C:/y"},
        {"C:\\Data.\\z ", "C:/Data/z"},
        {"C:", "C:"},
        {"C:\\", "C:"},
        {"C:data", "C:/Data"},
        {"\\Data", "C:/Data"},
        {"Data\\w", "C:/Data/w"},  // relative: the test program lies outside the root
        {"C:\\PROGRA~1\\Pirkel", "C:/Program Files/Pirkel"},
        {"\\\\server\\share\\x", nullptr},
        {"\\\\?\\C:\\x", nullptr},
        {"D:\\x", nullptr},
        {"C:\\a*b", nullptr},
        {"C:\\a:b", nullptr},
        {"C:\\a\x01" "b", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string h;
        // A path that matches no existing name is still mapped; only invalid Windows paths make
        // toHost return false.
        bool ok = root->toHost(c.win, h);
        if (!c.host) {
            EXPECT_FALSE(ok) << c.win << " gave " << h;
            continue;
        }
        ASSERT_TRUE(ok) << c.win;
        EXPECT_EQ(h, host(c.host)) << c.win;
    }
    // Letters beyond ASCII match without case too (the Windows side is code page 1252).
    fs::create_directories(host("C:/J\xC3\xA1t\xC3\xA9kok"));
    std::string accented;
    ASSERT_TRUE(root->toHost("C:\\J\xC1T\xC9KOK\\x", accented));
    EXPECT_EQ(accented, host("C:/J\xC3\xA1t\xC3\xA9kok/x"));
    // A plain E does not fold to an accented one, so nothing matches. The unmatched part is then
    // converted from 1252 to UTF-8 with its case as given.
    ASSERT_TRUE(root->toHost("C:\\J\xC1TEKOK", accented));
    EXPECT_EQ(accented, host("C:/J\xC3\x81TEKOK")) << "an accent is not a letter case";

    std::string full;
    // fullPath only normalizes text and needs no existing file. The drive letter is upper-cased,
    // separators become backslashes, and "." and ".." are resolved.
    ASSERT_TRUE(root->fullPath("c:/a/./b/../c", full));
    EXPECT_EQ(full, "C:\\a\\c");

    // D: was refused above; creating a D: folder below the root is enough to make the drive
    // usable.
    fs::create_directories(host("D:"));
    std::string h;
    EXPECT_TRUE(root->toHost("d:\\x", h)) << "a drive folder in the root defines the drive";
    EXPECT_EQ(h, host("D:/x"));
}

// Each row creates a host folder and looks it up with a differently cased 1252 spelling. Folders
// pile up across rows, which is harmless because every name differs.
TEST_F(SysrootTest, NamesMatchWithoutCase) {
    auto root = make();
    // Host names (UTF-8) and the Windows spelling (code page 1252) that must find them.
    const struct {
        const char* hostName;
        const char* windowsName;
        bool found;
    } cases[] = {
        {"readme.TXT", "README.txt", true},
        {"\xC3\x89let", "\xE9LET", true},              // Élet / éLET
        {"\xC3\xBCzenet", "\xDCZENET", true},          // üzenet / ÜZENET
        {"t\xC3\xB6r\xC3\xB6lt", "T\xD6R\xD6LT", true},
        {"\xC3\x97x", "\xF7X", false},                 // the multiplication and division signs are no pair
        {"abc", "abcd", false},
    };
    for (const auto& c : cases) {
        fs::create_directories(host(std::string("C:/") + c.hostName));
        std::string h;
        // The lookup succeeds whether or not it matches. found only says whether the result is the
        // existing folder rather than a new name spelled as given.
        ASSERT_TRUE(root->toHost(std::string("C:\\") + c.windowsName, h));
        EXPECT_EQ(h == host(std::string("C:/") + c.hostName), c.found) << c.hostName << " " << h;
    }
}

// toWindows is the inverse of toHost for paths below a drive folder. Anything else is refused.
TEST_F(SysrootTest, HostPathsMapBackToWindowsPaths) {
    auto root = make();
    std::string win;
    ASSERT_TRUE(root->toWindows(host("C:/Program Files/A b/c.txt"), win));
    EXPECT_EQ(win, "C:\\Program Files\\A b\\c.txt");
    // The bare drive folder maps to the drive's root, with its backslash. Trailing slashes and
    // ".." are resolved before mapping.
    ASSERT_TRUE(root->toWindows(host("C:"), win));
    EXPECT_EQ(win, "C:\\");
    ASSERT_TRUE(root->toWindows(host("C:/x/../y/"), win));
    EXPECT_EQ(win, "C:\\y");
    // Files lying directly in the root, paths that climb out of a drive, and host paths outside
    // the root all have no Windows form.
    EXPECT_FALSE(root->toWindows(host("registry.reg"), win));
    EXPECT_FALSE(root->toWindows(host("C:/../registry.reg"), win));
    EXPECT_FALSE(root->toWindows("/etc/passwd", win));
    // Texts outside ASCII are the code page's bytes on the Windows side.
    ASSERT_TRUE(root->toWindows(host("C:/caf\xC3\xA9"), win));
    EXPECT_EQ(win, "C:\\caf\xE9");
    std::string back;
    // Mapping the 1252 result back gives the original UTF-8 host path, so the two conversions
    // round-trip.
    ASSERT_TRUE(root->toHost(win, back));
    EXPECT_EQ(back, host("C:/caf\xC3\xA9"));
}

TEST_F(SysrootTest, AttributesKeepWhatTheHostCannot) {
    auto root = make();
    writeText(host("C:/f.txt"), "x");
    fs::create_directories(host("C:/d"));
    // A newly written file reports only the archive bit, a folder only the directory bit, and a
    // missing path kInvalidAttributes.
    EXPECT_EQ(root->getAttributes("C:\\f.txt"), kAttrArchive) << "a written file has the archive bit";
    EXPECT_EQ(root->getAttributes("C:\\d"), kAttrDirectory);
    EXPECT_EQ(root->getAttributes("C:\\missing"), kInvalidAttributes);

    const uint32_t sets[] = {kAttrReadOnly | kAttrHidden | kAttrSystem,
                             kAttrArchive | kAttrNotContentIndexed,
                             kAttrHidden,
                             kAttrReadOnly,
                             kAttrArchive};
    // Each set fully replaces the previous one; the exact equality check would catch leftover
    // bits. The lookup is spelled differently each time to show that case is ignored here too.
    for (uint32_t bits : sets) {
        ASSERT_TRUE(root->setAttributes("C:\\F.TXT", bits)) << std::hex << bits;
        EXPECT_EQ(root->getAttributes("c:\\f.txt"), bits) << std::hex << bits;
        struct stat st;
        stat(host("C:/f.txt").c_str(), &st);
        EXPECT_EQ((st.st_mode & 0222) == 0, (bits & kAttrReadOnly) != 0) << "read-only is the host's write bits";
    }
    // Reading back kAttrNormal rather than 0 shows that normal is stored as its own value.
    ASSERT_TRUE(root->setAttributes("C:\\f.txt", kAttrNormal));
    EXPECT_EQ(root->getAttributes("C:\\f.txt"), kAttrNormal) << "normal clears every bit";

    ASSERT_TRUE(root->setAttributes("C:\\d", kAttrHidden | kAttrDirectory));
    EXPECT_EQ(root->getAttributes("C:\\d"), kAttrHidden | kAttrDirectory);

    // Marks the old file hidden before deleting it, so inheriting the old bits would show up as a
    // hidden new file.
    ASSERT_TRUE(root->setAttributes("C:\\f.txt", kAttrHidden));
    fs::remove(host("C:/f.txt"));
    writeText(host("C:/g.txt"), "pad");  // take the old inode out of reach
    writeText(host("C:/f.txt"), "new");
    EXPECT_EQ(root->getAttributes("C:\\f.txt") & kAttrHidden, 0u) << "a new file does not inherit a deleted one's bits";
}

// Attributes are looked up through the file itself, not its name, with a table in the root as the
// fallback for symbolic links.
TEST_F(SysrootTest, AttributesFollowRenamesAndFallBackToTheTable) {
    auto root = make();
    writeText(host("C:/a.txt"), "x");
    ASSERT_TRUE(root->setAttributes("C:\\a.txt", kAttrHidden | kAttrSystem));
    // Renamed behind SystemRoot's back on the host, so only bits stored with the file can follow
    // it.
    fs::rename(host("C:/a.txt"), host("C:/b.txt"));
    EXPECT_EQ(root->getAttributes("C:\\b.txt"), kAttrHidden | kAttrSystem) << "the bits travel with the file";

    // A symbolic link cannot carry extended attributes: its bits go to the table.
    fs::create_symlink("b.txt", host("C:/link"));
    ASSERT_TRUE(root->setAttributes("C:\\link", kAttrHidden));
    EXPECT_EQ(root->getAttributes("C:\\link"), kAttrHidden);
    EXPECT_EQ(root->getAttributes("C:\\b.txt"), kAttrHidden | kAttrSystem) << "the link's target keeps its own";
    // The fallback table is a host file directly in the root and exists once a link's bits have
    // been recorded.
    EXPECT_TRUE(fs::exists(host("attributes.tab")));
    // A second name keeps the old link's inode in use, so the new link gets
    // another one even while other programs create and delete files.
    ASSERT_EQ(::link(host("C:/link").c_str(), host("C:/held").c_str()), 0);
    fs::remove(host("C:/link"));
    fs::create_symlink("b.txt", host("C:/link"));
    // With the old inode still held, the new link cannot pick up the recorded hidden bit and
    // reports the default archive bit.
    EXPECT_EQ(root->getAttributes("C:\\link"), kAttrArchive) << "a new link starts fresh";
    ASSERT_TRUE(root->setAttributes("C:\\link", kAttrReadOnly | kAttrArchive));
    // The read-only part of the request is dropped for a link, because read-only is expressed as
    // host write bits.
    EXPECT_EQ(root->getAttributes("C:\\link"), kAttrArchive) << "a link itself has no write bits to clear";
    EXPECT_EQ(root->getAttributes("C:\\b.txt") & kAttrReadOnly, 0u) << "nor does it change its target's";
}

// shortNameAmong takes the siblings including the name itself. The rows show that a valid 8.3 name
// keeps its case and that a short name already present is skipped. They also show that invalid
// characters become '_' and that only the last dot starts the extension. Long names are cut to six
// characters, a ~N tail and at most three extension characters. For example, "long name.html"
// becomes LONGNA~1.HTM.
TEST_F(SysrootTest, ShortNames) {
    struct Case {
        const char* name;
        std::vector<std::string> siblings;
        const char* expected;
    };
    const Case cases[] = {
        {"README.TXT", {}, "README.TXT"},
        {"readme.txt", {}, "readme.txt"},  // a valid 8.3 name is its own short name
        {"Program Files", {"Program Files"}, "PROGRA~1"},
        {"Program Files", {"Program Files", "Programs"}, "PROGRA~1"},
        {"Programs Old", {"Program Files", "Programs Old"}, "PROGRA~2"},
        {"Program Files", {"Program Files", "PROGRA~1"}, "PROGRA~2"},  // an existing short name is skipped
        {"long name.html", {}, "LONGNA~1.HTM"},
        {"a.b.c", {}, "AB~1.C"},
        {"x+y.txt", {}, "X_Y~1.TXT"},
        {".profile", {}, "PROFIL~1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortNameAmong(c.name, c.siblings), c.expected) << c.name;
    }
    // Twelve names share the stem DOCUME, and the tenth one (index 9) gets ~10. The two-digit tail
    // shortens the stem to five characters so the base still fits in eight: DOCUM plus ~10.
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i) many.push_back("Document " + std::string(1, static_cast<char>('a' + i)) + ".txt");
    EXPECT_EQ(shortNameAmong(many[9], many), "DOCUM~10.TXT");

    auto root = make();
    // Each part is replaced by its short name; already short parts are kept. A path with a missing
    // part yields an empty string.
    EXPECT_EQ(root->shortPathName("C:\\program files\\common files"), "C:\\PROGRA~1\\COMMON~1");
    EXPECT_EQ(root->shortPathName("C:\\PROGRA~1\\COMMON~1"), "C:\\PROGRA~1\\COMMON~1");
    EXPECT_EQ(root->shortPathName("C:\\WINDOWS"), "C:\\WINDOWS");
    EXPECT_EQ(root->shortPathName("C:\\Program Files\\nothing here"), "");
}

TEST_F(SysrootTest, AdministratorFlagGuardsTheMachineKeys) {
    // Admin 0 forbids writes to the machine keys and delayed moves, but per-user keys stay
    // writable.
    auto root = make("2000", 0);
    EXPECT_FALSE(root->isAdmin());
    auto reg = root->openRegistry();
    EXPECT_FALSE(reg->writeDword(RegRoot::LocalMachine, "Software\\Pirkel", "xres", 1));
    EXPECT_TRUE(reg->writeDword(RegRoot::CurrentUser, "Software\\Pirkel", "xres", 1));
    EXPECT_FALSE(root->moveFileOnRestart("C:\\a", "", false)) << "delayed moves need administrator rights";

    // Reassigning rebuilds the root on the same directory with another admin setting.
    root = make("2000", 1);
    EXPECT_TRUE(root->isAdmin());
    root = make("2000", -1);
    EXPECT_TRUE(root->isAdmin()) << "a writable root makes the user an administrator";
    // The superuser can write to a folder without write bits, which would keep isAdmin true.
    if (geteuid() != 0) {  // the superuser may write anywhere
        std::string windows;
        root->toHost("C:\\WINDOWS", windows);
        // With admin -1 the check runs when isAdmin is called, so a read-only C:\WINDOWS turns it
        // off at once. The mode is restored so the folder stays writable afterwards.
        chmod(windows.c_str(), 0555);
        EXPECT_FALSE(root->isAdmin());
        chmod(windows.c_str(), 0755);
    }
}

TEST_F(SysrootTest, NtRestartAppliesDelayedMovesInOrder) {
    auto root = make("2000", 1);
    writeText(host("C:/app/new.dll"), "new");
    writeText(host("C:/app/lib.dll"), "old");
    writeText(host("C:/app/gone.txt"), "x");
    writeText(host("C:/app/keep.txt"), "keep");
    writeText(host("C:/app/other.txt"), "other");
    // Four operations are queued in this order: delete lib.dll, move new.dll onto it, delete
    // gone.txt, and move other.txt onto an existing keep.txt without the replace flag.
    ASSERT_TRUE(root->moveFileOnRestart("C:\\app\\lib.dll", "", false));
    ASSERT_TRUE(root->moveFileOnRestart("C:\\app\\new.dll", "C:\\app\\lib.dll", false));
    ASSERT_TRUE(root->moveFileOnRestart("c:/APP/gone.txt", "", false));
    ASSERT_TRUE(root->moveFileOnRestart("C:\\app\\other.txt", "C:\\app\\keep.txt", false));
    EXPECT_FALSE(root->moveFileOnRestart("\\\\server\\x", "", false));

    auto reg = root->openRegistry();
    RegValue pending;
    ASSERT_EQ(reg->queryValue(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                              "PendingFileRenameOperations", pending),
              RegStatus::Ok);
    EXPECT_EQ(pending.type, kRegMultiSz);
    std::string expected = std::string("\\??\\C:\\app\\lib.dll\0\0", 20) +
                           std::string("\\??\\C:\\app\\new.dll\0\\??\\C:\\app\\lib.dll\0", 38) +
                           std::string("\\??\\C:\\APP\\gone.txt\0\0", 21) +
                           std::string("\\??\\C:\\app\\other.txt\0\\??\\C:\\app\\keep.txt\0\0", 42);
    EXPECT_EQ(std::string(pending.data.begin(), pending.data.end()), expected);

    std::vector<std::string> log;
    // The operations run in order, so the three before the failing move still take effect. The log
    // has one line per operation.
    EXPECT_FALSE(root->restart(log)) << "the move onto an existing file without replace fails";
    EXPECT_EQ(readText(host("C:/app/lib.dll")), "new");
    EXPECT_FALSE(fs::exists(host("C:/app/new.dll")));
    EXPECT_FALSE(fs::exists(host("C:/app/gone.txt")));
    EXPECT_EQ(readText(host("C:/app/keep.txt")), "keep");
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3], "could not move C:\\app\\other.txt to C:\\app\\keep.txt");
    EXPECT_EQ(reg->queryValue(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                              "PendingFileRenameOperations", pending),
              RegStatus::NotFound)
        << "the list is used up";
    log.clear();
    // The queue was removed even though one move failed, so a second restart has nothing to do and
    // succeeds.
    EXPECT_TRUE(root->restart(log));
    EXPECT_TRUE(log.empty());
}

TEST_F(SysrootTest, NinetyFiveRestartReadsWininit) {
    auto root = make("95");
    // Delayed moves are refused for 9x roots; renames go through WININIT.INI instead.
    EXPECT_FALSE(root->moveFileOnRestart("C:\\a", "", false)) << "the 9x family has no delayed moves";
    writeText(host("C:/WINDOWS/WININIT.INI"), "[Other]\r\nx=1\r\n[rename]\r\nNUL=C:\\old.txt\r\n\r\n[Later]\r\ny=2\r\n");
    writeText(host("C:/old.txt"), "old");
    writeText(host("C:/second.txt"), "2");
    writeText(host("C:/Program Files/Pirkel/new.dll"), "new");
    writeText(host("C:/Program Files/Pirkel/lib.dll"), "lib");
    // New lines go at the end of the existing [rename] section, before its blank line. The section
    // name is matched without case and other sections stay untouched.
    ASSERT_TRUE(root->addWininitRename("NUL", "C:\\second.txt"));
    ASSERT_TRUE(root->addWininitRename("NUL", "C:\\PROGRA~1\\PIRKEL\\LIB.DLL"));
    // Destination on the left, source on the right. The 8.3 names are written as given and
    // resolved only at restart.
    ASSERT_TRUE(root->addWininitRename("C:\\PROGRA~1\\PIRKEL\\LIB.DLL", "C:\\PROGRA~1\\PIRKEL\\NEW.DLL"));
    EXPECT_EQ(readText(host("C:/WINDOWS/WININIT.INI")),
              "[Other]\r\nx=1\r\n[rename]\r\nNUL=C:\\old.txt\r\nNUL=C:\\second.txt\r\n"
              "NUL=C:\\PROGRA~1\\PIRKEL\\LIB.DLL\r\nC:\\PROGRA~1\\PIRKEL\\LIB.DLL=C:\\PROGRA~1\\PIRKEL\\NEW.DLL\r\n"
              "\r\n[Later]\r\ny=2\r\n")
        << "lines are appended to the section, every NUL line kept";
    std::vector<std::string> log;
    // NUL= lines delete their file and the other line moves new.dll onto lib.dll. The ini file is
    // then renamed to wininit.bak so it is not processed again.
    EXPECT_TRUE(root->restart(log));
    EXPECT_FALSE(fs::exists(host("C:/old.txt")));
    EXPECT_FALSE(fs::exists(host("C:/second.txt")));
    std::string lib;
    ASSERT_TRUE(root->toHost("C:\\Program Files\\Pirkel\\lib.dll", lib));
    EXPECT_EQ(readText(lib), "new") << "moved under the short name it was given";
    EXPECT_FALSE(fs::exists(host("C:/Program Files/Pirkel/new.dll")));
    EXPECT_FALSE(fs::exists(host("C:/WINDOWS/WININIT.INI")));
    EXPECT_TRUE(fs::exists(host("C:/WINDOWS/wininit.bak")));

    fs::remove_all(dir);
    // With no WININIT.INI present, one is made holding a "[Rename]" section.
    root = make("98");
    ASSERT_TRUE(root->addWininitRename("NUL", "C:\\x"));
    EXPECT_EQ(readText(host("C:/WINDOWS/wininit.ini")), "[Rename]\r\nNUL=C:\\x\r\n") << "a missing file is made";
}

TEST_F(SysrootTest, RestartRunsRunOnceCommandsOnce) {
    auto root = make();
    // Both scripts append to this file, so its text shows which commands ran, in which order and
    // with which arguments.
    std::string out = host("C:/out.txt");
    // The host program has no extension; the command names it with ".exe".
    writeText(host("C:/WINDOWS/note"), "#!/bin/sh\necho \"$1|$2|$PIRKEL_SYSTEM_ROOT\" >> '" + out + "'\n");
    chmod(host("C:/WINDOWS/note").c_str(), 0755);
    writeText(host("C:/Program Files/My App/tool"), "#!/bin/sh\necho tool \"$1\" >> '" + out + "'\n");
    chmod(host("C:/Program Files/My App/tool").c_str(), 0755);
    auto reg = root->openRegistry();
    const char* runOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    // The entries cover a quoted argument with a space, a quoted program path and an unquoted
    // program path with spaces. They also cover a bare program name found in C:\WINDOWS and a
    // program that does not exist.
    ASSERT_TRUE(reg->writeString(RegRoot::LocalMachine, runOnce, "first", "C:\\WINDOWS\\note.exe \"a b\" c"));
    ASSERT_TRUE(reg->writeString(RegRoot::LocalMachine, runOnce, "second", "\"C:\\Program Files\\My App\\tool.exe\" x"));
    ASSERT_TRUE(reg->writeString(RegRoot::CurrentUser, runOnce, "third", "C:\\Program Files\\My App\\tool.exe user"));
    ASSERT_TRUE(reg->writeString(RegRoot::CurrentUser, runOnce, "bare", "note.exe bare"));
    ASSERT_TRUE(reg->writeString(RegRoot::CurrentUser, runOnce, "missing", "C:\\nothing.exe"));
    std::vector<std::string> log;
    EXPECT_FALSE(root->restart(log)) << "a command that cannot start makes the restart report failure";
    // The machine key's entries ran before the user key's, and each key's entries ran in the order
    // they were written.
    EXPECT_EQ(readText(out), "a b|c|" + dir + "\ntool x\ntool user\nbare||" + dir + "\n");
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[4], "ran C:\\nothing.exe: could not start");
    std::vector<std::string> left;
    // Every RunOnce value is gone afterwards from both keys, including the one whose program could
    // not start.
    reg->enumValues(RegRoot::LocalMachine, runOnce, left);
    EXPECT_TRUE(left.empty());
    reg->enumValues(RegRoot::CurrentUser, runOnce, left);
    EXPECT_TRUE(left.empty()) << "every entry runs once";
}

TEST_F(SysrootTest, CurrentRootFollowsTheEnvironmentAndDiskSpaceIsTheHosts) {
    // currentSystemRoot picks its directory from PIRKEL_SYSTEM_ROOT and creates a 2000 root there
    // if none exists.
    setenv("PIRKEL_SYSTEM_ROOT", (dir + "/one").c_str(), 1);
    SystemRoot& one = currentSystemRoot();
    ASSERT_TRUE(one.ok()) << one.error();
    EXPECT_EQ(one.hostPath(), dir + "/one");
    EXPECT_STREQ(one.version().id, "2000") << "NT 5.0 by default";
    EXPECT_TRUE(fs::exists(dir + "/one/registry.reg"));
    // A changed variable yields a different root on the next call, while the reference obtained
    // earlier keeps its own directory.
    setenv("PIRKEL_SYSTEM_ROOT", (dir + "/two").c_str(), 1);
    EXPECT_EQ(currentSystemRoot().hostPath(), dir + "/two");
    EXPECT_EQ(one.hostPath(), dir + "/one") << "an earlier reference stays valid";
    unsetenv("PIRKEL_SYSTEM_ROOT");

    uint64_t freeBytes = 0, total = 0;
    // Free space is the host's for the drive; the folder itself need not exist.
    ASSERT_TRUE(one.diskFree("C:\\no\\such\\folder", freeBytes, total));
    EXPECT_GT(total, 0u);
    EXPECT_LE(freeBytes, total);
    uint32_t spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
    ASSERT_TRUE(one.diskFreeClusters("C:\\", spc, bps, freeClusters, totalClusters));
    // The cluster figures keep free space at or below 2147483648 bytes (2 GiB), whatever the
    // host's real free space.
    EXPECT_LE(uint64_t(spc) * bps * freeClusters, 2147483648ull);
    // A drive with no folder in the root has no free space to report.
    EXPECT_FALSE(one.diskFree("Q:\\", freeBytes, total));
}

}  // namespace
