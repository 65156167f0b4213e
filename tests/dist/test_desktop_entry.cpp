// The installed game's desktop entry: Exec quoting as the desktop entry
// format asks, and the entry and icon written and removed below the XDG data
// folder by the command the installer and the uninstaller run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "setup_tool/desktop_entry.h"
#include "tests/common/test_support.h"

namespace fs = std::filesystem;
using testing_support::readFileText;
using testing_support::runTool;
using testing_support::ToolRun;
using testing_support::writeFileText;

namespace {

TEST(DesktopEntry, ExecArgumentsAreQuotedWhereTheFormatAsks) {
    struct Case {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"/usr/games/pirkel", "/usr/games/pirkel"},
        {"/r/C:/Program Files/Pirkel/pirkel.exe", "\"/r/C:/Program Files/Pirkel/pirkel.exe\""},
        {"/a/100%/x", "/a/100%%/x"},
        {"/a b/$HOME/`x`\\\"", "\"/a b/\\$HOME/\\`x\\`\\\\\\\"\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(setup_tool::quoteExecArgument(c.argument), c.quoted) << c.argument;
}

TEST(DesktopEntry, EntryStartsTheProgramInItsFolderWithItsSystemRoot) {
    setup_tool::DesktopTarget target;
    target.program = "/home/p/root/C:/Program Files/Pirkel/pirkel.exe";
    target.folder = "/home/p/root/C:/Program Files/Pirkel";
    target.systemRoot = "/home/p/root";
    const std::string text = setup_tool::desktopEntryText(target);
    // The file format doubles the backslashes of the quoting.
    EXPECT_NE(text.find("\nExec=env PIRKEL_SYSTEM_ROOT=/home/p/root \"/home/p/root/C:/Program Files/Pirkel/pirkel.exe\"\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("\nPath=/home/p/root/C:/Program Files/Pirkel\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=pirkel\n"), std::string::npos) << text;
    target.systemRoot.clear();
    // The program path holds one backslash. Quoting makes it two, and the file format doubles them
    // again to four, so the C++ literal needs eight. With systemRoot cleared, Exec must follow the
    // newline directly, with no env prefix.
    target.program = "/opt/a\\b/pirkel";
    EXPECT_NE(setup_tool::desktopEntryText(target).find("\nExec=\"/opt/a\\\\\\\\b/pirkel\"\n"), std::string::npos)
        << setup_tool::desktopEntryText(target);
}

TEST(DesktopEntry, CommandAddsAndRemovesEntryAndIconOfTheProgramBesideIt) {
    testing_support::TempFolder dir("pirkel-xdg");
    // An installed copy: the tool and the game side by side with the data.
    const std::string app = dir.path() + "/root/C:/Program Files/Pirkel";
    fs::create_directories(app);
    // The command acts on the game beside the tool, so the built tool is copied into the fake
    // install folder next to a stub game.
    fs::copy_file(testing_support::binDir() + "/pirkel_setup", app + "/pirkel_setup.exe");
    writeFileText(app + "/pirkel.exe", "#!/bin/sh\n");
    ::chmod((app + "/pirkel.exe").c_str(), 0755);
    writeFileText(app + "/menu.dat", "x");
    // XDG_DATA_HOME decides where the entry and icon land, and PIRKEL_SYSTEM_ROOT is what Exec
    // must carry. The tool path is single-quoted in each command because it contains "Program
    // Files".
    const std::string env = "XDG_DATA_HOME='" + dir.path() + "/xdg' PIRKEL_SYSTEM_ROOT='" + dir.path() + "/root' ";
    const std::string entry = dir.path() + "/xdg/applications/pirkel.desktop";
    const std::string icon = dir.path() + "/xdg/icons/hicolor/48x48/apps/pirkel.png";

    ToolRun run = runTool(env + "'" + app + "/pirkel_setup.exe' --desktop-entry add");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string text = readFileText(entry);
    EXPECT_NE(text.find("Exec=env PIRKEL_SYSTEM_ROOT=" + dir.path() + "/root \"" + app + "/pirkel.exe\""),
              std::string::npos) << text;
    EXPECT_NE(text.find("Path=" + app + "\n"), std::string::npos) << text;
    // A PNG file's signature has the letters PNG at bytes 1 to 3.
    EXPECT_EQ(readFileText(icon).substr(1, 3), "PNG");
    // desktop-file-validate is optional, so validation runs only when it is installed.
    if (runTool("command -v desktop-file-validate").status == 0) {
        const ToolRun valid = runTool("desktop-file-validate '" + entry + "'");
        EXPECT_EQ(valid.status, 0) << valid.output;
    }

    run = runTool(env + "'" + app + "/pirkel_setup.exe' --desktop-entry remove");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(icon));
    // Removing again finds nothing to remove and succeeds.
    EXPECT_EQ(runTool(env + "'" + app + "/pirkel_setup.exe' --desktop-entry remove").status, 0);
    // An unknown action exits with status 2, apart from success.
    EXPECT_EQ(runTool(env + "'" + app + "/pirkel_setup.exe' --desktop-entry sideways").status, 2);
}

}  // namespace
