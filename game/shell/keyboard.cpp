/*
 * Translates keyboard scan codes into the game's KeyCode numbering through a 256-entry table built
 * once, and keeps one down flag per KeyCode. setUp must run first: it stores the device, sizes its
 * event buffer and acquires it. Each poll then drains up to kBufferEvents events, and the latest
 * press or release of each translated key is what isDown and anyDown read. Without a successful
 * setUp, poll does nothing and windowActive reports true.
 */
#include "game/shell/keyboard.h"

namespace {

// Scan code to KeyCode for every code the game knows; the rest are 0.
struct KeyTable {
    // Indexed by scan code, with extended keys at 0x80 above their base code, so 0x1C and 0x9C
    // both give kKeyEnter (13), and 0x1D and 0x9D both give kKeyCtrl (133).
    KeyCode codes[256] = {};

    KeyTable() {
        const char* digits = "1234567890";
        for (int i = 0; i < 10; ++i) codes[0x02 + i] = digits[i];
        codes[0x01] = 27;
        codes[0x0C] = 45;
        codes[0x0D] = 61;
        codes[0x0E] = 8;
        codes[0x0F] = 9;
        const char* top = "qwertyuiop";
        for (int i = 0; i < 10; ++i) codes[0x10 + i] = top[i];
        codes[0x1A] = 91;
        codes[0x1B] = 93;
        codes[0x1C] = 13;
        codes[0x1D] = 133;
        const char* home = "asdfghjkl";
        for (int i = 0; i < 9; ++i) codes[0x1E + i] = home[i];
        codes[0x27] = 59;
        codes[0x28] = 39;
        codes[0x29] = 96;
        // Both shift codes, 0x2A and 0x36, share kKeyShift, so whichever of them sent the latest
        // event decides that one flag.
        codes[0x2A] = 134;
        codes[0x2B] = 92;
        const char* bottom = "zxcvbnm";
        for (int i = 0; i < 7; ++i) codes[0x2C + i] = bottom[i];
        codes[0x33] = 44;
        codes[0x34] = 46;
        codes[0x35] = 47;
        codes[0x36] = 134;
        codes[0x37] = 42;
        codes[0x38] = 132;
        codes[0x39] = 32;
        for (int i = 0; i < 10; ++i) codes[0x3B + i] = 136 + i;  // F1 to F10
        // The keypad with Num Lock off gives the same codes as the cursor block.
        codes[0x47] = 152;
        codes[0x48] = 128;
        codes[0x49] = 151;
        codes[0x4A] = 45;
        codes[0x4B] = 130;
        codes[0x4C] = 53;
        codes[0x4D] = 131;
        codes[0x4E] = 43;
        codes[0x4F] = 153;
        codes[0x50] = 129;
        codes[0x51] = 150;
        codes[0x52] = 148;
        codes[0x53] = 46;
        codes[0x9C] = 13;
        codes[0x9D] = 133;
        codes[0xB5] = 47;
        codes[0xB8] = 132;
        codes[0xC5] = 160;
        codes[0xC7] = 152;
        codes[0xC8] = 128;
        codes[0xC9] = 151;
        codes[0xCB] = 130;
        codes[0xCD] = 131;
        codes[0xCF] = 153;
        codes[0xD0] = 129;
        codes[0xD1] = 150;
        codes[0xD2] = 148;
        codes[0xD3] = 149;
    }
};

// Constructed before main runs, so translate needs no set-up call.
const KeyTable kKeyTable;

}  // namespace

Keyboard::~Keyboard() {
    // Only a device stored by a successful setUp call is released.
    if (device_ != nullptr) device_->unacquire();
}

bool Keyboard::setUp(platform::KeyboardDevice* device) {
    if (device == nullptr) return false;
    device_ = device;
    device_->setBufferSize(kBufferEvents);
    return device_->acquire();
}

void Keyboard::poll() {
    if (device_ == nullptr) return;
    platform::KeyEvent events[kBufferEvents];
    int count = 0;
    if (device_->getDeviceData(events, kBufferEvents, count) != platform::DeviceResult::Ok) {
        // Lost events make the whole batch unreliable: drop it and try to get the device back.
        device_->acquire();
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Scan codes the table does not know become KeyCode 0 and share slot 0, which anyDown
        // counts like any other slot.
        keyDown_[translate(events[i].scanCode)] = events[i].pressed ? 1 : 0;
    }
}

KeyCode Keyboard::translate(int scanCode) {
    if (scanCode < 0 || scanCode > 255) return 0;
    return kKeyTable.codes[scanCode];
}

int32_t Keyboard::isDown(KeyCode code) const {
    if (code < 0 || code > 255) return 0;
    return keyDown_[code];
}

bool Keyboard::windowActive() const { return device_ == nullptr || device_->foreground(); }

bool Keyboard::anyDown() const {
    for (int32_t down : keyDown_) {
        if (down != 0) return true;
    }
    return false;
}
