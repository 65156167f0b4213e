/*
 * Keeps the keyboard's acquire and foreground state and a bounded queue of scan-code events, and
 * maps SDL scancodes and key names to set-1 codes. pushKey fills the queue only while acquired,
 * and getDeviceData drains it oldest first and reports a loss once. Regaining the foreground does
 * not re-acquire, so acquire must be called again after losing it.
 */
#include "platform/keys/keyboard_device.h"

#include <cctype>
#include <string>

namespace platform {

bool KeyboardDevice::acquire() {
    if (!foreground_) return false;
    acquired_ = true;
    return true;
}

void KeyboardDevice::setForeground(bool foreground) {
    foreground_ = foreground;
    if (!foreground) acquired_ = false;
}

void KeyboardDevice::pushKey(uint8_t scanCode, bool pressed) {
    // Dropped, not queued: keys pressed before acquisition never reach a later read. With a buffer
    // of 10, the eleventh unread push is lost and only sets the overflow flag; with 0, every push
    // is.
    if (!acquired_) return;
    if (static_cast<int>(events_.size()) >= bufferSize_) {
        overflowed_ = true;
        return;
    }
    events_.push_back(KeyEvent{scanCode, pressed});
}

DeviceResult KeyboardDevice::getDeviceData(KeyEvent* out, int maxEvents, int& count) {
    count = 0;
    // Leaves the queue and the overflow flag as they are, so both last until a read while
    // acquired.
    if (!acquired_) return DeviceResult::NotAcquired;
    while (count < maxEvents && !events_.empty()) {
        out[count++] = events_.front();
        events_.pop_front();
    }
    // Any acquired read clears the flag, even one that delivers nothing, so an overflow is
    // reported once.
    const bool lost = overflowed_;
    overflowed_ = false;
    return lost ? DeviceResult::BufferOverflow : DeviceResult::Ok;
}

namespace {

struct SdlPair {
    int sdl;       // SDL scancode (USB usage)
    uint8_t set1;  // set-1 make code, +0x80 for E0 keys
};

// Measured under X: every row is the SDL scancode that the key produced.
const SdlPair kSdlToSet1[] = {
#include "platform/keys/sdl_scancodes.inc"
};

struct NamedKey {
    const char* name;
    uint8_t set1;
};

const NamedKey kNamedKeys[] = {
    {"escape", 0x01}, {"esc", 0x01},        {"backspace", 0x0E}, {"tab", 0x0F},
    {"enter", 0x1C},  {"return", 0x1C},     {"lctrl", 0x1D},     {"ctrl", 0x1D},
    {"lshift", 0x2A}, {"shift", 0x2A},      {"rshift", 0x36},    {"lalt", 0x38},
    {"alt", 0x38},    {"space", 0x39},      {"capslock", 0x3A},  {"f1", 0x3B},
    {"f2", 0x3C},     {"f3", 0x3D},         {"f4", 0x3E},        {"f5", 0x3F},
    {"f6", 0x40},     {"f7", 0x41},         {"f8", 0x42},        {"f9", 0x43},
    {"f10", 0x44},    {"f11", 0x57},        {"f12", 0x58},       {"kp+", 0x4E},
    {"plus", 0x4E},   {"kp-", 0x4A},        {"kp*", 0x37},       {"kpenter", 0x9C},
    {"rctrl", 0x9D},  {"ralt", 0xB8},       {"pause", 0xC5},     {"home", 0xC7},
    {"up", 0xC8},     {"pageup", 0xC9},     {"left", 0xCB},      {"right", 0xCD},
    {"end", 0xCF},    {"down", 0xD0},       {"pagedown", 0xD1},  {"insert", 0xD2},
    {"delete", 0xD3}, {"minus", 0x0C},      {"equals", 0x0D},
};

// Printable keys of the main block, in set-1 order from 0x02.
const char kMainRow[] = "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./";

}  // namespace

uint8_t scanCodeFromSdl(int sdlScancode) {
    for (const SdlPair& pair : kSdlToSet1) {
        if (pair.sdl == sdlScancode) return pair.set1;
    }
    return 0;
}

uint8_t scanCodeFromName(const char* name) {
    std::string lower;
    for (const char* p = name; *p; ++p) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    for (const NamedKey& key : kNamedKeys) {
        if (lower == key.name) return key.set1;
    }
    // A single character is looked up in kMainRow after the names; its index plus 0x02 is the
    // code, so "q", at index 14, gives 0x10. The placeholder '\0' entries never match, since a
    // name's characters are never '\0', and the loop bound leaves out the string's terminator.
    if (lower.size() == 1 && lower[0] != '\0') {
        for (size_t i = 0; i + 1 < sizeof kMainRow; ++i) {
            if (kMainRow[i] == lower[0]) return static_cast<uint8_t>(0x02 + i);
        }
    }
    return 0;
}

}  // namespace platform
