// Plays a level of the bundled data headless, as the level session sets it up:
// the hero scene "pirkel.exp" lends its figure "Pirkel" to the level scene,
// the hero starts at checkpoint 0, the hero controller runs the creatures and
// the hero, and each frame draws the level with the camera on the hero.
//
// A replay drives it with the keys a person presses, one step a line:
//   KEYS FRAMES          hold KEYS ("Right", "Right+Shift", "-" for none) for FRAMES frames
//   KEYS until COND      hold KEYS until COND holds (at most 12000 frames)
//   shot NAME            write the current picture to the shot folder as NAME.png
// COND is "NAME OP NUMBER" with OP one of < <= > >= ==; NAME is "x" or "y"
// (the hero's position), "airborne", FIGURE.VARIABLE (where a platform is),
// or a scene variable. '#' starts a comment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/audio/sound_system.h"
#include "game/play/hero_controller.h"
#include "game/play/scene_services.h"
#include "game/render/menu_textures.h"
#include "game/scene/dialogue_state.h"
#include "game/scene/scene.h"
#include "game/shell/keyboard.h"
#include "game/shell/renderer.h"

namespace leveltest {

// What a replay ended with.
struct ReplayResult {
    int32_t sceneResult = 0;  // last result of the scene's frame: 1 end flag, 2 hero lost
    int64_t frames = 0;       // frames run
    std::string error;        // a malformed line or a condition that never held; empty when none
    std::string log;          // one line per step: where the hero was when it ended
};

// A name written in UTF-8 (replays, tests) as the scene files store it (Windows-1250).
std::string sceneName(const std::string& utf8);

class LevelRun {
public:
    // Opens the headless window of `width` x `height` pixels (the level is drawn
    // to the virtual 800 x 600 screen scaled to it; a small one plays faster);
    // `dataDir` holds the bundled data.
    LevelRun(const std::string& dataDir, int width, int height);
    ~LevelRun();

    // Loads level `index` (0 .. 2) and the hero as a level start does; false when a file failed.
    bool start(int32_t index);
    // One frame of `dt` seconds with the keys held now; returns the scene's result.
    int32_t frame(float dt);
    // Runs a replay text at a fixed frame time; shots go to `shotDir` (none when empty).
    ReplayResult replay(const std::string& text, float dt, const std::string& shotDir);

    game::Scene& scene() { return *scene_; }
    game::HeroController& hero() { return *hero_; }
    bool ok() const { return ok_; }

private:
    void holdKeys(const std::vector<uint8_t>& scanCodes);
    bool conditionHolds(const std::string& name, const std::string& op, float value) const;

    Renderer renderer_;
    Keyboard keyboard_;
    game::SoundSystem sound_;
    MenuTextures menu_;
    game::DialogueState dialogue_;
    std::unique_ptr<game::GameSceneResources> resources_;
    std::unique_ptr<game::Scene> heroScene_;
    std::unique_ptr<game::Scene> scene_;
    std::unique_ptr<game::HeroController> hero_;
    std::vector<uint8_t> held_;  // scan codes held now
    bool ok_ = false;
};

}  // namespace leveltest
