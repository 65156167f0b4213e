// The Game: the one game object. It is the shared GameState with the table
// that gives each mode its set-up and its frame function, which it takes from
// the screens (game/frontend) and level play (game/play), and the level
// session with the hero controller. Only this layer and the program entry see
// both; the screens and level play see GameState alone.
#pragma once

#include <cstdint>
#include <string>

#include "game/play/level_session.h"
#include "game/shell/game_state.h"

class Game final : public GameState {
public:
    Game();
    ~Game() override;

    void runModeFrame(int32_t m, float dt, float opacity, bool current) override;
    void startLevel(int32_t index) override;
    void destroyLevel() override;

    // The trace line of one frame; while a level plays it also holds the hero's fields.
    std::string traceLine(int64_t frame) const;

    LevelSession session;  // the running level's controller

protected:
    void enterMode(int32_t m) override;
    void loadScreenData() override;
};
