/*
 * Builds test levels in memory and drives the hero controller over them one frame at a time. Level
 * gathers walls, figures, placed creatures and scene variables through chained calls, and file()
 * turns them into scene-writer records that loadLevel hands to the scene loader. HeroRun parses a
 * key script, loads the level (optionally adopting the hero figure from a second scene), sets up
 * the keyboard and controller, and sets ok_ only when every step succeeded. Each frame feeds keys,
 * polls, runs the optional animation hook, steps the scene, runs the controller and appends a
 * trace line that traceNumber and traceFlag read back.
 */
#include "tests/play/play_fixtures.h"

#include <cmath>
#include <cstdlib>

#include "game/play/hero_trace.h"
#include "game/play/hero_variables.h"
#include "game/scene/figure.h"
#include "tests/scene/fixtures.h"

namespace playtest {

Level& Level::wall(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
    walls.push_back(scenewriter::Wall{x1, y1, x2, y2, 0});
    return *this;
}

Level& Level::boxFigure(const std::string& name, float x, float y, float x1, float y1, float x2, float y2,
                        float collide) {
    // The file gives boxes relative to the quad's top-left corner; the quad is
    // 200 x 200, so the centre is at (100, 100).
    scenewriter::FigureRecord f = scenewriter::makeFigure(name, x, y);
    f.width = 200;
    f.height = 200;
    // Only replaces a collide value that makeFigure already gave; none is added otherwise.
    for (auto& v : f.variables) {
        if (v.name == "collide") v.value = collide;
    }
    // Starts at 0 so that a launch setting it to 1 can be read back.
    f.variables.push_back({"jump", 0.0f});
    // A looping two-frame animation, so that the figure is drawn every frame
    // (drawing places its world boxes).
    scenewriter::StateData loop;
    loop.kind = 1;
    loop.a = 0;
    loop.b = 1;
    loop.connections.push_back(scenewriter::connectTo(0));
    f.states = {loop};
    // Worked example: the box (−100, 0, 100, 0) becomes (0, 100, 200, 100), a flat line through
    // the quad's centre.
    f.boxes.push_back(scenewriter::Box{static_cast<int32_t>(x1 + 100.0f), static_cast<int32_t>(y1 + 100.0f),
                                       static_cast<int32_t>(x2 + 100.0f), static_cast<int32_t>(y2 + 100.0f), 0});
    figures.push_back(f);
    return *this;
}

Level& Level::hero(float x, float feetY) {
    // The figure's y is 48 above the feet, and the controller variables follow.
    figures.push_back(scenewriter::makeFigure("Pirkel", x, feetY - 48.0f));
    return protocol();
}

Level& Level::protocol() {
    using namespace game::herovar;
    // Each controller variable is added at 0 unless already present, so values set earlier survive
    // and repeated calls add no duplicates.
    for (const char* name : {kJump, kRun, kMoving, kSliding, kCarrying, kSwitching, kSawing, kBored, kDying,
                             kTurnLock, kTakeOff, kJumpEnd, kGrasp, kSawBite, kStride}) {
        bool given = false;
        for (const auto& v : variables) given = given || v.name == name;
        if (!given) variables.push_back({name, 0.0f});
    }
    return *this;
}

Level& Level::creature(const std::string& name, int32_t x, int32_t bottomY, uint8_t kind) {
    scenewriter::PlacedRecord p;
    p.name = name;
    p.x = x;
    // The record is centred: with bottomY 1000 and height 48, y is 976 and the top is at 952.
    p.y = bottomY - 24;
    p.width = 48;
    p.height = 48;
    p.creatureKind = kind;
    placed.push_back(p);
    return *this;
}

Level& Level::variable(const std::string& name, float value) {
    // Overwrites the first match, otherwise appends.
    for (auto& v : variables) {
        if (v.name == name) {
            v.value = value;
            return *this;
        }
    }
    variables.push_back({name, value});
    return *this;
}

scenewriter::SceneFile Level::file() const {
    std::vector<scenewriter::Record> records;
    scenewriter::HeaderRecord header;
    header.name = "test";
    header.width = width;
    header.height = height;
    header.variables = variables;
    // Records go in this order: header, textures, figures, walls, placed creatures.
    records.push_back(header);
    // Figures and creatures draw their frames from texture set 0.
    records.push_back(scenetest::texturesWithFrames(2));
    for (const auto& f : figures) records.push_back(f);
    records.push_back(scenewriter::WallsRecord{walls});
    for (const auto& p : placed) records.push_back(p);
    return scenetest::sceneOf(records);
}

bool loadLevel(game::Scene& scene, game::SceneResources& resources, const Level& level) {
    return scenetest::loadScene(scene, resources, level.file());
}

// Activates the figures and draws once under a scoped recording, which is what places the figures'
// world boxes.
void drawFirstFrame(game::Scene& scene) {
    gfx::Recorder recorder(false);
    gfx::ScopedRecording recording(recorder);
    Renderer renderer;
    scene.activateFigures();
    scene.draw(0.0f, 0.0f, 0.0f, 1.0f, renderer);
}

HeroRun::HeroRun(const Level& level, const std::string& keys)
    : resources_(std::make_unique<game::CountingSceneResources>()), recording_(recorder_) {
    start(keys, level, nullptr, 0.0f, 0.0f);
}

HeroRun::HeroRun(const Level& level, const std::string& keys, const std::string& heroScenePath, float x, float feetY)
    : resources_(std::make_unique<game::CountingSceneResources>()), recording_(recorder_) {
    heroScene_ = std::make_unique<game::Scene>();
    // A failed load, or a scene without a hero, returns before start, so ok_ stays false.
    if (!heroScene_->load(heroScenePath, *resources_) || heroScene_->hero == nullptr) return;
    start(keys, level, heroScene_->hero, x, feetY);
}

void HeroRun::start(const std::string& keys, const Level& level, game::Figure* lentHero, float x, float feetY) {
    std::string error;
    // Each early return leaves ok_ false and the run unusable.
    if (!script_.parse(keys, error)) return;
    if (!loadLevel(scene, *resources_, level)) return;
    if (lentHero != nullptr) {
        // The level takes over the lent figure. Its x and y are then set as hero() would, 48 above
        // the feet.
        scene.adoptFigure(heroScene_->findFigure(lentHero->name));
        scene.hero = lentHero;
        lentHero->variables.set("x", x);
        lentHero->variables.set("y", feetY - 48.0f);
    }
    if (scene.hero == nullptr) return;
    keyboard_.setUp(&device_);
    scene.activateFigures();
    hero.setUp(scene, keyboard_, *scene.hero);
    ok_ = true;
}

void HeroRun::run(int count, float dt) {
    for (int i = 0; i < count; ++i) {
        prepareFrame(dt);
        updateHero(dt);
        finishFrame();
    }
}

void HeroRun::prepareFrame(float dt) {
    // Keys are fed by frame number before polling. The hook runs before the scene step so that
    // signals it raises are seen in the same frame.
    script_.feed(frame, device_);
    keyboard_.poll();
    if (animation_) animation_(scene);
    sceneResult = scene.frame(dt, 1.0f, renderer_);
    recorder_.clearCalls();
}

void HeroRun::updateHero(float dt) { hero.frame(dt); }

void HeroRun::finishFrame() {
    // frame is incremented only after the line is written, so trace[f] holds frame f.
    if (recordTrace) trace.push_back("{\"frame\":" + std::to_string(frame) + "," + game::heroTraceFields(hero) + "}");
    ++frame;
}

void HeroRun::animateJumps() {
    setAnimation([](game::Scene& s) {
        const float* asked = s.variables.lookup(game::herovar::kJump);
        // Only a request of exactly 1 is turned into take-off, and it is reset so that it fires
        // once.
        if (asked != nullptr && *asked == 1.0f) {
            s.variables.set(game::herovar::kJump, 0.0f);
            s.variables.set(game::herovar::kTakeOff, 1.0f);
        }
    });
}

float HeroRun::var(const char* name) const {
    const float* v = scene.variables.lookup(name);
    // NaN makes any equality check against a missing variable fail.
    return v != nullptr ? *v : NAN;
}

void HeroRun::setVar(const char* name, float value) {
    // Creates the variable when absent, so tests can set variables that the level never declared.
    if (scene.variables.lookup(name) == nullptr) {
        scene.variables.create(name, value);
    } else {
        scene.variables.set(name, value);
    }
}

// For example, with line {"frame":3,"heroX":510} and name heroX, the key "heroX": is found and
// strtod reads 510. The result is NaN if the key is missing or a non-number such as true follows
// it.
double traceNumber(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const size_t at = line.find(key);
    if (at == std::string::npos) return NAN;
    const char* start = line.c_str() + at + key.size();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    return end == start ? NAN : v;
}

bool traceFlag(const std::string& line, const std::string& name) {
    // Requires exactly :true with no space, so a missing or false field gives false.
    return line.find("\"" + name + "\":true") != std::string::npos;
}

}  // namespace playtest
