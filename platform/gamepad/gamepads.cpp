/*
 * Turns SDL game controller input into key presses on a KeyboardDevice, through a PadMapping that
 * gives a key for each pad input. start must succeed before handleEvent does anything. Controllers
 * are opened when they are added and closed when they are removed, and each one records which of
 * its inputs are active. holders_ counts the active inputs that map to each key, so a key goes
 * down with its first holder and up with its last. stop and removal release held keys first, so no
 * key is left pressed.
 */
#include "platform/gamepad/gamepads.h"

#include <SDL.h>

namespace platform {

// Button numbers from SDL events are used directly as PadInput indices.
static_assert(int{kPadA} == int{SDL_CONTROLLER_BUTTON_A} && int{kPadDpadRight} == int{SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
              "the buttons of PadInput follow SDL's numbering");

// Closes the handles without pushing key releases, and quits the subsystem only if start had
// brought it up.
Gamepads::~Gamepads() {
    for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The mapping is replaced on every call, but SDL is set up only once. On failure started_ stays
// false and every event is ignored.
bool Gamepads::start(const PadMapping& mapping) {
    mapping_ = mapping;
    if (started_) return true;
    // SDL drops controller events while none of its windows has the keyboard
    // focus; the keyboard device already ignores keys out of the foreground,
    // so the events are let through and meet the same rule as keys.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return started_;
}

void Gamepads::stop(KeyboardDevice& keyboard) {
    for (Pad& pad : pads_) release(pad, keyboard);
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

Gamepads::Pad* Gamepads::find(int32_t instanceId) {
    for (Pad& pad : pads_) {
        if (pad.instanceId == instanceId) return &pad;
    }
    return nullptr;
}

// Unchanged states and unmapped inputs (key 0) do nothing. Suppose A and the d-pad both map to one
// key: A down counts 1 and presses it, the d-pad down counts 2, A up counts 1, and the d-pad up
// counts 0 and releases it.
void Gamepads::setInput(Pad& pad, int input, bool active, KeyboardDevice& keyboard) {
    if (pad.active[input] == active) return;
    pad.active[input] = active;
    const uint8_t key = mapping_.key[input];
    if (key == 0) return;
    if (active) {
        if (holders_[key]++ == 0) keyboard.pushKey(key, true);
    } else if (holders_[key] > 0 && --holders_[key] == 0) {
        keyboard.pushKey(key, false);
    }
}

void Gamepads::release(Pad& pad, KeyboardDevice& keyboard) {
    for (int input = 0; input < kPadInputCount; ++input) setInput(pad, input, false, keyboard);
    SDL_GameControllerClose(pad.controller);
}

void Gamepads::axisMoved(Pad& pad, int axis, int value, KeyboardDevice& keyboard) {
    // Beyond the dead zone a stick direction counts as held; centred, neither does.
    const int threshold = 32767 * mapping_.deadZonePercent / 100;
    // Both directions are set on each call, so swinging across the centre releases the opposite
    // direction.
    const auto stick = [&](int negative, int positive) {
        setInput(pad, negative, value < -threshold, keyboard);
        setInput(pad, positive, value > threshold, keyboard);
    };
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: stick(kPadLeftStickLeft, kPadLeftStickRight); break;
        case SDL_CONTROLLER_AXIS_LEFTY: stick(kPadLeftStickUp, kPadLeftStickDown); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: stick(kPadRightStickLeft, kPadRightStickRight); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: stick(kPadRightStickUp, kPadRightStickDown); break;
        // Triggers only count their positive range.
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: setInput(pad, kPadLeftTrigger, value > threshold, keyboard); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: setInput(pad, kPadRightTrigger, value > threshold, keyboard); break;
        default: break;
    }
}

void Gamepads::handleEvent(const SDL_Event& event, KeyboardDevice& keyboard) {
    if (!started_) return;
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is a device index here; the other events name the instance.
            SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
            if (controller == nullptr) return;
            const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            if (find(id) != nullptr) {
                SDL_GameControllerClose(controller);  // opened twice: the first handle stays
                return;
            }
            // The new pad starts with every input inactive.
            pads_.push_back(Pad{controller, id, {}});
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            for (size_t i = 0; i < pads_.size(); ++i) {
                if (pads_[i].instanceId != event.cdevice.which) continue;
                release(pads_[i], keyboard);
                // The pad is erased only after its keys are released, and the loop stops at the
                // first match.
                pads_.erase(pads_.begin() + static_cast<long>(i));
                break;
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (Pad* pad = find(event.cbutton.which)) {
                // Buttons at kPadButtonCount or beyond are ignored.
                if (event.cbutton.button < kPadButtonCount)
                    setInput(*pad, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN, keyboard);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (Pad* pad = find(event.caxis.which)) axisMoved(*pad, event.caxis.axis, event.caxis.value, keyboard);
            break;
        default: break;
    }
}

}  // namespace platform
