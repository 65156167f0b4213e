// The level session: starting one of the three levels from the level choice
// or after finishing the previous one. It tears down the old level, raises
// the level progress, shows the loading picture, selects the level's music
// and enters level play with a short zoom in from 0.4.
//
// Loading the level and hero scenes, the hero controller and the carried-over
// health are not part of the game yet: a level started now plays no scene.
#pragma once

#include <cstdint>

class GameState;

// Scene file and music number of each level index.
struct LevelInfo {
    const char* sceneFile;  // the level's scene file
    int32_t musicNumber;    // music number of its track
};
const LevelInfo& levelInfo(int32_t index);

// Starts level `index` (0, 1 or 2) inside the current frame.
void startLevel(GameState& game, int32_t index);
