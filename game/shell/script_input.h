// Scripted keys for replays: one event a line, "FRAME down KEY" or
// "FRAME up KEY". KEY is a key name ("Left", "Enter", "Escape", "Space", "a",
// "F1", "KP+", ...) or a number, read as the game's key code. Blank lines and
// lines starting with '#' are ignored. Events are fed to the keyboard device
// at the start of their frame, so they take the same buffered path as keys
// from the host.
//
// KEY may also name an input of a game controller, "pad:a", "pad:start",
// "pad:dpup", "pad:lstick-left", "pad:righttrigger", ... (the names of
// platform/gamepad/pad_mapping.h). Such events go to a virtual controller
// plugged in for the run; they are fed before the frame's host events are
// drawn in, so the controller's events reach the game in the same frame and
// through the gamepad mapping, as a real controller's would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gamepad/virtual_pad.h"
#include "platform/keys/keyboard_device.h"

struct ScriptedKey {
    int64_t frame;     // frame at whose start the event arrives
    uint8_t scanCode;  // set-1 scan code; 0 for a controller input
    bool pressed;      // down or up
    int padInput;      // the controller input (a platform::PadInput), or -1 for a key
};

class KeyScript {
public:
    // Reads a script; false with a message naming the line when it is malformed.
    bool load(const std::string& path, std::string& error);
    bool parse(const std::string& text, std::string& error);

    // Pushes every key event of `frame` into the device, in file order.
    void feed(int64_t frame, platform::KeyboardDevice& device);
    // Sets every controller event of `frame` on the virtual controller, in file order.
    void feedPad(int64_t frame, platform::VirtualPad& pad);
    // True when some event names a controller input.
    bool usesPad() const;

    const std::vector<ScriptedKey>& events() const { return events_; }

private:
    std::vector<ScriptedKey> events_;  // sorted by frame, file order within a frame
    size_t next_ = 0;                  // first key event not yet fed
    size_t nextPad_ = 0;               // first controller event not yet fed
};
