// Shared helpers of the scene tests: write a scene description with the
// scene writer to a temporary file and load it the way the game does.
#pragma once

#include <string>
#include <vector>

#include "game/scene/scene.h"
#include "tools/scenewriter/scene_writer.h"

namespace scenetest {

// A fresh path inside this test program's temporary folder.
std::string tempPath(const std::string& name);

// Writes bytes to a fresh temporary file and returns its path.
std::string writeTemp(const std::vector<uint8_t>& bytes, const std::string& name = "scene.exp");

// Writes `file` (plain or packed) and loads it into `scene`.
bool loadScene(game::Scene& scene, game::SceneResources& resources, const scenewriter::SceneFile& file,
               bool packed = false);

// A scene file of the given records followed by the end record.
scenewriter::SceneFile sceneOf(std::vector<scenewriter::Record> records);

// A texture record of one set of `frames` solid 2 x 2 frames in slots 0 .. frames - 1.
scenewriter::TexturesRecord texturesWithFrames(uint32_t frames, uint32_t size = 2);

// The texture identifiers an animation state shows, frame by frame.
inline std::vector<int32_t> framesOf(const game::FigureState& state) {
    const auto& a = static_cast<const game::AnimationState&>(state);
    std::vector<int32_t> ids;
    for (size_t i = 0; i < a.frameCount(); ++i) ids.push_back(a.frame(i));
    return ids;
}

}  // namespace scenetest
