/*
 * Builds one flat JSON object per frame from the shell's state, for replays and tests. JsonObject
 * appends "name":value pairs in the order of its add calls, and traceLine adds the shell fields
 * first. Renderer size and zoom appear only when a renderer exists. The codes of held keys go in
 * as an array. The scene's HUD and dialogue values are added only while a level plays, so readers
 * must accept objects with and without those keys. Field names are inserted without escaping, so
 * each must be a plain identifier.
 */
#include "game/shell/trace.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/shell/game_state.h"
#include "game/shell/renderer.h"

namespace {

// Small builder for a flat JSON object.
class JsonObject {
public:
    void add(const char* name, int64_t value) { field(name, std::to_string(value)); }
    void add(const char* name, bool value) { field(name, value ? "true" : "false"); }
    void add(const char* name, float value) {
        // JSON has no literal for NaN or infinity, so a non-finite float is written as null to
        // keep the line parseable.
        if (!std::isfinite(value)) {
            field(name, "null");
            return;
        }
        char buffer[32];
        // %.6g keeps six significant digits, so a dt of 1/60 is written as 0.0166667. The float is
        // widened to double explicitly for the variadic call.
        std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(value));
        field(name, buffer);
    }
    // An array of whole numbers.
    void add(const char* name, const std::vector<int>& values) {
        std::string list;
        // A comma goes before every element but the first, so {3,7} gives "[3,7]" and an empty
        // vector gives "[]".
        for (int v : values) list += (list.empty() ? "" : ",") + std::to_string(v);
        field(name, "[" + list + "]");
    }
    std::string text() const { return "{" + body_ + "}"; }

private:
    void field(const char* name, const std::string& value) {
        // A comma goes before every field but the first, so the object stays valid for any number
        // of add calls.
        if (!body_.empty()) body_ += ",";
        body_ += "\"";
        body_ += name;
        body_ += "\":";
        body_ += value;
    }
    std::string body_;
};

}  // namespace

std::string traceLine(int64_t frame, const GameState& game) {
    JsonObject json;
    json.add("frame", frame);
    json.add("dt", game.lastDt);
    // Enum and narrower integer values are cast to int64_t to pick that overload. An int argument
    // converts equally well to int64_t, bool and float, so the call would be ambiguous.
    json.add("mode", static_cast<int64_t>(game.mode));
    json.add("previousMode", static_cast<int64_t>(game.previousMode));
    json.add("fade", game.fade);
    json.add("selectedItem", static_cast<int64_t>(game.selectedItem));
    if (game.renderer != nullptr) {
        json.add("width", static_cast<int64_t>(game.renderer->width));
        json.add("height", static_cast<int64_t>(game.renderer->height));
        json.add("zoom", game.renderer->zoom);
    }
    json.add("unlockProgress", static_cast<int64_t>(game.unlockProgress));
    json.add("availableLevels", static_cast<int64_t>(game.availableLevels));
    json.add("keyHeld", game.keyHeld);
    std::vector<int> keysDown;
    if (game.keyboard) {
        // Key code 0 is skipped and codes 1 to 255 are scanned in ascending order. Holding codes
        // 57 and 30 therefore yields [30,57], whatever order they were pressed in.
        for (int code = 1; code < 256; ++code) {
            if (game.keyboard->isDown(code)) keysDown.push_back(code);
        }
    }
    json.add("keysDown", keysDown);
    json.add("idleTimer", game.idleTimer);
    json.add("returnMode", static_cast<int64_t>(game.returnMode));
    json.add("gameInProgress", game.gameInProgress);
    json.add("levelIndex", static_cast<int64_t>(game.levelIndex));
    json.add("gameCompleted", game.gameCompleted);
    json.add("settingsReturnMode", static_cast<int64_t>(game.settingsReturnMode));
    json.add("storyIndex", static_cast<int64_t>(game.storyIndex));
    json.add("storyAdvancing", game.storyAdvancing);
    json.add("creditIndex", static_cast<int64_t>(game.creditIndex));
    json.add("creditScroll", game.creditScroll);
    json.add("volumeEditing", game.volumeEditing);
    json.add("musicVolume", game.musicVolume);
    json.add("soundVolume", game.soundVolume);
    json.add("gameOverTimer", game.gameOverTimer);
    json.add("musicNumber", static_cast<int64_t>(game.music.musicNumber));
    json.add("musicChangePending", game.music.musicChangePending);
    // 0 is written when no music stream exists, so the field is always present.
    json.add("musicLevel", static_cast<int64_t>(game.music.musicStream ? game.music.musicStream->relativeLevel() : 0));
    // These fields exist only in level play with a scene. In other modes the object simply lacks
    // them.
    if (game.mode == kModeLevelPlay && game.levelScene) {
        // While a level plays: the scene's HUD values, the dialogue panel and the frame's result.
        const game::Scene& scene = *game.levelScene;
        json.add("health", static_cast<int64_t>(scene.health));
        json.add("reserve", static_cast<int64_t>(scene.reserve));
        json.add("keyItem0", scene.dialogue->keyItems[0]);
        json.add("keyItem1", scene.dialogue->keyItems[1]);
        json.add("keyItem2", scene.dialogue->keyItems[2]);
        json.add("overlayFade", scene.dialogue->overlayFade);
        json.add("overlayActive", scene.overlayActive);
        json.add("sceneResult", static_cast<int64_t>(game.lastSceneResult));
    }
    return json.text();
}
