// What a loaded scene gets from the running game: its frames become OpenGL
// textures with the scene-texture parameters (mipmaps by the renderer's
// setting), its WAVE images become sound effects of the game's sound system,
// and its script actions are bound by name to the dialogue actions.
#pragma once

#include <memory>

#include "game/scene/scene_resources.h"

class Renderer;

namespace game {

class SoundSystem;
struct DialogueState;

class GameSceneResources : public SceneResources {
public:
    // All must outlive every scene loaded with these resources. Without a
    // dialogue state no script action is bound.
    GameSceneResources(Renderer& renderer, SoundSystem& sound, DialogueState* dialogue = nullptr);

    bool mipmapEnabled() const override;
    // The driver's largest texture (GL_MAX_TEXTURE_SIZE).
    uint32_t maxTextureSide() const override;
    uint32_t createTexture(const TextureImage& image) override;
    void deleteTexture(uint32_t id) override;
    std::unique_ptr<SceneSound> createSound(const uint8_t* wave, size_t size) override;
    ScriptActionFn bindScriptAction(const std::string& name) override;

private:
    Renderer& renderer_;  // texture parameters, mipmap setting
    SoundSystem& sound_;  // builds the effects
    DialogueState* dialogue_;  // what the dialogue actions act on; may be null
};

}  // namespace game
