#include "platform/gamepad/virtual_pad.h"

#include <SDL.h>

#include "platform/gamepad/pad_mapping.h"

namespace platform {

bool VirtualPad::plug(const char*& error) {
    if (joystick_ != nullptr) return true;
    const int deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                             SDL_CONTROLLER_BUTTON_MAX, 0);
    if (deviceIndex < 0) {
        error = SDL_GetError();
        return false;
    }
    joystick_ = SDL_JoystickOpen(deviceIndex);
    if (joystick_ == nullptr) {
        error = SDL_GetError();
        SDL_JoystickDetachVirtual(deviceIndex);
        return false;
    }
    // A new virtual device has every axis at 0, which is a half-pulled trigger.
    setAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    return true;
}

void VirtualPad::unplug() {
    if (joystick_ == nullptr) return;
    // The device index may have moved since plug-in; the instance finds it again.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
}

void VirtualPad::set(int input, bool held) {
    if (joystick_ == nullptr || input < 0 || input >= kPadInputCount) return;
    if (input < kPadButtonCount) {
        SDL_JoystickSetVirtualButton(joystick_, input, held ? SDL_PRESSED : SDL_RELEASED);
        return;
    }
    const struct {
        int axis;
        int full;  // the value of the input pushed all the way
    } axes[] = {
        // A trigger's raw axis rests at its low end; SDL reports it as 0 to 32767.
        {SDL_CONTROLLER_AXIS_LEFTX, -32768}, {SDL_CONTROLLER_AXIS_LEFTX, 32767},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768}, {SDL_CONTROLLER_AXIS_LEFTY, 32767},
        {SDL_CONTROLLER_AXIS_RIGHTX, -32768}, {SDL_CONTROLLER_AXIS_RIGHTX, 32767},
        {SDL_CONTROLLER_AXIS_RIGHTY, -32768}, {SDL_CONTROLLER_AXIS_RIGHTY, 32767},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767},
    };
    const auto& a = axes[input - kPadButtonCount];
    const bool trigger = a.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    setAxis(a.axis, held ? a.full : trigger ? -32768 : 0);
}

void VirtualPad::setAxis(int axis, int value) {
    if (joystick_ == nullptr) return;
    const int clamped = value < -32768 ? -32768 : value > 32767 ? 32767 : value;
    SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(clamped));
}

}  // namespace platform
