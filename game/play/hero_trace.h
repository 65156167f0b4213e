// The hero's part of the per-frame trace: its position and motion state, what
// it stands on and carries, its death sequence, and the values of the
// animation protocol's scene variables; on request also every creature.
#pragma once

#include <string>

namespace game {

class HeroController;

// JSON members (no braces), e.g. "heroX":120,"heroY":300,... Variables the
// scene lacks are null; names are given in UTF-8. "raised" lists the signals
// the data had raised for the controller when its frame began.
std::string heroTraceFields(const HeroController& hero);

// One JSON member "creatures" (no braces): an array with, per creature in
// list order, its position, vertical speed, ground angle and flags. Kept out
// of heroTraceFields so that traces stay small unless asked for.
std::string creatureTraceFields(const HeroController& hero);

}  // namespace game
