// The wizard's page driver as the set-up flow uses it: sequences share the
// set-up's state, and the progress page follows a copy job that only keeps
// counters and asks its questions through the UI thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "installer/Common.h"
#include "installer/Msg.h"
#include "installer/Setup.h"
#include "installer/WizardPages.h"
#include "platform/dialogs/dialog_driver.h"
#include "tests/installer_pages/page_fixture.h"

namespace {

using page_testing::PageFixture;
using platform::Dialog;

// A copy that counts up to its total in steps, asks one version conflict
// half way, and finishes.
class CountingJob : public TCopyJob {
public:
    // Keeps a reference, so the driver must outlive the job.
    explicit CountingJob(TPageDriver& pages) : pages_(pages) {}
    // Joins the copy thread, so the thread never outlives the members it writes to.
    ~CountingJob() override {
        if (thread_.joinable()) thread_.join();
    }
    void Start() override {
        thread_ = std::thread([this] {
            status_.AllTotal = 100;
            // Counts AllDone from 1 to 100 out of 100 and stops early once Cancel is called. Each
            // step sleeps 3 ms, so the page can sample several totals.
            for (int i = 1; i <= 100 && !cancel_; ++i) {
                while (paused_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                status_.SetAction("Copying part" + std::to_string(i / 10) + "...");
                status_.FileTotal = 10;
                // Per-file progress cycles through 1 to 9, then 0, out of 10.
                status_.FileDone = static_cast<uint64_t>(i % 10);
                status_.AllDone = static_cast<uint64_t>(i);
                // At step 50 the question is posted to the UI thread, and its answer is stored in
                // answer_.
                if (i == 50) RunOnUiThread([this] { answer_ = pages_.AskVersionConflict("ant.dll", "C:\\App"); });
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            finished_ = true;
        });
    }
    bool Finished() const override { return finished_; }
    void SetPaused(bool Paused) override { paused_ = Paused; }
    void Cancel() override { cancel_ = true; }
    TCopyStatus& Progress() override { return status_; }

    // Starts as Yes, so a final NoToAll can only have come from the dialog.
    TConflictAnswer answer_ = TConflictAnswer::Yes;

private:
    TPageDriver& pages_;
    TCopyStatus status_;
    std::thread thread_;
    // Atomic because the copy thread and the page's thread both use them.
    std::atomic<bool> finished_{false}, paused_{false}, cancel_{false};
};

class WizardDriver : public PageFixture {};

TEST_F(WizardDriver, ProgressPageFollowsTheCopyAndItsQuestion) {
    prepareSetup();
    SetUiThread();
    TWizardPageDriver pages;
    CountingJob job(pages);
    page_testing::ProgressWatch samples;
    script({
        {"DLG_PROGRESS",
         [&](Dialog& page) { samples.start(page); }},
        {"DLG_VERSIONCONFLICT",
         [](Dialog& dialog) {
             EXPECT_EQ(dialog.text(104), "ant.dll");
             EXPECT_EQ(dialog.text(106), "C:\\App");
             // Button 110 answers the question; the test expects NoToAll from it.
             platform::clickControl(dialog, 110);
         }},
    });
    // Returns once the page has closed, which the test expects only after the copy has finished.
    pages.RunProgressPage(job);
    samples.stop();
    EXPECT_TRUE(job.Finished()) << "the page closes when the copy has finished";
    EXPECT_EQ(job.answer_, TConflictAnswer::NoToAll);
    ASSERT_GE(samples.totals.size(), 3u);
    EXPECT_LT(samples.totals.front(), 100);
    EXPECT_GT(samples.totals.back(), samples.totals.front()) << "the bar moved";
}

TEST_F(WizardDriver, SequencesShareTheSetupState) {
    prepareSetup();
    SetUiThread();
    TWizardPageDriver pages;
    SetupState().NeedReboot = true;
    SetupState().LanguageList = DialogState().LanguageList;
    script({{"DLG_REBOOT", [](Dialog& page) {
                 // Box 106 starts checked from NeedReboot. Clicking 107 changes it, and after Next
                 // the value goes back to the set-up state, as the expectation after the sequence
                 // checks.
                 EXPECT_TRUE(page.isChecked(106)) << "need reboot comes from the set-up";
                 platform::clickControl(page, 107);
                 platform::clickControl(page, kPageNext);
             }}});
    EXPECT_TRUE(pages.RunSequence({"DLG_REBOOT"}));
    EXPECT_FALSE(SetupState().NeedReboot) << "and goes back to it";
    EXPECT_TRUE(pages.RunSequence({})) << "an empty sequence succeeds at once";
    // Restored, so the value does not outlast this test.
    SetupState().NeedReboot = false;
}

}  // namespace
