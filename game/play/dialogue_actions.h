// Dialogue actions: the built-in script actions that figure states run by
// name (open and close the dialogue panel, say one fixed line of speech for a
// fixed time, take a key item). Each is called with the owning figure's time
// budget and returns true while it is still running. They act on the game's
// DialogueState, which the scene drawing shows.
#pragma once

#include <string>

#include "game/scene/dialogue_state.h"
#include "game/scene/scene_resources.h"

namespace game {

struct SpeechLine {
    const char* actionName;  // the script action that says it
    const char* text;        // Windows-1250, "$" breaks lines
    float duration;          // seconds on screen
};

constexpr int kSpeechLineCount = 25;
// Line k (0 .. 24) of the speech table.
const SpeechLine& speechLine(int k);

// Fades the panel in: finishes once the fade exceeds 1 (it is then 1).
bool openPanel(DialogueState& state, float budget);
// Fades the panel out: finishes once the fade drops below 0 (it is then 0).
bool closePanel(DialogueState& state, float budget);
// Shows line k until the dialogue timer exceeds its duration; the step that
// finishes resets the timer and shows nothing (unless a following line is
// stepped in the same frame).
bool sayLine(DialogueState& state, int line, float budget);
// Clears key item n (1 or 2) and runs on for ever. Key item 0 cannot be taken;
// n = 3 names no key item and changes nothing.
bool takeKeyItem(DialogueState& state, int n, float budget);

// The action of a script-action name by exact, case-sensitive comparison, or
// an empty function for a name without one (the state then finishes at once).
ScriptActionFn bindDialogueAction(const std::string& name, DialogueState& state);

}  // namespace game
