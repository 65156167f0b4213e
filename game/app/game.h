// The Game: the one game object. It is the shared GameState with the table
// that gives each mode its set-up and its frame function, which it takes from
// the screens (game/frontend) and level play (game/play). Only this layer and
// the program entry see both; the screens and level play see GameState alone.
#pragma once

#include "game/shell/game_state.h"

class Game final : public GameState {
public:
    void runModeFrame(int32_t m, float dt, float opacity, bool current) override;
    void startLevel(int32_t index) override;

protected:
    void enterMode(int32_t m) override;
    void loadScreenData() override;
};
