// The game's keyboard: once per frame it drains the buffered key events of the
// keyboard device into a table of 256 down states indexed by the game's own
// key numbering (KeyCode). All game code asks whether a key is down now and
// does its own edge detection.
#pragma once

#include <cstdint>

#include "platform/keys/keyboard_device.h"

// The game's key numbering: lower-case ASCII for printable keys, 128 and up for
// special keys, 0 for keys the game does not know.
using KeyCode = int32_t;

enum : KeyCode {
    kKeyBackspace = 8,
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyPadPlus = 43,
    kKeyG = 103,
    kKeyUp = 128,
    kKeyDown = 129,
    kKeyLeft = 130,
    kKeyRight = 131,
    kKeyAlt = 132,
    kKeyCtrl = 133,
    kKeyShift = 134,
};

class Keyboard {
public:
    // The device buffers this many events between two polls.
    static constexpr int kBufferEvents = 10;

    virtual ~Keyboard();

    // Sets the device up (buffer of 10 events) and acquires it. The game ignores the result.
    bool setUp(platform::KeyboardDevice* device);

    // Drains the buffered events into the down table; on any device result
    // other than plain success, takes no events and acquires again.
    void poll();

    // Scan code (set-1, +0x80 for extended keys) to KeyCode; 0 for unknown keys.
    static KeyCode translate(int scanCode);

    int32_t isDown(KeyCode code) const;
    bool anyDown() const;

    // False while the window is out of the foreground (another program has
    // the focus), when the device records no keys.
    bool windowActive() const;

private:
    platform::KeyboardDevice* device_ = nullptr;  // not owned; null when set-up failed
    int32_t keyDown_[256] = {};                   // 1 while the key is down
};
