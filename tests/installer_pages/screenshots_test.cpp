// Pictures of every page, the smaller dialogs and the main window, in English,
// Hungarian and (for a few pages) Russian, for people to look at. Written only
// when PIRKEL_SCREENSHOT_DIR names a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "installer/Common.h"
#include "installer/Dialogs.h"
#include "installer/MainWindow.h"
#include "platform/dialogs/dialog_driver.h"
#include "platform/png/png_file.h"
#include "tests/installer_pages/page_fixture.h"

namespace {

using platform::Dialog;

class Screenshots : public page_testing::PageFixture {
protected:
    // Skips before PageFixture::SetUp runs, so without the variable no setup is prepared and
    // nothing is written.
    void SetUp() override {
        const char* dir = std::getenv("PIRKEL_SCREENSHOT_DIR");
        if (dir == nullptr || dir[0] == '\0') GTEST_SKIP() << "PIRKEL_SCREENSHOT_DIR not set";
        dir_ = dir;
        std::filesystem::create_directories(dir_);
        PageFixture::SetUp();
    }
    // Every dialog shown is pictured and closed.
    void captureDialogs(const std::string& prefix) {
        // Registered once per language. Each dialog shown is handled a tenth of a second later
        // through page_testing::later, once it has appeared.
        DialogState().OnDialogShown = [this, prefix](Dialog& dialog, const std::string& name) {
            page_testing::later([this, &dialog, prefix, name] {
                // The progress page gets a sample action text and bars at 65 and 30, so its
                // picture shows progress.
                if (name == "DLG_PROGRESS") {
                    dialog.setText(106, FormatMessageText(GetLangString("DLG_PROGRESS", 202), "pirkel.exe"));
                    dialog.setProgress(107, 65);
                    dialog.setProgress(109, 30);
                }
                platform::settle(0.2);
                EXPECT_TRUE(platform::saveDialogPicture(dialog, dir_ + "/" + prefix + "-" + name + ".png")) << name;
                // On the welcome page the whole screen is also grabbed with ImageMagick's import
                // command, with its errors discarded.
                if (name == "DLG_WELCOME")
                    std::system(("import -window root " + dir_ + "/" + prefix + "-screen.png 2>/dev/null").c_str());
                // Pages named DLG_ go on with Next, which moves each sequence forward. The
                // version-conflict, input and folder dialogs, and any dialog not named DLG_, are
                // cancelled.
                dialog.end(name.compare(0, 4, "DLG_") == 0 && name != "DLG_VERSIONCONFLICT" &&
                                   name != "DLG_INPUTQUERYSTR" && name != "DLG_BROWSEFOLDER"
                               ? kPageNext
                               : platform::kIdCancel);
            }, 0.1);
        };
    }
    std::string dir_;
};

TEST_F(Screenshots, EveryPageAndTheMainWindow) {
    const struct {
        const char* code;
        const char* pages;  // comma-separated; empty: all
    } languages[] = {{"Enu", ""}, {"Hun", ""}, {"Rus", "DLG_WELCOME,DLG_LANGUAGE,DLG_DIR,DLG_START"}};
    for (const auto& language : languages) {
        prepareSetup(language.code);
        ASSERT_TRUE(CreateMainWindow());
        MainWindow()->SetCaption(CommonState().ProgramName);
        MainWindow()->ShowMaximized();
        // The main window's picture is converted to RGBA and written with 4 bytes per pixel.
        const platform::DialogImage picture = ToDialogImage(MainWindow()->Picture());
        ASSERT_TRUE(platform::writePngFile(dir_ + "/" + language.code + "-main-window.png", picture.rgba.data(),
                                           picture.width, picture.height, 4));
        captureDialogs(language.code);
        TStrings pages = SplitTrimmed(language.pages, ',');
        // An empty list, or one whose first entry is empty, selects every page.
        if (pages.empty() || pages.front().empty())
            pages = {"DLG_WELCOME", "DLG_LANGUAGE", "DLG_LICENSE", "DLG_README", "DLG_DIR", "DLG_GROUP",
                     "DLG_START", "DLG_PROGRESS", "DLG_REBOOT", "DLG_FINISH", "DLG_NOTFINISH"};
        DialogState().NeedReboot = true;
        for (const std::string& page : pages) {
            // Reset before each page, so every run starts without a copy thread.
            DialogState().CopyThread = {};
            RunSequence({"DLG_WELCOME", page});  // not the first page: Back shows
        }
        // The smaller dialogs are pictured only for languages that show every page.
        if (std::string(language.pages).empty()) {
            std::string path = "C:\\Program Files";
            BrowseForFolder(nullptr, GetLangString("DLG_DIR", 200), GetLangString("DLG_DIR", 201), true, path);
            std::string name = "Pirkel";
            InputQuery(nullptr, GetLangString("DLG_DIR", 205), GetLangString("DLG_DIR", 206), name);
            AskVersionConflict("C:\\WINDOWS\\SYSTEM32\\ogg.dll");
            // The message dialog is pictured here directly, then hidden and destroyed before the
            // main window goes.
            ShowMessageDialog(GetMessage(2), 0);
            platform::settle(0.2);
            EXPECT_TRUE(platform::saveDialogPicture(*MessageDialog(), dir_ + "/" + language.code + "-DLG_MESSAGE.png"));
            HideMessageDialog();
            DestroyMessageDialog();
        }
        DestroyMainWindow();
    }
}

}  // namespace
