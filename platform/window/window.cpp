#include "platform/window/window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace platform {

Window::Window() : timers_([this] { return ticks(); }) {
    if (const char* fps = std::getenv("PIRKEL_FPS")) {
        const double rate = std::atof(fps);
        frameInterval_ = rate > 0 ? 1.0 / rate : 0.0;
    }
}

Window::~Window() {
    destroy();
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::initVideo() {
    if (videoStarted_) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    videoStarted_ = true;
    return true;
}

namespace {

void setSurfaceAttributes(int bitDepth) {
    const bool full = bitDepth == 32;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, full ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, full ? 8 : 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, full ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A compatibility context: the drawing code uses the fixed-function pipeline.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
}

}  // namespace

bool Window::create(const std::string& title, int width, int height, int bitDepth) {
    if (window_ != nullptr) return true;
    setSurfaceAttributes(bitDepth);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window_ == nullptr) return false;
    title_ = title;
    surfaceBitDepth_ = bitDepth;
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    // The pointer is invisible over the game window.
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

bool Window::ensureBitDepth(int bitDepth) {
    const int wanted = bitDepth == 32 ? 32 : 16;
    const int have = surfaceBitDepth_ == 32 ? 32 : 16;
    if (window_ == nullptr || wanted == have) return window_ != nullptr;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    deleteContext();
    return recreate(w, h, wanted);
}

bool Window::recreate(int width, int height, int bitDepth) {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    setSurfaceAttributes(bitDepth);
    SDL_Window* fresh = SDL_CreateWindow(title_.c_str(), 0, 0, width, height,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) |
                                             (flags & SDL_WINDOW_BORDERLESS));
    if (fresh == nullptr) return false;
    // The context moves to the new surface with its textures; the pixel format is the same.
    if (context_ != nullptr && SDL_GL_MakeCurrent(fresh, context_) != 0) {
        SDL_DestroyWindow(fresh);
        return false;
    }
    SDL_DestroyWindow(window_);
    window_ = fresh;
    surfaceBitDepth_ = bitDepth;
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    return true;
}

bool Window::enterFullScreen(int width, int height, int bitDepth) {
    if (window_ == nullptr || width <= 0 || height <= 0) return false;
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    wanted.format = bitDepth == 32 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
    SDL_DisplayMode closest{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    const bool exact = SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest) != nullptr &&
                       closest.w == width && closest.h == height;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (exact || (driver != nullptr && std::string(driver) == "offscreen")) {
        // The offscreen driver has no real modes: any size is a surface of that size.
        if (!exact) closest = wanted;
        if (SDL_SetWindowDisplayMode(window_, &closest) != 0) return false;
        SDL_SetWindowSize(window_, width, height);
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) return false;
        desktopFullScreen_ = false;
        return true;
    }
    // Most desktops here offer only their own mode. The game then covers the
    // desktop at its size and its picture is scaled to fill it, as a display
    // running at the chosen resolution would show it.
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) != 0) return false;
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    desktopFullScreen_ = true;
    desktopWidth_ = desktop.w;
    desktopHeight_ = desktop.h;
    return true;
}

void Window::leaveFullScreen() {
    if (window_ != nullptr) SDL_SetWindowFullscreen(window_, 0);
    desktopFullScreen_ = false;
}

void Window::viewportSize(int width, int height, int& viewWidth, int& viewHeight) const {
    viewWidth = desktopFullScreen_ ? desktopWidth_ : width;
    viewHeight = desktopFullScreen_ ? desktopHeight_ : height;
}

bool Window::usableArea(int& width, int& height) const {
    const int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &area) != 0 || area.w <= 0 || area.h <= 0) return false;
    width = area.w;
    height = area.h;
    return true;
}

void Window::placeAt(int width, int height, bool popup) {
    if (window_ == nullptr) return;
    if (popup) SDL_SetWindowBordered(window_, SDL_FALSE);
    // A window covering the desktop keeps the desktop's size.
    const int surfaceW = desktopFullScreen_ ? desktopWidth_ : width;
    const int surfaceH = desktopFullScreen_ ? desktopHeight_ : height;
    if (!desktopFullScreen_) SDL_SetWindowSize(window_, width, height);
    // Some drivers (the offscreen one among them) keep the drawing surface at
    // the size the window was made with, while reporting the new size; a
    // window is therefore made again whenever its size changes.
    if (surfaceW != surfaceWidth_ || surfaceH != surfaceHeight_) recreate(surfaceW, surfaceH, surfaceBitDepth_);
    if (desktopFullScreen_) return;
    SDL_SetWindowPosition(window_, 0, 0);
    SDL_SetWindowAlwaysOnTop(window_, SDL_TRUE);
}

void Window::setCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void Window::raiseAndFocus() {
    if (window_ == nullptr) return;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
}

bool Window::createContext() {
    if (window_ == nullptr) return false;
    if (context_ == nullptr) context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) return false;
    if (SDL_GL_MakeCurrent(window_, context_) != 0) return false;
    // The limiter paces frames itself; a driver-side wait would only add to it.
    SDL_GL_SetSwapInterval(0);
    return true;
}

void Window::deleteContext() {
    if (context_ == nullptr) return;
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
}

void* Window::glProcAddress(const char* name) const { return SDL_GL_GetProcAddress(name); }

void Window::drawableSize(int& width, int& height) const {
    width = 0;
    height = 0;
    if (window_ != nullptr) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void Window::swap() {
    if (window_ == nullptr) return;
    SDL_GL_SwapWindow(window_);
    if (virtualClock_ || frameInterval_ <= 0) {
        // Nothing paces these frames (replays with fixed frame times, or no
        // rate limit): without a bound the driver queues frame after frame and
        // memory grows with the length of the run. Each frame is finished
        // before the next one starts.
        glFinish();
        return;
    }
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t interval = static_cast<uint64_t>(frameInterval_ * static_cast<double>(frequency));
    uint64_t now = SDL_GetPerformanceCounter();
    if (lastSwap_ != 0 && now - lastSwap_ < interval) now = waitForFrameDeadline(now, lastSwap_ + interval);
    lastSwap_ = now;
}

uint64_t waitForFrameDeadline(uint64_t now, uint64_t deadline) {
    // Sleep until shortly before the deadline, then in short naps for the
    // rest: a sleep may overshoot by the kernel's timer slack, but a busy
    // wait for the last milliseconds would keep a core running each frame.
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t margin = frequency / 2000;  // 0.5 ms
    while (now < deadline) {
        const uint64_t left = deadline - now;
        const uint64_t napNs = left > margin ? (left - margin) * 1000000000ull / frequency : 50000;
        std::this_thread::sleep_for(std::chrono::nanoseconds(napNs));
        now = SDL_GetPerformanceCounter();
    }
    return now;
}

void Window::destroy() {
    if (window_ == nullptr) return;
    deleteContext();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
}

void Window::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Key repeat is not a change of state.
                if (event.key.repeat == 0) {
                    const uint8_t code = scanCodeFromSdl(event.key.keysym.scancode);
                    if (code != 0) keyboard_.pushKey(code, event.type == SDL_KEYDOWN);
                }
                break;
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION: gamepads_.handleEvent(event, keyboard_); break;
            case SDL_QUIT: messages_.push_back({MessageKind::Close, 0}); break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    messages_.push_back({MessageKind::Close, 0});
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    messages_.push_back({MessageKind::Activate, 0});
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    messages_.push_back({MessageKind::Deactivate, 0});
                }
                break;
            default: break;
        }
    }
}

bool Window::takeMessage(WindowMessage& message) {
    if (!messages_.empty()) {
        message = messages_.front();
        messages_.pop_front();
        return true;
    }
    // Timer messages are only generated for an otherwise empty queue.
    const int id = timers_.dueTimer();
    if (id < 0) return false;
    message = WindowMessage{MessageKind::Timer, id};
    return true;
}

void Window::dispatch(const WindowMessage& message) {
    switch (message.kind) {
        case MessageKind::Close: destroy(); break;
        case MessageKind::Activate: keyboard_.setForeground(true); break;
        case MessageKind::Deactivate: keyboard_.setForeground(false); break;
        case MessageKind::Timer:
            if (timers_.dueTimer() == message.timerId) timers_.dispatchDue();
            break;
    }
}

uint32_t Window::ticks() const {
    if (virtualClock_) return virtualTicks_;
    return SDL_GetTicks();
}

void Window::useVirtualClock(bool on) { virtualClock_ = on; }

}  // namespace platform
