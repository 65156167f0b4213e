// The hero's part of the per-frame trace: its position and motion state, what
// it stands on, and the values of the animation protocol's scene variables.
#pragma once

#include <string>

namespace game {

class HeroController;

// JSON members (no braces), e.g. "heroX":120,"heroY":300,... Variables the
// scene lacks are null; names are given in UTF-8.
std::string heroTraceFields(const HeroController& hero);

}  // namespace game
