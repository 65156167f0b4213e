/*
 * Tests how Keyboard turns raw scan codes into the game's key codes and how it reads key changes
 * from a platform::KeyboardDevice. Table cases call the static Keyboard::translate directly, and
 * host SDL scancodes go through platform::scanCodeFromSdl first. The polling tests need the
 * fixture's setUp to bind the device. Each test queues events with pushKey, calls poll once per
 * frame, then reads the state through isDown and anyDown.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/shell/keyboard.h"
#include "platform/keys/keyboard_device.h"

namespace {

// One expected translation: a raw scan code, the game code it must become (0 for unknown), and a
// label for failure messages.
struct TranslateCase {
    int scanCode;
    KeyCode code;
    const char* key;
};

// Every row of the game's key table, plus the codes around it that must stay unknown.
const TranslateCase kTranslateCases[] = {
    {0x01, 27, "Escape"},  {0x02, '1', "1"},       {0x0A, '9', "9"},      {0x0B, '0', "0"},
    {0x0C, 45, "minus"},   {0x0D, 61, "equals"},   {0x0E, 8, "Backspace"}, {0x0F, 9, "Tab"},
    {0x10, 'q', "Q"},      {0x19, 'p', "P"},       {0x1A, 91, "["},       {0x1B, 93, "]"},
    {0x1C, 13, "Enter"},   {0x1D, 133, "LCtrl"},   {0x1E, 'a', "A"},      {0x26, 'l', "L"},
    {0x27, 59, ";"},       {0x28, 39, "'"},        {0x29, 96, "`"},       {0x2A, 134, "LShift"},
    {0x2B, 92, "\\"},      {0x2C, 'z', "Z"},       {0x32, 'm', "M"},      {0x33, 44, ","},
    {0x34, 46, "."},       {0x35, 47, "/"},        {0x36, 134, "RShift"}, {0x37, 42, "KP*"},
    {0x38, 132, "LAlt"},   {0x39, 32, "Space"},    {0x3A, 0, "CapsLock"}, {0x3B, 136, "F1"},
    {0x44, 145, "F10"},    {0x45, 0, "NumLock"},   {0x46, 0, "ScrollLock"}, {0x47, 152, "KP7"},
    {0x48, 128, "KP8"},    {0x49, 151, "KP9"},     {0x4A, 45, "KP-"},     {0x4B, 130, "KP4"},
    {0x4C, 53, "KP5"},     {0x4D, 131, "KP6"},     {0x4E, 43, "KP+"},     {0x4F, 153, "KP1"},
    {0x50, 129, "KP2"},    {0x51, 150, "KP3"},     {0x52, 148, "KP0"},    {0x53, 46, "KP."},
    {0x57, 0, "F11"},      {0x58, 0, "F12"},       {0x9C, 13, "KPEnter"}, {0x9D, 133, "RCtrl"},
    {0xB5, 47, "KP/"},     {0xB8, 132, "RAlt"},    {0xC5, 160, "Pause"},  {0xC7, 152, "Home"},
    {0xC8, 128, "Up"},     {0xC9, 151, "PageUp"},  {0xCB, 130, "Left"},   {0xCD, 131, "Right"},
    {0xCF, 153, "End"},    {0xD0, 129, "Down"},    {0xD1, 150, "PageDown"}, {0xD2, 148, "Insert"},
    {0xD3, 149, "Delete"}, {0xDB, 0, "LWin"},      {0x00, 0, "none"},     {0xFF, 0, "0xFF"},
    {256, 0, "above 255"}, {-1, 0, "negative"},
};

// Each table row is checked on its own, so a failure names the scan code in hex and its key label.
TEST(KeyboardTranslate, EveryTableRow) {
    for (const TranslateCase& c : kTranslateCases) {
        EXPECT_EQ(Keyboard::translate(c.scanCode), c.code) << "scan code 0x" << std::hex << c.scanCode << " (" << c.key << ")";
    }
    // Letters and digits follow their rows without gaps.
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // Scan codes of each row's first letter; for example 0x10 + 3 must give 'r', the fourth letter
    // of "qwertyuiop".
    const int starts[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        // The inner loop stops at each row string's terminating zero, so rows of 10, 9 and 7
        // letters need no separate lengths.
        for (int i = 0; rows[r][i]; ++i) EXPECT_EQ(Keyboard::translate(starts[r] + i), rows[r][i]) << rows[r][i];
    }
}

TEST(KeyboardTranslate, HostScancodesReachTheGameCodes) {
    // SDL scancodes (USB usages) for A, Up, keypad 8, keypad Enter, right Alt, Pause.
    const struct {
        // SDL scancode value, translated to a platform scan code before Keyboard::translate runs.
        int sdl;
        KeyCode code;
    } cases[] = {{4, 'a'}, {82, 128}, {96, 128}, {88, 13}, {230, 132}, {72, 160}, {68, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Keyboard::translate(platform::scanCodeFromSdl(c.sdl)), c.code) << "SDL scancode " << c.sdl;
    }
}

// Every KeyboardPoll test starts from a Keyboard bound to a fresh fake device; a failed setUp
// stops the test before any poll.
class KeyboardPoll : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(keyboard.setUp(&device)); }
    platform::KeyboardDevice device;
    Keyboard keyboard;
};

// Both Shift keys translate to code 134, so the last change to that code decides its state even
// while the other Shift is held.
TEST_F(KeyboardPoll, SharedCodesFollowTheLastEvent) {
    device.pushKey(0x2A, true);   // left Shift
    device.pushKey(0x36, true);   // right Shift
    device.pushKey(0x36, false);  // right Shift released, left still held
    keyboard.poll();
    EXPECT_EQ(keyboard.isDown(134), 0) << "releasing one Shift reads the shared code as up";
    EXPECT_FALSE(keyboard.anyDown());
}

// F11 translates to code 0, so its press sets slot 0, which anyDown reports, while codes outside
// 0..255 read as 0.
TEST_F(KeyboardPoll, UnknownKeyCountsAsAnyKey) {
    device.pushKey(0x57, true);  // F11
    keyboard.poll();
    EXPECT_EQ(keyboard.isDown(0), 1);
    EXPECT_TRUE(keyboard.anyDown());
    EXPECT_EQ(keyboard.isDown(-1), 0);
    EXPECT_EQ(keyboard.isDown(256), 0);
}

TEST_F(KeyboardPoll, OverflowDiscardsTheWholeFrame) {
    // i % 10 keeps the codes in 0x10..0x19 and the presses alternate with releases; the eleventh
    // event (i = 10, a press of 0x10) is one more than the buffer holds.
    for (int i = 0; i < 11; ++i) device.pushKey(static_cast<uint8_t>(0x10 + i % 10), i % 2 == 0);
    keyboard.poll();
    EXPECT_FALSE(keyboard.anyDown()) << "eleven changes overflow the ten-event buffer: nothing is taken";
    device.pushKey(0x1E, true);
    keyboard.poll();
    EXPECT_EQ(keyboard.isDown('a'), 1) << "the next frame reads normally";

    // Exactly ten changes fit: all of them are taken.
    device.pushKey(0x1E, false);
    // This poll takes the release of 'a', so only the ten presses below can set keys.
    keyboard.poll();
    for (int i = 0; i < 10; ++i) device.pushKey(static_cast<uint8_t>(0x10 + i), true);
    keyboard.poll();
    for (const char c : std::string("qwertyuiop")) EXPECT_EQ(keyboard.isDown(c), 1) << c;
}

// Keys released while the device is in the background stay down until the device is readable
// again.
TEST_F(KeyboardPoll, LosingTheForegroundKeepsReleasedKeysDown) {
    device.pushKey(0x1E, true);
    keyboard.poll();
    device.setForeground(false);
    device.pushKey(0x1E, false);  // released while inactive: never seen
    keyboard.poll();
    EXPECT_EQ(keyboard.isDown('a'), 1);
    device.setForeground(true);
    keyboard.poll();  // the failed read acquired the device again
    // Press and release in the same frame: the last event wins, so 'a' reads up.
    device.pushKey(0x1E, true);
    device.pushKey(0x1E, false);
    keyboard.poll();
    EXPECT_EQ(keyboard.isDown('a'), 0);
}

}  // namespace
