// Level play: the frame of the level-play mode. It runs the level scene's
// frame, acts on its result (next level, outro or game over), then the zoom
// keys, the free-flight toggle and Escape to the in-game menu.
#pragma once

class GameState;

void levelPlayFrame(GameState& game, float dt, float opacity);
