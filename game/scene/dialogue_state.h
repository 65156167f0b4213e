// The dialogue state of the running game: the dialogue panel's fade, the
// current speech line and its timer, and the key items the player holds. It
// outlives the scenes (the hero's scene binds its speech actions to it, the
// level scene draws it and grants key items), and the level session resets it
// whenever a level starts.
#pragma once

#include <array>

namespace game {

struct DialogueState {
    static constexpr int kKeyItemCount = 3;

    float overlayFade = 0.0f;        // panel visibility 0 .. 1; drawn while above 0
    float dialogueTimer = 0.0f;      // seconds the current speech line has been shown
    const char* overlayMessage = " ";  // line drawn in the panel this frame (Windows-1250, "$" breaks)
    std::array<bool, kKeyItemCount> keyItems{};  // key items 0 .. 2 held

    // Level start: fade, timer and key items 0; message a single space.
    void reset() { *this = DialogueState(); }
};

}  // namespace game
