// The wizard pages driven through the dialog layer as a user would drive
// them: sequences with Back, Next and Cancel, the cancel confirmation, the
// language page, the folder page with its browser, the group page, the
// progress page during a real copy, and the smaller dialogs.
#include <gtest/gtest.h>

#include <FL/Enumerations.H>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "installer/Common.h"
#include "installer/Dialogs.h"
#include "installer/MainWindow.h"
#include "installer_common/nvFileUtils.h"
#include "installer_common/nvUtils.h"
#include "platform/dialogs/dialog_driver.h"
#include "platform/text/codepage.h"
#include "tests/installer_pages/page_fixture.h"

namespace {

using page_testing::PageFixture;
using page_testing::Step;
using platform::Dialog;
using platform::MsgAnswer;

// A text in the code page the installer keeps it in.
std::string cp(const std::string& utf8, int codePage) { return platform::utf8ToCodePage(utf8, codePage); }

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The Windows code page of the list's language entry `code`.
int entryOf(Dialog& page, const std::string& code) {
    // Returns the row index of the language, not a code page, or -1 when no row matches. Each
    // row's item data indexes DialogState().LanguageList, and the name of that list line is
    // compared with code by SameText.
    const TStrings& list = DialogState().LanguageList;
    for (int i = 0; i < page.itemCount(106); ++i)
        if (SameText(LineName(list[static_cast<size_t>(page.itemData(106, i))]), code)) return i;
    return -1;
}

// Adds nothing to PageFixture; it only gives these tests their own suite name.
class Pages : public PageFixture {};

// RunSequence returns true when the last page ends with Next. It returns false when the set-up is
// cancelled or a page cannot be shown.
TEST_F(Pages, OnePageSequenceHasNoBackAndEnterFinishesIt) {
    prepareSetup();
    // A single page is both first and last, so Back is hidden and Next has the focus. Enter
    // therefore presses Next.
    script({{"DLG_START", [](Dialog& page) {
                 EXPECT_FALSE(page.isVisible(kPageBack)) << "the first page hides Back";
                 EXPECT_EQ(page.focusedId(), kPageNext);
                 platform::pressKey(page, FL_Enter);
             }}});
    EXPECT_TRUE(RunSequence({"DLG_START"}));
    // With no pages nothing is shown, and the script is not consumed.
    EXPECT_TRUE(RunSequence(TStrings{})) << "an empty sequence succeeds at once";
}

TEST_F(Pages, BackNextAndCancelAnsweredNoThenYes) {
    prepareSetup();
    // The three answers are used in order by the three questions below: Cancel gets No, the close
    // button gets No, and Esc gets Yes.
    answer({MsgAnswer::No, MsgAnswer::No, MsgAnswer::Yes});
    script({
        {"DLG_WELCOME", [](Dialog& page) { platform::clickControl(page, kPageNext); }},
        {"DLG_START",
         [](Dialog& page) {
             EXPECT_TRUE(page.isVisible(kPageBack));
             platform::clickControl(page, kPageBack);
         }},
        {"DLG_WELCOME",
         [](Dialog& page) {
             EXPECT_FALSE(page.isVisible(kPageBack)) << "back on the first page";
             platform::clickControl(page, kPageNext);
         }},
        {"DLG_START",
         [](Dialog& page) {
             // Every way of cancelling asks the same question through the message box backend.
             // Only a Yes ends the page, and then the whole sequence returns false.
             platform::clickControl(page, kPageCancel);
             EXPECT_FALSE(page.ended()) << "Cancel answered No keeps the page";
             platform::clickCloseButton(page);
             EXPECT_FALSE(page.ended()) << "the close button asks too";
             platform::pressKey(page, FL_Escape);
             EXPECT_TRUE(page.ended()) << "Esc answered Yes ends it";
         }},
    });
    EXPECT_FALSE(RunSequence({"DLG_WELCOME", "DLG_START"}));
    ASSERT_EQ(questions_.size(), 3u);
    // questions_ holds the message texts in UTF-8, so the English question is compared as a plain
    // literal.
    EXPECT_EQ(questions_[0], "The Pirkel is not completely installed on your computer.\nDo you want to abort setup?");
}

TEST_F(Pages, LanguageChosenOnBackRelocalisesTheOtherPages) {
    prepareSetup();
    // The single Yes is used by the Cancel on DLG_START. No earlier step asks a question.
    answer({MsgAnswer::Yes});
    script({
        {"DLG_WELCOME",
         [](Dialog& page) {
             EXPECT_TRUE(startsWith(page.text(105), "Welcome to the Pirkel setup program"));
             platform::clickControl(page, kPageNext);
         }},
        {"DLG_LANGUAGE",
         [](Dialog& page) {
             // prepareSetup writes the language files that fill this list, and there are three of
             // them.
             ASSERT_EQ(page.itemCount(106), 3);
             EXPECT_EQ(page.selection(106), entryOf(page, "Enu")) << "the current language is selected";
             EXPECT_EQ(page.focusedId(), 106);
             // Going Back after choosing Hun returns to the welcome page, which is now built from
             // the Hungarian texts. This shows that the choice takes effect before Next.
             platform::chooseItem(page, 106, entryOf(page, "Hun"));
             platform::clickControl(page, kPageBack);
         }},
        {"DLG_WELCOME",
         [](Dialog& page) {
             // The Hungarian dialog template has code page 1250. Its texts are kept in that code
             // page, so the expected strings are converted with cp() before they are compared.
             EXPECT_EQ(page.dialogTemplate().codePage, 1250);
             EXPECT_EQ(page.caption(), cp("Pirkel telepítő", 1250));
             EXPECT_TRUE(startsWith(page.text(105), cp("Üdvözli a Pirkel telepítőprogramja", 1250)));
             // toHost converts the button text out of the page's code page, so it can be compared
             // with a UTF-8 literal.
             EXPECT_EQ(page.toHost(page.text(kPageNext)), "&Tovább >");
             platform::clickControl(page, kPageNext);
         }},
        {"DLG_LANGUAGE",
         [](Dialog& page) {
             EXPECT_EQ(page.selection(106), entryOf(page, "Hun"));
             EXPECT_EQ(page.text(105), cp("Válassza ki a telepítés nyelvét:", 1250));
             platform::clickControl(page, kPageNext);
         }},
        {"DLG_START",
         [](Dialog& page) {
             EXPECT_TRUE(startsWith(page.text(105), cp("Minden kész a Pirkel telepítéséhez.", 1250)));
             platform::clickControl(page, kPageCancel);
         }},
    });
    EXPECT_FALSE(RunSequence({"DLG_WELCOME", "DLG_LANGUAGE", "DLG_START"}));
    // The Cancel ends the set-up, but the language chosen earlier stays in CommonState.
    EXPECT_EQ(CommonState().LangStr, "Hun");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], "A Pirkel nincs teljesen telepítve a számítógépére.\nMegszakítja a telepítést?")
        << "the question in the new language";
}

// A language change rebuilds the variables; what the folder and group pages
// stored before stays.
TEST_F(Pages, ChoicesOfEarlierPagesSurviveALanguageChange) {
    prepareSetup();
    script({
        {"DLG_DIR",
         [](Dialog& page) {
             // Values typed on these pages are stored as variables when Next is pressed. They must
             // still be there after DLG_LANGUAGE rebuilds the variables.
             page.setText(106, "C:\\Games\\Ant");
             platform::clickControl(page, kPageNext);
         }},
        {"DLG_GROUP",
         [](Dialog& page) {
             EXPECT_EQ(page.text(106), "Pirkel") << "from [Variables]";
             page.setText(106, "Ants");
             platform::clickControl(page, kPageNext);
         }},
        {"DLG_LANGUAGE",
         [](Dialog& page) {
             platform::chooseItem(page, 106, entryOf(page, "Rus"));
             platform::clickControl(page, kPageNext);
         }},
    });
    EXPECT_TRUE(RunSequence({"DLG_DIR", "DLG_GROUP", "DLG_LANGUAGE"}));
    EXPECT_EQ(GetVariable("InstallPath"), "C:\\Games\\Ant");
    EXPECT_EQ(GetVariable("ProgramGroup"), "Ants");
    // Choosing Rus also changes the font charset to the value that language sets, which is 204.
    EXPECT_EQ(CommonState().FontCharset, 204);
}

TEST_F(Pages, FolderPageStoresThePathWithoutTrailingBackslash) {
    prepareSetup();
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"C:\\Games\\Pirkel\\", "C:\\Games\\Pirkel"},
        {"C:\\Games\\Pirkel", "C:\\Games\\Pirkel"},
        {"C:\\", "C:\\"},
    };
    for (const Case& c : cases) {
        // The value is reset on each pass, so every case starts from the same expanded path.
        // Without the reset, the previous case's stored value would be shown.
        CommonState().InstallPath = "%ProgramFiles%\\Pirkel";
        script({{"DLG_DIR", [&c](Dialog& page) {
                     EXPECT_EQ(page.text(106), "C:\\Program Files\\Pirkel") << "the install path, expanded";
                     EXPECT_EQ(page.focusedId(), 106);
                     // An empty folder field blocks Next; the page stays open and no question is
                     // asked.
                     page.setText(106, "");
                     platform::clickControl(page, kPageNext);
                     EXPECT_FALSE(page.ended()) << "Next waits while the folder is empty";
                     page.setText(106, c.typed);
                     platform::clickControl(page, kPageNext);
                 }}});
        EXPECT_TRUE(RunSequence({"DLG_DIR"}));
        EXPECT_EQ(CommonState().InstallPath, c.stored) << c.typed;
        EXPECT_EQ(GetVariable("InstallPath"), c.stored) << c.typed;
    }
}

// An entry of the browser's folder tree without its indent.
std::string folderAt(Dialog& browser, int index) {
    // The tree shows depth by leading spaces. Removing them leaves the bare folder name, and an
    // entry made only of spaces gives an empty string.
    const std::string text = browser.itemText(101, index);
    const size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

std::string selectedFolder(Dialog& browser) { return folderAt(browser, browser.selection(101)); }

// Gives the first row with that bare name, or -1 if there is none.
int findFolder(Dialog& browser, const std::string& name) {
    for (int i = 0; i < browser.itemCount(101); ++i)
        if (folderAt(browser, i) == name) return i;
    return -1;
}

// A click on Browse returns when the browser (and whatever it opened) has
// closed, so one step of the folder page covers the whole browse.
TEST_F(Pages, BrowserCreatesAFolderAndOpensAgainWithItSelected) {
    prepareSetup();
    // The sibling folder "Old" must exist so the browser can list it next to the new folder.
    ASSERT_TRUE(ForceDirectories("C:\\Games\\Old"));
    script({
        {"DLG_DIR",
         [](Dialog& page) {
             // Neither Missing nor Deeper exists. The browser opens on the nearest existing
             // parent, which is Games.
             page.setText(106, "C:\\Games\\Missing\\Deeper");
             // This first Browse click uses the next three steps in script order: the browser, the
             // name query it opens, and the browser opened again after the folder is created. OK
             // in that last browser puts the new path into the edit.
             platform::clickControl(page, 107);
             EXPECT_EQ(page.text(106), "C:\\Games\\New Folder");
             // The second click uses the last browser step, which cancels. The edit keeps the path
             // chosen before.
             platform::clickControl(page, 107);
             EXPECT_EQ(page.text(106), "C:\\Games\\New Folder") << "Cancel leaves the path";
             platform::clickControl(page, kPageNext);
         }},
        {"DLG_BROWSEFOLDER",
         [](Dialog& browser) {
             EXPECT_EQ(browser.caption(), "Select directory");
             EXPECT_EQ(browser.text(100), "Select installation directory:");
             EXPECT_EQ(selectedFolder(browser), "Games") << "the nearest existing folder";
             EXPECT_TRUE(browser.isEnabled(102));
             platform::clickControl(browser, 102);
         }},
        {"DLG_INPUTQUERYSTR",
         [](Dialog& query) {
             EXPECT_EQ(query.caption(), "Create directory");
             EXPECT_EQ(query.text(100), "Name");
             EXPECT_EQ(query.text(102), "OK");
             EXPECT_EQ(query.text(103), "Cancel");
             query.setText(101, "New Folder");
             // Sends the OK command straight to the dialog rather than clicking the button.
             query.sendCommand(102);
         }},
        {"DLG_BROWSEFOLDER",
         [](Dialog& browser) {
             EXPECT_EQ(selectedFolder(browser), "New Folder") << "opened again on the new folder";
             EXPECT_GE(findFolder(browser, "Old"), 0) << "beside its sibling";
             platform::clickControl(browser, platform::kIdOk);
         }},
        {"DLG_BROWSEFOLDER",
         [](Dialog& browser) {
             platform::chooseItem(browser, 101, findFolder(browser, "Old"));
             EXPECT_EQ(selectedFolder(browser), "Old");
             // Row 0 is the root of the tree, "My Computer". Selecting it disables OK and the
             // create button (102), because no folder can be chosen or created there.
             platform::chooseItem(browser, 101, 0);
             EXPECT_EQ(selectedFolder(browser), "My Computer");
             EXPECT_FALSE(browser.isEnabled(platform::kIdOk)) << "My Computer is no folder";
             EXPECT_FALSE(browser.isEnabled(102));
             platform::clickControl(browser, platform::kIdCancel);
         }},
    });
    EXPECT_TRUE(RunSequence({"DLG_DIR"}));
    EXPECT_TRUE(std::filesystem::is_directory(host("C:\\Games\\New Folder")));
    EXPECT_EQ(CommonState().InstallPath, "C:\\Games\\New Folder");
}

TEST_F(Pages, GroupPageListsTheProgramFolders) {
    prepareSetup();
    // Both variables hold Windows paths. The folders below are created on the host through
    // ForceDirectories.
    const std::string mine = GetVariable("ProgramsMenu"), common = GetVariable("CommonProgramsMenu");
    ASSERT_FALSE(mine.empty());
    ForceDirectories(mine + "\\Games");
    ForceDirectories(mine + "\\Tools");
    ForceDirectories(common + "\\Games");
    TStrings expected;
    // Builds the expected list the way the test assumes the page builds it. The common menu's
    // subfolders come first, then the user's folders whose names are not listed yet. So "Games",
    // which is in both menus, appears only once.
    for (const std::string& folder : {common, mine})
        for (const auto& e : std::filesystem::directory_iterator(host(folder)))
            if (e.is_directory() && std::find(expected.begin(), expected.end(), e.path().filename().string()) ==
                                        expected.end())
                expected.push_back(e.path().filename().string());
    script({{"DLG_GROUP", [&expected](Dialog& page) {
                 TStrings listed;
                 for (int i = 0; i < page.itemCount(107); ++i) listed.push_back(page.itemText(107, i));
                 EXPECT_EQ(listed, expected) << "common folders first, then the user's not yet listed";
                 platform::chooseItem(page, 107, page.findItem(107, "Tools"));
                 EXPECT_EQ(page.text(106), "Tools") << "a chosen entry goes into the edit";
                 platform::clickControl(page, kPageNext);
             }}});
    EXPECT_TRUE(RunSequence({"DLG_GROUP"}));
    EXPECT_EQ(GetVariable("ProgramGroup"), "Tools");

    // Without a folder variable the list has no names from anywhere else.
    SetVariable("CommonProgramsMenu", "");
    SetVariable("ProgramsMenu", "");
    script({{"DLG_GROUP", [](Dialog& page) {
                 EXPECT_EQ(page.itemCount(107), 0);
                 platform::clickControl(page, kPageNext);
             }}});
    EXPECT_TRUE(RunSequence({"DLG_GROUP"}));
}

// The installation's copy thread as the progress page sees it: it starts
// suspended, copies real files in chunks, keeps both bars' state for the
// page's Poll, and says when it has finished (the page then ends with Next).
class CopyThread {
public:
    // total_ is the sum of all source sizes and is used for the total bar. The four hooks capture
    // this, so the object must stay alive for as long as the page can call them.
    CopyThread(TStrings sources, std::string folder) : sources_(std::move(sources)), folder_(std::move(folder)) {
        for (const std::string& s : sources_) total_ += FileSize(s);
        DialogState().CopyThread.Resume = [this] { resume(); };
        DialogState().CopyThread.Suspend = [this] { suspend(); };
        DialogState().CopyThread.Cancel = [this] { cancel_ = true; };
        // Poll copies all four values under the one lock. The page therefore never sees an action
        // line and bars taken from different moments.
        DialogState().CopyThread.Poll = [this](TProgressView& view) {
            std::lock_guard<std::mutex> lock(mutex_);
            view.Action = action_;
            view.FilePercent = filePercent_;
            view.TotalPercent = totalPercent_;
            view.Finished = finished_;
        };
    }
    // The copy thread captures this, so the destructor waits for it to finish before the members
    // go away.
    ~CopyThread() {
        if (thread_.joinable()) thread_.join();
    }
    bool completed() const { return completed_; }
    int suspensions() const { return suspensions_; }

private:
    // The page calls resume first to start the copy and later to release a hold. The thread is
    // created only on the first call; after that, joinable() is true and the call only opens the
    // gate.
    void resume() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
        gate_.notify_all();
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    // suspensions_ counts every hold. The cancel test expects one hold for each question it
    // answers.
    void suspend() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = true;
        ++suspensions_;
    }
    // Waits while the page holds the thread; false once cancelled.
    bool goOn() {
        // While held_ is set, the copy blocks here. A cancel made during a hold is only noticed
        // after the page resumes the thread and the wait returns.
        std::unique_lock<std::mutex> lock(mutex_);
        gate_.wait(lock, [this] { return !held_; });
        return !cancel_;
    }
    // Runs on the copy thread. It checks the gate before each file and inside each progress
    // callback, so a hold or a cancel takes effect within one chunk.
    void run() {
        int64_t done = 0;
        bool ok = true;
        for (const std::string& source : sources_) {
            if (!goOn()) {
                ok = false;
                break;
            }
            // The file name is the part after the last backslash. If a source has no backslash,
            // npos + 1 wraps to 0 and the whole string is used.
            const std::string name = source.substr(source.find_last_of('\\') + 1);
            // Passing -1 for the bars changes only the action line. The bars keep their previous
            // values until the first chunk is reported.
            report(FormatMessageText(GetLangString("DLG_PROGRESS", 202), name), -1, -1);
            const int64_t before = done;
            // The progress callback works out both bars from bytes. For example, with three 3 MiB
            // files, 1.5 MiB into the second file gives done = 4.5 MiB, so the file bar is 50 and
            // the total bar is 4.5/9, also 50. max(…, 1) keeps empty files from dividing by zero.
            ok = CopyFileWithProgress(
                source, folder_ + "\\" + name,
                [&](const std::string&, const std::string&, int64_t, int64_t size, int64_t copied) {
                    done = before + copied;
                    report("", static_cast<int>(copied * 100 / std::max<int64_t>(size, 1)),
                           static_cast<int>(done * 100 / std::max<int64_t>(total_, 1)));
                    // The short pause per chunk keeps the copy slow enough for the timer samples
                    // to see values between 0 and 100.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    // Returning false makes CopyFileWithProgress stop. After a cancel the copy
                    // therefore ends part-way through the file.
                    return goOn();
                },
                false);
            if (!ok) break;
        }
        // completed_ is set before finished_. By the time the page sees Finished and ends,
        // completed() already has its final value.
        completed_ = ok;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    // An action line (when not empty) and the bars (when not negative).
    void report(const std::string& action, int file, int total) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!action.empty()) action_ = action;
        if (total >= 0) {
            filePercent_ = file;
            totalPercent_ = total;
        }
    }

    TStrings sources_;
    std::string folder_;
    int64_t total_ = 0;
    std::string action_;              // polled state, under mutex_
    int filePercent_ = 0, totalPercent_ = 0;
    bool finished_ = false;
    std::mutex mutex_;
    std::condition_variable gate_;
    bool held_ = false;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> completed_{false};
    std::atomic<int> suspensions_{0};
    std::thread thread_;
};

TStrings makeSources(int count, size_t bytes) {
    ForceDirectories("C:\\Source");
    TStrings names;
    for (int i = 0; i < count; ++i) {
        const std::string name = "C:\\Source\\part" + std::to_string(i) + ".dat";
        // Each file is filled with a different letter, so copies of different sources never have
        // the same content. HostPath turns the Windows name into the file on the host.
        testing_support::writeFileText(HostPath(name), std::string(bytes, static_cast<char>('a' + i)));
        names.push_back(name);
    }
    return names;
}

TEST_F(Pages, ProgressBarsMoveDuringARealCopy) {
    prepareSetup();
    // Clears any hooks left over before the constructor installs this test's hooks.
    DialogState().CopyThread = {};
    ForceDirectories("C:\\Target");
    // Three files of 3 << 20 = 3,145,728 bytes each, so the total is 9 MiB.
    CopyThread thread(makeSources(3, 3 << 20), "C:\\Target");
    page_testing::ProgressWatch watch;
    script({{"DLG_PROGRESS", [&](Dialog& page) {
                 EXPECT_FALSE(page.hasControl(kPageBack));
                 EXPECT_FALSE(page.hasControl(kPageNext));
                 // The progress page has neither Back nor Next. Only the copy thread's Finished
                 // flag ends it, and the watch samples it until then.
                 watch.start(page);
             }}});
    EXPECT_TRUE(RunSequence({"DLG_PROGRESS"})) << "the thread ends the page with Next";
    // Sampling stops only after RunSequence has returned and the page is gone.
    watch.stop();
    EXPECT_TRUE(thread.completed());
    const std::vector<int>& values = watch.totals;
    ASSERT_FALSE(values.empty());
    int distinct = 0, between = 0;
    // Every sample is compared with the one before it. The total must never fall, must change at
    // least three times, and must be strictly between 0 and 100 at least once.
    for (size_t i = 1; i < values.size(); ++i) {
        EXPECT_GE(values[i], values[i - 1]) << "the total bar never goes back";
        if (values[i] != values[i - 1]) ++distinct;
        if (values[i] > 0 && values[i] < 100) ++between;
    }
    EXPECT_GE(distinct, 3) << "the bar moved while the files were copied";
    EXPECT_GT(between, 0);
    EXPECT_TRUE(startsWith(watch.action, "Copying part")) << watch.action;
    EXPECT_EQ(FileSize("C:\\Target\\part2.dat"), 3 << 20);
}

TEST_F(Pages, CancelDuringTheCopyHoldsTheThreadAndYesStopsIt) {
    prepareSetup();
    ForceDirectories("C:\\Target");
    // Four files of 4 MiB each, so the copy is still running when Cancel is pressed.
    CopyThread thread(makeSources(4, 4 << 20), "C:\\Target");
    answer({MsgAnswer::No, MsgAnswer::Yes});
    script({{"DLG_PROGRESS", [](Dialog& page) {
                 // Waits 50 ms so the thread has started copying before the first Cancel.
                 platform::waitDialogEvents(0.05);
                 // While the question is open, the page holds the thread. After the No answer it
                 // resumes it.
                 platform::clickControl(page, kPageCancel);
                 EXPECT_FALSE(page.ended()) << "No: the copy goes on";
                 // After the Yes answer, the page calls the Cancel hook and then resumes the
                 // thread. goOn returns false, run ends with completed_ false, and Finished ends
                 // the page with Next, so RunSequence still returns true.
                 platform::clickControl(page, kPageCancel);
                 EXPECT_FALSE(page.ended()) << "Yes only sets the flag; the thread ends the page";
             }}});
    EXPECT_TRUE(RunSequence({"DLG_PROGRESS"}));
    EXPECT_FALSE(thread.completed()) << "the copy stopped";
    EXPECT_EQ(thread.suspensions(), 2) << "held during each question";
    // The copy was stopped before the last file was complete.
    EXPECT_LT(FileSize("C:\\Target\\part3.dat"), 4 << 20);
}

TEST_F(Pages, RebootFinishAndNotFinishPages) {
    prepareSetup();
    // The reboot page is used with NeedReboot set. Its first choice (106) starts checked.
    DialogState().NeedReboot = true;
    script({{"DLG_REBOOT", [](Dialog& page) {
                 EXPECT_TRUE(page.isChecked(106));
                 EXPECT_FALSE(page.isChecked(107));
                 // Choosing 107 and then Next clears NeedReboot.
                 platform::clickControl(page, 107);
                 platform::clickControl(page, kPageNext);
             }}});
    EXPECT_TRUE(RunSequence({"DLG_REBOOT"}));
    EXPECT_FALSE(DialogState().NeedReboot);

    // With ConfirmCancel off, Esc ends the page without asking. The sequence then returns false,
    // and questions_ stays empty.
    DialogState().ConfirmCancel = false;  // the final dialog
    script({
        {"DLG_FINISH",
         [](Dialog& page) {
             EXPECT_EQ(page.focusedId(), 104);
             // The finish text uses bare carriage returns, so the expected literal contains
             // "\r\r".
             EXPECT_EQ(page.text(106),
                       "Pirkel has been successfully installed.\r\rPress the OK button to exit Setup program.");
             platform::pressKey(page, FL_Escape);
         }},
        {"DLG_FINISH", [](Dialog& page) { platform::clickControl(page, 104); }},
        {"DLG_NOTFINISH", [](Dialog& page) { platform::pressKey(page, FL_Enter); }},
    });
    EXPECT_FALSE(RunSequence({"DLG_FINISH"})) << "Esc closes without a question";
    EXPECT_TRUE(RunSequence({"DLG_FINISH"}));
    EXPECT_TRUE(RunSequence({"DLG_NOTFINISH"}));
    EXPECT_TRUE(questions_.empty());
}

TEST_F(Pages, LicenseNoEndsWithoutTheQuestionButClosingAsks) {
    prepareSetup();
    answer({MsgAnswer::Yes});
    script({
        {"DLG_LICENSE",
         [](Dialog& page) {
             EXPECT_EQ(page.text(106), "License terms of the test.\r\n");
             // On the license page, Next is labelled Yes.
             EXPECT_EQ(page.text(kPageNext), "&Yes");
             // On this page Cancel ends the set-up without a question. The close button still
             // asks, and that question uses the single Yes answer.
             platform::clickControl(page, kPageCancel);
         }},
        {"DLG_LICENSE", [](Dialog& page) { platform::clickCloseButton(page); }},
    });
    EXPECT_FALSE(RunSequence({"DLG_LICENSE"}));
    EXPECT_TRUE(questions_.empty()) << "No ends the set-up at once";
    EXPECT_FALSE(RunSequence({"DLG_LICENSE"}));
    EXPECT_EQ(questions_.size(), 1u);
}

TEST_F(Pages, ReadmeOfTheLanguageElseTheCommonOne) {
    // With Hungarian set, the page looks for Readme.Hun before the common Readme.txt.
    prepareSetup("Hun");
    testing_support::writeFileText(host("C:\\Setup\\Readme.Hun"), cp("Olvass el!", 1250));
    script({
        {"DLG_README", [](Dialog& page) {
             EXPECT_EQ(page.text(106), cp("Olvass el!", 1250));
             // end() closes the page with Next directly, without clicking.
             page.end(kPageNext);
         }},
        {"DLG_README", [](Dialog& page) {
             EXPECT_TRUE(startsWith(page.text(106), "Pirkel\r\n")) << "Readme.txt";
             page.end(kPageNext);
         }},
        {"DLG_README", [](Dialog& page) {
             EXPECT_EQ(page.text(106), "") << "a missing file shows nothing";
             page.end(kPageNext);
         }},
    });
    EXPECT_TRUE(RunSequence({"DLG_README"}));
    // Enu has no file of its own here, so the page falls back to the Readme.txt that prepareSetup
    // wrote.
    SetLanguage("Enu");
    EXPECT_TRUE(RunSequence({"DLG_README"}));
    // With neither file present, the page still opens and shows an empty text.
    std::filesystem::remove(host("C:\\Setup\\Readme.txt"));
    EXPECT_TRUE(RunSequence({"DLG_README"}));
}

TEST_F(Pages, AnUnknownPageEndsTheSequence) {
    prepareSetup();
    // The unknown name stops the sequence before any dialog is shown, so DLG_START is never
    // reached.
    EXPECT_FALSE(RunSequence({"DLG_NOSUCHPAGE", "DLG_START"}));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(Pages, PagesArePlacedByTheirModes) {
    prepareSetup();
    int W = 0, H = 0;
    platform::screenSize(W, H);
    // Modes 0, 1 and 2 place the page near the start, in the centre, or near the end of the
    // screen, with a margin of one sixteenth of the screen. Any other mode, such as 7, places it
    // at 0. For example, on a 1920-wide screen with a 480-wide page, x is 120, 720, 1320 and 0.
    for (int mode : {0, 1, 2, 7}) {
        DisplaySettings().DialogPositionX = mode;
        DisplaySettings().DialogPositionY = mode;
        // Where the page is placed, read before the window system has a say.
        DialogState().OnDialogShown = [&](Dialog& page, const std::string&) {
            const int w = page.clientWidth(), h = page.clientHeight();
            const int x[] = {W / 16, (W - w) / 2, W - W / 16 - w, 0};
            const int y[] = {H / 16, (H - h) / 2, H - H / 16 - h, 0};
            const int i = mode > 2 ? 3 : mode;
            EXPECT_EQ(page.screenX(), x[i]) << "mode " << mode;
            EXPECT_EQ(page.screenY(), y[i]) << "mode " << mode;
            page_testing::later([&page] { page.end(kPageNext); }, 0.02);
        };
        EXPECT_TRUE(RunSequence({"DLG_START"}));
    }
}

TEST_F(Pages, VersionConflictAskedFromTheCopyThread) {
    prepareSetup();
    script({
        {"DLG_VERSIONCONFLICT",
         [](Dialog& dialog) {
             EXPECT_EQ(dialog.caption(), "File version conflict");
             EXPECT_TRUE(startsWith(dialog.text(101), "Copying file has the earlier version"))
                 << "the wizard buttons' texts are not applied here: " << dialog.text(101);
             EXPECT_EQ(dialog.text(103), "File name:");
             EXPECT_EQ(dialog.text(104), "ant.dll");
             EXPECT_EQ(dialog.text(106), "C:\\Program Files\\Pirkel");
             platform::clickControl(dialog, 108);
         }},
        {"DLG_VERSIONCONFLICT", [](Dialog& dialog) { platform::clickCloseButton(dialog); }},
    });
    // The dialog thread is the one that ran dialogs before.
    ShowMessageDialog("x", 0);
    HideMessageDialog();
    // Button 108 answers YesToAll. Closing the dialog with the close button answers Yes.
    for (TConflictAnswer expected : {TConflictAnswer::YesToAll, TConflictAnswer::Yes}) {
        // The question is asked from a separate thread, as the copy thread would ask it. This
        // thread keeps handling dialog events until the answer arrives or 20 s have passed.
        std::future<TConflictAnswer> asked = std::async(std::launch::async, [] {
            return AskVersionConflict("C:\\Program Files\\Pirkel\\ant.dll");
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (asked.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline)
            platform::waitDialogEvents(0.02);
        ASSERT_EQ(asked.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
        EXPECT_EQ(asked.get(), expected) << "closing keeps the existing file";
    }
}

TEST_F(Pages, MessageWindowFitsItsTextAndStaysItsMinimumTime) {
    prepareSetup();
    struct Case {
        const char* text;
        int minimum, maximum;  // text control width in pixels
    };
    // The text control's width ranges from 50 to 300 pixels. A short text gets the minimum width,
    // and a text too long for one line gets the maximum.
    const Case cases[] = {
        {"Hi", 50, 50},
        {"Reading install information files...", 51, 299},
        {"A text much longer than any message window could show on one line of three hundred pixels", 300, 300},
    };
    int margin = -1;
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        ShowMessageDialog(c.text, 750);
        Dialog* window = MessageDialog();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isShown());
        const int width = window->controlRect(101).width;
        EXPECT_GE(width, c.minimum) << c.text;
        EXPECT_LE(width, c.maximum) << c.text;
        // The margin measured in the first case must stay the same in every later case, whatever
        // the width of the text.
        if (margin < 0) margin = window->clientWidth() - width;
        EXPECT_EQ(window->clientWidth() - width, margin) << "the window keeps its margin beside the text";
        HideMessageDialog();
        EXPECT_FALSE(window->isShown());
        // HideMessageDialog does not return before the 750 ms minimum has passed since
        // ShowMessageDialog.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(750));
    }
}

}  // namespace
