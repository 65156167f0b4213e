// Level play: the frame of the level-play mode. It runs the level scene's
// frame and acts on its result (next level, outro or game over); while the
// level goes on, the creature and hero controllers, then the zoom keys, the
// free-flight toggle and Escape to the in-game menu.
#pragma once

class GameState;
class LevelSession;

void levelPlayFrame(GameState& game, LevelSession& session, float dt, float opacity);
