// GameState: the state every screen shares and the services they call.
// It holds the modes, menu selection, volumes and level progress, and owns the
// keyboard, the sound system, the level and hero scenes and the music. GameState::frame
// runs one frame: poll keys, advance the menu glow, complete a music change,
// draw the fading previous mode and the current mode, handle Escape and idling.
//
// The game is built in layers that only look down:
//   game/app       the Game (mode table: each mode's set-up and frame) and main
//   game/frontend  menus, stories      game/play  level play and the level session
//   game/shell     GameState, Renderer, Keyboard, settings, trace
// The screens and level play reach each other only through the hooks below,
// which the Game above fills in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/audio/music_select.h"
#include "game/audio/sound_system.h"
#include "game/render/menu_textures.h"
#include "game/scene/dialogue_state.h"
#include "game/scene/scene.h"
#include "game/shell/keyboard.h"

class Renderer;
namespace platform {
class Window;
}

// Values of Game::mode and Game::previousMode.
enum GameMode : int32_t {
    kModeNone = 0,
    kModeIntro = 1,
    kModeMainMenu = 2,
    kModeUnused = 3,
    kModeSettings = 4,
    kModeVolume = 5,
    kModeVideo = 6,
    kModeInGameMenu = 7,
    kModeCredits = 8,
    kModeLevelChoice = 9,
    kModeLevelPlay = 10,
    kModeGameOver = 11,
    kModeLoading = 12,
    kModeOutro = 13,
    kModeQuit = 14,
};

// One line of the credits.
struct CreditEntry {
    const char* text;  // Windows-1250, "$" breaks lines
    float pause;       // seconds the list waits before scrolling this entry into place
    int32_t x;         // stored but not used: every line is centred
    int32_t y;         // position in scroll units
    int32_t size;      // character size
};

constexpr int kCreditCount = 37;  // entry 36 is the empty end marker
constexpr int kStoryMaxPictures = 9;

class GameState {
public:
    GameState();
    virtual ~GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // The whole start-up: startFirstFrame with the menu background read on
    // the spot, then finishStart.
    void init(platform::Window& window);
    // What the first frame needs, in the fixed order: keyboard, sound,
    // volumes, mipmap setting, the menu background (`background`, read by the
    // caller with readMenuPicture(kMenuBackground)), screen data (credits),
    // music names, level progress, main menu.
    void startFirstFrame(platform::Window& window, const MenuPicture& background);
    // The rest of the start, which the program runs once the first frame is on
    // the screen, before the second: the game controllers, the other pictures
    // of the start (loading picture, HUD and key items), then the menu sounds
    // (unless a key of the first frame played one, which loads them). Runs
    // once; later calls do nothing.
    void finishStart(platform::Window& window);
    // One frame; true when the program is to end (quit mode).
    bool frame(float dt);
    // Mode change with cross-fade and the new mode's set-up (enterMode).
    void setMode(int32_t m);
    // Writes the settings the game can change.
    void saveSettings();

    Renderer* renderer = nullptr;          // not owned
    KeyCode unlockSequence[6] = {'v', 'q', 'z', 'k', 'x', 'j'};  // typed on the main menu to open every level
    int32_t unlockProgress = 0;            // keys of the unlock sequence typed so far, 0 to 6
    bool unlockKeyHeld = false;            // edge detection for the unlock sequence
    bool toggleKeyHeld = false;            // edge detection for the free-flight toggle
    std::unique_ptr<Keyboard> keyboard;    // owned
    int32_t mode = kModeNone;              // the mode run this frame
    int32_t previousMode = kModeNone;      // the mode faded out
    int32_t returnMode = kModeMainMenu;    // entered when the credits or a picture story end
    int32_t settingsReturnMode = kModeMainMenu;  // entered when the settings menu is left
    int32_t selectedItem = 0;              // highlighted menu item, numbered across all menus
    bool keyHeld = false;                  // some key was down at the end of the previous frame
    float itemGlow[32] = {};               // brightness of each menu item, 0.4 to 1.0
    float itemTime[32] = {};               // seconds each item has spent selected
    float creditsTimer = 0.0f;             // time in the credits; also the game-over text's colour phase
    float idleTimer = 0.0f;                // seconds since a key was last down
    float fade = 0.0f;                     // weight of the previous mode in the cross-fade, 1 down to 0
    bool skipNextDelta = true;             // the next frame runs with a time step of 0
    float musicVolume = 80.0f;             // 0 to 100
    float soundVolume = 80.0f;             // 0 to 100
    bool volumeEditing = false;            // the volume screen is editing a value
    int32_t availableLevels = -1;          // the "availlevel" setting
    bool gameInProgress = false;           // a level has been started and the game has not ended
    int32_t levelIndex = 0;                // level being played: 0, 1 or 2
    bool gameCompleted = false;            // the last level was finished; the outro leads to the credits
    float gameOverTimer = 0.0f;            // seconds left on the game-over screen
    std::unique_ptr<game::SoundSystem> sound;  // owned; silent when no sound device exists
    game::MenuSounds menuSounds;           // Select, Enter, Back and Die
    game::MusicState music;                // track names, the playing stream, the selection

    MenuTextures menuTextures;             // the front end's 58 picture slots

    // Picture stories (intro and outro).
    int32_t storyLast = 0;                        // index of the last picture
    float storyShowTime[kStoryMaxPictures] = {};  // seconds each picture stands still
    const char* storyCaption[kStoryMaxPictures] = {};  // caption under each picture
    int32_t storyIndex = 0;                       // picture shown
    bool storyAdvancing = false;                  // the film moves to the next picture; also the credits' scrolling flag
    float storyTimer = 0.0f;                      // seconds in the current stand or slide

    // Credits.
    CreditEntry credits[kCreditCount] = {};       // the credits table
    int32_t creditIndex = 0;                      // next entry to bring into place
    float creditScroll = 0.0f;                    // scroll position; screen y 250 shows y = creditScroll
    float creditGlow[40] = {};                    // brightness of each entry (36 used)

    float lastDt = 0.0f;                   // the time step the last frame ran with (for traces)

    // Level play (the level session fills these; see game/play/level_session.h).
    std::unique_ptr<game::SceneResources> sceneResources;  // owned; textures, sounds and actions of both scenes
    std::unique_ptr<game::Scene> heroScene;   // owned; the scene of "pirkel.exp" the hero came from, or none
    game::Figure* heroFigure = nullptr;       // not owned: the hero, lent by the hero scene to the level scene
    std::unique_ptr<game::Scene> levelScene;  // owned; the level being played, or none
    game::DialogueState dialogue;             // panel, speech line and key items; reset at each level start
    int32_t lastSceneResult = 0;              // result of the level scene's last frame (for traces)

    // Services the screens use; they do nothing while their subsystem is absent.
    // Plays a menu sound, loading the menu sounds first if the start has not yet.
    void playMenuSound(int32_t slot);
    void selectMusic(int32_t number);
    // Sends a volume (0-100) to the music or to the effects.
    void applyVolume(bool forMusic, int32_t volume);
    // Tears the level down: the hero scene first, then the level scene (with
    // the hero figure lent to it). The Game also ends the hero controller.
    virtual void destroyLevel();
    // Makes `scene` the level scene (the old one is destroyed) and lends it the
    // dialogue state and the HUD pictures.
    void setLevelScene(std::unique_ptr<game::Scene> scene);
    // Draws and steps the level scene, if any, ignoring its result.
    void drawLevelScene(float dt, float opacity);
    // One frame of the level scene: 0 goes on, 1 finished, 2 hero lost (0 without a scene).
    int32_t levelSceneFrame(float dt, float opacity);
    // Typed on the main menu: advances or restarts the unlock sequence.
    void unlockSequenceStep();

    // Hooks filled in by the layer above (the Game's mode table).
    // Frame work of one mode, drawn with the given opacity. `current` is false
    // for the fading previous mode, which draws and runs its timers but never
    // acts on keys or ends itself.
    virtual void runModeFrame(int32_t m, float dt, float opacity, bool current);
    // Starts level `index` (0, 1 or 2) inside the current frame.
    virtual void startLevel(int32_t index);

protected:
    // The set-up of a mode just entered by setMode.
    virtual void enterMode(int32_t m);
    // Fills the tables the screens keep in the state (the credits), at start-up.
    virtual void loadScreenData();

private:
    void advanceItemGlow(float dt);

    bool startFinished_ = false;  // finishStart has run
    void loadMenuTextures();
    bool menuSoundsLoaded_ = false;  // loadMenuSounds has run
    // Fills the menu sound slots, once.
    void loadMenuSounds();
    void completeMusicChange();
};
