// The keyboard as a buffered device of PC set-1 scan codes (0x80 added for
// the extended E0 keys), the way the game expects its keyboard to behave:
// - a buffer of a set size (the game asks for 10 events); when more changes
//   arrive than fit, the later ones are lost and the next read reports an
//   overflow;
// - events are only recorded while the device is acquired, and it can only be
//   acquired while its window is in the foreground; losing the foreground
//   un-acquires it.
// Key events come from SDL (translated through our measured scan-code table)
// or from a scripted input file; both enter through pushKey.
#pragma once

#include <cstdint>
#include <deque>

namespace platform {

struct KeyEvent {
    uint8_t scanCode;  // set-1 make code, +0x80 for E0 keys
    bool pressed;      // true for a press, false for a release
};

enum class DeviceResult {
    Ok,              // events delivered
    BufferOverflow,  // events were lost; what was read is delivered but unreliable
    NotAcquired,     // the device is not acquired; nothing delivered
};

class KeyboardDevice {
public:
    // Sets the buffer size (number of events); 0 means events are not buffered at all.
    void setBufferSize(int events) { bufferSize_ = events < 0 ? 0 : events; }

    // Acquires the device; fails while the window is not in the foreground.
    bool acquire();
    void unacquire() { acquired_ = false; }
    bool acquired() const { return acquired_; }

    // The window's foreground state; losing it un-acquires the device.
    void setForeground(bool foreground);
    bool foreground() const { return foreground_; }

    // A key change from the host or a script. Ignored while not acquired.
    void pushKey(uint8_t scanCode, bool pressed);

    // Removes up to `maxEvents` buffered events into `out`, sets `count`.
    // BufferOverflow when events were lost since the last read.
    DeviceResult getDeviceData(KeyEvent* out, int maxEvents, int& count);

private:
    int bufferSize_ = 0;          // capacity in events
    bool acquired_ = false;       // events are recorded
    bool foreground_ = true;      // the window is active
    bool overflowed_ = false;     // an event was lost since the last read
    std::deque<KeyEvent> events_; // buffered, oldest first
};

// Set-1 scan code for an SDL scancode (USB usage), or 0 when the key has none.
uint8_t scanCodeFromSdl(int sdlScancode);

// Scan code for a key name used in scripts ("Left", "Enter", "Escape", "Space",
// "a", "F1", "KP+", ...), case-insensitive; 0 when unknown.
uint8_t scanCodeFromName(const char* name);

}  // namespace platform
