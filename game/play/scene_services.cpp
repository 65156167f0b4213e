#include "game/play/scene_services.h"

#include "game/audio/sound_system.h"
#include "game/play/dialogue_actions.h"
#include "game/render/gl_draw.h"
#include "game/render/scene_texture.h"
#include "game/shell/renderer.h"

namespace game {

namespace {

// A scene's sound is one effect of the sound system, played once.
class EffectSound : public SceneSound {
public:
    explicit EffectSound(std::unique_ptr<SoundEffect> effect) : effect_(std::move(effect)) {}
    void play() override { effect_->play(false); }
    bool isPlaying() const override { return effect_->isPlaying(); }

private:
    std::unique_ptr<SoundEffect> effect_;  // silent when the image was refused
};

}  // namespace

GameSceneResources::GameSceneResources(Renderer& renderer, SoundSystem& sound, DialogueState* dialogue)
    : renderer_(renderer), sound_(sound), dialogue_(dialogue) {}

bool GameSceneResources::mipmapEnabled() const { return renderer_.mipmap; }

uint32_t GameSceneResources::maxTextureSide() const {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side > 0 ? static_cast<uint32_t>(side) : SceneResources::maxTextureSide();
}

uint32_t GameSceneResources::createTexture(const TextureImage& image) {
    // The loader asked mipmapEnabled() for this frame; the renderer's flag is the same answer.
    return createSceneTexture(renderer_, image.rgba, static_cast<int>(image.width), static_cast<int>(image.height));
}

void GameSceneResources::deleteTexture(uint32_t id) { gfx::deleteTexture(id); }

std::unique_ptr<SceneSound> GameSceneResources::createSound(const uint8_t* wave, size_t size) {
    std::unique_ptr<SoundEffect> effect = createEffect(sound_, wave, size);
    if (!effect) return nullptr;
    return std::make_unique<EffectSound>(std::move(effect));
}

ScriptActionFn GameSceneResources::bindScriptAction(const std::string& name) {
    return dialogue_ != nullptr ? bindDialogueAction(name, *dialogue_) : ScriptActionFn();
}

}  // namespace game
