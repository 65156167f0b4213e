/*
 * Reads a key script, turns each 'FRAME down|up KEY' line into a ScriptedKey and replays the
 * events frame by frame. parse resets the list and both cursors, checks every line and sorts by
 * frame. feed sends one frame's keyboard events to a KeyboardDevice, and feedPad sends its gamepad
 * events to a VirtualPad. The two cursors advance independently over the same list, so each feed
 * must be called with rising frame numbers.
 */
#include "game/shell/script_input.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/shell/keyboard.h"
#include "platform/gamepad/pad_mapping.h"

namespace {

// The first scan code that the game translates to `code`.
uint8_t scanCodeForKeyCode(int64_t code) {
    // Searching upward from 1 returns the lowest match, so kKeyEnter (13) yields 0x1C rather than
    // 0x9C; 0 means no scan code translates to it.
    if (code <= 0 || code > 255) return 0;
    for (int scan = 1; scan < 256; ++scan) {
        if (Keyboard::translate(scan) == code) return static_cast<uint8_t>(scan);
    }
    return 0;
}

bool isNumber(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool KeyScript::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read input script " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return parse(text.str(), error);
}

bool KeyScript::parse(const std::string& text, std::string& error) {
    events_.clear();
    next_ = 0;
    nextPad_ = 0;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string frameText, action, key, extra;
        // Blank lines and lines whose first word begins with '#' are skipped without error.
        if (!(words >> frameText) || frameText[0] == '#') continue;
        words >> action >> key;
        const bool wellFormed = isNumber(frameText) && (action == "down" || action == "up") && !key.empty() &&
                                !(words >> extra) && frameText.size() < 18;
        if (!wellFormed) {
            error = "input script line " + std::to_string(lineNumber) + ": expected 'FRAME down KEY' or 'FRAME up KEY'";
            return false;
        }
        const int64_t frame = std::atoll(frameText.c_str());
        if (key.rfind("pad:", 0) == 0) {
            const int input = platform::padInputFromName(key.substr(4));
            if (input < 0) {
                error = "input script line " + std::to_string(lineNumber) + ": unknown gamepad button '" + key + "'";
                return false;
            }
            // Gamepad events carry scan code 0 and a button index, which feed ignores and feedPad
            // uses.
            events_.push_back(ScriptedKey{frame, 0, action == "down", input});
            continue;
        }
        // A number of up to three digits is read as a KeyCode, so '13' means kKeyEnter; longer
        // numbers and other words go to the name lookup.
        uint8_t scan = isNumber(key) && key.size() < 4 ? scanCodeForKeyCode(std::atoll(key.c_str()))
                                                       : platform::scanCodeFromName(key.c_str());
        if (scan == 0) {
            error = "input script line " + std::to_string(lineNumber) + ": unknown key '" + key + "'";
            return false;
        }
        events_.push_back(ScriptedKey{frame, scan, action == "down", -1});
    }
    // The sort is stable, so events of one frame keep their file order, such as '5 down a' before
    // '5 up a'.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
    return true;
}

void KeyScript::feed(int64_t frame, platform::KeyboardDevice& device) {
    // Events of frames already passed are consumed without being sent, so a frame that is never
    // fed loses its events.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const ScriptedKey& e = events_[next_];
        if (e.frame == frame && e.padInput < 0) device.pushKey(e.scanCode, e.pressed);
        ++next_;
    }
}

void KeyScript::feedPad(int64_t frame, platform::VirtualPad& pad) {
    while (nextPad_ < events_.size() && events_[nextPad_].frame <= frame) {
        const ScriptedKey& e = events_[nextPad_];
        if (e.frame == frame && e.padInput >= 0) pad.set(e.padInput, e.pressed);
        ++nextPad_;
    }
}

bool KeyScript::usesPad() const {
    return std::any_of(events_.begin(), events_.end(), [](const ScriptedKey& e) { return e.padInput >= 0; });
}
