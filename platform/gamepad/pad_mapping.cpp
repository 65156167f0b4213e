/*
 * Turns gamepad input names into indexes and back, builds the default layout, and reads a mapping
 * text into a PadMapping. One name table, indexed by PadInput, serves padInputName,
 * padInputFromName and the parser. Key names go through scanCodeFromName, so a mapping holds the
 * scan codes the keyboard device records.
 */
#include "platform/gamepad/pad_mapping.h"

#include <cctype>
#include <sstream>

#include "platform/keys/keyboard_device.h"

namespace platform {

namespace {

// Indexed by PadInput, so the order must follow the enum exactly or names and inputs drift apart.
const char* const kInputNames[kPadInputCount] = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright", "lstick-left", "lstick-right", "lstick-up", "lstick-down",
    "rstick-left", "rstick-right", "rstick-up", "rstick-down", "lefttrigger", "righttrigger",
};

std::string lowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Accepts one to three decimal digits only, so signs, spaces and '%' fail; "100" parses and is
// left to the caller's range check.
bool parsePercent(const std::string& word, int& value) {
    if (word.empty() || word.size() > 3) return false;
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

PadMapping defaultPadMapping() {
    PadMapping m;
    const struct {
        int input;
        const char* key;
    } layout[] = {
        {kPadDpadUp, "Up"},           {kPadDpadDown, "Down"},          {kPadDpadLeft, "Left"},
        {kPadDpadRight, "Right"},     {kPadLeftStickUp, "Up"},         {kPadLeftStickDown, "Down"},
        {kPadLeftStickLeft, "Left"},  {kPadLeftStickRight, "Right"},   {kPadA, "Up"},
        {kPadB, "Alt"},               {kPadX, "Ctrl"},                 {kPadY, "Space"},
        {kPadRightShoulder, "Shift"}, {kPadRightTrigger, "Shift"},     {kPadLeftShoulder, "Backspace"},
        {kPadStart, "Enter"},         {kPadBack, "Escape"},
    };
    // Several inputs may share a key (the D-pad, the left stick and A all give Up); inputs not in
    // the layout keep 0, no key.
    for (const auto& entry : layout) m.key[entry.input] = scanCodeFromName(entry.key);
    return m;
}

const char* padInputName(int input) { return input >= 0 && input < kPadInputCount ? kInputNames[input] : ""; }

int padInputFromName(const std::string& name) {
    const std::string lower = lowerCase(name);
    for (int i = 0; i < kPadInputCount; ++i) {
        if (lower == kInputNames[i]) return i;
    }
    return -1;
}

bool parsePadMapping(const std::string& text, PadMapping& mapping, std::string& error) {
    // Works on a copy and assigns it only at the end, so a bad line leaves the caller's mapping
    // untouched, even the lines before it that parsed.
    PadMapping result = mapping;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // A '#' cuts the rest of the line; blank and comment-only lines are skipped when the first
        // word cannot be read, but they still count toward the line number.
        const size_t comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        std::istringstream words(line);
        std::string first, second, extra;
        if (!(words >> first)) continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        // Exactly two words: "a Up" passes, "a" or "a Up Down" fails.
        if (!(words >> second) || (words >> extra)) {
            error = where + "expected 'BUTTON KEY' or 'deadzone PERCENT'";
            return false;
        }
        if (lowerCase(first) == "deadzone") {
            int percent = 0;
            if (!parsePercent(second, percent) || percent < 5 || percent > 95) {
                error = where + "the dead zone is a percentage from 5 to 95, not '" + second + "'";
                return false;
            }
            result.deadZonePercent = percent;
            continue;
        }
        const int input = padInputFromName(first);
        if (input < 0) {
            error = where + "unknown gamepad button '" + first + "'";
            return false;
        }
        // scanCodeFromName gives 0 for unknown names, so "none" is told apart from a typo by its
        // spelling; a later line for the same input overwrites an earlier one.
        const uint8_t key = lowerCase(second) == "none" ? 0 : scanCodeFromName(second.c_str());
        if (key == 0 && lowerCase(second) != "none") {
            error = where + "unknown key '" + second + "'";
            return false;
        }
        result.key[input] = key;
    }
    mapping = result;
    return true;
}

}  // namespace platform
