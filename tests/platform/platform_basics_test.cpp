// Message boxes in non-interactive mode, code-page conversion, window timers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/msgbox/msgbox.h"
#include "platform/text/codepage.h"
#include "platform/text/line_breaks.h"
#include "platform/timer/timer_queue.h"

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;

// The text holds a CR LF pair so the log-line test can check how breaks are shown; fallback is the
// answer the box gives when no scripted answer fits.
platform::MessageBoxRequest box(MsgButtons buttons, MsgAnswer fallback) {
    platform::MessageBoxRequest r;
    r.caption = "ERROR";
    r.text = "first\r\nsecond";
    r.buttons = buttons;
    r.defaultAnswer = fallback;
    return r;
}

TEST(MessageBox, NonInteractiveLineShowsBreaks) {
    // Caption and text come out on one line, with the break written as a literal backslash and n.
    EXPECT_EQ(platform::messageBoxLogLine(box(MsgButtons::Ok, MsgAnswer::Ok)), "[msgbox] ERROR: first\\nsecond");
}

// The scripted answers are one list for the whole process, so this test owns it.
TEST(MessageBox, ScriptedAnswersAreTakenInOrderAndMustFitTheButtons) {
    // Both variables stay set for the rest of the process; only the answer list is removed at the
    // end.
    setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    // Five answers for six boxes, so the last case finds the list used up. Each box takes the next
    // answer whether or not it fits, as the 'ok' and 'bogus' cases show.
    setenv("PIRKEL_ANSWERS", "no, yes,ok,bogus,yestoall", 1);
    const struct {
        MsgButtons buttons;
        MsgAnswer fallback;
        MsgAnswer expected;
        const char* why;
    } cases[] = {
        {MsgButtons::YesNo, MsgAnswer::Yes, MsgAnswer::No, "first answer"},
        {MsgButtons::YesNoCancel, MsgAnswer::Cancel, MsgAnswer::Yes, "blanks around answers are ignored"},
        {MsgButtons::YesNo, MsgAnswer::No, MsgAnswer::No, "'ok' does not fit a yes/no box: its default"},
        {MsgButtons::OkCancel, MsgAnswer::Ok, MsgAnswer::Ok, "an unknown word gives the default"},
        {MsgButtons::YesNoAll, MsgAnswer::No, MsgAnswer::YesToAll, "yes to all"},
        {MsgButtons::YesNo, MsgAnswer::Yes, MsgAnswer::Yes, "list used up: default"},
    };
    // The cases must run in this order, since each call takes the next answer from the shared
    // list.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::showMessageBox(box(c.buttons, c.fallback)), c.expected) << c.why;
    }
    unsetenv("PIRKEL_ANSWERS");
}

TEST(CodePage, HungarianRoundTrip) {
    const std::string cp1250 = "BE\xE1LL\xCDT\xC1SOK \xF5\xFB\xD5\xDB";  // BEáLLÍTÁSOK őűŐŰ
    const std::string utf8 = platform::codePageToUtf8(cp1250, 1250);
    EXPECT_EQ(utf8, "BE\xC3\xA1LL\xC3\x8DT\xC3\x81SOK \xC5\x91\xC5\xB1\xC5\x90\xC5\xB0");
    EXPECT_EQ(platform::utf8ToCodePage(utf8, 1250), cp1250);
    // A character with no byte in the target code page becomes '?'.
    EXPECT_EQ(platform::utf8ToCodePage("\xE2\x82\xAC \xC5\x91", 1252), "\x80 ?") << "1252 has the euro but not o double acute";
    EXPECT_EQ(platform::utf8ToCodePage("a\xFF" "b", 1250), "a?b") << "broken UTF-8 becomes '?'";
    EXPECT_EQ(platform::codePageToUtf8("\x98", 1250), "\xEF\xBF\xBD") << "an undefined byte is the replacement character";
}

TEST(CodePage, Utf16RoundTrip) {
    const std::string cp1250 = "BE\xE1LL \xF5\xFB\xD5\xDB";  // BEáLL őűŐŰ
    const std::u16string wide = platform::codePageToUtf16(cp1250, 1250);
    EXPECT_EQ(wide, u"BE\u00E1LL \u0151\u0171\u0150\u0170");
    EXPECT_EQ(platform::utf16ToCodePage(wide, 1250), cp1250);
    EXPECT_EQ(platform::codePageToUtf16("a\x81", 1252), u"a\uFFFD") << "an undefined byte is the replacement character";
    EXPECT_EQ(platform::utf16ToCodePage(u"\u20AC \u0151", 1252), "\x80 ?") << "1252 has the euro but not o double acute";
    // A character outside the basic plane gives one '?', not two, so the pair is read as a single
    // character before mapping.
    EXPECT_EQ(platform::utf16ToCodePage(u"a\U0001F600b", 1252), "a?b") << "a surrogate pair is one character";
    EXPECT_EQ(platform::utf16ToCodePage(std::u16string{u'a', char16_t(0xD800), u'b'}, 1252), "a?b")
        << "a surrogate without its pair";
}

TEST(CodePage, Utf8Validation) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"plain", true},       {"\xC3\xA1", true},      {"\xC3", false},         {"\xC0\xAF", false},
                 {"\xED\xA0\x80", false}, {"\xF0\x9F\x98\x80", true}, {"\xF4\x90\x80\x80", false}, {"\x80", false}};
    // The text itself is streamed as the failure message, so a failing case shows its bytes.
    for (const auto& c : cases) EXPECT_EQ(platform::isValidUtf8(c.text), c.valid) << c.text;
}

TEST(LineBreaks, EveryCrLfAndLoneCrBecomesOneLf) {
    const struct {
        std::string text;
        std::string host;
    } cases[] = {{"one\r\ntwo", "one\ntwo"},       {"one\rtwo", "one\ntwo"},     {"a\r\r\nb", "a\n\nb"},
                 {"a\n\rb", "a\n\nb"},            {"end\r", "end\n"},           {"lf\nkept", "lf\nkept"},
                 {std::string("nul\0\rx", 6), std::string("nul\0\nx", 6)}, {"", ""}};
    // The NUL case builds its strings with an explicit length, so the bytes after the NUL are
    // kept.
    for (const auto& c : cases) EXPECT_EQ(platform::lfLineBreaks(c.text), c.host) << c.text;
}

class Timers : public ::testing::Test {
protected:
    // The fake clock read by the queue through the lambda below; a test moves time by changing it.
    uint32_t now = 1000;
    platform::TimerQueue queue{[this] { return now; }};
    std::vector<int> fired;
    // Each firing appends the timer's id, so fired records both the count and the order of
    // firings.
    platform::TimerQueue::Callback record() {
        return [this](int id) { fired.push_back(id); };
    }
};

TEST_F(Timers, FireOncePerDueAndRearmFromTheTake) {
    queue.set(5, 250, record());
    now += 249;
    // 249 ms after setting, one short of the 250 ms period.
    EXPECT_FALSE(queue.dispatchDue());
    now += 1;
    EXPECT_TRUE(queue.dispatchDue());
    EXPECT_FALSE(queue.dispatchDue()) << "one firing per due time";
    // 1000 ms late, one dispatch fires once rather than once per missed period, and the next due
    // time counts from this firing.
    now += 1000;  // very late: fires once, then again 250 ms after that
    EXPECT_TRUE(queue.dispatchDue());
    EXPECT_FALSE(queue.dispatchDue());
    now += 250;
    EXPECT_TRUE(queue.dispatchDue());
    EXPECT_EQ(fired, (std::vector<int>{5, 5, 5}));
}

TEST_F(Timers, EarliestFirstAndKillInsideTheCallback) {
    queue.set(2, 100, record());
    queue.set(1, 300, record());
    // Timer 3 kills itself in its callback, so it fires once even though 300 ms covers three of
    // its periods.
    queue.set(3, 100, [this](int id) {
        fired.push_back(id);
        queue.kill(id);
    });
    now += 300;
    // Dispatches until no timer is due.
    while (queue.dispatchDue()) {
    }
    EXPECT_EQ(fired, (std::vector<int>{2, 3, 1})) << "ties go by id; a timer killed in its callback stays dead";
    EXPECT_FALSE(queue.isSet(3));
    queue.set(2, 100, record());  // setting again restarts the period
    now += 99;
    // 99 ms after the restart nothing is due; -1 stands for no due timer.
    EXPECT_EQ(queue.dueTimer(), -1);
}

TEST_F(Timers, CounterWrapDoesNotStall) {
    // The clock starts 256 ms before the 32-bit counter wraps, so the 512 ms due time lies past
    // the wrap.
    now = 0xFFFFFF00u;
    queue.set(7, 0x200, record());
    // 511 ms later the counter has wrapped to 0xFF, numerically below the start, and the timer is
    // still one short of due.
    now += 0x1FF;
    EXPECT_FALSE(queue.dispatchDue());
    now += 1;
    EXPECT_TRUE(queue.dispatchDue());
}

}  // namespace

#include "platform/window/window.h"

namespace {

TEST(WindowMessages, TimersOnlyForAnEmptyQueueOneMessageAtATime) {
    platform::Window window;
    // On the virtual clock, the timer becomes due only through advanceVirtualClock.
    window.useVirtualClock(true);
    std::vector<int> fired;
    window.timers().set(5, 250, [&](int id) { fired.push_back(id); });
    // 300 ms pass before any message is posted, so timer 5 is already due when the queue is read.
    window.advanceVirtualClock(300);
    window.postMessage({platform::MessageKind::Deactivate, 0});
    window.postMessage({platform::MessageKind::Activate, 0});

    platform::WindowMessage m{};
    ASSERT_TRUE(window.takeMessage(m));
    EXPECT_EQ(m.kind, platform::MessageKind::Deactivate);
    window.dispatch(m);
    // Dispatching Deactivate clears the keyboard's foreground flag.
    EXPECT_FALSE(window.keyboard().foreground());
    ASSERT_TRUE(window.takeMessage(m));
    EXPECT_EQ(m.kind, platform::MessageKind::Activate) << "window messages come before a due timer";
    window.dispatch(m);
    ASSERT_TRUE(window.takeMessage(m));
    EXPECT_EQ(m.kind, platform::MessageKind::Timer);
    EXPECT_EQ(m.timerId, 5);
    EXPECT_TRUE(fired.empty()) << "taking a message does not run it";
    window.dispatch(m);
    EXPECT_EQ(fired, std::vector<int>{5});
    // After firing, the timer's next due time lies past the virtual clock, so nothing is left to
    // take.
    EXPECT_FALSE(window.takeMessage(m));
}

}  // namespace
