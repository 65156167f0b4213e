// The level session: one play of one of the three levels. start() builds it
// inside a frame of the main loop, in a fixed order: the level progress, the
// health and reserve carried over from the level before, the old level torn
// down (hero scene first), the loading picture in both buffers, level play
// entered with the loading picture fading out, the level's music, the hero
// scene "pirkel.exp" and the level's scene file loaded, the hero figure lent
// to the level at checkpoint 0, the hero controller set up, the figures
// activated and the view zoomed out to 0.4. A hero or level file that does
// not load returns to the level choice after the loader's message box.
//
// Entry points: Game::startLevel (the level choice, the end of the intro, a
// finished level) calls start(); level play calls runControllers() once per
// frame; Game::destroyLevel calls end().
#pragma once

#include <cstdint>
#include <memory>

class GameState;
class Keyboard;

namespace game {
class Figure;
class HeroController;
class Scene;
}

// Scene file and music number of each level index.
struct LevelInfo {
    const char* sceneFile;  // the level's scene file
    int32_t musicNumber;    // music number of its track
};
const LevelInfo& levelInfo(int32_t index);

// The scene file every level takes its hero from, and the hero figure's name in it.
extern const char kHeroSceneFile[];
extern const char kHeroFigureName[];

// The part of a level start after the level's scene file has loaded: the
// level's view (800 x 600, background window 400 x 400), the hero figure lent
// to the level at checkpoint 0 as one of its figures, the hero controller set
// up for it (returned), the pivot at the feet and the figures activated.
std::unique_ptr<game::HeroController> lendHeroToLevel(game::Scene& level,
                                                      const std::shared_ptr<game::Figure>& heroFigure,
                                                      const Keyboard& keyboard);

class LevelSession {
public:
    LevelSession();
    ~LevelSession();
    LevelSession(const LevelSession&) = delete;
    LevelSession& operator=(const LevelSession&) = delete;

    // Starts level `index` (0, 1 or 2) inside the current frame. False when
    // the hero or level file did not load: the game is then in the level choice.
    bool start(GameState& game, int32_t index);
    // Tears the level down: the hero scene, the level scene, then the controller.
    void end(GameState& game);
    // The controllers' part of a level-play frame after a frame of the level
    // scene that went on: creature corners, creatures, then the hero.
    void runControllers(GameState& game, float dt);

    std::unique_ptr<game::HeroController> hero;  // owned; the running level's controller, or none
};
