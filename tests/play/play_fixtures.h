// Shared helpers of the gameplay tests: levels written with the scene writer
// (walls, box figures, the hero figure, scene variables), a headless run of
// the hero controller with scripted keys and a fixed frame time that records
// the hero's trace, and a reader for numbers in trace lines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/play/hero_controller.h"
#include "game/render/gl_draw.h"
#include "game/scene/scene.h"
#include "game/shell/renderer.h"
#include "game/shell/keyboard.h"
#include "game/shell/script_input.h"
#include "platform/keys/keyboard_device.h"
#include "tools/scenewriter/scene_writer.h"

namespace playtest {

// A level described for the scene writer.
struct Level {
    uint32_t width = 4000;                            // scene extent
    uint32_t height = 3000;
    std::vector<scenewriter::Variable> variables;     // scene variables
    std::vector<scenewriter::Wall> walls;             // wall segments in order
    std::vector<scenewriter::FigureRecord> figures;   // figures in order
    std::vector<scenewriter::PlacedRecord> placed;    // creatures and pictures

    // A wall segment from (x1, y1) to (x2, y2).
    Level& wall(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2);
    // A figure at (x, y) whose one box is the segment between the given
    // centre-relative points, with "collide" and a "jump" variable.
    Level& boxFigure(const std::string& name, float x, float y, float x1, float y1, float x2, float y2,
                     float collide = 1.0f);
    // The hero figure "Pirkel" with its feet at (x, feetY), and the scene
    // variables of the animation protocol at 0 (those set before keep their value).
    Level& hero(float x, float feetY);
    // The scene variables of the animation protocol at 0 (those set before keep their value).
    Level& protocol();
    // A creature (kind 1 plain, 2 fragile, 3 sawable, 4 both) with its bottom
    // at (x, bottomY); the name's first character is its level part.
    Level& creature(const std::string& name, int32_t x, int32_t bottomY, uint8_t kind = 1);
    // A scene variable, or a new value for one given before.
    Level& variable(const std::string& name, float value);

    scenewriter::SceneFile file() const;
};

// Loads a level into `scene` through a scene file; false when loading failed.
bool loadLevel(game::Scene& scene, game::SceneResources& resources, const Level& level);

// Starts the figures and draws the scene once (into a recording, without
// OpenGL): every figure with an animation gets its world boxes.
void drawFirstFrame(game::Scene& scene);

// A level running the hero controller headless, one frame at a time in the
// order of level play: scripted keys through the keyboard device, the scene's
// frame (zones, items, figure states, drawing, which places the world boxes;
// drawn into a recording, without OpenGL), the creatures' corners, the
// creatures and the hero, and one trace line per frame.
class HeroRun {
    // Declared first: the scene's textures go back to it when the scene goes.
    std::unique_ptr<game::SceneResources> resources_;
    gfx::Recorder recorder_{false};   // the scene's drawing, kept for one frame
    gfx::ScopedRecording recording_;  // drawing goes to recorder_
    Renderer renderer_;               // view values only

public:
    // Loads the level and sets the controller up; check ok() afterwards.
    explicit HeroRun(const Level& level, const std::string& keys = "");
    // The same with the hero figure of a hero scene file lent to the level,
    // placed with its feet at (x, feetY), as the level session does.
    HeroRun(const Level& level, const std::string& keys, const std::string& heroScenePath, float x, float feetY);

    bool ok() const { return ok_; }
    // Runs `count` frames of `dt` seconds.
    void run(int count, float dt);
    // One frame in parts: keys, animation, figure states and world boxes;
    // then the creatures' corners, the creatures and the hero; then the trace
    // line (left out when not recording).
    void prepareFrame(float dt);
    void updateHero(float dt);
    void finishFrame();
    // Stands in for the hero's animation data: called before each frame.
    void setAnimation(std::function<void(game::Scene&)> animation) { animation_ = std::move(animation); }
    // The animation data of a jump: "b_ugrás" = 1.0 raises "b_ugorhat" the next frame.
    void animateJumps();

    float var(const char* name) const;
    void setVar(const char* name, float value);

    game::Scene scene;
    game::HeroController hero;
    std::vector<std::string> trace;  // one line per frame run
    int64_t frame = 0;               // frames run so far
    bool recordTrace = true;         // keep a trace line per frame
    int32_t sceneResult = 0;         // the scene frame's last result (0 goes on, 1 end flag, 2 hero lost)

private:
    void start(const std::string& keys, const Level& level, game::Figure* lentHero, float x, float feetY);

    std::unique_ptr<game::Scene> heroScene_;  // the scene a lent hero came from
    platform::KeyboardDevice device_;
    Keyboard keyboard_;
    KeyScript script_;
    std::function<void(game::Scene&)> animation_;
    bool ok_ = false;
};

// The number of a member of a flat JSON trace line; NaN when it is missing or null.
double traceNumber(const std::string& line, const std::string& name);
// Whether a trace member is `true`.
bool traceFlag(const std::string& line, const std::string& name);

}  // namespace playtest
