/*
 * Runs the game's mode machine. init builds the keyboard and sound system, reads the saved
 * volumes, mipmap setting and level progress, loads the menu pictures and sounds, and enters the
 * main menu. Each frame polls keys, draws the previous mode at weight fade under the current mode
 * at 1 - fade, and dispatches by mode through runModeFrame. setMode records the previous mode,
 * flips the fade and does the new mode's set-up. Quit mode saves the settings and ends the loop.
 */
#include "game/shell/game.h"

#include "game/frontend/menus.h"
#include "game/frontend/stories.h"
#include "game/play/level_session.h"
#include "game/render/gl_draw.h"
#include "game/render/menu_textures.h"
#include "game/shell/renderer.h"
#include "game/shell/settings.h"

Game::Game() = default;

Game::~Game() {
    // Owned subsystems go in a fixed order: the music stream first (its worker
    // thread uses the sound device), then the keyboard, the effects and the sound system.
    music.musicStream.reset();
    keyboard.reset();
    for (auto& effect : menuSounds.slots) effect.reset();
    sound.reset();
}

void Game::init(platform::Window& window) {
    keyboard = std::make_unique<Keyboard>();
    keyboard->setUp(&window.keyboard());
    sound = std::make_unique<game::SoundSystem>();
    sound->setUp(window.timers());

    musicVolume = static_cast<float>(ReadVolumeSetting("music_vol"));
    soundVolume = static_cast<float>(ReadVolumeSetting("sound_vol"));
    applyVolume(true, static_cast<int32_t>(musicVolume));
    applyVolume(false, static_cast<int32_t>(soundVolume));

    const int32_t mip = ReadSetting("mipmap");
    // A stored -1 is treated as 1, so mipmapping is on in that case; without a renderer the
    // setting is not applied.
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

    loadMenuTextures();
    loadMenuSounds();
    fillCreditsTable(*this);

    game::setMusicNames(music);

    availableLevels = ReadSetting("availlevel");

    // kModeNone takes runModeFrame's default case, so nothing is drawn under the first fade into
    // the main menu.
    setMode(kModeMainMenu);
    previousMode = kModeNone;
}

bool Game::frame(float dt) {
    if (keyboard) keyboard->poll();
    // setMode requests this after the set-ups that load pictures, so the loading time does not
    // push timers and fades forward.
    if (skipNextDelta) {
        skipNextDelta = false;
        dt = 0.0f;
    }
    lastDt = dt;

    idleTimer += dt;
    // returnMode is set after setMode, so it names the mode the credits lead back to.
    if (idleTimer > 60.0f && mode == kModeMainMenu) {
        idleTimer = 0.0f;
        setMode(kModeCredits);
        returnMode = gameInProgress ? kModeInGameMenu : kModeMainMenu;
    }

    advanceItemGlow(dt);
    completeMusicChange();

    // fade falls by dt each frame, so a fade that starts at 1 lasts one second.
    if (fade > 0.0f) {
        gfx::setBlending(true);
        gfx::setBlendFunc(gfx::kSrcAlpha, gfx::kOneMinusSrcAlpha);
        gfx::setColour(1.0f, 1.0f, 1.0f, fade);
        renderer->applyZoom(false);
        if (previousMode == kModeLevelPlay) {
            // A fading level only draws its scene, and not under the game-over screen.
            if (mode != kModeGameOver) drawLevelScene(dt, fade);
        } else {
            // The fading mode is drawn at opacity 1; the colour set above already carries its
            // weight.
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
    // Returning true tells the caller to stop; the quit mode itself never runs a frame.
    if (mode == kModeQuit) {
        saveSettings();
        return true;
    }
    runModeFrame(mode, dt, 1.0f - fade, true);

    const bool anyKey = keyboard && keyboard->anyDown();
    // Escape resumes a game in progress from any mode but play and credits. It acts only on a
    // fresh press, because keyHeld still holds the previous frame's state here.
    if (keyboard && keyboard->isDown(kKeyEscape) && !keyHeld && gameInProgress && mode != kModeLevelPlay &&
        mode != kModeCredits) {
        setMode(kModeLevelPlay);
        skipNextDelta = true;
    }
    // keyHeld is updated last, so every check in this frame saw the previous frame's keys.
    if (anyKey) {
        idleTimer = 0.0f;
        keyHeld = true;
    } else {
        keyHeld = false;
    }
    return false;
}

void Game::runModeFrame(int32_t m, float dt, float opacity, bool current) {
    switch (m) {
        case kModeIntro:
        case kModeOutro: storyFrame(*this, dt, opacity); break;
        case kModeMainMenu:
            mainMenuFrame(*this, dt, opacity);
            // The unlock sequence is typed on the main menu, after the menu's own work.
            if (current && mode == kModeMainMenu) unlockSequenceStep();
            break;
        case kModeSettings: settingsFrame(*this, dt, opacity); break;
        case kModeVolume: volumeFrame(*this, dt, opacity); break;
        case kModeVideo: videoFrame(*this, dt, opacity); break;
        case kModeInGameMenu: inGameMenuFrame(*this, dt, opacity); break;
        case kModeCredits: creditsFrame(*this, dt, opacity); break;
        case kModeLevelChoice: levelChoiceFrame(*this, dt, opacity); break;
        case kModeLevelPlay:
            if (current) levelPlayFrame(dt, opacity);
            break;
        case kModeGameOver: gameOverFrame(*this, dt, opacity); break;
        case kModeLoading: loadingFrame(*this, dt, opacity); break;
        default: break;
    }
}

void Game::levelPlayFrame(float dt, float opacity) {
    const int32_t result = levelSceneFrame(dt, opacity);
    // Result 1 finishes the level: after index 2 the outro plays, otherwise the next level starts.
    if (result == 1) {
        if (levelIndex >= 2) {
            setMode(kModeOutro);
            gameCompleted = true;
            gameInProgress = false;
        } else {
            startLevel(levelIndex + 1);
        }
        return;
    }
    if (result == 2) {
        gameInProgress = false;
        setMode(kModeGameOver);
        return;
    }
    // Zoom is adjusted only while the level goes on: out while keypad plus is held, back in
    // otherwise.
    if (keyboard->isDown(kKeyPadPlus)) {
        renderer->zoomOut(dt);
    } else {
        renderer->zoomIn(dt);
    }
    if (unlockProgress == 6 && keyboard->isDown(kKeyG)) {
        // Free flight flips once per press; it belongs to the hero controller of a running level.
        toggleKeyHeld = true;
    } else {
        toggleKeyHeld = false;
    }
    // keyHeld is set here so that frame() does not see a fresh Escape later in this same frame and
    // resume play at once.
    if (keyboard->isDown(kKeyEscape) && !keyHeld) {
        setMode(kModeInGameMenu);
        keyHeld = true;
    }
}

void Game::unlockSequenceStep() {
    // A key must be released between steps, because unlockKeyHeld clears only when no key is down.
    // A wrong key resets progress to 0, so the six keys count only when typed in a row.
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

void Game::advanceItemGlow(float dt) {
    for (int i = 0; i < 32; ++i) {
        // The selected item brightens at 1 per second and the others dim at 0.5 per second, all
        // clamped to 0.4 to 1.0.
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

void Game::setMode(int32_t m) {
    previousMode = mode;
    mode = m;
    // A change in the middle of a fade continues from the weight already on screen.
    fade = 1.0f - fade;
    switch (m) {
        case kModeIntro: startStory(*this, Story::Intro); break;
        case kModeOutro: startStory(*this, Story::Outro); break;
        case kModeMainMenu:
            gameCompleted = false;
            idleTimer = 0.0f;
            selectMusic(3);
            selectedItem = 1;
            break;
        case kModeSettings:
            // Tracks 3 to 6 keep playing in the settings; any other track switches to 3.
            if (music.musicNumber < 3 || music.musicNumber > 6) selectMusic(3);
            selectedItem = 4;
            break;
        case kModeVolume:
            selectedItem = 13;
            volumeEditing = false;
            loadVolumePictures(*this);
            skipNextDelta = true;
            break;
        case kModeVideo: selectedItem = 7; break;
        case kModeInGameMenu: selectedItem = 0; break;
        case kModeCredits: startCredits(*this); break;
        case kModeLevelChoice:
            selectMusic(3);
            selectedItem = 17;
            loadLevelPictures(*this);
            gameInProgress = false;
            break;
        case kModeGameOver:
            gameOverTimer = 8.0f;
            loadGameOverPictures(*this);
            skipNextDelta = true;
            break;
        default: break;
    }
}

void Game::saveSettings() {
    WriteSetting("xres", renderer->width);
    WriteSetting("yres", renderer->height);
    WriteSetting("bitdepth", static_cast<int32_t>(renderer->bitDepth));
    WriteSetting("music_vol", static_cast<int32_t>(musicVolume));
    WriteSetting("sound_vol", static_cast<int32_t>(soundVolume));
    // After the unlock sequence the stored progress keeps its old value.
    if (unlockProgress != 6) WriteSetting("availlevel", availableLevels);
}

void Game::loadMenuTextures() {
    const struct {
        int slot;
        const char* name;
    } pictures[] = {{0, "MenuBk00.tga"}, {18, "loading.tga"}, {19, "PkHead.tga"}, {20, "pkHead2.tga"},
                    {22, "Wood.tga"},    {21, "Hambi.tga"},   {55, "Jogar.tga"},  {56, "Machine.tga"},
                    {57, "WC.tga"}};
    // Slots are fixed indices into menuTextures; the order of the list is only the loading order.
    for (const auto& p : pictures) loadMenuTexture(menuTextures, p.slot, p.name);
}

void Game::loadMenuSounds() { game::loadMenuSounds(menuSounds, *sound); }
void Game::playMenuSound(int32_t slot) { menuSounds.play(slot); }
void Game::applyVolume(bool forMusic, int32_t volume) {
    if (forMusic) {
        sound->setMusicVolume(volume);
    } else {
        sound->setEffectVolume(volume);
    }
}
void Game::selectMusic(int32_t number) { game::selectMusic(music, *sound, number); }
void Game::completeMusicChange() { game::completeMusicChange(music, *sound); }
void Game::startLevel(int32_t index) { ::startLevel(*this, index); }
void Game::destroyLevel() {}
void Game::drawLevelScene(float dt, float opacity) { levelSceneFrame(dt, opacity); }
int32_t Game::levelSceneFrame(float dt, float opacity) {
    (void)dt;
    (void)opacity;
    return 0;
}
