// A scene loaded by the running game: frames become real OpenGL textures with
// the renderer's mipmap setting, released with the scene; WAVE images become
// effects of the game's sound system.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "game/audio/sound_system.h"
#include "game/play/scene_services.h"
#include "game/scene/scene.h"
#include "game/shell/renderer.h"
#include "tests/common/test_support.h"
#include "tests/scene/sample_scene.h"
#include "tools/scenewriter/scene_writer.h"
#include "tools/soundgen/wave_out.h"

namespace {

// Each test opens a real window and OpenGL context, so texture queries run against a live GL; both
// setup steps are asserted so a test stops before touching GL if either fails.
class SceneServices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(renderer.createWindow());
        ASSERT_TRUE(renderer.open(800, 600, 32, false));
        // Set before sound.setUp, which is handed the window's timers.
        renderer.window.useVirtualClock(true);
        sound.setUp(renderer.window.timers());
    }
    void TearDown() override { renderer.shutdown(); }

    testing_support::TempSystemRoot root;
    Renderer renderer;
    game::SoundSystem sound;
};

// Texture ids are collected inside the inner block while the scene is alive, then checked again
// after the block has destroyed the scene. Both mipmap settings are tried, and each pass builds
// its own resources after renderer.mipmap is set.
TEST_F(SceneServices, FramesBecomeTexturesThatLiveAsLongAsTheScene) {
    const std::string path = root.path() + "/sample.exp";
    ASSERT_TRUE(scenewriter::saveFile(path, scenewriter::writePacked(scenetest::sampleScene())));
    for (const bool mipmap : {false, true}) {
        renderer.mipmap = mipmap;
        game::GameSceneResources resources(renderer, sound);
        std::vector<uint32_t> textures;
        {
            game::Scene scene;
            ASSERT_TRUE(scene.load(path.c_str(), resources));
            for (const auto& set : scene.textureSets()) {
                for (const game::TextureSlot& filled : set.filled) {
                    // Only ids above zero are kept; slots with 0 or below are skipped.
                    if (filled.texture > 0) textures.push_back(static_cast<uint32_t>(filled.texture));
                }
            }
            ASSERT_FALSE(textures.empty()) << "the sample scene has frames";
            for (uint32_t id : textures) {
                ASSERT_EQ(glIsTexture(id), GL_TRUE) << "texture " << id;
                glBindTexture(GL_TEXTURE_2D, id);
                GLint minFilter = 0;
                glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
                EXPECT_EQ(minFilter, mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) << "mipmap " << mipmap;
            }
        }
        // By this point the inner block has destroyed the scene, so any id that still names a
        // texture was not released with it.
        for (uint32_t id : textures) EXPECT_EQ(glIsTexture(id), GL_FALSE) << "texture " << id << " outlived its scene";
    }
}

TEST_F(SceneServices, WaveImagesBecomeEffects) {
    game::GameSceneResources resources(renderer, sound);
    soundgen::Sound tone;
    tone.rate = 22050;
    tone.channels = 1;
    // 11025 samples at 22050 Hz is half a second of sound.
    tone.samples.assign(11025, 0.0f);
    // A sawtooth that repeats every 50 samples: i = 0 gives -0.5, i = 25 gives 0, and i = 49 gives
    // 0.48.
    for (size_t i = 0; i < tone.samples.size(); ++i) tone.samples[i] = (i % 50) / 50.0f - 0.5f;
    const std::vector<uint8_t> wave = soundgen::encodeWave(tone);
    std::unique_ptr<game::SceneSound> effect = resources.createSound(wave.data(), wave.size());
    ASSERT_NE(effect, nullptr);
    effect->play();
    EXPECT_TRUE(effect->isPlaying()) << "a half-second tone is still playing right after it starts";

    // These bytes begin like a RIFF header, but the form tag is not WAVE, so createSound must
    // return null instead of an effect.
    const uint8_t notWave[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'J', 'U', 'N', 'K'};
    EXPECT_EQ(resources.createSound(notWave, sizeof notWave), nullptr);
}

}  // namespace

namespace {

// bindScriptAction returns an empty function for an unknown name, and also when the resources were
// built without a dialogue state. The bound "init text" action writes its argument into
// overlayFade.
TEST_F(SceneServices, ScriptActionsBindToTheGamesDialogueState) {
    game::DialogueState dialogue;
    game::GameSceneResources withDialogue(renderer, sound, &dialogue);
    const game::ScriptActionFn open = withDialogue.bindScriptAction("init text");
    ASSERT_TRUE(open);
    open(0.25f);
    EXPECT_EQ(dialogue.overlayFade, 0.25f);
    EXPECT_FALSE(withDialogue.bindScriptAction("no such action"));
    game::GameSceneResources without(renderer, sound);
    EXPECT_FALSE(without.bindScriptAction("init text")) << "no dialogue state: nothing is bound";
}

}  // namespace
