#include "game/play/level_session.h"

#include "game/play/hero_controller.h"
#include "game/play/scene_services.h"
#include "game/render/gl_draw.h"
#include "game/render/text.h"
#include "game/shell/game_state.h"
#include "game/shell/renderer.h"

namespace {

const LevelInfo kLevels[3] = {{"level1.exp", 4}, {"level2.exp", 5}, {"level3.exp", 6}};

// "TöLTéS..."
const char kLoading[] = "T\xF6LT\xE9S...";

constexpr int32_t kStartHealth = 6;   // half hearts at a level start, at least
constexpr float kStartZoom = 0.4f;    // a level opens zoomed out and zooms back in
constexpr float kViewWidth = 800.0f;
constexpr float kViewHeight = 600.0f;
constexpr float kBackgroundWindow = 400.0f;

void drawLoadingScreen(GameState& game) {
    gfx::clear();
    gfx::setColour(1.0f, 1.0f, 1.0f, 1.0f);
    game.runModeFrame(kModeLoading, 0.0f, 1.0f, false);
    drawText(*game.renderer, 0, 0, 500, 40, 40, kLoading, true, 0.0f);
}

// A level that cannot be played: the partial scenes go, and the loading
// picture fades into the level choice.
void returnToLevelChoice(GameState& game) {
    game.destroyLevel();
    game.setMode(kModeLevelChoice);
    game.previousMode = kModeLoading;
    game.fade = 1.0f;
}

}  // namespace

const char kHeroSceneFile[] = "pirkel.exp";
const char kHeroFigureName[] = "Pirkel";

const LevelInfo& levelInfo(int32_t index) {
    if (index < 0) index = 0;
    if (index > 2) index = 2;
    return kLevels[index];
}

std::unique_ptr<game::HeroController> lendHeroToLevel(game::Scene& level,
                                                      const std::shared_ptr<game::Figure>& heroFigure,
                                                      const Keyboard& keyboard) {
    level.viewWidth = kViewWidth;
    level.viewHeight = kViewHeight;
    level.backgroundWindowWidth = kBackgroundWindow;
    level.backgroundWindowHeight = kBackgroundWindow;

    // The hero belongs to the level from now on: stepped, drawn and collided
    // with as one of its figures, its states reading the level's variables.
    level.hero = heroFigure.get();
    level.adoptFigure(heroFigure);
    heroFigure->variables.set("x", level.checkpoints[0].x);
    heroFigure->variables.set("y", level.checkpoints[0].y);

    auto hero = std::make_unique<game::HeroController>();
    hero->setUp(level, keyboard, *heroFigure);
    heroFigure->variables.set("rotatey", level.body.heroHeight * 0.5f);

    level.activateFigures();
    return hero;
}

LevelSession::LevelSession() = default;
LevelSession::~LevelSession() = default;

bool LevelSession::start(GameState& game, int32_t index) {
    if (index < 0) index = 0;
    if (index > 2) index = 2;

    game.levelIndex = index;
    if (game.availableLevels < index + 1) game.availableLevels = index + 1;
    game.gameInProgress = true;
    game.gameCompleted = false;

    // Health and reserve carry over from the level before; a new game starts with 6 and 0.
    int32_t health = kStartHealth;
    int32_t reserve = 0;
    if (game.levelScene) {
        if (game.levelScene->health > kStartHealth) health = game.levelScene->health;
        reserve = game.levelScene->reserve;
    }

    // Hero scene, level scene (with the lent hero figure), controller.
    end(game);

    // The new level scene exists (empty) from here on; the values that
    // outlive a scene (dialogue panel, speech timer, key items) start afresh,
    // so no key item is held when a level starts.
    game.setLevelScene(std::make_unique<game::Scene>());
    game.dialogue.reset();

    // The loading picture goes into both buffers, so it stands while the level loads.
    drawLoadingScreen(game);
    game.renderer->swap();
    drawLoadingScreen(game);

    game.fade = 1.0f - game.fade;
    game.mode = kModeLevelPlay;
    game.previousMode = kModeLoading;
    game.skipNextDelta = true;

    game.selectMusic(levelInfo(index).musicNumber);

    if (!game.sceneResources) {
        game.sceneResources =
            std::make_unique<game::GameSceneResources>(*game.renderer, *game.sound, &game.dialogue);
    }
    game::SceneResources& resources = *game.sceneResources;

    // The loader shows its own message box for a file it cannot read.
    game.heroScene = std::make_unique<game::Scene>();
    const bool heroLoaded = game.heroScene->load(kHeroSceneFile, resources);
    std::shared_ptr<game::Figure> heroFigure = game.heroScene->findFigure(kHeroFigureName);
    if (!heroLoaded || !heroFigure) {
        returnToLevelChoice(game);
        return false;
    }
    game.heroFigure = heroFigure.get();

    game::Scene& level = *game.levelScene;
    level.health = health;
    level.reserve = reserve;
    if (!level.load(levelInfo(index).sceneFile, resources)) {
        returnToLevelChoice(game);
        return false;
    }
    hero = lendHeroToLevel(level, heroFigure, *game.keyboard);

    game.renderer->zoom = kStartZoom;
    game.renderer->applyZoom(true);
    return true;
}

void LevelSession::end(GameState& game) {
    game.GameState::destroyLevel();
    hero.reset();
}

void LevelSession::runControllers(GameState& game, float dt) {
    if (!hero || !game.levelScene) return;
    hero->frame(dt);
}
