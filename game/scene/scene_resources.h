// What the scene loader needs from the rest of the game: texture upload,
// sound effects built from WAVE images, the mipmap setting, and the binding of
// script-action names. The game provides an OpenGL/sound implementation;
// CountingSceneResources only counts and hands out increasing identifiers, for
// the inspector and for tests that need no window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {

// One converted frame ready for upload. The implementation creates a texture
// with unpack alignment 1 and wrapping clamped in both directions; with
// `mipmap` it builds all levels (minification linear-mipmap-linear,
// magnification linear), otherwise one level with linear filtering both ways.
struct TextureImage {
    uint32_t width = 0;              // pixels per row
    uint32_t height = 0;             // rows, bottom row of the picture first
    const uint8_t* rgba = nullptr;   // width * height * 4 bytes, R G B A
    bool mipmap = false;             // build mipmaps (the renderer's setting at load)
};

// A sound effect of a scene (one static buffer of the sound device).
class SceneSound {
public:
    virtual ~SceneSound() = default;
    virtual void play() = 0;                 // start once, without looping
    virtual bool isPlaying() const = 0;      // still sounding
};

// A script action bound at load: called with the owner figure's time budget,
// returns true while it is still running.
using ScriptActionFn = std::function<bool(float budget)>;

class SceneResources {
public:
    virtual ~SceneResources() = default;
    // Mipmap setting of the current renderer, read once per frame image.
    virtual bool mipmapEnabled() const = 0;
    // Largest width and height of a texture the implementation can make;
    // frames beyond it make the file damaged. 4096 where the driver is not asked.
    virtual uint32_t maxTextureSide() const { return 4096; }
    // Creates and uploads a texture; returns its identifier (never negative
    // as a 32-bit signed value).
    virtual uint32_t createTexture(const TextureImage& image) = 0;
    // Releases a texture made by createTexture.
    virtual void deleteTexture(uint32_t id) = 0;
    // Builds a sound from a complete RIFF WAVE image; nullptr when the device
    // cannot (the sound state then does nothing).
    virtual std::unique_ptr<SceneSound> createSound(const uint8_t* wave, size_t size) = 0;
    // Binds a script-action name; an empty function for a name without an
    // action (such a state finishes at once).
    virtual ScriptActionFn bindScriptAction(const std::string& name);
};

// Counts what a load would create. Texture identifiers start at 1.
class CountingSceneResources : public SceneResources {
public:
    struct CountingSound : SceneSound {
        void play() override { ++plays; }
        bool isPlaying() const override { return playing; }
        int plays = 0;          // how often play() was called
        bool playing = false;   // what isPlaying() answers (tests set it)
        size_t waveBytes = 0;   // size of the WAVE image it was built from
    };

    explicit CountingSceneResources(bool mipmap = false) : mipmap_(mipmap) {}

    bool mipmapEnabled() const override { return mipmap_; }
    uint32_t createTexture(const TextureImage& image) override;
    void deleteTexture(uint32_t id) override;
    std::unique_ptr<SceneSound> createSound(const uint8_t* wave, size_t size) override;
    ScriptActionFn bindScriptAction(const std::string& name) override;

    // Keep a copy of every uploaded image (tests of the pixel conversion).
    void keepPixels(bool keep) { keepPixels_ = keep; }
    // Binds `name` to `action` for later loads.
    void addScriptAction(const std::string& name, ScriptActionFn action) { actions_[name] = std::move(action); }

    uint32_t texturesCreated() const { return nextId_ - 1; }   // textures made so far
    uint32_t texturesDeleted() const { return deleted_; }      // deleteTexture calls
    uint32_t soundsCreated() const { return sounds_; }         // sounds made so far
    uint64_t pixelsUploaded() const { return pixels_; }        // sum of width * height
    bool lastMipmap() const { return lastMipmap_; }            // mipmap flag of the last upload
    const std::vector<uint8_t>* pixelsOf(uint32_t id) const;   // kept RGBA of a texture
    const TextureImage* imageOf(uint32_t id) const;            // kept size of a texture (rgba null)

private:
    bool mipmap_;
    bool keepPixels_ = false;
    bool lastMipmap_ = false;
    uint32_t nextId_ = 1;
    uint32_t deleted_ = 0;
    uint32_t sounds_ = 0;
    uint64_t pixels_ = 0;
    std::map<uint32_t, std::vector<uint8_t>> kept_;
    std::map<uint32_t, TextureImage> keptSize_;
    std::map<std::string, ScriptActionFn> actions_;
};

}  // namespace game
