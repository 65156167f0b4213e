// Game controllers as keys: the mapping text a player edits, and a virtual
// controller (SDL's virtual joystick) plugged in and out while its buttons,
// stick and triggers press keys on a keyboard device.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <string>

#include "platform/gamepad/gamepads.h"
#include "platform/gamepad/pad_mapping.h"
#include "platform/gamepad/virtual_pad.h"
#include "platform/keys/keyboard_device.h"

namespace {

using namespace platform;

// Shorthand turning a key name into the one-byte scan code the mapping and the device use.
uint8_t key(const char* name) { return scanCodeFromName(name); }

// Several inputs share a key: A, the pad's up and the stick's up all press Up, and both the right
// shoulder and the right trigger press Shift.
TEST(PadMapping, DefaultIsThePlatformGameLayout) {
    const PadMapping m = defaultPadMapping();
    const struct {
        int input;
        const char* key;
    } layout[] = {
        {kPadA, "Up"},           {kPadB, "Alt"},          {kPadX, "Ctrl"},        {kPadY, "Space"},
        {kPadLeftShoulder, "Backspace"}, {kPadRightShoulder, "Shift"}, {kPadRightTrigger, "Shift"},
        {kPadStart, "Enter"},    {kPadBack, "Escape"},    {kPadDpadUp, "Up"},     {kPadDpadDown, "Down"},
        {kPadDpadLeft, "Left"},  {kPadDpadRight, "Right"}, {kPadLeftStickUp, "Up"}, {kPadLeftStickDown, "Down"},
        {kPadLeftStickLeft, "Left"}, {kPadLeftStickRight, "Right"},
    };
    int mapped = 0;
    for (const auto& l : layout) {
        EXPECT_EQ(m.key[l.input], key(l.key)) << padInputName(l.input);
        ++mapped;
    }
    // Counting the nonzero entries over the whole key array, and comparing that with the 17 table
    // rows, proves that every input absent from the table maps to 0.
    int nonZero = 0;
    for (uint8_t k : m.key) nonZero += k != 0;
    EXPECT_EQ(nonZero, mapped) << "guide, stick presses, the right stick and the left trigger stay free";
    EXPECT_EQ(m.deadZonePercent, 25);
}

// Every index must round-trip through its name. Lookup ignores case ("START" works), an unknown
// name gives -1, and an index past the last gives an empty name.
TEST(PadMapping, NamesGoBothWays) {
    for (int i = 0; i < kPadInputCount; ++i) EXPECT_EQ(padInputFromName(padInputName(i)), i) << padInputName(i);
    EXPECT_EQ(padInputFromName("START"), kPadStart);
    EXPECT_EQ(padInputFromName("lstick"), -1);
    EXPECT_STREQ(padInputName(kPadInputCount), "");
}

TEST(PadMapping, ReadsLinesOverTheDefault) {
    PadMapping m = defaultPadMapping();
    std::string error;
    // The text exercises what the parser accepts: whole-line and trailing comments after #, blank
    // lines, leading and repeated spaces, a CRLF ending, lowercase names, "none" to clear an
    // input, and a dead zone line.
    ASSERT_TRUE(parsePadMapping("# mine\n\n  A   Space  # jump on Space\r\nrighttrigger none\ndeadzone 40\nb ctrl\n", m,
                                error))
        << error;
    EXPECT_EQ(m.key[kPadA], key("Space"));
    EXPECT_EQ(m.key[kPadRightTrigger], 0);
    EXPECT_EQ(m.key[kPadB], key("Ctrl"));
    EXPECT_EQ(m.key[kPadStart], key("Enter")) << "inputs the text does not name keep the default";
    EXPECT_EQ(m.deadZonePercent, 40);
}

TEST(PadMapping, BrokenLinesAreNamedAndChangeNothing) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"a Jump\n", "line 1: unknown key 'Jump'"},
        {"b Alt\nturbo Space\n", "line 2: unknown gamepad button 'turbo'"},
        {"a\n", "line 1: expected 'BUTTON KEY' or 'deadzone PERCENT'"},
        {"a Up Down\n", "line 1: expected 'BUTTON KEY' or 'deadzone PERCENT'"},
        {"deadzone 2\n", "line 1: the dead zone is a percentage from 5 to 95, not '2'"},
        {"deadzone 96\n", "line 1: the dead zone is a percentage from 5 to 95, not '96'"},
        {"\n\ndeadzone -10\n", "line 3: the dead zone is a percentage from 5 to 95, not '-10'"},
        {"deadzone 25%\n", "line 1: the dead zone is a percentage from 5 to 95, not '25%'"},
        {"\xEF\xBB\xBF" "a Up\n", "line 1: unknown gamepad button '\xEF\xBB\xBF" "a'"},
    };
    for (const auto& c : cases) {
        PadMapping m = defaultPadMapping();
        // The default maps A to Up, so starting from Space makes any change the parser makes to A
        // visible.
        m.key[kPadA] = key("Space");  // the mapping the text is read over
        std::string error;
        EXPECT_FALSE(parsePadMapping(c.text, m, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(m.key[kPadA], key("Space")) << "a broken text leaves the mapping as it was";
        EXPECT_EQ(m.key[kPadB], key("Alt"));
        EXPECT_EQ(m.deadZonePercent, 25);
    }
}

// A virtual controller plugged into SDL's game controller support, its events
// handed to the gamepads, and the keys they press read back from the device.
class VirtualController : public ::testing::Test {
protected:
    // The device buffers 64 events, the same as the reads in pump. A failed start reports SDL's
    // own error text.
    void SetUp() override {
        device.setBufferSize(64);
        ASSERT_TRUE(gamepads.start(defaultPadMapping())) << SDL_GetError();
        ASSERT_TRUE(device.acquire());
    }

    void TearDown() override {
        pad.unplug();
        second.unplug();
        gamepads.stop(device);
    }

    // Pumping right after plugging delivers the connection event before the test sets any input.
    void plug(VirtualPad& p) {
        const char* error = "";
        ASSERT_TRUE(p.plug(error)) << error;
        pump();
    }

    // Lets SDL turn the virtual state into events and hands them on; then reads the device.
    void pump() {
        // SDL_PumpEvents turns the virtual controller's state into queued events. Each polled
        // event goes to the gamepads, which write key events into the device. Then up to 64 events
        // are read; an overflow would hide lost presses, so it fails the test.
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) gamepads.handleEvent(event, device);
        KeyEvent events[64];
        int count = 0;
        const DeviceResult result = device.getDeviceData(events, 64, count);
        ASSERT_NE(result, DeviceResult::BufferOverflow);
        for (int i = 0; i < count; ++i) {
            down[events[i].scanCode] = events[i].pressed;
            ++changes;
        }
    }

    // operator[] inserts false for a key never reported, which adds nothing to downCount.
    bool isDown(const char* name) { return down[key(name)]; }
    int downCount() {
        int n = 0;
        for (const auto& [code, pressed] : down) n += pressed;
        return n;
    }

    KeyboardDevice device;
    Gamepads gamepads;
    VirtualPad pad, second;
    std::map<uint8_t, bool> down;  // last state of each key the device reported
    int changes = 0;               // key events the device delivered
};

TEST_F(VirtualController, ButtonsPressTheirKeys) {
    plug(pad);
    EXPECT_EQ(gamepads.connected(), 1);
    const struct {
        int input;
        const char* key;  // nullptr: the input presses nothing
    } cases[] = {
        {kPadA, "Up"},        {kPadB, "Alt"},           {kPadX, "Ctrl"},        {kPadY, "Space"},
        {kPadLeftShoulder, "Backspace"}, {kPadRightShoulder, "Shift"}, {kPadStart, "Enter"}, {kPadBack, "Escape"},
        {kPadDpadUp, "Up"},   {kPadDpadDown, "Down"},   {kPadDpadLeft, "Left"}, {kPadDpadRight, "Right"},
        {kPadLeftStickLeft, "Left"}, {kPadLeftStickDown, "Down"}, {kPadRightTrigger, "Shift"},
        {kPadGuide, nullptr}, {kPadRightStick, nullptr}, {kPadLeftTrigger, nullptr}, {kPadRightStickUp, nullptr},
    };
    // Each input is pressed and released alone, so exactly one key may be held while it is down.
    // The inputs with nullptr are among those the default leaves at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(padInputName(c.input));
        pad.set(c.input, true);
        pump();
        if (c.key != nullptr) {
            EXPECT_TRUE(isDown(c.key));
            EXPECT_EQ(downCount(), 1);
        } else {
            EXPECT_EQ(downCount(), 0);
        }
        pad.set(c.input, false);
        pump();
        EXPECT_EQ(downCount(), 0) << "released with the input";
    }
}

TEST_F(VirtualController, StickCountsOnlyBeyondTheDeadZone) {
    plug(pad);
    const struct {
        int value;          // left stick x
        const char* held;   // key held afterwards, or nullptr
    } steps[] = {
        {-6000, nullptr},   // about 18 %: resting play of a worn stick
        {-9000, "Left"},    // about 27 %: past the default 25 %
        {-32768, "Left"},   {-3000, nullptr}, {9000, "Right"}, {-32768, "Left"}, {0, nullptr},
    };
    // Going from 9000 straight to -32768 must release Right and press Left in one pump, still
    // leaving exactly one key held.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.value);
        pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, s.value);
        pump();
        EXPECT_EQ(downCount(), s.held ? 1 : 0);
        if (s.held) {
            EXPECT_TRUE(isDown(s.held));
        }
    }
}

// One controller has two inputs on Up and the second controller a third. changes stays 1 until the
// last of the three is released, so a shared key is held while any input on any controller holds
// it.
TEST_F(VirtualController, AKeyHeldByTwoInputsIsReleasedWithTheLast) {
    plug(pad);
    plug(second);
    EXPECT_EQ(gamepads.connected(), 2);
    pad.set(kPadDpadUp, true);
    pump();
    pad.set(kPadA, true);  // Up again: no second press
    second.set(kPadLeftStickUp, true);
    pump();
    EXPECT_TRUE(isDown("Up"));
    EXPECT_EQ(changes, 1);
    pad.set(kPadDpadUp, false);
    pad.set(kPadA, false);
    pump();
    EXPECT_TRUE(isDown("Up")) << "the other controller still holds it";
    second.set(kPadLeftStickUp, false);
    pump();
    EXPECT_FALSE(isDown("Up"));
    EXPECT_EQ(changes, 2);
}

TEST_F(VirtualController, PluggingInAndOutWhileRunning) {
    EXPECT_EQ(gamepads.connected(), 0);
    plug(pad);
    pad.set(kPadB, true);
    pad.set(kPadDpadRight, true);
    pump();
    EXPECT_TRUE(isDown("Alt"));
    EXPECT_TRUE(isDown("Right"));
    // Unplugging alone must make the device deliver releases for Alt and Right, with no input set
    // back.
    pad.unplug();
    pump();
    EXPECT_EQ(gamepads.connected(), 0);
    EXPECT_EQ(downCount(), 0) << "what an unplugged controller held is released";
    plug(pad);
    EXPECT_EQ(gamepads.connected(), 1);
    pad.set(kPadStart, true);
    pump();
    EXPECT_TRUE(isDown("Enter")) << "a controller plugged in again works at once";
}

TEST_F(VirtualController, FollowsTheMappingItWasStartedWith) {
    PadMapping m = defaultPadMapping();
    std::string error;
    ASSERT_TRUE(parsePadMapping("a Space\ndeadzone 60\n", m, error)) << error;
    // The gamepads take a mapping only at start, so the new one needs a stop and a fresh start.
    gamepads.stop(device);
    ASSERT_TRUE(gamepads.start(m));
    plug(pad);
    pad.set(kPadA, true);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, -16000);  // about 49 %: inside a 60 % dead zone
    pump();
    EXPECT_TRUE(isDown("Space"));
    EXPECT_FALSE(isDown("Up"));
    EXPECT_FALSE(isDown("Left"));
}

TEST_F(VirtualController, NothingArrivesWhileTheKeyboardIsOutOfTheForeground) {
    plug(pad);
    // changes counts events delivered, not keys held, so 0 shows the device delivered nothing at
    // all while out of the foreground.
    device.setForeground(false);
    pad.set(kPadA, true);
    pump();
    EXPECT_EQ(changes, 0);
}

}  // namespace
