#include "game/play/level_play.h"

#include "game/play/hero_controller.h"
#include "game/play/level_session.h"
#include "game/shell/game_state.h"
#include "game/shell/renderer.h"

void levelPlayFrame(GameState& game, LevelSession& session, float dt, float opacity) {
    const int32_t result = game.levelSceneFrame(dt, opacity);
    if (result == 1) {
        if (game.levelIndex >= 2) {
            game.setMode(kModeOutro);
            game.gameCompleted = true;
            game.gameInProgress = false;
        } else {
            game.startLevel(game.levelIndex + 1);
        }
        return;
    }
    if (result == 2) {
        game.gameInProgress = false;
        game.setMode(kModeGameOver);
        return;
    }
    session.runControllers(game, dt);
    Keyboard& keys = *game.keyboard;
    if (keys.isDown(kKeyPadPlus)) {
        game.renderer->zoomOut(dt);
    } else {
        game.renderer->zoomIn(dt);
    }
    if (game.unlockProgress == 6 && keys.isDown(kKeyG)) {
        // Free flight flips once per press.
        if (!game.toggleKeyHeld && session.hero) session.hero->freeFlight = !session.hero->freeFlight;
        game.toggleKeyHeld = true;
    } else {
        game.toggleKeyHeld = false;
    }
    // Losing the focus pauses as Escape does, so the hero is safe while the
    // player is away; the menus need no pause and keep running.
    if ((keys.isDown(kKeyEscape) && !game.keyHeld) || !keys.windowActive()) {
        game.setMode(kModeInGameMenu);
        game.keyHeld = true;
    }
}
