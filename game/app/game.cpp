#include "game/app/game.h"

#include "game/frontend/menus.h"
#include "game/frontend/stories.h"
#include "game/play/hero_trace.h"
#include "game/play/level_play.h"
#include "game/shell/trace.h"

namespace {

using FrameFn = void (*)(GameState& game, float dt, float opacity);
using EnterFn = void (*)(GameState& game);

// One line of the mode table.
struct ModeEntry {
    EnterFn enter;  // set-up when the mode is entered; null: none
    FrameFn frame;  // work of one frame; null: the mode draws nothing
};

void enterIntro(GameState& game) { startStory(game, Story::Intro); }
void enterOutro(GameState& game) { startStory(game, Story::Outro); }

void enterMainMenu(GameState& game) {
    game.gameCompleted = false;
    game.idleTimer = 0.0f;
    game.selectMusic(3);
    game.selectedItem = 1;
}

void enterSettings(GameState& game) {
    if (game.music.musicNumber < 3 || game.music.musicNumber > 6) game.selectMusic(3);
    game.selectedItem = 4;
}

void enterVolume(GameState& game) {
    game.selectedItem = 13;
    game.volumeEditing = false;
    loadVolumePictures(game);
    game.skipNextDelta = true;
}

void enterVideo(GameState& game) { game.selectedItem = 7; }
void enterInGameMenu(GameState& game) { game.selectedItem = 0; }

void enterLevelChoice(GameState& game) {
    game.selectMusic(3);
    game.selectedItem = 17;
    loadLevelPictures(game);
    game.gameInProgress = false;
}

void enterGameOver(GameState& game) {
    game.gameOverTimer = 8.0f;
    loadGameOverPictures(game);
    game.skipNextDelta = true;
}

// Indexed by GameMode. Level play has no entry here: it only runs as the
// current mode (see runModeFrame); a fading level is drawn by GameState::frame.
const ModeEntry kModes[] = {
    /* kModeNone        */ {nullptr, nullptr},
    /* kModeIntro       */ {enterIntro, storyFrame},
    /* kModeMainMenu    */ {enterMainMenu, mainMenuFrame},
    /* kModeUnused      */ {nullptr, nullptr},
    /* kModeSettings    */ {enterSettings, settingsFrame},
    /* kModeVolume      */ {enterVolume, volumeFrame},
    /* kModeVideo       */ {enterVideo, videoFrame},
    /* kModeInGameMenu  */ {enterInGameMenu, inGameMenuFrame},
    /* kModeCredits     */ {startCredits, creditsFrame},
    /* kModeLevelChoice */ {enterLevelChoice, levelChoiceFrame},
    /* kModeLevelPlay   */ {nullptr, nullptr},
    /* kModeGameOver    */ {enterGameOver, gameOverFrame},
    /* kModeLoading     */ {nullptr, loadingFrame},
    /* kModeOutro       */ {enterOutro, storyFrame},
    /* kModeQuit        */ {nullptr, nullptr},
};
constexpr int32_t kModeCount = static_cast<int32_t>(sizeof kModes / sizeof kModes[0]);
static_assert(kModeCount == kModeQuit + 1, "one table line per mode");

}  // namespace

void Game::runModeFrame(int32_t m, float dt, float opacity, bool current) {
    if (m < 0 || m >= kModeCount) return;
    if (m == kModeLevelPlay) {
        if (current) levelPlayFrame(*this, session, dt, opacity);
        return;
    }
    if (kModes[m].frame != nullptr) kModes[m].frame(*this, dt, opacity);
    // The unlock sequence is typed on the main menu, after the menu's own work.
    if (m == kModeMainMenu && current && mode == kModeMainMenu) unlockSequenceStep();
}

void Game::enterMode(int32_t m) {
    if (m >= 0 && m < kModeCount && kModes[m].enter != nullptr) kModes[m].enter(*this);
}

Game::Game() = default;

// The level goes while the scene resources and the sound system still exist:
// the hero scene, the level scene, then the controller.
Game::~Game() { session.end(*this); }

void Game::startLevel(int32_t index) { session.start(*this, index); }

void Game::destroyLevel() { session.end(*this); }

std::string Game::traceLine(int64_t frame) const {
    std::string line = ::traceLine(frame, *this);
    if (mode == kModeLevelPlay && session.hero && !line.empty() && line.back() == '}') {
        line.pop_back();
        line += ',';
        line += game::heroTraceFields(*session.hero);
        line += '}';
    }
    return line;
}

void Game::loadScreenData() { fillCreditsTable(*this); }
