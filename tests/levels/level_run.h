// Replays of the bundled levels with the keys a person presses. A replay runs
// on a driver: LevelRun plays one level headless, set up as a level start
// does (the hero scene "pirkel.exp" lends its figure "Pirkel" to the level
// scene, the hero starts at checkpoint 0, the hero controller runs the
// creatures and the hero, and each frame draws the level with the camera on
// the hero); the whole-game test drives the Game itself.
//
// A replay is one step a line:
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
#include "platform/keys/keyboard_device.h"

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

// Runs replays on whatever plays the frames: the keys go to `keyboardDevice`,
// conditions read `levelScene` and `heroController`.
class ReplayDriver {
public:
    virtual ~ReplayDriver() = default;

    // Runs a replay text at a fixed frame time until it ends or the level's
    // frame reports its end; shots go to `shotDir` (none when empty).
    ReplayResult replay(const std::string& text, float dt, const std::string& shotDir);
    // Releases every key the replays hold.
    void releaseKeys() { holdKeys({}); }

protected:
    // One frame of `dt` seconds with the keys held now; the level scene's result (0 while it goes on).
    virtual int32_t frame(float dt) = 0;
    virtual game::Scene* levelScene() = 0;
    virtual game::HeroController* heroController() = 0;
    virtual platform::KeyboardDevice& keyboardDevice() = 0;
    virtual Renderer& shotRenderer() = 0;

private:
    void holdKeys(const std::vector<uint8_t>& scanCodes);
    bool conditionHolds(const std::string& name, const std::string& op, float value);

    std::vector<uint8_t> held_;  // scan codes held now
};

class LevelRun : public ReplayDriver {
public:
    // Opens the headless window of `width` x `height` pixels (the level is drawn
    // to the virtual 800 x 600 screen scaled to it; a small one plays faster);
    // `dataDir` holds the bundled data.
    LevelRun(const std::string& dataDir, int width, int height);
    ~LevelRun() override;

    // Loads level `index` (0 .. 2) and the hero as a level start does; false when a file failed.
    bool start(int32_t index);

    game::Scene& scene() { return *scene_; }
    game::HeroController& hero() { return *hero_; }
    bool ok() const { return ok_; }

protected:
    int32_t frame(float dt) override;
    game::Scene* levelScene() override { return scene_.get(); }
    game::HeroController* heroController() override { return hero_.get(); }
    platform::KeyboardDevice& keyboardDevice() override { return renderer_.window.keyboard(); }
    Renderer& shotRenderer() override { return renderer_; }

private:
    Renderer renderer_;
    Keyboard keyboard_;
    game::SoundSystem sound_;
    MenuTextures menu_;
    game::DialogueState dialogue_;
    std::unique_ptr<game::GameSceneResources> resources_;
    std::unique_ptr<game::Scene> heroScene_;
    std::unique_ptr<game::Scene> scene_;
    std::unique_ptr<game::HeroController> hero_;
    bool ok_ = false;
};

}  // namespace leveltest
