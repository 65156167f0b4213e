// One JSON object per frame describing the game's state, for replays and tests.
#pragma once

#include <cstdint>
#include <string>

class GameState;

// The trace line of one frame (no trailing newline).
std::string traceLine(int64_t frame, const GameState& game);
