#include "game/shell/game_state.h"

#include "game/render/gl_draw.h"
#include "game/render/menu_textures.h"
#include "game/shell/pad_settings.h"
#include "game/shell/renderer.h"
#include "game/shell/settings.h"

GameState::GameState() = default;

GameState::~GameState() {
    // Owned subsystems go in a fixed order: the hero scene, then the level
    // scene (their sounds are effects of the sound system, their textures go
    // back through the scene resources), the music stream (its worker thread
    // uses the sound device), then the keyboard, the effects and the sound system.
    GameState::destroyLevel();
    sceneResources.reset();
    music.musicStream.reset();
    keyboard.reset();
    for (auto& effect : menuSounds.slots) effect.reset();
    sound.reset();
}

void GameState::init(platform::Window& window) {
    startFirstFrame(window, readMenuPicture(kMenuBackground));
    finishStart(window);
}

void GameState::startFirstFrame(platform::Window& window, const MenuPicture& background) {
    keyboard = std::make_unique<Keyboard>();
    keyboard->setUp(&window.keyboard());
    sound = std::make_unique<game::SoundSystem>();
    sound->setUp(window.timers());

    musicVolume = static_cast<float>(ReadVolumeSetting("music_vol"));
    soundVolume = static_cast<float>(ReadVolumeSetting("sound_vol"));
    applyVolume(true, static_cast<int32_t>(musicVolume));
    applyVolume(false, static_cast<int32_t>(soundVolume));

    const int32_t mip = ReadSetting("mipmap");
    if (renderer != nullptr) renderer->mipmap = (mip == -1 ? 1 : mip) != 0;

    for (int i = 0; i < 32; ++i) {
        itemGlow[i] = 0.4f;
        itemTime[i] = 0.0f;
    }
    gameInProgress = false;
    creditsTimer = 0.0f;
    idleTimer = 0.0f;
    music.musicChangePending = false;
    music.musicNumber = 0;

    loadMenuTexture(menuTextures, 0, background);
    loadScreenData();

    game::setMusicNames(music);

    availableLevels = ReadSetting("availlevel");

    setMode(kModeMainMenu);
    previousMode = kModeNone;
}

void GameState::finishStart(platform::Window& window) {
    if (startFinished_) return;
    startFinished_ = true;
    // Game controllers press the keyboard's keys; without controller support the keyboard is all there is.
    window.gamepads().start(loadPadMapping());
    loadMenuTextures();
    loadMenuSounds();
}

bool GameState::frame(float dt) {
    if (keyboard) keyboard->poll();
    if (skipNextDelta) {
        skipNextDelta = false;
        dt = 0.0f;
    }
    lastDt = dt;

    idleTimer += dt;
    if (idleTimer > 60.0f && mode == kModeMainMenu) {
        idleTimer = 0.0f;
        setMode(kModeCredits);
        returnMode = gameInProgress ? kModeInGameMenu : kModeMainMenu;
    }

    advanceItemGlow(dt);
    completeMusicChange();

    if (fade > 0.0f) {
        gfx::setBlending(true);
        gfx::setBlendFunc(gfx::kSrcAlpha, gfx::kOneMinusSrcAlpha);
        gfx::setColour(1.0f, 1.0f, 1.0f, fade);
        renderer->applyZoom(false);
        if (previousMode == kModeLevelPlay) {
            // A fading level only draws its scene, and not under the game-over screen.
            if (mode != kModeGameOver) drawLevelScene(dt, fade);
        } else {
            runModeFrame(previousMode, dt, 1.0f, false);
        }
        gfx::setBlending(true);
        gfx::setColour(1.0f, 1.0f, 1.0f, 1.0f - fade);
        fade -= dt;
        if (fade < 0.0f) fade = 0.0f;
    } else {
        fade = 0.0f;
        gfx::setBlending(false);
        gfx::setColour(1.0f, 1.0f, 1.0f, 1.0f);
    }

    renderer->applyZoom(false);
    if (mode == kModeQuit) {
        saveSettings();
        return true;
    }
    runModeFrame(mode, dt, 1.0f - fade, true);

    const bool anyKey = keyboard && keyboard->anyDown();
    if (keyboard && keyboard->isDown(kKeyEscape) && !keyHeld && gameInProgress && mode != kModeLevelPlay &&
        mode != kModeCredits) {
        setMode(kModeLevelPlay);
        skipNextDelta = true;
    }
    if (anyKey) {
        idleTimer = 0.0f;
        keyHeld = true;
    } else {
        keyHeld = false;
    }
    return false;
}

void GameState::unlockSequenceStep() {
    if (!keyboard->anyDown()) {
        unlockKeyHeld = false;
        return;
    }
    if (unlockProgress == 6) return;
    if (unlockKeyHeld) return;
    if (keyboard->isDown(unlockSequence[unlockProgress])) {
        unlockProgress += 1;
        if (unlockProgress == 6) availableLevels = 3;
    } else {
        unlockProgress = 0;
    }
    unlockKeyHeld = true;
}

void GameState::advanceItemGlow(float dt) {
    for (int i = 0; i < 32; ++i) {
        if (i == selectedItem) {
            if (itemGlow[i] < 1.0f) itemGlow[i] += dt;
            itemTime[i] += dt;
        } else if (itemGlow[i] > 0.4f) {
            itemGlow[i] -= dt * 0.5f;
        }
        if (itemGlow[i] > 1.0f) itemGlow[i] = 1.0f;
        if (itemGlow[i] < 0.4f) itemGlow[i] = 0.4f;
    }
}

void GameState::setMode(int32_t m) {
    previousMode = mode;
    mode = m;
    // A change in the middle of a fade continues from the weight already on screen.
    fade = 1.0f - fade;
    enterMode(m);
}

void GameState::saveSettings() {
    WriteSetting("xres", renderer->width);
    WriteSetting("yres", renderer->height);
    WriteSetting("bitdepth", static_cast<int32_t>(renderer->bitDepth));
    WriteSetting("music_vol", static_cast<int32_t>(musicVolume));
    WriteSetting("sound_vol", static_cast<int32_t>(soundVolume));
    // After the unlock sequence the stored progress keeps its old value.
    if (unlockProgress != 6) WriteSetting("availlevel", availableLevels);
}

// The pictures of the start after the menu background, in their loading
// order: those only the loading screen and level play show.
void GameState::loadMenuTextures() {
    loadMenuTexture(menuTextures, 18, "loading.tga");
    loadLevelOverlays(menuTextures);
}

void GameState::loadMenuSounds() {
    if (menuSoundsLoaded_ || !sound) return;
    menuSoundsLoaded_ = true;
    game::loadMenuSounds(menuSounds, *sound);
}
void GameState::playMenuSound(int32_t slot) {
    loadMenuSounds();
    menuSounds.play(slot);
}
void GameState::applyVolume(bool forMusic, int32_t volume) {
    if (forMusic) {
        sound->setMusicVolume(volume);
    } else {
        sound->setEffectVolume(volume);
    }
}
void GameState::selectMusic(int32_t number) { game::selectMusic(music, *sound, number); }
void GameState::completeMusicChange() { game::completeMusicChange(music, *sound); }
void GameState::destroyLevel() {
    // The hero scene only drops its share of the lent hero figure; the level
    // scene, destroyed next, holds the other share and frees it.
    heroFigure = nullptr;
    heroScene.reset();
    levelScene.reset();
    lastSceneResult = 0;
}
void GameState::setLevelScene(std::unique_ptr<game::Scene> scene) {
    destroyLevel();
    levelScene = std::move(scene);
    if (levelScene) {
        levelScene->dialogue = &dialogue;
        levelScene->hudTextures = &menuTextures;
    }
}
void GameState::drawLevelScene(float dt, float opacity) { levelSceneFrame(dt, opacity); }
int32_t GameState::levelSceneFrame(float dt, float opacity) {
    if (!levelScene) return 0;
    lastSceneResult = levelScene->frame(dt, opacity, *renderer);
    return lastSceneResult;
}

// Without the layer above no mode has work, set-up or data, and no level starts.
void GameState::runModeFrame(int32_t, float, float, bool) {}
void GameState::startLevel(int32_t) {}
void GameState::enterMode(int32_t) {}
void GameState::loadScreenData() {}
