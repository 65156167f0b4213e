// What a loaded scene gets from the running game: its frames become OpenGL
// textures with the scene-texture parameters (mipmaps by the renderer's
// setting), its WAVE images become sound effects of the game's sound system,
// and its script actions are bound by name.
#pragma once

#include <memory>

#include "game/scene/scene_resources.h"

class Renderer;

namespace game {

class SoundSystem;

class GameSceneResources : public SceneResources {
public:
    // Both must outlive every scene loaded with these resources.
    GameSceneResources(Renderer& renderer, SoundSystem& sound);

    bool mipmapEnabled() const override;
    // The driver's largest texture (GL_MAX_TEXTURE_SIZE).
    uint32_t maxTextureSide() const override;
    uint32_t createTexture(const TextureImage& image) override;
    void deleteTexture(uint32_t id) override;
    std::unique_ptr<SceneSound> createSound(const uint8_t* wave, size_t size) override;

private:
    Renderer& renderer_;  // texture parameters, mipmap setting
    SoundSystem& sound_;  // builds the effects
};

}  // namespace game
