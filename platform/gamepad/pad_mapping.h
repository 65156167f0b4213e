// Which key each gamepad input stands for. A pad drives the game through the
// keyboard: every button, stick direction and trigger can be given one key
// (a set-1 scan code, as the keyboard device records them), and the stick
// directions count only beyond the dead zone.
//
// The mapping text a player can edit has one input a line, "INPUT KEY", and
// optionally "deadzone PERCENT"; '#' starts a comment. INPUT is a name of
// padInputName() ("a", "start", "dpup", "lstick-left", "righttrigger", ...),
// KEY a key name as the scripted input knows them ("Up", "Space", "Alt",
// "Enter", ...) or "none". Inputs the text does not name keep the default.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The inputs of a game controller: the buttons first, in the numbering of
// SDL's game controller buttons, then the stick directions and the triggers.
enum PadInput : int {
    kPadA, kPadB, kPadX, kPadY, kPadBack, kPadGuide, kPadStart, kPadLeftStick, kPadRightStick,
    kPadLeftShoulder, kPadRightShoulder, kPadDpadUp, kPadDpadDown, kPadDpadLeft, kPadDpadRight,
    kPadButtonCount,
    kPadLeftStickLeft = kPadButtonCount, kPadLeftStickRight, kPadLeftStickUp, kPadLeftStickDown,
    kPadRightStickLeft, kPadRightStickRight, kPadRightStickUp, kPadRightStickDown,
    kPadLeftTrigger, kPadRightTrigger,
    kPadInputCount,
};

struct PadMapping {
    uint8_t key[kPadInputCount] = {};  // scan code each input holds down; 0 = none
    int deadZonePercent = 25;          // stick travel (percent) that counts as centred; triggers too
};

// The layout a player of platform games expects: D-pad and left stick move
// (arrow keys), the south button jumps (Up), east picks up or puts down
// (Alt), west saws (Ctrl), north switches (Space), the right shoulder and
// trigger run (Shift), the left shoulder returns to the checkpoint
// (Backspace), Start is Enter and Back is Escape.
PadMapping defaultPadMapping();

// The name of an input in mapping texts and scripts; "" outside the range.
const char* padInputName(int input);
// The input of a name (case-insensitive), or -1.
int padInputFromName(const std::string& name);

// Reads a mapping text over `mapping` (normally the default). False, with a
// message naming the line in `error`, when a line cannot be understood; the
// mapping is then left as it was.
bool parsePadMapping(const std::string& text, PadMapping& mapping, std::string& error);

}  // namespace platform
