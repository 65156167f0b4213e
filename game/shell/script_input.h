// Scripted keys for replays: one event a line, "FRAME down KEY" or
// "FRAME up KEY". KEY is a key name ("Left", "Enter", "Escape", "Space", "a",
// "F1", "KP+", ...) or a number, read as the game's key code. Blank lines and
// lines starting with '#' are ignored. Events are fed to the keyboard device
// at the start of their frame, so they take the same buffered path as keys
// from the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys/keyboard_device.h"

struct ScriptedKey {
    int64_t frame;     // frame at whose start the event arrives
    uint8_t scanCode;  // set-1 scan code
    bool pressed;      // down or up
};

class KeyScript {
public:
    // Reads a script; false with a message naming the line when it is malformed.
    bool load(const std::string& path, std::string& error);
    bool parse(const std::string& text, std::string& error);

    // Pushes every event of `frame` into the device, in file order.
    void feed(int64_t frame, platform::KeyboardDevice& device);

    const std::vector<ScriptedKey>& events() const { return events_; }

private:
    std::vector<ScriptedKey> events_;  // sorted by frame, file order within a frame
    size_t next_ = 0;                  // first event not yet fed
};
