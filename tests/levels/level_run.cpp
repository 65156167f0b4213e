/*
 * Runs headless replays of a level. LevelRun opens a window on a virtual clock, loads a level
 * scene, lends it the hero figure from a separate hero scene and runs one frame per call.
 * ReplayDriver reads a replay text line by line. It turns each line's key names into press and
 * release events measured against the keys already held, then runs frames until a count is used
 * up, a condition holds or the scene reports an end. Conditions read the hero controller, a
 * figure's variables or a scene variable through the virtual accessors, so the same replay can run
 * on another driver. On a LevelRun, start must succeed before frame or replay is called, since
 * frame dereferences the scene and the hero controller.
 */
#include "tests/levels/level_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "game/play/level_session.h"
#include "game/render/text.h"
#include "game/shell/screenshot.h"
#include "platform/keys/keyboard_device.h"
#include "platform/text/codepage.h"

namespace leveltest {

namespace {

// Counted per until step. At a dt of 1/60 s the limit is 200 seconds of play without the condition
// holding.
constexpr int64_t kUntilLimit = 12000;  // frames a condition may take before the replay fails

// Scan codes of "Right+Shift"; false when a name is unknown.
bool parseKeys(const std::string& text, std::vector<uint8_t>& codes) {
    // Cleared first, so the result never mixes in codes left from an earlier call.
    codes.clear();
    // '-' means no keys: true with an empty list, which holdKeys turns into releasing everything
    // held.
    if (text == "-") return true;
    std::stringstream in(text);
    std::string name;
    // Each '+'-separated name is looked up on its own, so "Right+Shift" gives two codes in that
    // order.
    while (std::getline(in, name, '+')) {
        const uint8_t code = platform::scanCodeFromName(name.c_str());
        // Scan code 0 marks an unknown name, so one bad name rejects the whole line.
        if (code == 0) return false;
        codes.push_back(code);
    }
    // An empty text yields no names and counts as malformed; only "-" may stand for no keys.
    return !codes.empty();
}

}  // namespace

// Replay names are UTF-8 but scene names are stored in code page 1250, so every figure and
// variable name passes through here before a lookup.
std::string sceneName(const std::string& utf8) { return platform::utf8ToCodePage(utf8, 1250); }

// ok_ stays false on any failing step, and each early return leaves the later steps undone, so a
// caller checks ok() before start.
LevelRun::LevelRun(const std::string& dataDir, int width, int height) {
    if (!renderer_.createWindow() || !renderer_.open(width, height, 32, false)) return;
    // With the virtual clock, timer time follows the frame times passed to frame rather than the
    // wall clock.
    renderer_.window.useVirtualClock(true);
    keyboard_.setUp(&renderer_.window.keyboard());
    renderer_.window.keyboard().setForeground(true);
    sound_.setUp(renderer_.window.timers());
    // The data folder becomes the working directory before anything is loaded, since the font and
    // the files that follow are opened by relative names.
    if (chdir(dataDir.c_str()) != 0) return;
    loadFont(renderer_, 0, "font");
    loadLevelOverlays(menu_);
    // resources_ keeps the address of dialogue_, so start resets dialogue_ by assignment rather
    // than replacing the object.
    resources_ = std::make_unique<game::GameSceneResources>(renderer_, sound_, &dialogue_);
    ok_ = true;
}

// The hero controller goes first, before the scenes it was given, and the renderer last, after the
// resources made from it.
LevelRun::~LevelRun() {
    hero_.reset();
    heroScene_.reset();  // the hero figure lives on in the level scene
    scene_.reset();
    resources_.reset();
    renderer_.shutdown();
}

// Clears any earlier level in the same order as the destructor, then builds both scenes afresh.
bool LevelRun::start(int32_t index) {
    hero_.reset();
    heroScene_.reset();
    scene_.reset();
    // Assigned in place, so the pointer that resources_ holds stays valid.
    dialogue_ = game::DialogueState();
    heroScene_ = std::make_unique<game::Scene>();
    scene_ = std::make_unique<game::Scene>();
    bool loaded = heroScene_->load(kHeroSceneFile, *resources_);
    // Both loads run even when the hero scene failed: "&& loaded" comes after the call, so the
    // level load is never skipped.
    loaded = scene_->load(levelInfo(index).sceneFile, *resources_) && loaded;
    std::shared_ptr<game::Figure> heroFigure = heroScene_->findFigure(kHeroFigureName);
    // On false, hero_ stays empty, so frame must not run until a later start succeeds.
    if (!loaded || !heroFigure) return false;
    // Health and reserve are set after loading, so the load cannot leave other values in them.
    scene_->health = 6;
    scene_->reserve = 0;
    scene_->dialogue = &dialogue_;
    scene_->hudTextures = &menu_;
    // The figure found in heroScene_ goes to the level scene; heroScene_ itself is kept for the
    // rest of the run.
    hero_ = lendHeroToLevel(*scene_, heroFigure, keyboard_);
    return true;
}

// Brings the device in line with the wanted keys. Keys held but no longer wanted are released
// first, then newly wanted keys are pressed, and keys in both lists get no event. Example: with
// {Right} held and {Right, Shift} wanted, only a Shift press is pushed.
void ReplayDriver::holdKeys(const std::vector<uint8_t>& codes) {
    platform::KeyboardDevice& device = keyboardDevice();
    for (uint8_t code : held_) {
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) device.pushKey(code, false);
    }
    for (uint8_t code : codes) {
        if (std::find(held_.begin(), held_.end(), code) == held_.end()) device.pushKey(code, true);
    }
    // held_ must match what the device was told, or a later line would release keys that were
    // never pressed.
    held_ = codes;
}

// dt is passed to the clock in whole milliseconds, truncated: a dt of 1/60 s advances it 16 ms.
int32_t LevelRun::frame(float dt) {
    renderer_.window.advanceVirtualClock(static_cast<uint32_t>(dt * 1000.0f));
    keyboard_.poll();
    renderer_.clear();
    const int32_t result = scene_->frame(dt, 1.0f, renderer_);
    // The hero runs only while the scene goes on; on a nonzero result the frame ends with the hero
    // untouched.
    if (result == 0) hero_->frame(dt);
    return result;
}

// Returns false whenever the value cannot be read (no level, an unknown figure or an unknown
// variable), so an until step keeps waiting on such a name up to the frame limit.
bool ReplayDriver::conditionHolds(const std::string& name, const std::string& op, float want) {
    game::Scene* scene_ = levelScene();
    game::HeroController* hero_ = heroController();
    if (scene_ == nullptr || hero_ == nullptr) return false;  // no level plays now
    float have = 0.0f;
    if (name == "x") {
        have = hero_->position.x;
    } else if (name == "y") {
        have = hero_->position.y;
    } else if (name == "airborne") {
        // airborne reads as 1 or 0, so "airborne == 0" waits for a landing.
        have = hero_->airborne ? 1.0f : 0.0f;
    } else if (name.find('.') != std::string::npos) {
        // FIGURE.VARIABLE: what a person sees of a figure, such as where a platform is.
        const std::shared_ptr<game::Figure> figure = scene_->findFigure(sceneName(name.substr(0, name.find('.'))));
        const float* v = figure ? figure->variables.lookup(sceneName(name.substr(name.find('.') + 1))) : nullptr;
        if (v == nullptr) return false;
        have = *v;
    } else {
        const float* v = scene_->variables.lookup(sceneName(name));
        if (v == nullptr) return false;
        have = *v;
    }
    // Any other operator text, a misspelt one included, falls through to exact equality.
    if (op == "<") return have < want;
    if (op == "<=") return have <= want;
    if (op == ">") return have > want;
    if (op == ">=") return have >= want;
    return have == want;
}

// Each line loses its '#' comment, is split into words and runs in turn. The loop stops at the end
// of the text or once a frame reports a nonzero scene result. A malformed line returns at once
// with error set and the frames and log gathered so far.
ReplayResult ReplayDriver::replay(const std::string& text, float dt, const std::string& shotDir) {
    ReplayResult r;
    std::stringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line) && r.sceneResult == 0) {
        ++lineNumber;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::stringstream words(line);
        std::string keys, second;
        // A blank or comment-only line still counts toward the line numbers but does nothing.
        if (!(words >> keys)) continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (keys == "shot") {
            std::string name;
            words >> name;
            // With no shot folder, a shot line is read and skipped without writing anything.
            if (!shotDir.empty() && !writeBackBufferPng(shotRenderer(), shotDir + "/" + name + ".png")) {
                r.error = where + "cannot write " + name;
                return r;
            }
            continue;
        }
        std::vector<uint8_t> codes;
        // The key names are checked before the second word is read, so a bad key name and a
        // missing count get the same message.
        if (!parseKeys(keys, codes) || !(words >> second)) {
            r.error = where + "expected 'KEYS FRAMES' or 'KEYS until NAME OP NUMBER'";
            return r;
        }
        // Keys change before this step's frames run and stay held into later steps until another
        // line changes them.
        holdKeys(codes);
        if (second == "until") {
            std::string name, op;
            float value = 0.0f;
            if (!(words >> name >> op >> value)) {
                r.error = where + "expected 'until NAME OP NUMBER'";
                return r;
            }
            int64_t n = 0;
            // The condition is tested before each frame, so one that already holds runs no frames.
            while (!conditionHolds(name, op, value) && r.sceneResult == 0) {
                if (++n > kUntilLimit) {
                    char at[80];
                    const game::HeroController* h = heroController();
                    // Gives the hero's position at the moment of giving up, or 0, 0 when there is
                    // no controller.
                    std::snprintf(at, sizeof at, " (hero at %.0f, %.0f)", h ? h->position.x : 0.0f, h ? h->position.y : 0.0f);
                    r.error = where + "'" + name + " " + op + " " + std::to_string(value) + "' never held" + at;
                    return r;
                }
                r.sceneResult = frame(dt);
                ++r.frames;
            }
        } else {
            // atol gives 0 for a word it cannot read, and a count of 0 or less runs no frames, so
            // such a line only changes the keys.
            const long count = std::atol(second.c_str());
            for (long i = 0; i < count && r.sceneResult == 0; ++i) {
                r.sceneResult = frame(dt);
                ++r.frames;
            }
        }
        // Each completed step appends one log line; part shows -1 when the scene has no such
        // variable.
        const game::Scene* scene = levelScene();
        const game::HeroController* hero = heroController();
        if (scene != nullptr && hero != nullptr) {
            const float* part = scene->variables.lookup("part");
            char step[160];
            std::snprintf(step, sizeof step, "line %d: frame %lld, hero at (%.0f, %.0f), part %.0f, health %d\n",
                          lineNumber, static_cast<long long>(r.frames), hero->position.x, hero->position.y,
                          part ? *part : -1.0f, scene->health);
            r.log += step;
        }
    }
    return r;
}

}  // namespace leveltest
