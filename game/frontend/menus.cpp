/*
 * Draws each menu screen and reacts to its keys, one function per screen, called every frame with
 * the frame time and an opacity. Each screen draws its background and items first and handles
 * input only when its mode is the current one. Item numbers are unique across screens and index
 * the glow and time arrays in GameState. menuKeys moves selectedItem between a screen's first and
 * last numbers and uses keyHeld so that a held key acts only once. The load functions fill the
 * texture slots the screens bind: 1 to 5 for level pictures, 23 to 44 for gauges and 45 to 53 for
 * the game-over animation.
 */
#include "game/frontend/menus.h"

#include <cmath>
#include <cstdio>

#include "game/render/gl_draw.h"
#include "game/render/menu_textures.h"
#include "game/render/text.h"
#include "game/shell/game_state.h"
#include "game/shell/renderer.h"

namespace {

// Menu sounds by slot.
constexpr int kSoundSelect = 0;
constexpr int kSoundEnter = 1;
constexpr int kSoundBack = 2;

// number indexes game.itemGlow and game.itemTime, so it must be unique across all screens.
struct TextItem {
    int number;        // item number across all screens
    int x, y;          // position of the text
    const char* text;  // Windows-1250, as stored
};

// "JáTéK FOLYTATáSA", "úJ JáTéK", "BEáLLíTáSOK", "KILéPéS", ...
const char kContinue[] = "J\xE1T\xE9K FOLYTAT\xE1SA";
const char kNewGame[] = "\xFAJ J\xE1T\xE9K";
const char kSettings[] = "BE\xE1LL\xEDT\xE1SOK";
const char kExit[] = "KIL\xE9P\xE9S";
const char kVolume[] = "HANGER\xF5";
const char kVideoMode[] = "VIDE\xF3 M\xF3" "D";
const char kBack[] = "VISSZA";
const char kIntro[] = "BEVEZET\xF5";
const char kSomething[] = "VALAMI";
const char kEnding[] = "BEFEJ\xE9Z\xE9S";
const char kGameOver[] = "V\xE9GE A J\xE1T\xE9KNAK";

// The main menu has no item 0, so its key range 1 to 3 cannot reach the continue item.
const TextItem kMainItems[] = {{1, 50, 100, kNewGame}, {2, 50, 200, kSettings}, {3, 50, 300, kExit}};
const TextItem kInGameItems[] = {
    {0, 50, 100, kContinue}, {1, 50, 200, kNewGame}, {2, 50, 300, kSettings}, {3, 50, 400, kExit}};
const TextItem kSettingsItems[] = {{4, 50, 100, kVolume}, {5, 50, 200, kVideoMode}, {6, 50, 300, kBack}};
const TextItem kVideoItems[] = {{7, 50, 100, "640 X 480"},   {8, 50, 150, "800 X 600"},
                                {9, 50, 200, "1024 X 768"},  {10, 50, 250, "1280 X 1024"},
                                {11, 50, 300, "1600 X 1200"}, {12, 50, 400, kBack}};

// In the same order as video items 7 to 11; an item number minus 7 indexes this table.
const struct {
    int width, height;
} kVideoModes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};

// Screens that are not current still draw (at their opacity); only their input handling is gated
// on this.
bool isCurrent(const GameState& game, int mode) { return game.mode == mode; }


void drawItemText(GameState& game, const TextItem& item, float opacity) {
    // The glow sets the grey level and, times opacity, the alpha: glow 0.5 at opacity 0.8 draws at
    // alpha 0.4.
    const float g = game.itemGlow[item.number];
    gfx::setColour(g, g, g, g * opacity);
    drawText(*game.renderer, 0, item.x, item.y, 32, 32, item.text, false, game.itemTime[item.number]);
}

template <size_t N>
void drawItems(GameState& game, const TextItem (&items)[N], float opacity) {
    for (const TextItem& item : items) drawItemText(game, item, opacity);
}

// Enter, else Up, else Down; each acts only when no key was down the frame
// before, and sets keyHeld. Returns the item Enter was pressed on, or -1.
int menuKeys(GameState& game, int first, int last) {
    Keyboard& keys = *game.keyboard;
    // Enter wins over Up and Down, so holding Enter together with an arrow never moves the
    // selection.
    if (keys.isDown(kKeyEnter)) {
        if (game.keyHeld) return -1;
        game.keyHeld = true;
        return game.selectedItem;
    }
    if (keys.isDown(kKeyUp)) {
        if (!game.keyHeld) {
            game.keyHeld = true;
            // At the first item, Up still sets keyHeld but moves nothing and plays no sound; Down
            // behaves the same at the last item.
            if (game.selectedItem > first) {
                game.selectedItem -= 1;
                game.playMenuSound(kSoundSelect);
            }
        }
    } else if (keys.isDown(kKeyDown)) {
        if (!game.keyHeld) {
            game.keyHeld = true;
            if (game.selectedItem < last) {
                game.selectedItem += 1;
                game.playMenuSound(kSoundSelect);
            }
        }
    }
    return -1;
}

void drawPicture(GameState& game, int slot, float x0, float y0, float x1, float y1) {
    gfx::bindTexture(game.menuTextures.slot[slot]);
    // Texture (0, 1) at the top left, (1, 0) at the bottom right.
    gfx::drawRect(*game.renderer, x0, y0, x1, y1, 0.0f, 1.0f, 1.0f, 0.0f);
}

}  // namespace

void drawScreenPicture(GameState& game, int slot) {
    gfx::setTexturing(true);
    gfx::bindTexture(game.menuTextures.slot[slot]);
    // Each vertex gives a position, then texture coordinates; the quad spans 0..800 by 0..600,
    // with texture (0, 1) at position (0, 0) and (1, 0) at (800, 600), as in drawPicture.
    const gfx::Vertex corners[4] = {{0, 600, 0, 0}, {800, 600, 1, 0}, {800, 0, 1, 1}, {0, 0, 0, 1}};
    gfx::drawQuad(*game.renderer, corners);
}

void formatVolumeItem(char* out, int size, int item, float volume) {
    // Truncates toward zero, so 49.9 shows as 49.
    const int value = static_cast<int>(volume);
    // Item 13 is the music line and any other item gets the effects line; the music text ends with
    // an extra space.
    if (item == 13) {
        std::snprintf(out, static_cast<size_t>(size), "ZENE:   %3i%% ", value);
    } else {
        std::snprintf(out, static_cast<size_t>(size), "HANGOK: %3i%%", value);
    }
}

// Items 1 to 3 (new game, settings, exit) stand in the main menu and in the
// in-game menu; the settings return to the menu they were entered from.
static void commonMenuItem(GameState& game, int item, int32_t menuMode) {
    switch (item) {
        case 1:
            game.setMode(kModeLevelChoice);
            game.playMenuSound(kSoundEnter);
            break;
        case 2:
            game.settingsReturnMode = menuMode;
            game.setMode(kModeSettings);
            game.playMenuSound(kSoundEnter);
            break;
        // Exit first shows the credits, with returnMode set to quit for when they end.
        case 3:
            game.setMode(kModeCredits);
            game.returnMode = kModeQuit;
            game.playMenuSound(kSoundBack);
            break;
        default: break;
    }
}

void mainMenuFrame(GameState& game, float dt, float opacity) {
    (void)dt;
    drawScreenPicture(game, 0);
    drawItems(game, kMainItems, opacity);
    if (!isCurrent(game, kModeMainMenu)) return;
    // menuKeys returns -1 on most frames, which falls to commonMenuItem's default and does
    // nothing.
    commonMenuItem(game, menuKeys(game, 1, 3), kModeMainMenu);
}

void inGameMenuFrame(GameState& game, float dt, float opacity) {
    (void)dt;
    drawScreenPicture(game, 0);
    drawItems(game, kInGameItems, opacity);
    if (!isCurrent(game, kModeInGameMenu)) return;
    const int item = menuKeys(game, 0, 3);
    // Item 0 exists only in this menu, so it is handled here before the shared items.
    if (item == 0) {
        game.setMode(kModeLevelPlay);
        game.playMenuSound(kSoundEnter);
    } else {
        commonMenuItem(game, item, kModeInGameMenu);
    }
}

void settingsFrame(GameState& game, float dt, float opacity) {
    (void)dt;
    drawScreenPicture(game, 0);
    drawItems(game, kSettingsItems, opacity);
    if (!isCurrent(game, kModeSettings)) return;
    switch (menuKeys(game, 4, 6)) {
        case 4:
            game.setMode(kModeVolume);
            game.playMenuSound(kSoundEnter);
            break;
        case 5:
            game.setMode(kModeVideo);
            game.playMenuSound(kSoundEnter);
            break;
        case 6:
            // Back returns to whichever menu stored settingsReturnMode on the way in.
            game.setMode(game.settingsReturnMode);
            game.playMenuSound(kSoundBack);
            break;
        default: break;
    }
}

void videoFrame(GameState& game, float dt, float opacity) {
    (void)dt;
    drawScreenPicture(game, 0);
    drawItems(game, kVideoItems, opacity);
    if (!isCurrent(game, kModeVideo)) return;
    const int item = menuKeys(game, 7, 12);
    // Example: item 9 indexes kVideoModes[2], 1024 by 768; the video screen stays current
    // afterwards.
    if (item >= 7 && item <= 11) {
        // A refused resolution changes nothing; the screen stays either way.
        game.renderer->switchMode(kVideoModes[item - 7].width, kVideoModes[item - 7].height);
        game.playMenuSound(kSoundEnter);
    } else if (item == 12) {
        game.setMode(kModeSettings);
        game.playMenuSound(kSoundBack);
    }
}

void volumeFrame(GameState& game, float dt, float opacity) {
    drawScreenPicture(game, 0);
    char music[32];
    char sound[32];
    formatVolumeItem(music, sizeof music, 13, game.musicVolume);
    formatVolumeItem(sound, sizeof sound, 14, game.soundVolume);
    const TextItem items[] = {{13, 50, 100, music}, {14, 50, 270, sound}, {15, 50, 500, kBack}};
    drawItems(game, items, opacity);

    // The gauges; a hand-edited volume outside 0..100 still shows the nearest picture.
    const auto gauge = [](float volume) {
        // Example: 57 gives step 5 and 100 gives 10; -3 floors -0.3 to -1, which clamps to 0.
        int step = static_cast<int>(std::floor(volume / 10.0f));
        return step < 0 ? 0 : step > 10 ? 10 : step;
    };
    gfx::setColour(1.0f, 1.0f, 1.0f, opacity);
    // Music gauges use slots 34 to 44 and effect gauges slots 23 to 33, as loadVolumePictures
    // fills them.
    gfx::bindTexture(game.menuTextures.slot[34 + gauge(game.musicVolume)]);
    gfx::drawRect(*game.renderer, 130, 140, 258, 268, 0.0f, 1.0f, 1.0f, 0.0f);
    gfx::bindTexture(game.menuTextures.slot[23 + gauge(game.soundVolume)]);
    gfx::drawRect(*game.renderer, 130, 310, 258, 438, 0.0f, 1.0f, 1.0f, 0.0f);

    if (!isCurrent(game, kModeVolume)) return;
    Keyboard& keys = *game.keyboard;
    // Editing acts only on items 13 and 14; on item 15 Up and Down move the selection through
    // menuKeys as usual.
    const bool editingItem = game.volumeEditing && (game.selectedItem == 13 || game.selectedItem == 14);
    // With Enter down the else branch runs, so Enter reaches menuKeys and switches editing off.
    if (editingItem && !keys.isDown(kKeyEnter) && (keys.isDown(kKeyUp) || keys.isDown(kKeyDown))) {
        // While editing, Up and Down move the volume continuously, without an edge.
        float& volume = game.selectedItem == 13 ? game.musicVolume : game.soundVolume;
        const bool up = keys.isDown(kKeyUp) != 0;
        const float end = up ? 100.0f : 0.0f;
        if (volume != end) {
            // The volume changes by 50 per second, so 0 to 100 takes 2 s; at dt 0.016 a frame adds
            // 0.8.
            volume += up ? dt * 50.0f : -dt * 50.0f;
            // Clamping lands exactly on 0 or 100, so the volume != end test stops any further
            // calls once the end is reached.
            if (up ? volume > end : volume < end) volume = end;
            // The volume is passed truncated to an integer; the first argument is true for the
            // music volume.
            game.applyVolume(game.selectedItem == 13, static_cast<int32_t>(volume));
        }
    } else {
        switch (menuKeys(game, 13, 15)) {
            case 13:
            case 14:
                // Enter on a volume item toggles editing, and the selection stays where it is.
                game.volumeEditing = !game.volumeEditing;
                game.playMenuSound(kSoundEnter);
                break;
            case 15:
                game.setMode(kModeSettings);
                game.playMenuSound(kSoundBack);
                break;
            default: break;
        }
    }
    // This branch is what releases keyHeld here: the editing branch never sets it, so it is
    // cleared only once Enter, Up and Down are all up.
    if (!keys.isDown(kKeyEnter) && !keys.isDown(kKeyUp) && !keys.isDown(kKeyDown)) game.keyHeld = false;
}

void levelChoiceFrame(GameState& game, float dt, float opacity) {
    (void)dt;
    drawScreenPicture(game, 0);
    gfx::setBlending(true);
    gfx::setBlendFunc(gfx::kSrcAlpha, gfx::kOneMinusSrcAlpha);
    drawItemText(game, {16, 50, 50, kIntro}, opacity);
    // Slots follow loadLevelPictures: level 2 uses slot 2 when unlocked and slot 3 otherwise, and
    // level 3 uses slot 4 or 5.
    const int second = game.availableLevels >= 2 ? 2 : 3;
    const int third = game.availableLevels >= 3 ? 4 : 5;
    const struct {
        int item, slot;
        float y0, y1;
    } pictures[] = {{17, 1, 80, 208}, {18, second, 210, 338}, {19, third, 340, 468}};
    for (const auto& p : pictures) {
        const float g = game.itemGlow[p.item];
        gfx::setColour(g, g, g, g * opacity);
        drawPicture(game, p.slot, 50, p.y0, 306, p.y1);
    }
    // Item 20 shows one of two texts depending on whether availableLevels is exactly 4.
    drawItemText(game, {20, 50, 470, game.availableLevels == 4 ? kSomething : kEnding}, opacity);
    drawItemText(game, {21, 50, 550, kBack}, opacity);

    if (!isCurrent(game, kModeLevelChoice)) return;
    switch (menuKeys(game, 16, 21)) {
        case 16:
            // The intro item plays no sound, and after the intro the game comes back to this
            // screen.
            game.setMode(kModeIntro);
            game.returnMode = kModeLevelChoice;
            break;
        case 17:
            game.destroyLevel();
            game.playMenuSound(kSoundEnter);
            // A player with no unlocked level gets level 1 unlocked and is sent through the intro
            // instead of being started directly.
            if (game.availableLevels == 0) {
                // A new player sees the intro first; its end starts the first level.
                game.availableLevels = 1;
                game.setMode(kModeIntro);
                game.returnMode = kModeLevelPlay;
            } else {
                game.returnMode = kModeLevelPlay;
                game.startLevel(0);
            }
            break;
        case 18:
            // Picking a locked level does nothing and plays no sound; item 20 likewise needs three
            // levels.
            if (game.availableLevels >= 2) {
                game.playMenuSound(kSoundEnter);
                game.destroyLevel();
                game.startLevel(1);
            }
            break;
        case 19:
            if (game.availableLevels >= 3) {
                game.playMenuSound(kSoundEnter);
                game.destroyLevel();
                game.startLevel(2);
            }
            break;
        case 20:
            if (game.availableLevels >= 3) {
                game.setMode(kModeOutro);
                game.returnMode = kModeLevelChoice;
                game.playMenuSound(kSoundEnter);
            }
            break;
        case 21:
            game.setMode(kModeMainMenu);
            game.playMenuSound(kSoundBack);
            break;
        default: break;
    }
}

void gameOverFrame(GameState& game, float dt, float opacity) {
    Renderer& renderer = *game.renderer;
    renderer.zoomOut(dt);
    renderer.applyZoom(true);
    game.drawLevelScene(dt, opacity);
    renderer.applyZoom(false);

    gfx::setTexturing(true);
    gfx::setColour(1.0f, 1.0f, 1.0f, opacity);
    // The animation runs at 16 pictures a second over 9 pictures: timer 0.5 gives 8, slot 53;
    // timer -0.1 floors to -2, which the next line maps to 7, slot 52.
    const int frame = static_cast<int>(std::floor(game.gameOverTimer * 16.0f)) % 9;
    drawPicture(game, 45 + (frame < 0 ? frame + 9 : frame), 336, 236, 464, 364);
    drawText(renderer, 0, 0, 400, 32, 32, kGameOver, true, game.creditsTimer);

    if (!isCurrent(game, kModeGameOver)) return;
    // The timer counts down only while above 1 and switches to the main menu on reaching 1: from
    // 3.0 with dt 0.5, that happens on the fourth frame; a timer already at or below 1 leaves only
    // Escape.
    if (game.gameOverTimer > 1.0f) {
        game.gameOverTimer -= dt;
        if (game.gameOverTimer <= 1.0f) game.setMode(kModeMainMenu);
    }
    // The mode test skips Escape when the timer has already switched to the main menu in this same
    // frame.
    if (game.keyboard->isDown(kKeyEscape) && game.mode == kModeGameOver) {
        game.setMode(kModeMainMenu);
        // Setting keyHeld makes the main menu's menuKeys ignore Enter, Up and Down until keyHeld
        // is cleared.
        game.keyHeld = true;
    }
}

void loadVolumePictures(GameState& game) {
    char name[32];
    for (int i = 0; i <= 10; ++i) {
        // Slot 23 + i gets the effects gauge picture with file number i.
        std::snprintf(name, sizeof name, "Menu-SNDVol%03d.tga", i);
        loadMenuTexture(game.menuTextures, 23 + i, name);
    }
    // The music gauge's pictures are stored the other way round.
    for (int i = 0; i <= 10; ++i) {
        // Slot 34 + i gets music file number 10 - i, so the full gauge (step 10, slot 44) shows
        // file number 0.
        std::snprintf(name, sizeof name, "MzxVol%03d.tga", 10 - i);
        loadMenuTexture(game.menuTextures, 34 + i, name);
    }
}

void loadLevelPictures(GameState& game) {
    const char* names[] = {"level1.tga", "level2.tga", "level2gray.tga", "level3.tga", "level3gray.tga"};
    // Slots 1 to 5 receive the five names in order, matching the slot choices in levelChoiceFrame.
    for (int i = 0; i < 5; ++i) loadMenuTexture(game.menuTextures, 1 + i, names[i]);
}

void loadGameOverPictures(GameState& game) {
    char name[32];
    for (int i = 0; i < 9; ++i) {
        // Pictures 0 to 8 fill slots 45 to 53, the range gameOverFrame cycles through.
        std::snprintf(name, sizeof name, "pk82%d.tga", i);
        loadMenuTexture(game.menuTextures, 45 + i, name);
    }
}
