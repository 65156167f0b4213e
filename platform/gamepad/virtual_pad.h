// A game controller that exists only in software (SDL's virtual joystick),
// for scripted runs and tests: it is plugged in like a real one, reaches the
// game through the same connection and button events, and its inputs are
// set by hand.
#pragma once

struct _SDL_Joystick;

namespace platform {

class VirtualPad {
public:
    VirtualPad() = default;
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // Plugs the controller in (the game controller support must run); false
    // with SDL's reason in `error` when the host refuses.
    bool plug(const char*& error);
    void unplug();
    bool plugged() const { return joystick_ != nullptr; }

    // Holds or releases an input (a PadInput): a button, a stick direction
    // pushed all the way, or a trigger pulled all the way.
    void set(int input, bool held);
    // Puts an axis (SDL's game controller axis numbering) at a raw value,
    // -32768 to 32767 (a trigger: -32768 released, 32767 pulled all the way).
    void setAxis(int axis, int value);

private:
    _SDL_Joystick* joystick_ = nullptr;  // open handle of the virtual device
};

}  // namespace platform
