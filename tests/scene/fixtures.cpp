/*
 * Test helpers that turn a scenewriter description into plain or packed bytes, store them under
 * unique names in one temporary folder per process, and load that file into a game scene. sceneOf
 * and texturesWithFrames build small descriptions for the tests to pass to loadScene.
 */
#include "tests/scene/fixtures.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace scenetest {

namespace {
const std::string& tempDir() {
    // Made once, on first use: mkdtemp replaces the XXXXXX in place, and if it fails every file
    // goes straight into /tmp.
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "scene-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}
}  // namespace

std::string tempPath(const std::string& name) {
    static std::atomic<int> counter{0};
    // The counter prefix keeps two requests for the same name apart, e.g. 0-scene.exp and then
    // 1-scene.exp.
    return tempDir() + "/" + std::to_string(counter++) + "-" + name;
}

std::string writeTemp(const std::vector<uint8_t>& bytes, const std::string& name) {
    const std::string path = tempPath(name);
    scenewriter::saveFile(path, bytes);
    return path;
}

bool loadScene(game::Scene& scene, game::SceneResources& resources, const scenewriter::SceneFile& file,
               bool packed) {
    const auto bytes = packed ? scenewriter::writePacked(file) : scenewriter::writePlain(file);
    return scene.load(writeTemp(bytes), resources);
}

scenewriter::SceneFile sceneOf(std::vector<scenewriter::Record> records) {
    scenewriter::SceneFile file;
    file.records = std::move(records);
    // The end record always comes after the caller's records.
    file.records.push_back(scenewriter::EndRecord{});
    return file;
}

scenewriter::TexturesRecord texturesWithFrames(uint32_t frames, uint32_t size) {
    scenewriter::TexturesRecord t;
    scenewriter::TextureSetData set;
    set.width = size;
    set.height = size;
    for (uint32_t i = 0; i < frames; ++i) {
        // Frame i goes to slot i, and its last argument is i, so the frames differ from one
        // another.
        set.frames.push_back(scenewriter::solidFrame24(i, size, size, 10, 20, static_cast<uint8_t>(i)));
    }
    t.sets.push_back(set);
    return t;
}

}  // namespace scenetest
