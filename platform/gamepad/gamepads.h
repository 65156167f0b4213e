// Game controllers as a second keyboard: every controller SDL's game
// controller database knows is opened when it is plugged in (also while the
// game runs) and closed when it goes; its buttons, stick directions and
// triggers press and release the keys of a PadMapping on the keyboard
// device, so the game reads them through its one keyboard path.
//
// A key held by several inputs (the D-pad and the stick, two controllers)
// goes down with the first of them and up with the last. Unplugging a
// controller releases what it held.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gamepad/pad_mapping.h"
#include "platform/keys/keyboard_device.h"

union SDL_Event;
struct _SDL_GameController;

namespace platform {

class Gamepads {
public:
    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts SDL's game controller support with a mapping; false when the host
    // has none (the game then runs on the keyboard alone). Controllers already
    // plugged in arrive as connection events.
    bool start(const PadMapping& mapping);
    // Releases every held key, closes the controllers and stops the support.
    void stop(KeyboardDevice& keyboard);
    bool started() const { return started_; }

    // Handles one of SDL's game controller events (others are ignored).
    void handleEvent(const SDL_Event& event, KeyboardDevice& keyboard);

    // Controllers open now.
    int connected() const { return static_cast<int>(pads_.size()); }
    const PadMapping& mapping() const { return mapping_; }

private:
    struct Pad {
        _SDL_GameController* controller;            // open controller
        int32_t instanceId;                         // SDL's joystick instance id
        std::array<bool, kPadInputCount> active{};  // inputs held down now
    };

    Pad* find(int32_t instanceId);
    // Records an input's state; a change presses or releases its key.
    void setInput(Pad& pad, int input, bool active, KeyboardDevice& keyboard);
    // The two directions of a stick axis, or the trigger, from the axis value.
    // Lets go of everything the pad holds and closes it.
    void release(Pad& pad, KeyboardDevice& keyboard);
    void axisMoved(Pad& pad, int axis, int value, KeyboardDevice& keyboard);

    bool started_ = false;               // the game controller subsystem runs
    PadMapping mapping_;                 // inputs to keys
    std::vector<Pad> pads_;              // open controllers
    std::array<int, 256> holders_{};     // inputs holding each scan code down
};

}  // namespace platform
