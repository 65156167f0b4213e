#include "game/play/level_session.h"

#include "game/render/gl_draw.h"
#include "game/render/text.h"
#include "game/shell/game_state.h"
#include "game/shell/renderer.h"

namespace {

const LevelInfo kLevels[3] = {{"level1.exp", 4}, {"level2.exp", 5}, {"level3.exp", 6}};

// "TöLTéS..."
const char kLoading[] = "T\xF6LT\xE9S...";

void drawLoadingScreen(GameState& game) {
    Renderer& renderer = *game.renderer;
    gfx::clear();
    gfx::setColour(1.0f, 1.0f, 1.0f, 1.0f);
    game.runModeFrame(kModeLoading, 0.0f, 1.0f, false);
    drawText(renderer, 0, 0, 500, 40, 40, kLoading, true, 0.0f);
}

}  // namespace

const LevelInfo& levelInfo(int32_t index) {
    if (index < 0) index = 0;
    if (index > 2) index = 2;
    return kLevels[index];
}

void startLevel(GameState& game, int32_t index) {
    game.destroyLevel();
    game.dialogue.reset();  // panel, speech timer and key items start from nothing
    game.levelIndex = index;
    if (game.availableLevels < index + 1) game.availableLevels = index + 1;
    game.gameInProgress = true;
    game.gameCompleted = false;

    // The loading picture goes into both buffers, so it stands while the level loads.
    drawLoadingScreen(game);
    game.renderer->swap();
    drawLoadingScreen(game);

    game.fade = 1.0f - game.fade;
    game.mode = kModeLevelPlay;
    game.previousMode = kModeLoading;
    game.skipNextDelta = true;

    game.selectMusic(levelInfo(index).musicNumber);

    game.renderer->zoom = 0.4f;
    game.renderer->applyZoom(true);
}
