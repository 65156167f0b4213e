// A set-up folder in a fresh system root with the test's language files,
// configuration and bitmaps, the installer's state pointed at it, message
// boxes answered from a script, and every dialog the pages show handed to the
// next step of a script while it is open.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "installer/Dialogs.h"
#include "platform/dialogs/dialog.h"
#include "platform/msgbox/msgbox.h"
#include "tests/common/test_support.h"

namespace page_testing {

// One step: runs while the named dialog is open.
struct Step {
    std::string dialog;                          // the dialog expected ("DLG_DIR", "DLG_BROWSEFOLDER" ...)
    std::function<void(platform::Dialog&)> act;  // what the user does there
};

class PageFixture : public ::testing::Test {
public:
    // The scripted answer of a message box (recorded in questions_).
    platform::MsgAnswer answerBox(const platform::MessageBoxRequest& request);

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the set-up folder (language files in their code pages, Narvi.ini,
    // the bitmaps) and sets the language.
    void prepareSetup(const std::string& language = "Enu");
    // The steps performed, in order, on the dialogs as they open.
    void script(std::vector<Step> steps);
    // Answers of the next message boxes ("yes", "no").
    void answer(std::deque<platform::MsgAnswer> answers);
    // A Windows path's host path in this root.
    std::string host(const std::string& winPath) const;

    testing_support::TempSystemRoot root_;
    std::vector<std::string> shown_;      // names of the dialogs shown, in order
    std::vector<std::string> questions_;  // texts of the message boxes shown (UTF-8)
    std::deque<Step> steps_;
    std::deque<platform::MsgAnswer> answers_;
};

// Runs work on the dialog thread after `seconds`, from the toolkit's timers.
void later(std::function<void()> work, double seconds);

// Samples a progress page's total bar and its action line from the
// toolkit's timers while the page is open.
struct ProgressWatch {
    platform::Dialog* page = nullptr;  // the page watched
    std::vector<int> totals;           // the total bar's value at each sample
    std::string action;                // the first action line seen
    void start(platform::Dialog& shown);
    // After the page is gone no sample may still be due.
    void stop();
};

// The fixture's instance while a test runs (for the message box backend).
PageFixture*& currentFixture();

}  // namespace page_testing
