// The game's window: an SDL2 window with an OpenGL 1.1 context, the display
// mode change, the tick counter, the window's message queue (close requests,
// focus changes, timer messages) and the frame limiter.
//
// Keyboard events do not go through the message queue: every pump hands them
// straight to the keyboard device, as a buffered input device receives keys
// independently of the window's message handling. Game controller events go
// the same way, through the gamepads, which press keys on that device.
//
// Frame limiter: SDL's buffer swap does not wait for the display here, so
// swap() holds frames to the display rate (60 Hz unless PIRKEL_FPS says
// otherwise). With a virtual clock (fixed frame times for replays and tests)
// nothing waits and the tick counter only moves when advanced by hand; each
// frame is then finished before the next one starts, so that the driver does
// not queue frames and memory does not grow with the length of a run.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/gamepad/gamepads.h"
#include "platform/keys/keyboard_device.h"
#include "platform/timer/timer_queue.h"

struct SDL_Window;

namespace platform {

// The frame limiter's wait: returns once SDL's performance counter reaches
// `deadline`, sleeping until shortly before it and then in short naps, so
// that no core spins while a frame waits. `now` is the counter when called;
// the answer is the counter when the wait ended.
uint64_t waitForFrameDeadline(uint64_t now, uint64_t deadline);

enum class MessageKind {
    Close,       // the user asked to close the window (title bar, Alt+F4)
    Activate,    // the window came to the foreground
    Deactivate,  // the window lost the foreground
    Timer,       // a window timer is due
};

struct WindowMessage {
    MessageKind kind;  // what happened
    int timerId;       // for Timer: which timer
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts the video subsystem; false when no video driver can be used.
    bool initVideo();

    // Creates and shows the window with an OpenGL-capable surface of the given
    // colour depth (32 → 8 bits per channel, otherwise 5-6-5). No context yet.
    bool create(const std::string& title, int width, int height, int bitDepth);
    bool exists() const { return window_ != nullptr; }

    // Recreates the surface when the colour depth changes (a pixel format can
    // only be chosen once per window).
    bool ensureBitDepth(int bitDepth);

    // Full-screen display mode of the given size; false when refused (nothing changed).
    bool enterFullScreen(int width, int height, int bitDepth);
    // Back to the desktop's own display mode.
    void leaveFullScreen();
    // True when full screen covers the desktop at its own size because the
    // display offers no mode of the chosen size; the picture is then scaled.
    bool desktopFullScreen() const { return desktopFullScreen_; }
    // The viewport for a picture of width x height: that size, or the whole
    // drawable when full screen covers the desktop.
    void viewportSize(int width, int height, int& viewWidth, int& viewHeight) const;

    // Size of the display's usable area (without panels and docks); false when
    // the driver cannot tell.
    bool usableArea(int& width, int& height) const;

    // Client size, position (0, 0), borderless pop-up style, always on top.
    void placeAt(int width, int height, bool popup);
    void setCursorVisible(bool visible);
    void raiseAndFocus();

    bool createContext();
    void deleteContext();
    bool hasContext() const { return context_ != nullptr; }
    void* glProcAddress(const char* name) const;

    // Size of the drawable in pixels.
    void drawableSize(int& width, int& height) const;

    // Swaps the buffers and holds the frame to the display rate.
    void swap();

    void destroy();

    // Drains the host's events: keys go to the keyboard device, window events into the message queue.
    void pumpEvents();

    // Takes the next message (window events before timers); false when none waits.
    bool takeMessage(WindowMessage& message);
    // Handles a message: Close destroys the window, focus changes reach the
    // keyboard device, timers run their callbacks.
    void dispatch(const WindowMessage& message);

    // The system keyboard as seen from this window (buffered, acquired while in the foreground).
    KeyboardDevice& keyboard() { return keyboard_; }
    // The game controllers, acting on the keyboard (started by the game).
    Gamepads& gamepads() { return gamepads_; }

    // Posts a message as if the host had sent it (scripted runs, tests).
    void postMessage(const WindowMessage& message) { messages_.push_back(message); }

    // Milliseconds since start, from the host clock or the virtual clock.
    uint32_t ticks() const;
    void useVirtualClock(bool on);
    void advanceVirtualClock(uint32_t ms) { virtualTicks_ += ms; }

    TimerQueue& timers() { return timers_; }

    SDL_Window* sdlWindow() const { return window_; }

private:
    // Makes the SDL window again at a new size or colour depth, keeping the context.
    bool recreate(int width, int height, int bitDepth);

    SDL_Window* window_ = nullptr;     // null once destroyed
    void* context_ = nullptr;          // SDL_GLContext
    std::string title_;                // kept to recreate the surface
    int surfaceBitDepth_ = 0;          // colour depth the surface was made with
    int surfaceWidth_ = 0;             // size the surface was made with
    int surfaceHeight_ = 0;
    bool videoStarted_ = false;        // SDL video subsystem running
    bool desktopFullScreen_ = false;   // full screen at the desktop's size
    int desktopWidth_ = 0;             // the desktop's size while covering it
    int desktopHeight_ = 0;
    bool virtualClock_ = false;        // ticks come from virtualTicks_
    uint32_t virtualTicks_ = 0;        // the virtual tick counter
    double frameInterval_ = 1.0 / 60;  // seconds per frame for the limiter
    uint64_t lastSwap_ = 0;            // performance counter at the last swap
    std::deque<WindowMessage> messages_;  // pending window messages
    TimerQueue timers_;                // window timers
    KeyboardDevice keyboard_;          // the system keyboard
    Gamepads gamepads_;                // game controllers pressing keys on keyboard_
};

}  // namespace platform
