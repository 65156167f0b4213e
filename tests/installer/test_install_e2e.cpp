// The installer and the uninstaller end to end: a test installer is packed
// by nvarchive onto the real Narvi, run unattended in a fresh system root,
// and its work checked on disk, in the registry, in INI files, shortcuts and
// the install log; then the uninstaller removes exactly what the log lists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "installer/nvShellLink.h"
#include "installer_common/nvFileUtils.h"
#include "installer_common/nvRegIni.h"
#include "installer_common/nvUtils.h"
#include "platform/sysroot/sysroot.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;
using testing_support::binDir;
using testing_support::readFileText;
using testing_support::runTool;
using testing_support::ToolRun;
using testing_support::writeFileText;

namespace {

const char kConfig[] =
    "[Config]\r\n"
    "DefaultInstallPath=%ProgramFiles%\\Pirkel\r\n"
    "Uninstall=1\r\n"
    "Languages=ENU\r\n"
    "InsFiles=App.ins\r\n"
    "LogFile=%InstallPath%\\install.log\r\n"
    "PreInstallDialogSequence=DLG_WELCOME, DLG_LICENSE ,DLG_DIR,DLG_START\r\n"
    "PostInstallDialogSequence=\r\n"
    "[Variables]\r\n"
    "ProgramName=Pirkel Test\r\n"
    "ProgramGroup=Pirkel\r\n"
    "[VersionInfo]\r\n"
    "lib.dll=1.0.0.1\r\n";

// Language strings whose texts the tests search for in the output and the report. Examples are
// "This system is not supported!", "Can't extract file" and "Extracting %s...". Under
// [Uninstall.Strings], %ProgramName% is expected to be expanded in the log to "Pirkel Test is
// gone.". The || in entry 16 shows up in the uninstaller's message box as a line break.
const char kLanguage[] =
    "[Strings]\r\n"
    "1=Do you really want to cancel the installation?\r\n"
    "2=Reading scripts...\r\n"
    "3=Checking disk space...\r\n"
    "4=Not enough free disk space!\r\n"
    "5=Changing registry...\r\n"
    "6=Changing ini files...\r\n"
    "7=Creating shortcuts...\r\n"
    "8=Registering OLE servers...\r\n"
    "9=Registering fonts...\r\n"
    "10=You need administrator rights!\r\n"
    "11=Can't extract file \"%s\".\r\n"
    "13=This system is not supported!\r\n"
    "[DLG_PROGRESS]\r\n"
    "200=Extracting %s...\r\n"
    "201=Skipping %s...\r\n"
    "202=Copying %s...\r\n"
    "[DLG_VERSIONCONFLICT]\r\n"
    "Caption=File version conflict\r\n"
    "101=Copying file has the earlier version. Keep existing file?\r\n"
    "103=File name:\r\n"
    "105=Located in:\r\n"
    "[Uninstall.Strings]\r\n"
    "5=%ProgramName% is gone.\r\n"
    "16=Remove it?||Really?\r\n";

// Install script. [CopyFiles] maps each group to a destination folder. The shared.dll line carries
// flag 128, which the tests tie to the SharedDLLs count. xres=#$320 is expected back as the
// integer 800 (3*256 + 2*16). The key-less [Ini] line must not reach win.ini. The shortcut's icon
// index 1 and hotkey 1616 are checked field by field later.
const char kScript[] =
    "[CopyFiles]\r\n"
    "Main=%InstallPath%\r\n"
    "Shared=%System%\r\n"
    "[Main]\r\n"
    "pirkel.exe=\r\n"
    "readme.txt=\r\n"
    "lib.dll=\r\n"
    "levels\\*.exp=\r\n"
    "[Shared]\r\n"
    "shared.dll=,128\r\n"
    "[AddReg]\r\n"
    "Keys=HKLM\\SOFTWARE\\Pirkel Test\\Settings\r\n"
    "[Keys]\r\n"
    "xres=#$320\r\n"
    "Path=%InstallPath%\r\n"
    "[AddIni]\r\n"
    "Ini=%Windows%\\win.ini,Pirkel\r\n"
    "[Ini]\r\n"
    "Path=%InstallPath%\r\n"
    "=empty key is skipped\r\n"
    "[Shortcuts]\r\n"
    "Links=%ProgramsMenu%\\%ProgramGroup%\r\n"
    "[Links]\r\n"
    "Pirkel=\"%InstallPath%\\pirkel.exe\",-w,%InstallPath%,%InstallPath%\\pirkel.exe,1,1616\r\n";

// A fixed version block as program files carry it: signature, structure
// version, then the file version's two words.
std::string versionBlock(uint32_t ms, uint32_t ls) {
    std::string b = "\xBD\x04\xEF\xFE";
    b += std::string("\x00\x00\x01\x00", 4);
    // Each 32-bit word is appended low byte first, so 0x00010000 adds the bytes 00 00 01 00.
    for (uint32_t v : {ms, ls})
        for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    // The block is wrapped between a prefix and a suffix, so it does not sit at the file's start.
    return "MZ-padding-" + b + "-rest";
}

// Each test gets its own temporary folder and a freshly made system root. Tests edit files_ and
// then call build() to pack a new installer before each run.
class InstallerE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // setenv with overwrite 1 replaces whatever root an earlier test left in this process's
        // environment.
        root_ = dir_.path() + "/root";
        ::setenv("PIRKEL_SYSTEM_ROOT", root_.c_str(), 1);
        platform::SystemRootSetup setup;
        setup.admin = 1;
        platform::SystemRoot made(root_, setup);
        // Without a working root nothing else can run, so the test stops here and shows the root's
        // error.
        ASSERT_TRUE(made.ok()) << made.error();
        // Presetup holds the configuration, language, script and licence files, and Data holds the
        // payload. unlisted.bin is named by no script line, so the install must skip it.
        files_ = {
            {"Presetup/Narvi.ini", kConfig},
            {"Presetup/Enu.lng", kLanguage},
            {"Presetup/App.ins", kScript},
            {"Presetup/License.txt", "Use it well."},
            {"Presetup/License.Fra", "Utilisez-le bien."},
            {"Data/pirkel.exe", std::string(5000, 'p')},
            {"Data/readme.txt", "Read me."},
            {"Data/lib.dll", versionBlock(0x00010000, 0x00000001)},
            {"Data/levels/level1.exp", std::string(3000, '1')},
            {"Data/levels/sub/level2.exp", std::string(2000, '2')},
            {"Data/shared.dll", "shared code"},
            {"Data/unlisted.bin", "not copied"},
        };
    }

    // Host path of a Windows path of the root.
    std::string host(const std::string& win) const { return HostPath(win); }

    // Packs files_ (plus the built uninstaller) onto Narvi as C:\Setup\Narvi.exe.
    void build() {
        // The payload folder is emptied first, so a file replaced in files_ between builds leaves
        // no stale copy behind.
        const std::string payload = dir_.path() + "/payload";
        fs::remove_all(payload);
        for (const auto& f : files_) writeFileText(payload + "/" + f.first, f.second);
        // The built uninstaller travels in Presetup as UnNarvi.exe.
        fs::copy_file(binDir() + "/UnNarvi", payload + "/Presetup/UnNarvi.exe");
        const std::string archive = dir_.path() + "/payload.nvz";
        // nvarchive packs the whole payload folder into one archive, and the next call writes
        // Narvi with that archive appended to installer_.
        ToolRun r = runTool(binDir() + "/nvarchive create " + archive + " " + payload);
        ASSERT_EQ(r.status, 0) << r.output;
        // The installer sits in C:\Setup, so relative /D= paths and %SourcePath% resolve against
        // that folder.
        installer_ = host("C:\\Setup\\Narvi.exe");
        fs::create_directories(fs::path(installer_).parent_path());
        r = runTool(binDir() + "/nvarchive append " + binDir() + "/Narvi " + archive + " '" + installer_ + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        ::chmod(installer_.c_str(), 0755);
    }

    ToolRun install(const std::string& args = "", const std::string& env = "") {
        // The report is deleted before each run, so the searches below only see this run's lines.
        report_ = dir_.path() + "/run.log";
        ::unlink(report_.c_str());
        // env goes first, so a test's variables such as PIRKEL_ANSWERS apply to the same command.
        // Paths are wrapped in single quotes because they contain spaces and backslashes.
        return runTool(env + " PIRKEL_SYSTEM_ROOT='" + root_ + "' '" + installer_ + "' /S /LOG=" + report_ + " " +
                       args);
    }

    // The install script with its line `line` replaced by `replacement`.
    static std::string scriptWith(const std::string& line, const std::string& replacement) {
        std::string script = kScript;
        // line must occur in kScript. Otherwise find returns npos and replace throws
        // std::out_of_range.
        script.replace(script.find(line), line.size(), replacement);
        return script;
    }

    // The set-up configuration with `lines` added to its [Config] section.
    static std::string configWith(const std::string& lines) {
        std::string config = kConfig;
        // Inserting just before [Variables] puts the lines at the end of [Config]. Each line must
        // bring its own \r\n.
        config.insert(config.find("[Variables]"), lines);
        return config;
    }

    // Runs a built program ("sysroot apps", "UnNarvi /S ...") in this system root.
    ToolRun runInRoot(const std::string& command, const std::string& env = "") const {
        // The root is passed on the command line as well as in the environment, and env can add
        // more variables.
        return runTool(env + " PIRKEL_SYSTEM_ROOT='" + root_ + "' " + binDir() + "/" + command);
    }

    // The system root's restart: the renames and registrations left for it run.
    ToolRun restartSystem() const { return runInRoot("sysroot restart"); }

    // Removes the program by the display name its install registered, the same way a user would
    // through the system's list.
    ToolRun uninstall(const std::string& env = "") { return runInRoot("sysroot uninstall 'Pirkel Test'", env); }

    std::string installDir() const { return "C:\\Program Files\\Pirkel"; }
    // lstat looks at the path itself, not where a link leads, so a dangling or outside link still
    // counts as existing.
    bool exists(const std::string& win) const {
        struct stat st;
        return ::lstat(host(win).c_str(), &st) == 0;
    }
    std::string registryText() const { return readFileText(root_ + "/registry.reg"); }

    // Declared before root_, so the folder exists when SetUp builds the root inside it, and it is
    // removed with the fixture.
    testing_support::TempFolder dir_{"pirkel-install"};
    std::string root_;
    std::string installer_;
    std::string report_;
    std::map<std::string, std::string> files_;  // payload: relative host path -> content
};

std::string systemDir() { return platform::currentSystemRoot().systemDir(); }
std::string windowsDir() { return platform::currentSystemRoot().windowsDir(); }
std::string sharedFile() { return systemDir() + "\\shared.dll"; }
std::string sharedValue() {
    // The whole file path is the value name and is wrapped in single quotes, because it contains
    // backslashes. The RunOnce value below is written in the same form.
    return "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs\\'" + sharedFile() + "'";
}

TEST_F(InstallerE2E, InstallsEverythingAndUninstallRemovesExactlyWhatTheLogLists) {
    build();
    // The user's own win.ini, with what a normalising writer would lose.
    const std::string userIni = "; the user's comment\r\n[Pirkel]\r\nOld = \"quoted, value\"\r\nfree text\r\n"
                                "[Empty]\r\n[Pirkel]\r\ndup=1\r\n";
    // The user's win.ini holds a comment, a quoted value with a comma, free text, an empty section
    // and a repeated [Pirkel]. Installing and uninstalling must keep all of it.
    writeFileText(host(windowsDir() + "\\win.ini"), userIni);
    // Another program already counts the shared file twice.
    ASSERT_TRUE(RegWriteInteger(sharedValue(), 2));
    const ToolRun run = install();
    ASSERT_EQ(run.status, 0) << run.output << readFileText(report_);
    const std::string dir = installDir();

    // Files, with the pattern's subfolders kept, the unlisted entry skipped.
    EXPECT_EQ(readFileText(host(dir + "\\pirkel.exe")), files_["Data/pirkel.exe"]);
    // The pattern levels\*.exp also matches the file in levels\sub, and the sub folder is
    // recreated under the install folder.
    EXPECT_EQ(readFileText(host(dir + "\\levels\\sub\\level2.exp")), files_["Data/levels/sub/level2.exp"]);
    EXPECT_TRUE(exists(sharedFile()));
    EXPECT_FALSE(exists(dir + "\\unlisted.bin"));
    const std::string report = readFileText(report_);
    // The report must show the Documents and Settings path and the License.txt page. Skipped and
    // extracted files are announced with the language's texts 201 and 200.
    EXPECT_NE(report.find("shows C:\\Documents and Settings"), std::string::npos) << report;
    EXPECT_NE(report.find("\\License.txt"), std::string::npos) << report;
    EXPECT_NE(report.find("Skipping unlisted.bin..."), std::string::npos) << report;
    EXPECT_NE(report.find("Extracting level2.exp..."), std::string::npos) << report;

    // Registry: values, created keys, the uninstall entry, the shared count.
    EXPECT_EQ(RegReadInteger("HKLM\\SOFTWARE\\Pirkel Test\\Settings\\xres", 0), 800);
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Pirkel Test\\Settings\\Path", ""), dir);
    const std::string uninstallKey = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pirkel Test";
    EXPECT_EQ(RegReadString(uninstallKey + "\\DisplayName", ""), "Pirkel Test");
    // Uninstall string: the uninstaller in the Windows folder, then the quoted path of the log.
    EXPECT_EQ(RegReadString(uninstallKey + "\\UninstallString", ""),
              windowsDir() + "\\UnNarvi.exe \"" + dir + "\\install.log\"");
    EXPECT_EQ(RegReadInteger(sharedValue(), 0), 3);

    // INI: the key written, the empty key skipped.
    const std::string winIni = readFileText(host(windowsDir() + "\\win.ini"));
    // The new key lands in win.ini, and both runs of the user's original lines must still be found
    // unchanged.
    EXPECT_NE(winIni.find("Path=" + dir + "\r\n"), std::string::npos) << winIni;
    for (const char* kept : {"; the user's comment\r\n[Pirkel]\r\nOld = \"quoted, value\"\r\nfree text\r\n",
                              "[Empty]\r\n[Pirkel]\r\ndup=1\r\n"})
        EXPECT_NE(winIni.find(kept), std::string::npos) << winIni;
    EXPECT_EQ(winIni.find("empty key"), std::string::npos) << winIni;

    // The shortcut is a shell link with its fields.
    const std::string link = platform::currentSystemRoot().shellFolder("Programs") + "\\Pirkel\\Pirkel.lnk";
    TShellLink shortcut;
    // The link is read back with the project's own loader. A failed load stops the test, since the
    // field checks would be meaningless.
    ASSERT_TRUE(LoadShellLink(link, shortcut)) << link;
    EXPECT_EQ(shortcut.Target, dir + "\\pirkel.exe");
    EXPECT_EQ(shortcut.Arguments, "-w");
    EXPECT_EQ(shortcut.WorkingDir, dir);
    EXPECT_EQ(shortcut.IconIndex, 1);
    EXPECT_EQ(shortcut.HotKey, 1616);
    const ToolRun lnk = runTool("lnkinfo '" + host(link) + "'");
    // The lnkinfo checks only run when that tool is present and reads the file; otherwise runTool
    // returns a non-zero status and they are skipped.
    if (lnk.status == 0) {  // lnkinfo (liblnk-utils) reads it as the shell would
        EXPECT_NE(lnk.output.find("Local path\t\t\t: " + dir + "\\pirkel.exe"), std::string::npos) << lnk.output;
        EXPECT_NE(lnk.output.find("Command line arguments\t\t: -w"), std::string::npos) << lnk.output;
        EXPECT_NE(lnk.output.find("Working directory\t\t: " + dir), std::string::npos) << lnk.output;
    }

    // The log.
    const std::string log = readFileText(host(dir + "\\install.log"));
    // The log needs a section for each kind of change. The uninstall strings are copied into it
    // with %ProgramName% already expanded, so the uninstaller can show them.
    for (const std::string& line : std::vector<std::string>{"[CopyFiles]", dir + "\\pirkel.exe=", "[CreateDirs]", dir + "\\levels\\sub=", "[CreateKeys]",
          std::string("HKLM\\SOFTWARE\\Pirkel Test="), "HKLM\\SOFTWARE\\Pirkel Test\\Settings=",
          "[SharedFiles]", "[Shortcuts]", "[AddIni]", "[Strings]", "5=Pirkel Test is gone.", "16=Remove it?||Really?"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The temporary folder is gone.
    EXPECT_TRUE(fs::is_empty(host(platform::currentSystemRoot().tempDir()))) << "temporary folder left";

    // The system lists the program with its uninstall command.
    const ToolRun apps = runInRoot("sysroot apps");
    EXPECT_EQ(apps.status, 0);
    // The listing shows the program's name and display name separated by tabs, then the uninstall
    // command.
    EXPECT_NE(apps.output.find("Pirkel Test\tPirkel Test\t" + windowsDir() + "\\UnNarvi.exe \"" + dir +
                               "\\install.log\""),
              std::string::npos)
        << apps.output;
    const ToolRun unknown = runInRoot("sysroot uninstall Nothing");
    EXPECT_EQ(unknown.status, 1);
    // An unknown name exits with 1 and says so, and leaves the real program listed.
    EXPECT_NE(unknown.output.find("no program named \"Nothing\" is installed"), std::string::npos) << unknown.output;

    // A user's document keeps the installation folder.
    writeFileText(host(dir) + "/mine.sav", "saved game");

    const ToolRun removed = uninstall();
    ASSERT_EQ(removed.status, 0) << removed.output;
    EXPECT_EQ(runInRoot("sysroot apps").output, "");
    EXPECT_FALSE(exists(dir + "\\pirkel.exe"));
    EXPECT_FALSE(exists(dir + "\\levels"));
    EXPECT_FALSE(exists(dir + "\\install.log"));
    // The listed files and folders are gone; mine.sav and the install folder holding it remain.
    EXPECT_TRUE(exists(dir + "\\mine.sav"));
    EXPECT_FALSE(exists(link));
    EXPECT_FALSE(exists(platform::currentSystemRoot().shellFolder("Programs") + "\\Pirkel"));
    // The shared file is still counted by the other program: kept, 3 -> 2, no question.
    EXPECT_TRUE(exists(sharedFile()));
    // The count drops from 3 to 2. Because it stays above zero, the file is kept and the "Remove
    // it?" question is never asked.
    EXPECT_EQ(RegReadInteger(sharedValue(), 0), 2);
    EXPECT_EQ(removed.output.find("Remove it?"), std::string::npos) << removed.output;
    // The user's win.ini must match byte for byte what it held before the install.
    EXPECT_EQ(readFileText(host(windowsDir() + "\\win.ini")), userIni);  // as the user left it
    EXPECT_EQ(registryText().find("Pirkel Test"), std::string::npos) << registryText();
    EXPECT_NE(removed.output.find("Pirkel Test is gone."), std::string::npos) << removed.output;
}

TEST_F(InstallerE2E, VersionConflictsAnsweredEachWay) {
    // In these cases answering "yes" keeps the existing newer file and "no" replaces it. Flags 16
    // and 2 settle the conflict without a question.
    const struct {
        const char* answers;  // PIRKEL_ANSWERS for the conflict question
        int flags;            // flags of lib.dll's line
        bool replaced;        // the older file replaced the newer one
        bool asked;           // the question was asked
    } cases[] = {
        {"yes", 0, false, true},
        {"no", 0, true, true},
        {"notoall", 0, true, true},
        {"cancel", 0, false, true},  // closing the question keeps the file
        {"no", 16, false, false},    // flag 16 keeps a newer file without asking
        {"no", 2, true, false},      // flag 2 always replaces
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answers) + " flags " + std::to_string(c.flags));
        // The flags go into lib.dll's line as its second field, after an empty destination.
        files_["Presetup/App.ins"] = scriptWith("lib.dll=\r\n", "lib.dll=," + std::to_string(c.flags) + "\r\n");
        build();
        const std::string newer = versionBlock(0x00020000, 0);
        writeFileText(host(installDir() + "\\lib.dll"), newer);
        const ToolRun run = install("", "PIRKEL_ANSWERS=" + std::string(c.answers));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readFileText(host(installDir() + "\\lib.dll")) != newer, c.replaced);
        EXPECT_EQ(run.output.find("File version conflict") != std::string::npos, c.asked) << run.output;
        // The install folder is removed so the next case again starts with only the newer file.
        fs::remove_all(host(installDir()));
    }
}

TEST_F(InstallerE2E, ToAllAnswersAreAskedOnce) {
    files_["Presetup/App.ins"] = scriptWith("lib.dll=\r\n", "lib.dll=\r\nlib2.dll=\r\n");
    // kConfig ends inside [VersionInfo], so appending here gives lib2.dll a version entry.
    files_["Presetup/Narvi.ini"] = std::string(kConfig) + "lib2.dll=1.0.0.1\r\n";  // in [VersionInfo]
    files_["Data/lib2.dll"] = versionBlock(0x00010000, 0x00000001);
    build();
    for (const char* answer : {"notoall", "yestoall"}) {
        SCOPED_TRACE(answer);
        const std::string newer = versionBlock(0x00020000, 0);
        writeFileText(host(installDir() + "\\lib.dll"), newer);
        writeFileText(host(installDir() + "\\lib2.dll"), newer);
        // A single to-all answer must cover both conflicts. The trailing "no" would only be
        // consumed if a second question came, which the next checks rule out.
        const ToolRun run = install("", "PIRKEL_ANSWERS=" + std::string(answer) + ",no");
        ASSERT_EQ(run.status, 0) << run.output;
        const size_t first = run.output.find("File version conflict");
        ASSERT_NE(first, std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("File version conflict", first + 1), std::string::npos) << run.output;
        // "notoall" replaces both files and "yestoall" keeps both, matching the single-file
        // meanings above.
        const bool replaced = std::string(answer) == "notoall";
        EXPECT_EQ(readFileText(host(installDir() + "\\lib.dll")) != newer, replaced);
        EXPECT_EQ(readFileText(host(installDir() + "\\lib2.dll")) != newer, replaced);
        fs::remove_all(host(installDir()));
    }
}

TEST_F(InstallerE2E, FileInUseIsReplacedAtRestart) {
    build();
    ASSERT_EQ(install().status, 0);
    // A newer payload, installed while the program runs (holds its file).
    files_["Data/pirkel.exe"] = std::string(6000, 'n');
    // Flag 2 makes the newer pirkel.exe replace the installed one without a version question.
    files_["Presetup/App.ins"] = scriptWith("pirkel.exe=\r\n", "pirkel.exe=,2\r\n");
    build();
    const std::string exe = host(installDir() + "\\pirkel.exe");
    const int fd = ::open(exe.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The exclusive lock holds pirkel.exe during the install, standing in for a running program.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const ToolRun run = install();
    ::close(fd);
    // Exit code 4 means a restart is still needed. Until the restart the old 5000-byte content
    // stays in place.
    EXPECT_EQ(run.status, 4) << run.output << readFileText(report_);
    EXPECT_EQ(readFileText(exe), std::string(5000, 'p'));
    const ToolRun restart = restartSystem();
    EXPECT_EQ(restart.status, 0) << restart.output;
    // The restart carries out the pending replacement, so the new 6000-byte content appears.
    EXPECT_EQ(readFileText(exe), std::string(6000, 'n'));
}

TEST_F(InstallerE2E, SetUpEndsEarlyOnChecksPagesAndPrograms) {
    const struct {
        const char* name;
        const char* configExtra;  // appended to [Config]
        const char* env;          // environment of the run
        bool asUser;              // run by a user without administrator rights
        int exitCode;
        const char* message;      // expected in the output
    } cases[] = {
        {"unsupported system", "SupportedOS=nt4, 9x\r\n", "", false, 1, "This system is not supported!"},
        {"nt accepts 2000", "SupportedOS= nt\r\n", "", false, 0, ""},
        {"not an administrator", "CheckAdminRights=1\r\n", "", true, 1, "You need administrator rights!"},
        {"licence refused", "", "PIRKEL_PAGES=DLG_LICENSE=no", false, 2, ""},
        {"cancel confirmed", "", "PIRKEL_PAGES=DLG_DIR=cancel PIRKEL_ANSWERS=yes", false, 2, "cancel the installation"},
        {"cancel declined", "", "PIRKEL_PAGES=DLG_DIR=cancel PIRKEL_ANSWERS=no", false, 0, "cancel the installation"},
    };
    // An empty message makes find return 0, so the output check passes for cases that expect no
    // text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files_["Presetup/Narvi.ini"] = configWith(c.configExtra);
        build();
        platform::SystemRootSetup rights;
        rights.admin = c.asUser ? 0 : 1;
        // Rights are set again for every case, so the user-only case cannot carry over into the
        // cases after it.
        ASSERT_TRUE(platform::currentSystemRoot().configure(rights));
        const ToolRun run = install("", c.env);
        EXPECT_EQ(run.status, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // Files only appear when the run exits with 0. Every refusal and cancel ends before
        // anything is copied.
        EXPECT_EQ(exists(installDir() + "\\pirkel.exe"), c.exitCode == 0);
        fs::remove_all(host(installDir()));
    }
}

TEST_F(InstallerE2E, PreRunAppExitCodeDecides) {
    for (int code : {0, 1}) {
        SCOPED_TRACE(code);
        files_["Presetup/Narvi.ini"] =
            std::string(kConfig) + "[PreRunApp]\r\nCheck='/bin/sh','-c \"exit " + std::to_string(code) + "\"'\r\n";
        build();
        const ToolRun run = install();
        EXPECT_EQ(run.status, code == 0 ? 0 : 1) << run.output;
        EXPECT_EQ(exists(installDir() + "\\pirkel.exe"), code == 0);
        fs::remove_all(host(installDir()));
    }
}

TEST_F(InstallerE2E, WriteFailureFailsCleanlyAndKeepsTheOldFile) {
    // A file larger than the process may write fails like a full disk.
    files_["Data/pirkel.exe"] = std::string(3 * 1024 * 1024, 'x');
    build();
    writeFileText(host(installDir() + "\\pirkel.exe"), "old");
    // The file-size limit set with ulimit in the same shell is well below the 3 MiB pirkel.exe, so
    // the write fails as on a full disk.
    const ToolRun run = runTool("ulimit -f 1024; PIRKEL_SYSTEM_ROOT='" + root_ + "' '" + installer_ + "' /S");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Can't extract file"), std::string::npos) << run.output;
    EXPECT_EQ(readFileText(host(installDir() + "\\pirkel.exe")), "old");
    // No .tmp file may remain anywhere in the install folder, and the old pirkel.exe must stay as
    // "old".
    for (const auto& entry : fs::recursive_directory_iterator(host(installDir())))
        EXPECT_NE(entry.path().extension(), ".tmp") << "partial file " << entry.path();
    // A failed install registers nothing under the program's name.
    EXPECT_EQ(registryText().find("Pirkel Test"), std::string::npos);
}

TEST_F(InstallerE2E, CancelWhileCopyingLeavesAnUninstallableState) {
    std::mt19937 rng(3);
    for (int i = 0; i < 4; ++i) {
        std::string big(6 * 1024 * 1024, '\0');
        for (char& ch : big) ch = static_cast<char>(rng());
        // Four 6 MiB files of random bytes make the copy last long enough for the signal to arrive
        // while extraction is running.
        files_["Data/levels/big" + std::to_string(i) + ".exp"] = big;
    }
    build();
    report_ = dir_.path() + "/run.log";
    // fork and exec give the test the child's pid, which runTool does not expose, so it can send
    // SIGINT.
    const pid_t pid = ::fork();
    // The child sets the root in its own environment and replaces itself with the installer. If
    // exec fails, _exit(127) ends the child without running the parent's cleanup.
    if (pid == 0) {
        ::setenv("PIRKEL_SYSTEM_ROOT", root_.c_str(), 1);
        const std::string logArg = "/LOG=" + report_;
        ::execl(installer_.c_str(), installer_.c_str(), "/S", logArg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Cancel once the copy is under way.
    for (int i = 0; i < 2000 && readFileText(report_).find("Extracting big") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Cancelling during the copy gives exit code 3, the same code Narvi --help lists for it.
    EXPECT_EQ(WEXITSTATUS(status), 3) << readFileText(report_);
    // No partial file; the log lists what was copied, and the uninstaller removes it.
    for (const auto& entry : fs::recursive_directory_iterator(host(installDir())))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    const std::string log = host(installDir() + "\\install.log");
    ASSERT_TRUE(fs::exists(log)) << readFileText(report_);
    // The uninstaller is run straight from the partial log. Removing everything that was copied
    // must also remove the install folder.
    const ToolRun removed = runInRoot("UnNarvi /S '" + installDir() + "\\install.log'");
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(exists(installDir()));
}

TEST_F(InstallerE2E, UninstallerAsksForUncountedSharedFiles) {
    build();
    const struct {
        // The first answer confirms the uninstall, and the second answers the shared-file
        // question.
        const char* answers;  // confirmation, then the shared-file question
        bool removed;         // the shared file and its count are gone
    } cases[] = {
        {"yes,no", false},
        {"yes,notoall", false},
        {"yes,cancel", false},  // closing the question keeps the file
        {"yes,yes", true},
        {"yes,yestoall", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        ::unlink(host(sharedFile()).c_str());
        RegDeleteValue(sharedValue());
        ASSERT_EQ(install().status, 0);
        ASSERT_EQ(RegReadInteger(sharedValue(), 0), 1);
        const ToolRun run = uninstall("PIRKEL_ANSWERS=" + std::string(c.answers));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[msgbox] Remove shared file?: Remove it?\\nReally?\\n\\nFile name: shared.dll"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(exists(sharedFile()), !c.removed);
        // The default -7 tells a deleted value apart from a kept count of 1.
        EXPECT_EQ(RegReadInteger(sharedValue(), -7), c.removed ? -7 : 1);
        EXPECT_FALSE(exists(installDir() + "\\pirkel.exe"));
    }
}

TEST_F(InstallerE2E, OleServersAndFontsAreRegisteredAndRemoved) {
    std::string script = kScript;
    script += "[CopyFiles]\r\nExtras=%InstallPath%\r\nFonts=%Fonts%\r\n"
              "[Extras]\r\nserver.dll=,4\r\nbroken.dll=,4\r\nown.ttf=,8\r\n"
              "[Fonts]\r\nsystem.ttf=,8\r\n";
    // Later [CopyFiles] lines join the first section's groups.
    script.replace(script.find("[CopyFiles]\r\n"), 13, "[CopyFiles]\r\nExtras=%InstallPath%\r\nFonts=%Fonts%\r\n");
    files_["Presetup/App.ins"] = script;
    // OLE_SERVER_PATH names the built ole_server library. Registering it writes
    // "<library>.registered" next to it, and unregistering deletes that file.
    files_["Data/server.dll"] = readFileText(OLE_SERVER_PATH);
    files_["Data/broken.dll"] = "not a library";
    files_["Data/own.ttf"] = "font one";
    files_["Data/system.ttf"] = "font two";
    build();
    const ToolRun run = install();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string dir = installDir();
    EXPECT_TRUE(exists(dir + "\\server.dll.registered")) << run.output;
    // broken.dll cannot be loaded, so the install still succeeds but shows the manual regsvr32
    // hint with the file's full path.
    EXPECT_NE(run.output.find("Cannot register OLE server!\\n\\nAfter install try to register it manually:\\n"
                              "regsvr32.exe \"" + dir + "\\broken.dll\""),
              std::string::npos)
        << run.output;
    // A font outside the Fonts folder is registered by path; one inside is not.
    const std::string fonts = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts\\";
    // own.ttf is outside the Fonts folder and is registered under its full path. system.ttf,
    // inside the Fonts folder, gets no value.
    EXPECT_EQ(RegReadString(fonts + "own.ttf", ""), dir + "\\own.ttf");
    EXPECT_EQ(RegReadString(fonts + "system.ttf", "none"), "none");
    const std::string log = readFileText(host(dir + "\\install.log"));
    const size_t servers = log.find("[RegServers]");
    ASSERT_NE(servers, std::string::npos) << log;
    EXPECT_NE(log.find("\r\n" + dir + "\\server.dll=", servers), std::string::npos) << log;
    EXPECT_NE(log.find("[RegFonts]"), std::string::npos) << log;

    const ToolRun removed = uninstall();
    ASSERT_EQ(removed.status, 0) << removed.output;
    // The whole install folder is gone. That only holds if unregistering removed the marker file,
    // since an unlisted file would keep the folder.
    EXPECT_FALSE(exists(dir));  // the server unregistered itself, so nothing is left
    EXPECT_EQ(RegReadString(fonts + "own.ttf", "none"), "none");
    EXPECT_FALSE(exists(platform::currentSystemRoot().fontsDir() + "\\system.ttf"));
}

TEST_F(InstallerE2E, ServerInUseIsRegisteredAtTheNextStart) {
    // server.dll is added at the top of [Main] with flag 6.
    files_["Presetup/App.ins"] = scriptWith("[Main]\r\n", "[Main]\r\nserver.dll=,6\r\n");
    files_["Data/server.dll"] = readFileText(OLE_SERVER_PATH);
    build();
    ASSERT_EQ(install().status, 0);
    const std::string server = host(installDir() + "\\server.dll");
    // The marker from the first install is removed, so a marker seen later can only come from the
    // restart.
    ASSERT_EQ(::unlink((server + ".registered").c_str()), 0);

    // Installed again while a program holds the server.
    const int fd = ::open(server.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const ToolRun run = install();
    ::close(fd);
    // The locked server cannot be replaced or registered now. Exit code 4 and a RunOnce entry
    // holding a silent regsvr32 command stand in for it.
    ASSERT_EQ(run.status, 4) << run.output;
    EXPECT_FALSE(fs::exists(server + ".registered"));
    const std::string runOnce = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\'" + installDir() +
                                "\\server.dll'";
    EXPECT_EQ(RegReadString(runOnce, ""),
              systemDir() + "\\regsvr32.exe /s \"" + installDir() + "\\server.dll\"");
    const ToolRun restart = restartSystem();
    EXPECT_EQ(restart.status, 0) << restart.output;
    EXPECT_TRUE(fs::exists(server + ".registered")) << restart.output;
    // The restart runs the RunOnce command, which registers the server and deletes the value.
    EXPECT_EQ(RegReadString(runOnce, "gone"), "gone");
}

TEST_F(InstallerE2E, DiskFilesVariantsAndRegistryRules) {
    std::string script = kScript;
    script += "[CopyFiles]\r\n";
    // Only the first [CopyFiles] gets the Disk and One groups. The empty one appended above stays
    // at the end.
    script.replace(script.find("[CopyFiles]\r\n"), 13,
                   "[CopyFiles]\r\nDisk=%InstallPath%\\extra\r\nOne=%InstallPath%\r\n");
    // Flag 64 takes files from the source disk. %SourcePath% is C:\Setup, where the installer
    // lives. [DelReg] names the Tree key and the value key to remove under HKLM\SOFTWARE\Old.
    script += "[Disk]\r\n%SourcePath%\\extra\\*.txt=,64\r\n"
              "[One]\r\n%SourcePath%\\notes.doc=,64\r\n"
              "[DelReg]\r\nGone=HKLM\\SOFTWARE\\Old\r\n[Gone]\r\nTree=\r\nvalue=\r\n";
    // In these lines Kept with flag 32 keeps the old value, and Quiet with flag 1 is written but
    // left out of the log.
    script.replace(script.find("[Keys]\r\n"), 8, "[Keys]\r\nKept=new,32\r\nQuiet=q,1\r\n");
    files_["Presetup/App.ins"] = script;
    // Read only on the NT family, where it adds a value.
    files_["Presetup/Appnt"] = "[AddReg]\r\nNt=HKLM\\SOFTWARE\\Pirkel Test\r\n[Nt]\r\nfamily=nt\r\n";
    files_["Presetup/App9x"] = "[AddReg]\r\nNine=HKLM\\SOFTWARE\\Pirkel Test\r\n[Nine]\r\nfamily=9x\r\n";
    build();
    // The source-disk files are written after build() into C:\Setup itself. The *.txt pattern must
    // reach into sub and skip c.bin.
    writeFileText(host("C:\\Setup\\extra\\a.txt"), "disk a");
    writeFileText(host("C:\\Setup\\extra\\sub\\b.txt"), "disk b");
    writeFileText(host("C:\\Setup\\extra\\c.bin"), "not matched");
    writeFileText(host("C:\\Setup\\notes.doc"), "notes");
    ASSERT_TRUE(RegWriteString("HKLM\\SOFTWARE\\Old\\Tree\\Deep\\x", "1"));
    ASSERT_TRUE(RegWriteString("HKLM\\SOFTWARE\\Old\\value", "1"));
    // "other" is not named in [DelReg] and must survive next to the deleted Tree and value.
    ASSERT_TRUE(RegWriteString("HKLM\\SOFTWARE\\Old\\other", "stays"));
    ASSERT_TRUE(RegWriteString("HKLM\\SOFTWARE\\Pirkel Test\\Settings\\Kept", "old"));
    const ToolRun run = install();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string dir = installDir();
    EXPECT_EQ(readFileText(host(dir + "\\extra\\a.txt")), "disk a");
    EXPECT_EQ(readFileText(host(dir + "\\extra\\sub\\b.txt")), "disk b");
    EXPECT_FALSE(exists(dir + "\\extra\\c.bin"));
    EXPECT_EQ(readFileText(host(dir + "\\notes.doc")), "notes");  // empty destination: the source's name
    EXPECT_NE(readFileText(report_).find("Copying a.txt..."), std::string::npos);
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Pirkel Test\\family", ""), "nt");
    EXPECT_FALSE(RegKeyExists("HKLM\\SOFTWARE\\Old\\Tree"));
    EXPECT_FALSE(RegValueExists("HKLM\\SOFTWARE\\Old\\value"));
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Old\\other", ""), "stays");
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Pirkel Test\\Settings\\Kept", ""), "old");
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Pirkel Test\\Settings\\Quiet", ""), "q");
    const std::string log = readFileText(host(dir + "\\install.log"));
    EXPECT_EQ(log.find("Quiet"), std::string::npos) << log;
    // Neither the unlogged Quiet value nor the kept Kept value may appear in the log, so the
    // uninstaller leaves both.
    EXPECT_EQ(log.find("Settings\\Kept"), std::string::npos) << log;

    // The user's own value below a key the installer did not create stays;
    // the value the log does not list (flag 1) stays with it.
    const ToolRun removed = uninstall();
    ASSERT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(exists(dir + "\\extra"));
    EXPECT_FALSE(exists(dir + "\\notes.doc"));
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Pirkel Test\\Settings\\Kept", ""), "old");
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Pirkel Test\\Settings\\Quiet", ""), "q");
    // family was written below a key the log lists, so it goes with the uninstall, while the other
    // two values stay.
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Pirkel Test\\family", ""), "");
}

TEST_F(InstallerE2E, NineXFamilyReadsItsScriptsAndRenamesThroughWininit) {
    platform::SystemRootSetup nine;
    nine.version = "95";
    nine.admin = 1;
    // The root is switched to the 95 version for this test only. Its script App95 must win over
    // both Appnt and App98.
    ASSERT_TRUE(platform::currentSystemRoot().configure(nine));
    files_["Presetup/Appnt"] = "[AddReg]\r\nNt=HKLM\\SOFTWARE\\Pirkel Test\r\n[Nt]\r\nfamily=nt\r\n";
    files_["Presetup/App95"] = "[AddReg]\r\nNine=HKLM\\SOFTWARE\\Pirkel Test\r\n[Nine]\r\nfamily=95\r\n";
    files_["Presetup/App98"] = "[AddReg]\r\nNine=HKLM\\SOFTWARE\\Pirkel Test\r\n[Nine]\r\nfamily=98\r\n";
    build();
    ASSERT_EQ(install().status, 0) << readFileText(report_);
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Pirkel Test\\family", ""), "95");

    // A file in use is renamed at restart through wininit.ini.
    files_["Data/readme.txt"] = "Read me again.";
    files_["Presetup/App.ins"] = scriptWith("readme.txt=\r\n", "readme.txt=,2\r\n");
    build();
    const std::string readme = host(installDir() + "\\readme.txt");
    const int fd = ::open(readme.c_str(), O_RDONLY);
    // On this root a locked readme.txt is expected to be queued in wininit.ini under [Rename]
    // instead of being replaced now.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const ToolRun run = install();
    ::close(fd);
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_NE(readFileText(host(windowsDir() + "\\wininit.ini")).find("[Rename]"), std::string::npos);
    const ToolRun restart = restartSystem();
    EXPECT_EQ(restart.status, 0) << restart.output;
    EXPECT_EQ(readFileText(readme), "Read me again.");
}

TEST_F(InstallerE2E, UninstallerNeverRemovesSharedKeysAndRunsItsPrograms) {
    // A hand-made log that names what must survive next to what must go.
    ASSERT_TRUE(RegWriteString("HKLM\\SOFTWARE\\Keep\\Sub\\", "default"));
    ASSERT_TRUE(RegWriteString("HKLM\\SOFTWARE\\Keep\\Sub\\other", "stays"));
    ASSERT_TRUE(RegWriteString("HKLM\\SOFTWARE\\Gone\\Deep\\v", "1"));
    ASSERT_TRUE(RegWriteInteger(sharedValue(), 1));
    const std::string marker = dir_.path() + "/ran";
    // The file name holds '=', so the uninstaller must split the log line at its last '='.
    writeFileText(host("C:\\App\\a=b.txt"), "x");
    writeFileText(host(windowsDir() + "\\user.ini"), "; the user's comment\r\n[S]\r\nk=1\r\nmine=2\r\n");
    // The log names root keys HKLM and HKLM\SOFTWARE and the shared Uninstall and SharedDLLs keys,
    // all of which must survive. Only HKLM\SOFTWARE\Gone and Deep may be deleted. Its [AddIni]
    // lines are written as file, section, key=value.
    const std::string log =
        "[AddReg]\r\nHKLM\\SOFTWARE\\Keep\\Sub\\=default\r\nHKLM\\SOFTWARE=\r\n"
        "[CreateKeys]\r\nHKLM=\r\nHKLM\\SOFTWARE=\r\n"
        "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall=\r\n"
        "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs=\r\n"
        "HKLM\\SOFTWARE\\Gone=\r\nHKLM\\SOFTWARE\\Gone\\Deep=\r\n"
        "[AddIni]\r\n" + windowsDir() + "\\user.ini,S,k=1\r\n" + windowsDir() + "\\user.ini,,mine=\r\n"
        "[CopyFiles]\r\nC:\\App\\a=b.txt=\r\n[CreateDirs]\r\nC:\\App=\r\n"
        "[PreRunApp]\r\nMissing=C:\\nothing.exe\r\n"
        "[RunApp]\r\nAfter='/bin/sh','-c \"touch " + marker + "\"'\r\n";
    writeFileText(host("C:\\App\\install.log"), log);
    const ToolRun run = runInRoot("UnNarvi /S 'C:\\App\\install.log'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(exists("C:\\App"));  // the file with '=' in its name and the folder are gone
    // The marker only exists if [RunApp] ran. Its Missing [PreRunApp] entry did not stop the
    // uninstall.
    EXPECT_TRUE(fs::exists(marker)) << "[RunApp] runs after the log is deleted";
    EXPECT_NE(run.output.find("Application uninstall finished."), std::string::npos) << run.output;
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Keep\\Sub\\", "none"), "none");
    EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Keep\\Sub\\other", ""), "stays");
    EXPECT_TRUE(RegKeyExists("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
    EXPECT_TRUE(RegKeyExists("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"));
    EXPECT_TRUE(RegKeyExists("HKLM\\SOFTWARE\\Microsoft"));
    EXPECT_FALSE(RegKeyExists("HKLM\\SOFTWARE\\Gone"));
    const std::string ini = readFileText(host(windowsDir() + "\\user.ini"));
    EXPECT_EQ(ini.find("k=1"), std::string::npos) << ini;
    // Only k=1 is gone. mine=2, whose log line names no section, stays together with the comment.
    EXPECT_EQ(ini, "; the user's comment\r\n[S]\r\nmine=2\r\n");
}

TEST_F(InstallerE2E, UninstallerPreRunAppRefusalRemovesNothing) {
    writeFileText(host("C:\\App\\file.txt"), "x");
    writeFileText(host("C:\\App\\install.log"),
                  "[CopyFiles]\r\nC:\\App\\file.txt=\r\n[PreRunApp]\r\nNo='/bin/sh','-c \"exit 1\"'\r\n");
    const ToolRun run = runInRoot("UnNarvi /S 'C:\\App\\install.log'");
    // A [PreRunApp] exiting with 1 makes the uninstaller exit with 2 before touching either the
    // file or the log.
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(exists("C:\\App\\file.txt"));
    EXPECT_TRUE(exists("C:\\App\\install.log"));
}

TEST_F(InstallerE2E, InstallerWithoutArchiveSaysSoAndCleansUp) {
    const ToolRun run = runInRoot("Narvi /S");
    EXPECT_EQ(run.status, 1);
    // Narvi run without an appended archive reports it and exits with 1, still leaving the
    // temporary folder empty.
    EXPECT_NE(run.output.find("It's a not Narv ZIP archive!"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_empty(host(platform::currentSystemRoot().tempDir())));
    const ToolRun help = runTool(binDir() + "/Narvi --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("3 cancelled while copying"), std::string::npos) << help.output;
}

TEST_F(InstallerE2E, CopyNeverWritesThroughLinksOutOfTheRoot) {
    // Flag 2 makes readme.txt always replaced, so the copy reaches the planted link.
    files_["Presetup/App.ins"] = scriptWith("readme.txt=\r\n", "readme.txt=,2\r\n");  // always replaced
    build();
    const std::string outside = dir_.path() + "/outside";
    fs::create_directories(outside + "/folder");
    writeFileText(outside + "/victim.txt", "keep me");
    // The destination file is a link to a file outside: the link is replaced,
    // the file it named is untouched.
    fs::create_directories(host(installDir()));
    // readme.txt is a link to a file outside the root. The install must replace the link itself
    // and leave the outside file as it was.
    fs::create_symlink(outside + "/victim.txt", host(installDir()) + "/readme.txt");
    ToolRun run = install();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFileText(outside + "/victim.txt"), "keep me");
    EXPECT_FALSE(fs::is_symlink(host(installDir()) + "/readme.txt"));
    EXPECT_EQ(readFileText(host(installDir() + "\\readme.txt")), "Read me.");
    fs::remove_all(host(installDir()));

    // A folder on the way that leads outside: the copy fails, nothing lands there.
    fs::create_directories(host(installDir()));
    // levels is a link to an outside folder. Copying into it must fail with "Can't extract file"
    // and exit code 1, with nothing written outside.
    fs::create_symlink(outside + "/folder", host(installDir()) + "/levels");
    run = install();
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Can't extract file"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_empty(outside + "/folder"));
}

TEST_F(InstallerE2E, UninstallerWithoutLogSaysSo) {
    const ToolRun none = runInRoot("UnNarvi");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.output.find("Installation log file was not specified!"), std::string::npos) << none.output;
    const ToolRun missing = runInRoot("UnNarvi 'C:\\no.log'");
    EXPECT_EQ(missing.status, 1);
    // A log path that does not exist is reported with the path as given, exiting with 1, just as a
    // missing argument is.
    EXPECT_NE(missing.output.find("Installation log file C:\\no.log not found!"), std::string::npos) << missing.output;
}

TEST_F(InstallerE2E, InstallPathIsMadeAbsoluteWithoutItsFinalBackslash) {
    // Without the folder page the install step alone cleans up the path.
    std::string config = kConfig;
    // Dropping DLG_DIR from the sequence leaves the install step as the only place that tidies the
    // /D= path.
    config.replace(config.find("DLG_WELCOME, DLG_LICENSE ,DLG_DIR,DLG_START"),
                   std::string("DLG_WELCOME, DLG_LICENSE ,DLG_DIR,DLG_START").size(), "DLG_WELCOME,DLG_START");
    files_["Presetup/Narvi.ini"] = config;
    build();
    const struct {
        const char* given;     // the /D= argument
        const char* expected;  // the folder installed into
    } cases[] = {
        {"C:\\Games\\Pirkel\\", "C:\\Games\\Pirkel"},
        {"Games\\Pirkel", "C:\\Setup\\Games\\Pirkel"},  // relative to the installer's folder
        {"C:\\", "C:\\"},                               // a drive root keeps its '\'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const std::string dir = c.expected;
        // IncludeTrailingBackslash lets one expression build paths for all three cases. "C:\"
        // already ends in a backslash and is expected to stay as it is.
        const std::string inDir = IncludeTrailingBackslash(dir);
        // The whole /D= argument is quoted so its backslashes reach the installer unchanged.
        const ToolRun run = install(std::string("'/D=") + c.given + "'");
        ASSERT_EQ(run.status, 0) << run.output << readFileText(report_);
        EXPECT_NE(readFileText(report_).find("installed into " + dir + "\n"), std::string::npos)
            << readFileText(report_);
        EXPECT_EQ(readFileText(host(inDir + "pirkel.exe")), files_["Data/pirkel.exe"]);
        const std::string log = readFileText(host(inDir + "install.log"));
        // The log lists pirkel.exe under the cleaned folder. "\r\n" in front and "=\r\n" behind
        // anchor a whole line.
        EXPECT_NE(log.find("\r\n" + inDir + "pirkel.exe=\r\n"), std::string::npos) << log;
        // What the scripts write names the same folder.
        EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Pirkel Test\\Settings\\Path", ""), dir);
        EXPECT_EQ(RegReadString("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pirkel Test"
                                "\\UninstallString",
                                ""),
                  windowsDir() + "\\UnNarvi.exe \"" + inDir + "install.log\"");
        // The uninstall entry finds the log and removes what it lists.
        const ToolRun removed = uninstall();
        // Each case uninstalls, so the next case starts with no registered program.
        EXPECT_EQ(removed.status, 0) << removed.output;
        EXPECT_FALSE(exists(inDir + "pirkel.exe"));
        EXPECT_FALSE(exists(inDir + "install.log"));
    }
}

TEST_F(InstallerE2E, UnloggedCopyStillCreatesItsFolders) {
    // Flag 1: the pattern's files and folders go unlogged, but the missing
    // folders (levels, levels\sub) are made all the same.
    files_["Presetup/App.ins"] = scriptWith("levels\\*.exp=\r\n", "levels\\*.exp=,1\r\n");
    // Flag 1 on the pattern leaves the levels files and folders out of the log, though they are
    // still copied.
    build();
    const ToolRun run = install();
    ASSERT_EQ(run.status, 0) << run.output << readFileText(report_);
    const std::string dir = installDir();
    EXPECT_EQ(readFileText(host(dir + "\\levels\\level1.exp")), files_["Data/levels/level1.exp"]);
    EXPECT_EQ(readFileText(host(dir + "\\levels\\sub\\level2.exp")), files_["Data/levels/sub/level2.exp"]);
    const std::string log = readFileText(host(dir + "\\install.log"));
    EXPECT_NE(log.find(dir + "\\pirkel.exe="), std::string::npos) << log;  // the other files are logged
    EXPECT_EQ(log.find("levels"), std::string::npos) << log;
    // So the uninstaller leaves them where they are.
    ASSERT_EQ(uninstall().status, 0);
    EXPECT_FALSE(exists(dir + "\\pirkel.exe"));
    // The unlogged files are kept when the logged pirkel.exe is removed.
    EXPECT_TRUE(exists(dir + "\\levels\\sub\\level2.exp"));
}

TEST_F(InstallerE2E, FinalPageIsSkippedOnlyWhenARestartFollows) {
    const struct {
        const char* name;
        const char* configExtra;  // appended to [Config]
        const char* env;          // environment of the run
        int exitCode;
        const char* finalPage;    // the final page the run shows, or "" for none
    } cases[] = {
        {"plain install", "", "", 0, "DLG_FINISH"},
        {"restart follows", "NeedReboot=1\r\n", "", 4, ""},
        {"cancelled before install", "NeedReboot=1\r\n", "PIRKEL_PAGES=DLG_START=cancel PIRKEL_ANSWERS=yes", 2,
         "DLG_NOTFINISH"},
        // A confirmed Cancel after the install: not finished, and no restart.
        {"cancelled after install", "NeedReboot=1\r\n", "PIRKEL_PAGES=DLG_REBOOT=cancel PIRKEL_ANSWERS=yes", 1,
         "DLG_NOTFINISH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files_["Presetup/Narvi.ini"] = configWith(c.configExtra);
        build();
        const ToolRun run = install("", c.env);
        const std::string report = readFileText(report_);
        EXPECT_EQ(run.status, c.exitCode) << run.output << report;
        const std::string finalPage = c.finalPage;
        // Each final page must appear exactly when it is the case's expected one. An empty
        // expected page matches neither, as in the restart case.
        for (const std::string page : {"DLG_FINISH", "DLG_NOTFINISH"})
            EXPECT_EQ(report.find("page " + page + "\n") != std::string::npos, page == finalPage) << page << "\n"
                                                                                               << report;
        EXPECT_NE(report.find("exit " + std::to_string(c.exitCode)), std::string::npos) << report;
        // The uninstall runs only when a log exists, then the folder is removed, so the next case
        // starts clean.
        if (exists(installDir() + "\\install.log")) uninstall();
        fs::remove_all(host(installDir()));
    }
}

}  // namespace
