// A wizard page takes its caption, title and control texts from the language
// file, and every %Name% reference left in a control is expanded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "installer/Common.h"
#include "installer/Localize.h"
#include "installer_common/nvIniFile.h"
#include "installer_common/nvUtils.h"
#include "platform/dialogs/dialog.h"
#include "tests/common/test_support.h"

namespace {

// Controls 100 and 102 carry %Name% references and the caption is set, so the tests can tell
// language texts from resource texts.
platform::DialogTemplate pageTemplate() {
    platform::DialogTemplate t;
    t.resourceId = 200;
    t.caption = "Resource caption";
    t.width = 200;
    t.height = 100;
    t.codePage = 1252;
    t.controls = {
        {100, platform::ControlKind::Static, "Welcome to %ProgramName%", 5, 5, 190, 10},
        {101, platform::ControlKind::Static, "resource text", 5, 20, 190, 10},
        {102, platform::ControlKind::Static, "Install into %InstallPath%", 5, 35, 190, 10},
        {103, platform::ControlKind::PushButton, "&Next", 140, 80, 50, 14},
    };
    return t;
}

class Localize : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialogs need a display; without one, each test here is skipped rather than failed.
        if (!platform::dialogDisplayAvailable()) GTEST_SKIP() << "no display";
        // The common state is global, so each test starts and ends with a fresh default.
        CommonState() = TCommonState{};
        TCommonState& s = CommonState();
        s.LangStr = "Enu";
        s.LangFile = "C:\\Lang\\Enu.lng";
        s.Variables = {"ProgramName=Pirkel", "InstallPath=C:\\Games\\Pirkel"};
        // The folder of the language file must exist on the host before writeLanguage writes into
        // it.
        std::filesystem::create_directories(HostPath("C:\\Lang"));
    }
    void TearDown() override {
        IniCloseAll();
        CommonState() = TCommonState{};
    }
    void writeLanguage(const std::string& text) {
        // Open INI files are closed before the language file is rewritten, so a later read cannot
        // be served from the old text.
        IniCloseAll();
        std::ofstream(HostPath(CommonState().LangFile), std::ios::binary) << text;
    }
    testing_support::TempSystemRoot root;
};

TEST_F(Localize, PageSectionOverridesDialogsAndReferencesExpand) {
    // Keys 101 and 103 appear in both [Dialogs] and [Welcome]; the expected texts show the page
    // section applied last and '||' turned into a line break.
    writeLanguage(
        "[Dialogs]\r\nCaption=%ProgramName% Setup\r\nTitle=General title\r\n103=&Next >\r\n101=from dialogs\r\n"
        "[Welcome]\r\nTitle=Hello from %ProgramName%\r\n101=from the page||second line\r\n");
    platform::Dialog page(pageTemplate());
    const std::string title = LocalizeDialog(page, "Welcome");
    EXPECT_EQ(page.caption(), "Pirkel Setup") << "the [Dialogs] caption when the page has none";
    EXPECT_EQ(title, "Hello from Pirkel") << "the page's own title wins";
    EXPECT_EQ(page.text(101), "from the page\rsecond line") << "the page section comes after [Dialogs]";
    EXPECT_EQ(page.text(103), "&Next >");
    EXPECT_EQ(page.text(102), "Install into C:\\Games\\Pirkel") << "references in resource texts expand";
}

TEST_F(Localize, WithoutLanguageTextsThePageKeepsItsOwn) {
    // A language file with neither [Dialogs] nor [Welcome] leaves the resource texts in place,
    // apart from expanding their references.
    writeLanguage("[Other]\r\n1=x\r\n");
    platform::Dialog page(pageTemplate());
    const std::string title = LocalizeDialog(page, "Welcome");
    EXPECT_EQ(page.caption(), "Resource caption") << "an empty caption changes nothing";
    EXPECT_EQ(title, "Welcome to Pirkel") << "the title is control 100's text, expanded";
    EXPECT_EQ(page.text(101), "resource text");
}

}  // namespace
