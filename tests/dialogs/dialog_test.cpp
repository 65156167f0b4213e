// The dialog layer: unit conversion, controls by id, lists, code-page texts,
// radio groups, keys and the close button, modeless dialogs, message boxes.
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/dialog_driver.h"
#include "platform/dialogs/message_box.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace {

using namespace platform;

TEST(DialogUnits, Conversion) {
    struct Case {
        int a, b, c, expected;
    };
    // mulDivRound computes a × b / c, rounding halves away from zero. 271 × 6 / 4 = 406.5 gives
    // 407, and -3 × 13 / 8 = -4.875 gives -5. A zero divisor returns 0.
    const Case mulDiv[] = {
        {271, 6, 4, 407},  // 406.5 rounds away from zero
        {126, 13, 8, 205}, // 204.75
        {3, 13, 8, 5},     // 4.875
        {-3, 13, 8, -5},
        {4, 6, 4, 6},
        {5, 7, 0, 0},      // no divisor: 0, never a crash
    };
    for (const Case& c : mulDiv) {
        EXPECT_EQ(mulDivRound(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
    }
    // The classic dialog font: letters 52 wide at 6 px average, 13 px high.
    EXPECT_EQ(averageCharWidth(6 * 52), 6);
    // The width is divided by 52 and rounded: 332 / 52 ≈ 6.38 gives 6, and 338 / 52 = 6.5 gives 7.
    EXPECT_EQ(averageCharWidth(6 * 52 + 20), 6);
    EXPECT_EQ(averageCharWidth(13 * 26), 7);  // 6.5 rounds up
    const DialogBaseUnits base{6, 13};
    // Horizontal units are baseX / 4 pixels and vertical units baseY / 8 pixels: 7 × 6 / 4 = 10.5
    // gives 11, 105 × 13 / 8 = 170.625 gives 171, 70 × 6 / 4 = 105, and 14 × 13 / 8 = 22.75 gives
    // 23.
    const PixelRect r = dluRectToPixels(7, 105, 70, 14, base);
    EXPECT_EQ(r.x, 11);  // 10.5
    EXPECT_EQ(r.y, 171); // 170.6
    EXPECT_EQ(r.width, 105);
    EXPECT_EQ(r.height, 23); // 22.75
}

TEST(DialogUnits, HostFonts) {
    struct Case {
        const char* face;
        int points;
        int hostFace, pixels;
    };
    // Sans faces map to Helvetica, Courier New to Courier and Times New Roman to Times. The sizes
    // agree with points × 4/3 rounded (8 gives 10.67, so 11). An empty face with 0 points falls
    // back to Helvetica at a 6-pixel minimum.
    const Case cases[] = {
        {"MS Sans Serif", 8, FL_HELVETICA, 11},
        {"Tahoma", 8, FL_HELVETICA, 11},
        {"Arial", 10, FL_HELVETICA, 13},
        {"Courier New", 9, FL_COURIER, 12},
        {"Times New Roman", 12, FL_TIMES, 16},
        {"", 0, FL_HELVETICA, 6},  // never an unreadable size
    };
    for (const Case& c : cases) {
        const HostFont f = hostFontFor(c.face, c.points);
        EXPECT_EQ(f.face, c.hostFace) << c.face;
        EXPECT_EQ(f.pixels, c.pixels) << c.face;
    }
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp skips the body of every test in this fixture when no display can be
        // opened.
        if (!dialogDisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    }

    // A small dialog with one control of every kind.
    static DialogTemplate everyKind() {
        // Fields follow id, kind, text, x, y, width, height and style in dialog units. Ids 1, 2
        // and 3 are the buttons the key and close-button tests press. The caption and texts are in
        // code page 1250.
        DialogTemplate t;
        t.caption = "Pr\xF3" "ba";
        t.width = 300;
        t.height = 200;
        t.codePage = 1250;
        t.controls = {
            {100, ControlKind::Static, "Title", 0, 0, 300, 40, kStyleSunken},
            {101, ControlKind::GroupBox, "Group", 4, 44, 140, 60, kStyleNone},
            {102, ControlKind::Edit, "", 10, 56, 120, 13, kStyleNone},
            {103, ControlKind::Edit, "", 150, 44, 140, 60, kStyleMultiLine | kStyleVScroll},
            {104, ControlKind::DropDownList, "", 10, 74, 100, 60, kStyleNone},
            {105, ControlKind::ListBox, "", 150, 108, 140, 50, kStyleSorted},
            {106, ControlKind::ProgressBar, "", 10, 110, 130, 10, kStyleNone},
            {107, ControlKind::CheckBox, "&Check", 10, 124, 80, 10, kStyleNone},
            {108, ControlKind::Icon, "", 10, 140, 20, 20, kStyleNone},
            {109, ControlKind::Edit, "", 10, 164, 100, 13, kStyleReadOnly},
            {1, ControlKind::PushButton, "OK", 176, 180, 50, 14, kStyleDefault},
            {2, ControlKind::PushButton, "Cancel", 240, 180, 50, 14, kStyleNone},
            {3, ControlKind::PushButton, "Other", 120, 180, 50, 14, kStyleNone},
        };
        return t;
    }
};

TEST_F(DialogTest, ControlsArePlacedInDialogUnits) {
    Dialog d(everyKind());
    const DialogBaseUnits& base = d.baseUnits();
    EXPECT_GE(base.baseX, 4);
    EXPECT_GE(base.baseY, 10);
    EXPECT_EQ(d.clientWidth(), dluToPixelsX(300, base));
    EXPECT_EQ(d.clientHeight(), dluToPixelsY(200, base));
    // A sample of ids is checked against the plain unit conversion. The drop-down 104 is left out
    // because its closed height differs from its template height.
    for (int id : {100, 102, 103, 105, 107, 1, 2}) {
        const ControlTemplate* t = nullptr;
        for (const auto& c : d.dialogTemplate().controls) {
            if (c.id == id) t = &c;
        }
        ASSERT_NE(t, nullptr);
        const PixelRect want = dluRectToPixels(t->x, t->y, t->width, t->height, base);
        const PixelRect got = d.controlRect(id);
        EXPECT_EQ(got.x, want.x) << "control " << id;
        EXPECT_EQ(got.y, want.y) << "control " << id;
        EXPECT_EQ(got.width, want.width) << "control " << id;
        EXPECT_EQ(got.height, want.height) << "control " << id;
    }
    // A drop-down list is one line high while closed; its template height is the open list.
    EXPECT_LT(d.controlRect(104).height, dluToPixelsY(60, base));
    EXPECT_GE(d.controlRect(104).height, base.baseY);
    EXPECT_FALSE(d.hasControl(555));
    // An id with no control makes setText throw std::out_of_range instead of being ignored.
    EXPECT_THROW(d.setText(555, "x"), std::out_of_range);
}

TEST_F(DialogTest, CodePageTextsCrossTheToolkitBoundary) {
    Dialog d(everyKind());
    const std::string hungarian = "\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p";  // Windows-1250
    const std::string utf8 = "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91 t\xC3\xBCk\xC3\xB6rf\xC3\xBAr\xC3\xB3g\xC3\xA9p";
    // Code-page text goes into the widget as UTF-8, and text() converts it back byte for byte.
    d.setText(107, hungarian);
    EXPECT_STREQ(d.widget(107)->label(), utf8.c_str());
    EXPECT_EQ(d.text(107), hungarian);
    d.setText(102, hungarian);
    EXPECT_STREQ(static_cast<Fl_Input*>(d.widget(102))->value(), utf8.c_str());
    EXPECT_EQ(d.text(102), hungarian);
    // What the user types arrives as UTF-8 and leaves in the code page; a
    // character the code page lacks becomes '?'.
    static_cast<Fl_Input*>(d.widget(102))->value("\xC5\x91\xD0\xB6");
    // Of the two typed characters, the first has a byte in code page 1250 and the second has none,
    // so it becomes '?'.
    EXPECT_EQ(d.text(102), "\xF5?");
    // Multi-line edits take any line break and hand out "\r\n".
    d.setText(103, "one\r\ntwo\rthree\nfour");
    // A lone "\r" and a lone "\n" each become "\r\n", and an existing "\r\n" is not doubled.
    EXPECT_EQ(d.text(103), "one\r\ntwo\r\nthree\r\nfour");
    d.setCaption("\xC9rt\xE9k");
    EXPECT_STREQ(d.window()->label(), "\xC3\x89rt\xC3\xA9k");
    EXPECT_EQ(d.caption(), "\xC9rt\xE9k");
}

TEST_F(DialogTest, ListsKeepOrderSelectionAndData) {
    Dialog d(everyKind());
    // Sorted list box: case-insensitive order, equal names after the earlier ones.
    struct Add {
        const char* text;
        int index;
    };
    // addItem returns the sorted position. "A" goes before "b" at 0, "c" lands at 2, and "a" lands
    // at 1, after the equal "A" that was added first.
    for (const Add& a : {Add{"b", 0}, Add{"A", 0}, Add{"c", 2}, Add{"a", 1}, Add{"\xC1gi", 4}}) {
        EXPECT_EQ(d.addItem(105, a.text), a.index) << a.text;
    }
    std::vector<std::string> order;
    for (int i = 0; i < d.itemCount(105); ++i) order.push_back(d.itemText(105, i));
    EXPECT_EQ(order, (std::vector<std::string>{"A", "a", "b", "c", "\xC1gi"}));
    EXPECT_EQ(d.selection(105), -1);
    d.setSelection(105, 2);
    EXPECT_EQ(d.text(105), "b");
    d.setItemData(105, 2, 42);
    EXPECT_EQ(d.itemData(105, 2), 42);
    // Data of an out-of-range index reads as 0.
    EXPECT_EQ(d.itemData(105, 99), 0);
    EXPECT_EQ(d.findItem(105, "c"), 3);
    // findItem matches exactly and is case-sensitive, although the order ignores case.
    EXPECT_EQ(d.findItem(105, "C"), -1);
    // An out-of-range selection clears it to -1 instead of clamping.
    d.setSelection(105, 17);
    EXPECT_EQ(d.selection(105), -1);

    // Unsorted drop-down: entries in order; '&' and '@' are plain characters.
    for (const char* text : {"R&D", "@home", "a/b"}) d.addItem(104, text);
    EXPECT_EQ(d.itemText(104, 0), "R&D");
    EXPECT_EQ(d.itemText(104, 2), "a/b");
    d.setSelection(104, 1);
    EXPECT_EQ(d.text(104), "@home");
    d.clearItems(104);
    EXPECT_EQ(d.itemCount(104), 0);
    EXPECT_EQ(d.selection(104), -1);
    // After clearItems, reading any index gives an empty string.
    EXPECT_EQ(d.itemText(104, 0), "");
}

TEST_F(DialogTest, SortedDropDownKeepsTheSelectedEntry) {
    DialogTemplate t;
    t.width = 100;
    t.height = 40;
    t.controls = {{5, ControlKind::DropDownList, "", 5, 5, 80, 50, kStyleSorted}};
    Dialog d(t);
    d.addItem(5, "m");
    d.setSelection(5, 0);
    // "a" sorts before "m" and is inserted at 0, which moves the selected "m" from index 0 to 1.
    EXPECT_EQ(d.addItem(5, "a"), 0);
    EXPECT_EQ(d.text(5), "m") << "an entry inserted before the selection must not move it";
    EXPECT_EQ(d.selection(5), 1);
}

TEST_F(DialogTest, RadioGroupsStayApart) {
    DialogTemplate t;
    t.width = 200;
    t.height = 120;
    // A control that is not a radio button ends a group, and kStyleGroupStart begins a new one.
    // Position does not matter, so C1 at x = 100 still joins B1 and B2, while D1 starts group D.
    t.controls = {
        {10, ControlKind::RadioButton, "A1", 5, 5, 60, 10, kStyleNone},
        {11, ControlKind::RadioButton, "A2", 5, 20, 60, 10, kStyleNone},
        {-1, ControlKind::Static, "--", 5, 35, 60, 8, kStyleNone},
        {20, ControlKind::RadioButton, "B1", 5, 50, 60, 10, kStyleNone},
        {21, ControlKind::RadioButton, "B2", 5, 65, 60, 10, kStyleNone},
        {30, ControlKind::RadioButton, "C1", 100, 5, 60, 10, kStyleNone},  // continues group B
        {31, ControlKind::RadioButton, "D1", 100, 50, 60, 10, kStyleGroupStart},
    };
    Dialog d(t);
    d.setChecked(10, true);
    d.setChecked(20, true);
    d.setChecked(31, true);
    std::vector<int> commands;
    for (int id : {10, 11, 20, 21, 30, 31}) d.onCommand(id, [&commands, id] { commands.push_back(id); });
    struct Step {
        int click;
        std::vector<int> checked;
    };
    // After each click only the clicked button's group changes. D1 stays checked throughout.
    const Step steps[] = {
        {11, {11, 20, 31}},
        {21, {11, 21, 31}},
        {30, {11, 30, 31}},
        {10, {10, 30, 31}},
    };
    std::vector<std::vector<int>> seen;
    std::vector<std::function<void()>> script;
    for (const Step& s : steps) {
        // Each step runs inside the modal loop, clicks, then records which radio buttons are
        // checked. The final step ends the loop with 0.
        script.push_back([&d, &seen, s] {
            clickControl(d, s.click);
            std::vector<int> on;
            for (int id : {10, 11, 20, 21, 30, 31}) {
                if (d.isChecked(id)) on.push_back(id);
            }
            seen.push_back(on);
        });
    }
    script.push_back([&d] { d.end(0); });
    EXPECT_EQ(runModalScripted(d, script), 0);
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], steps[i].checked) << "after clicking " << steps[i].click;
    // Each click also sends that button's command once, in click order.
    EXPECT_EQ(commands, (std::vector<int>{11, 21, 30, 10}));
}

// Enter, Esc and the close button: which command each one sends.
TEST_F(DialogTest, KeysAndTheCloseButton) {
    struct Case {
        const char* name;
        std::function<void(Dialog&)> prepare;
        std::function<void(Dialog&)> act;
        bool closeHandler;
        std::vector<std::string> events;
    };
    // "prepare" runs before the modal loop and "act" inside it. Because handlers are registered
    // for 1, 2 and 3, a command only runs its handler and leaves the dialog open, so the scripted
    // end(77) sets the result in every case.
    const std::vector<Case> cases = {
        {"Enter presses the default button", [](Dialog&) {},
         [](Dialog& d) {
             d.focus(102);
             pressKey(d, FL_Enter);
         },
         false, {"cmd 1"}},
        {"Enter on a focused button presses that one", [](Dialog&) {},
         [](Dialog& d) {
             d.focus(3);
             pressKey(d, FL_Enter);
         },
         false, {"cmd 3"}},
        {"keypad Enter too", [](Dialog&) {}, [](Dialog& d) { pressKey(d, FL_KP_Enter); }, false, {"cmd 1"}},
        {"Enter with the default button disabled does nothing",
         [](Dialog& d) { d.setEnabled(1, false); },
         [](Dialog& d) {
             d.focus(102);
             pressKey(d, FL_Enter);
         },
         false, {}},
        {"Enter in a multi-line edit is a line break", [](Dialog&) {},
         [](Dialog& d) {
             d.focus(103);
             pressKey(d, FL_Enter);
             EXPECT_EQ(d.text(103), "\r\n");
         },
         false, {}},
        {"Esc sends Cancel", [](Dialog&) {}, [](Dialog& d) { pressKey(d, FL_Escape); }, false, {"cmd 2"}},
        {"Esc with Cancel disabled does nothing", [](Dialog& d) { d.setEnabled(2, false); },
         [](Dialog& d) { pressKey(d, FL_Escape); }, false, {}},
        {"close button with its own handler", [](Dialog&) {}, [](Dialog& d) { clickCloseButton(d); }, true,
         {"close"}},
        {"close button without a handler sends Cancel", [](Dialog&) {}, [](Dialog& d) { clickCloseButton(d); },
         false, {"cmd 2"}},
        {"a click on a button", [](Dialog&) {}, [](Dialog& d) { clickControl(d, 3); }, false, {"cmd 3"}},
        {"a click on a disabled button does nothing", [](Dialog& d) { d.setEnabled(3, false); },
         [](Dialog& d) { clickControl(d, 3); }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d(everyKind());
        std::vector<std::string> events;
        for (int id : {1, 2, 3}) d.onCommand(id, [&events, id] { events.push_back("cmd " + std::to_string(id)); });
        if (c.closeHandler) d.onClose([&events] { events.push_back("close"); });
        c.prepare(d);
        // The second script step ends the dialog, so a case whose action sends nothing still
        // finishes.
        const int result = runModalScripted(d, {[&] { c.act(d); }, [&] { d.end(77); }});
        EXPECT_EQ(result, 77);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(DialogTest, DefaultActionsEndTheDialog) {
    struct Case {
        const char* name;
        std::function<void(Dialog&)> act;
        int result;
    };
    // With no handlers, OK and Enter end the dialog with kIdOk, while Cancel, Esc and the close
    // button end it with kIdCancel. The script has only the action, so the action itself must end
    // the loop.
    const Case cases[] = {
        {"OK button", [](Dialog& d) { clickControl(d, 1); }, kIdOk},
        {"Enter", [](Dialog& d) { pressKey(d, FL_Enter); }, kIdOk},
        {"Cancel button", [](Dialog& d) { clickControl(d, 2); }, kIdCancel},
        {"Esc", [](Dialog& d) { pressKey(d, FL_Escape); }, kIdCancel},
        {"close button", [](Dialog& d) { clickCloseButton(d); }, kIdCancel},
    };
    for (const Case& c : cases) {
        Dialog d(everyKind());
        EXPECT_EQ(runModalScripted(d, {[&] { c.act(d); }}), c.result) << c.name;
        EXPECT_FALSE(d.isShown()) << c.name;
    }
}

TEST_F(DialogTest, ModelessDialogWithProgress) {
    Dialog d(everyKind());
    d.addItem(105, "first");
    d.show();
    EXPECT_TRUE(d.isShown());
    d.setProgressRange(106, 0, 1000);
    struct Step {
        int set, expected;
    };
    // Values are clamped to the 0–1000 range: 2000 reads back as 1000 and -5 as 0. Events are
    // pumped so each value is applied before it is read.
    for (const Step& s : {Step{500, 500}, Step{2000, 1000}, Step{-5, 0}}) {
        d.setProgress(106, s.set);
        pumpDialogEvents();
        EXPECT_EQ(d.progress(106), s.expected);
    }
    d.setVisible(3, false);
    EXPECT_FALSE(d.isVisible(3));
    // A modeless dialog ends only when the program says so.
    pressKey(d, FL_Escape);
    clickControl(d, 1);
    pumpDialogEvents();
    EXPECT_TRUE(d.isShown());
    EXPECT_FALSE(d.ended());
    d.setImage(108, messageBoxIcon(MsgIcon::Information));
    // The pixel list is empty where a 4 × 4 image needs 16 pixels.
    d.setImage(108, DialogImage{4, 4, {}});  // too few pixels: refused, never read
    pumpDialogEvents();
    d.end(0);
    EXPECT_FALSE(d.isShown());
    EXPECT_TRUE(d.ended());
}

// A timer runs its handler repeatedly while the dialog lives, and never
// after the dialog is gone.
TEST_F(DialogTest, TimerRunsWhileTheDialogLives) {
    int ticks = 0, atEnd = 0;
    {
        Dialog d(everyKind());
        // The handler ends the dialog on the fifth tick. More ticks may still arrive, so only a
        // minimum of 5 is checked.
        d.onTimer(0.01, [&] {
            if (++ticks == 5) d.end(42);
        });
        EXPECT_EQ(d.runModal(), 42);
        EXPECT_GE(ticks, 5);
        // A second timer is registered on the ended dialog just before it is destroyed. Ten
        // periods of waiting afterwards must add no ticks.
        d.onTimer(0.01, [&] { ++ticks; });
        atEnd = ticks;
    }
    settle(0.1);
    EXPECT_EQ(ticks, atEnd) << "the timer ended with its dialog";
}

// A worker thread reports progress through the dialog thread while the
// dialog runs modally, the way a copy thread feeds a progress page.
TEST_F(DialogTest, WorkerThreadsPostToTheDialogThread) {
    Dialog d(everyKind());
    d.setProgressRange(106, 0, 50);
    std::vector<int> seen;
    const std::thread::id dialogThread = std::this_thread::get_id();
    bool allOnDialogThread = true;
    std::thread worker;
    // The worker is started from inside the modal loop, so the posted work runs while runModal is
    // pumping events. Its last post ends the dialog with 5.
    const int result = runModalScripted(d, {[&] {
        worker = std::thread([&] {
            for (int i = 1; i <= 50; ++i) {
                // Each closure captures i by value. The shared vector, flag and dialog are touched
                // only inside posted closures, which the checks below require to run on the dialog
                // thread.
                postToDialogThread([&, i] {
                    allOnDialogThread = allOnDialogThread && std::this_thread::get_id() == dialogThread;
                    d.setProgress(106, i);
                    seen.push_back(i);
                });
            }
            postToDialogThread([&d] { d.end(5); });
        });
    }});
    // Joined only after runModal has returned. The end request is the worker's last post, so the
    // thread has nothing left to do.
    worker.join();
    EXPECT_EQ(result, 5);
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "posted work runs in order";
    EXPECT_TRUE(allOnDialogThread);
    EXPECT_EQ(d.progress(106), 50);
}

// Answers the message box on the screen with a key (0: the close button),
// once it is shown.
struct BoxDriver {
    // key is 0 for the close button, or a key code to press. waited counts polls, and saved
    // reports whether the picture was written.
    explicit BoxDriver(int k) : key(k) {}
    int key;
    int waited = 0;
    std::string picture;  // when set, a picture of the box is saved first
    bool saved = false;
};

// A timer callback that polls every 0.02 s, up to 200 times (about 4 s), for the first toolkit
// window to be shown. It takes that window to be the message box.
void answerBox(void* data) {
    auto* driver = static_cast<BoxDriver*>(data);
    Fl_Window* box = Fl::first_window();
    if (box == nullptr || !box->shown()) {
        if (++driver->waited < 200) Fl::repeat_timeout(0.02, answerBox, data);
        return;
    }
    if (!driver->picture.empty()) {
        // Waits briefly so the box is drawn before it is captured.
        settle(0.1);
        driver->saved = saveWindowPicture(box, driver->picture);
    }
    if (driver->key == 0) {
        clickCloseButton(box);
    } else {
        // 'o' is sent with Alt held, which selects the button whose mnemonic is O.
        pressKey(box, driver->key, driver->key == 'o' ? FL_ALT : 0);
    }
}

// Interactive message boxes drawn by the dialog layer, answered by keys and
// the close button.
TEST_F(DialogTest, MessageBoxAnswers) {
    struct Case {
        MsgButtons buttons;
        MsgAnswer defaultAnswer;
        int key;  // 0: the close button
        MsgAnswer expected;
    };
    // Enter gives the default answer. Esc and the close button give Cancel when there is one,
    // otherwise No with Yes/No, and Ok with an OK-only box.
    const Case cases[] = {
        {MsgButtons::OkCancel, MsgAnswer::Ok, FL_Escape, MsgAnswer::Cancel},
        {MsgButtons::OkCancel, MsgAnswer::Ok, FL_Enter, MsgAnswer::Ok},
        {MsgButtons::YesNo, MsgAnswer::Yes, FL_Escape, MsgAnswer::No},
        {MsgButtons::YesNo, MsgAnswer::Yes, 0, MsgAnswer::No},
        {MsgButtons::Ok, MsgAnswer::Ok, FL_Escape, MsgAnswer::Ok},
        {MsgButtons::YesNoCancel, MsgAnswer::No, FL_Enter, MsgAnswer::No},
        {MsgButtons::YesNoCancel, MsgAnswer::Yes, 0, MsgAnswer::Cancel},
        {MsgButtons::YesNoAll, MsgAnswer::YesToAll, FL_Enter, MsgAnswer::YesToAll},
        {MsgButtons::YesNoAll, MsgAnswer::Yes, 'o', MsgAnswer::NoToAll},  // Alt+O: "N&o to All"
    };
    for (const Case& c : cases) {
        MessageBoxRequest request;
        request.caption = "K\xC3\xA9rd\xC3\xA9s";
        request.text = "Biztosan kil\xC3\xA9psz?\nA m\xC3\xB3" "dos\xC3\xADt\xC3\xA1sok elvesznek.";
        request.icon = MsgIcon::Question;
        request.buttons = c.buttons;
        request.defaultAnswer = c.defaultAnswer;
        BoxDriver driver{c.key};
        // The timer is armed before the box opens, because showDialogMessageBox blocks until it is
        // answered. The driver stays on the stack until that call returns.
        Fl::add_timeout(0.05, answerBox, &driver);
        const MsgAnswer answer = showDialogMessageBox(request);
        // Answers are compared by name so a mismatch prints readable names.
        EXPECT_EQ(messageAnswerName(answer), std::string(messageAnswerName(c.expected)))
            << "buttons " << static_cast<int>(c.buttons) << " key " << c.key;
    }
}

// Pictures of a dialog with every control kind and of a message box, for
// people to look at: written to PIRKEL_SHOT_DIR when it is set.
TEST_F(DialogTest, Pictures) {
    const char* dir = std::getenv("PIRKEL_SHOT_DIR");
    // Falls back to /tmp when the environment variable is unset or empty.
    const std::string folder = dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
    Dialog d(everyKind());
    d.setText(100, "Telep\xEDt\xE9s folyamatban...");
    d.setText(102, "C:\\Program Files\\Pirkel");
    d.setText(103, "Els\xF5 sor\r\nM\xE1sodik sor, amely el\xE9g hossz\xFA ahhoz, hogy t\xF6rdelni kelljen.");
    for (const char* item : {"640x480", "800x600"}) d.addItem(104, item);
    d.setSelection(104, 1);
    for (const char* item : {"Kell\xE9kek", "J\xE1t\xE9kok", "Eszk\xF6z\xF6k", "Zene"}) d.addItem(105, item);
    d.setSelection(105, 1);
    d.setProgress(106, 40);
    d.setChecked(107, true);
    d.setImage(108, messageBoxIcon(MsgIcon::Warning));
    d.setText(109, "csak olvashat\xF3");
    bool saved = false;
    // The steps let drawing settle, save the picture and then end the dialog, in that order.
    runModalScripted(d, {[] { settle(0.2); }, [&] { saved = saveDialogPicture(d, folder + "/dialog_every_kind.png"); },
                         [&] { d.end(0); }});
    EXPECT_TRUE(saved);

    MessageBoxRequest request;
    request.caption = "Narv Uninstaller";
    request.text = "Are you sure you want to completely remove the selected application and all of its components?";
    request.icon = MsgIcon::Question;
    request.buttons = MsgButtons::YesNo;
    request.defaultAnswer = MsgAnswer::Yes;
    // Enter picks the default Yes after the picture has been saved.
    BoxDriver driver{FL_Enter};
    driver.picture = folder + "/message_box.png";
    Fl::add_timeout(0.05, answerBox, &driver);
    EXPECT_EQ(showDialogMessageBox(request), MsgAnswer::Yes);
    EXPECT_TRUE(driver.saved);
}

TEST_F(DialogTest, NonInteractiveModeWinsOverTheDialogBackend) {
    ::setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    // The dialog backend is installed first, so the test shows that the non-interactive setting
    // takes precedence over it.
    installDialogMessageBoxes();
    MessageBoxRequest request;
    request.caption = "ERROR";
    request.text = "no window may appear";
    request.buttons = MsgButtons::YesNo;
    request.defaultAnswer = MsgAnswer::No;
    ::testing::internal::CaptureStderr();
    const MsgAnswer answer = showMessageBox(request);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The backend is reset before the checks, so a failed expectation cannot leave it installed
    // for later tests.
    setMessageBoxBackend(nullptr);
    EXPECT_EQ(answer, MsgAnswer::No);
    // Without a window, the box is reported on stderr as "[msgbox] caption: text", and the default
    // answer is returned.
    EXPECT_NE(err.find("[msgbox] ERROR: no window may appear"), std::string::npos);
    EXPECT_EQ(Fl::first_window(), nullptr);
}

}  // namespace
