/*
 * Runs the picture stories, the credits and the loading picture as modes of the game, all reading
 * and writing state kept in GameState. startStory copies a story's pictures, stand times and
 * captions into that state, and storyFrame then cycles each picture between standing and a
 * one-second slide to the next, handing control on through endStory after the last.
 * fillCreditsTable and startCredits prepare the credit lines, which creditsFrame scrolls toward
 * each entry's y and pauses on, reusing storyAdvancing as its scrolling flag. Each frame function
 * draws with the opacity it is given, but changes mode and reads keys only while its own mode is
 * current.
 */
#include "game/frontend/stories.h"

#include <cmath>

#include "game/frontend/menus.h"
#include "game/render/gl_draw.h"
#include "game/render/menu_textures.h"
#include "game/render/text.h"
#include "game/shell/game_state.h"
#include "game/shell/renderer.h"

namespace {

// One picture of a story; startStory copies these fields into GameState, so storyFrame reads only
// the game's copies.
struct StoryPicture {
    const char* file;     // picture in the menu pack
    float standSeconds;   // how long it stands before the film moves on
    const char* caption;  // Windows-1250, "$" breaks lines
};

// Nine pictures, matching the count 9 in startStory; a change here needs that count changed too,
// as kOutro's eight do.
const StoryPicture kIntro[] = {
    {"Intro0.tga", 1.0f, ""},
    {"Intro1.tga", 4.0f, ""},
    {"Intro2.tga", 11.0f, "R\xE9GES-R\xE9GEN VALAHOL EGY MESSZI, $D\xFAS F\xFCV\xFB R\xE9TEN \xE9LT EGY N\xE9PES HANGYACSAL\xE1" "D."},
    {"Intro3.tga", 11.0f, "D\xFASK\xE1LTAK A F\xF6LDI JAVAKBAN, AZ $ANYATERM\xE9SZET MINDENNEL ELL\xE1TTA A CSAL\xE1" "DOT. $\xEDGY TELTEK NAPJAIK, B\xE9KESS\xE9GBEN, SZERETETBEN"},
    {"Intro4.tga", 9.0f, "\xE1M EGY NAP SZ\xF6RNY\xFBS\xE9GES DOLOG T\xF6RT\xE9NT: $ELT\xFBNT AZ \xE9LETET AD\xF3 F\xE9NY. $TELJES S\xF6T\xE9TS\xE9G BORULT A VID\xE9KRE."},
    {"Intro5.tga", 11.0f, "AZ ANYAKIR\xE1LYN\xF5NEK D\xF6NTENIE KELLETT, $HOGY A SZERETETT OTTHON ELVESZT\xE9SE $VAGY A SZENVED\xE9ST V\xE1LASZTJA."},
    {"Intro6.tga", 11.0f, "A HANGY\xE1K L\xE9TE VESZ\xE9LYBE KER\xFCLT, $REM\xE9NYKEDTEK, HOGY VAN M\xE9G OLYAN VID\xE9K, $AHOL NYUGODTAN \xE9LHETNEK"},
    // The capital \xC9 below is kept as stored; the font has no glyph for it and draws a blank (intended).
    {"Intro7.tga", 18.0f, "A KIR\xE1LYN\xF5 NEHEZEN, DE D\xF6NT\xF6TT... $FELADTA AZ OTTHONT. $HOSSZ\xFA-K\xEDNKESEVES CIPEKED\xE9S VETTE KEZDET\xE9T.$AMIT HANGYAGENER\xE1" "CI\xF3K FEL\xE9P\xEDTETTEK, $PILLANATOK ALATT ENY\xE9SZETT\xC9 LETT... $A MENEK\xFCL\xF5 HANGYASOR Z\xE1SZL\xF3KAT SZ\xFART LE, $MELYEK A HELYES UTAT JEL\xF6LT\xE9K SZ\xE1MUKRA"},
    {"Intro8.tga", 7.0f, "AZONBAN N\xE9H\xE1NY FONTOS T\xE1RGYAT ELVESZTETTEK..."},
};

const StoryPicture kOutro[] = {
    {"Outro00.tga", 10.0f, "- MIT AKARSZ, KI VAGY TE?! - K\xE9RDEZTE $BOSSZ\xFASAN AZ AJT\xF3N\xE1LL\xF3.$- PIRKEL VAGYOK, MESSZI F\xF6LDR\xF5L J\xF6TTEM. "},
    {"Outro01.tga", 11.0f, "A KIS HANGYA ELMES\xE9LTE HOGYAN KER\xFCLT IDE.$AZ \xF5R T\xFCRELMESEN HALLGATTA, MAJD \xEDGY SZ\xF3LT:$- F\xE1RADJ BE!"},
    {"Outro02.tga", 11.0f, "PIRKELT AZ ANYAKIR\xE1LYN\xF5 EL\xE9 VEZETT\xE9K $AKI \xE1MULATTAL HALLGATTA UTAZ\xE1S\xE1NAK T\xF6RT\xE9NET\xE9T$- UTAM SOR\xE1N TAL\xE1LTAM N\xE9H\xE1NY T\xE1RGYAT."},
    {"Outro03.tga", 11.0f, "- MINT P\xE9LD\xE1UL EZT.$ MAJD EL\xF5KOTORTA T\xE1SK\xE1J\xE1" "B\xF3L A CSILLOG\xF3 T\xE1RGYAT. $A KIR\xE1LYN\xF5 SZEME FELCSILLANT:$- EZ AZ \xE9N JOGAROM AMIT ELVESZ\xEDTETTEM"},
    {"Outro04.tga", 11.0f, "- TUDOD, MI\xF3TA NINCS MEG SEMMI SEM TUDOTT $FELVID\xEDTANI. A KIR\xE1LYN\xF5NEK F\xFCLIG \xE9RT A SZ\xE1JA, $B\xFCSZKE VOLT KICSINY ALATTVAL\xF3J\xE1RA$- AMI\xE9RT ILYEN B\xE1TOR \xE9S KITART\xF3 VOLT\xE1L JUTALMUL..."},
    {"Outro05.tga", 14.0f, "A KISHANGY\xE1T LOVAGG\xE1 \xFCT\xF6TT\xE9K. $A CSAL\xE1" "D MEGBECS\xFCLT TAGJA LETT. $\xE9LET\xE9NEK \xFAJ SZAKASZA KEZD\xF5" "D\xF6TT..."},
    {"Outro06.tga", 18.0f, "...MINT A KIR\xE1LYI TEST\xF5RS\xE9G KAPIT\xE1NYA"},
    {"Outro07.tga", 5.0f, ""},
};

// The credits. Contact, name and acknowledgement lines are the team's own.
const CreditEntry kCredits[kCreditCount] = {
    {"PIRKEL V1.5", 1.0f, 0, 0, 30},
    {"MAGYAR VERZI\xF3(2002)", 0.5f, 0, 100, 20},
    {"KAPCSOLAT: A PIRKEL CSAPAT", 0.5f, 0, 150, 20},
    {"K\xE9SZ\xEDTETT\xE9K:", 0.0f, 0, 250, 20},
    {"PROJECT MANAGER:", 0.0f, 0, 350, 20},
    {"A BOLY VEZET\xF5JE", 2.0f, 0, 400, 28},
    {"CODE LEADER:", 0.0f, 0, 500, 20},
    {"A K\xF3" "DOL\xF3 HANGYA", 2.0f, 0, 550, 28},
    {"DESIGN", 0.0f, 0, 650, 20},
    {"A TERVEZ\xF5 T\xFC" "CS\xF6K", 2.0f, 0, 700, 28},
    {"A RAJZOL\xF3 BOG\xE1R", 2.0f, 0, 750, 28},
    {"CODE:", 0.0f, 0, 850, 20},
    {"A SZORGOS HANGYA", 2.0f, 0, 900, 28},
    {"AZ \xE9JJELI BAGOLY", 2.0f, 0, 950, 28},
    {"A GYORS FECSKE", 2.0f, 0, 1000, 28},
    {"GFX:", 0.0f, 0, 1100, 20},
    {"A FEST\xF5 KATICA", 2.0f, 0, 1150, 28},
    {"AZ ECSET", 2.0f, 0, 1200, 28},
    {"A CERUZA", 2.0f, 0, 1250, 28},
    {"A RAD\xEDR", 2.0f, 0, 1300, 28},
    {"MZX:", 0.0f, 0, 1400, 20},
    {"A T\xFC" "CS\xF6K ZENEKAR", 2.0f, 0, 1450, 28},
    {"A SZENTJ\xE1NOSBOG\xE1R", 2.0f, 0, 1500, 28},
    {"K\xF6SZ\xF6NET A K\xF6VETKEZ\xF5KEK:", 0.0f, 0, 1600, 20},
    {"A TELEP\xEDT\xF5 K\xE9SZ\xEDT\xF5INEK", 0.0f, 0, 1650, 23},
    {"AZ OGG VORBIS SZERZ\xF5INEK", 0.0f, 0, 1700, 23},
    {"A ZLIB SZERZ\xF5INEK", 0.0f, 0, 1750, 23},
    {"AZ SDL, AZ FLTK \xE9S A MESA", 0.0f, 0, 1850, 23},
    {"FEJLESZT\xF5INEK", 0.0f, 0, 1880, 23},
    {"A R\xE9T LAK\xF3INAK", 0.0f, 0, 2000, 23},
    {"AZ ERD\xF5 LAK\xF3INAK", 0.0f, 0, 2050, 23},
    {"A BOG\xE1R UDVAR\xE1NAK", 0.0f, 0, 2100, 23},
    {"A KIR\xE1LYN\xF5NEK", 0.0f, 0, 2150, 23},
    {"MINDEN HANGY\xE1NAK", 0.0f, 0, 2200, 23},
    {"A J\xE1T\xE9KOSOKNAK", 0.0f, 0, 2250, 23},
    {"\xE9S NEKED!", 0.0f, 0, 2300, 23},
    {"", 0.0f, 0, 2550, 23},
};

// Index of the last credit entry, the empty line at y 2550: reaching it ends the credits. The glow
// and drawing loops stop below it, so it is never drawn.
constexpr int kCreditEndMarker = 36;

bool storyIsCurrent(const GameState& game) { return game.mode == kModeIntro || game.mode == kModeOutro; }

// After a completed game the credits follow, returning to the main menu; a story entered for level
// play starts level 0; otherwise the story's return mode comes back.
void endStory(GameState& game) {
    if (game.gameCompleted) {
        game.returnMode = kModeMainMenu;
        game.setMode(kModeCredits);
    } else if (game.returnMode == kModeLevelPlay) {
        game.startLevel(0);
    } else {
        game.setMode(game.returnMode);
    }
}

}  // namespace

// The intro uses music 1 and texture slots 9 to 17, the outro music 2 and slots 9 to 16; storyLast
// is the index of the final picture.
void startStory(GameState& game, Story story) {
    game.storyIndex = 0;
    game.storyAdvancing = false;
    game.storyTimer = 0.0f;
    game.selectMusic(story == Story::Intro ? 1 : 2);
    const StoryPicture* pictures = story == Story::Intro ? kIntro : kOutro;
    const int count = story == Story::Intro ? 9 : 8;
    game.storyLast = count - 1;
    for (int k = 0; k < count; ++k) {
        loadMenuTexture(game.menuTextures, 9 + k, pictures[k].file);
        game.storyShowTime[k] = pictures[k].standSeconds;
        game.storyCaption[k] = pictures[k].caption;
    }
    loadMenuTexture(game.menuTextures, 7, "Perforacio.tga");
    loadMenuTexture(game.menuTextures, 8, "vetitoalpha.tga");
}

// Each picture stands for its own seconds, then slides for one second: at storyTimer 0.5 of the
// slide, e = floor(0.5 * 300) = 150 pixels and slide = 0.5. At 1.0 the index moves on and the next
// picture stands.
void storyFrame(GameState& game, float dt, float opacity) {
    Renderer& renderer = *game.renderer;
    const bool current = storyIsCurrent(game);
    game.storyTimer += dt;
    int e = 0;
    if (!game.storyAdvancing) {
        if (game.storyTimer > game.storyShowTime[game.storyIndex]) {
            game.storyTimer = 0.0f;
            game.storyAdvancing = true;
        }
    } else {
        // While the story is fading out and not current, the last picture stays in the advancing
        // state, so the film keeps moving with the timer.
        if (game.storyIndex == game.storyLast) {
            // The last picture ends the story instead of sliding on.
            if (current) {
                endStory(game);
                game.storyAdvancing = false;
                game.storyTimer = 0.0f;
            }
        } else if (game.storyTimer >= 1.0f) {
            game.storyIndex += 1;
            game.storyTimer = 0.0f;
            game.storyAdvancing = false;
        }
        // e is the film's offset in pixels, 0 to 300 over the slide; it stays 0 while a picture
        // stands.
        e = static_cast<int>(std::floor(game.storyTimer * 300.0f));
    }
    const float slide = static_cast<float>(e) / 300.0f;

    // The current picture and the next one, clipped to the 500 x 300 window at (150, 100).
    gfx::setTexturing(true);
    // c = 0 is the current picture, c = 1 the next one 300 pixels below. With e = 120 the current
    // one spans 100 to 280 with v from 0.6 down to 0, and the next one spans 280 to 400 with v
    // from 1 down to 0.6; clipping moves v so neither picture is squeezed.
    for (int c = 0; c < 2; ++c) {
        float top = static_cast<float>(300 * c - e + 100);
        float bottom = static_cast<float>(300 * c - e + 400);
        float tTop = 1.0f;
        float tBottom = 0.0f;
        if (top < 100.0f) {
            top = 100.0f;
            tTop = 1.0f - slide;
        }
        if (bottom > 400.0f) {
            bottom = 400.0f;
            tBottom = 1.0f - slide;
        }
        const int slot = 9 + game.storyIndex + c;
        // On the last picture the next slot may lie beyond the table; texture 0 is bound then.
        gfx::bindTexture(slot < MenuTextures::kSlotCount ? game.menuTextures.slot[slot] : 0);
        const gfx::Vertex frame[4] = {{150, top, 0, tTop}, {650, top, 1, tTop}, {650, bottom, 1, tBottom}, {150, bottom, 0, tBottom}};
        gfx::drawQuad(renderer, frame);
    }

    // The perforated strips move with the film.
    gfx::bindTexture(game.menuTextures.slot[7]);
    const float m = slide;
    // The strips' v shifts by the same slide, so their holes travel the 300 pixels with the
    // pictures.
    const gfx::Vertex left[4] = {{120, 100, 0, m}, {150, 100, 1, m}, {150, 400, 1, m + 1}, {120, 400, 0, m + 1}};
    const gfx::Vertex right[4] = {{650, 400, 0, m + 1}, {680, 400, 1, m + 1}, {680, 100, 1, m}, {650, 100, 0, m}};
    gfx::drawQuad(renderer, left);
    gfx::drawQuad(renderer, right);

    // The caption fades out while the film moves.
    if (game.storyAdvancing) {
        // Colour and alpha fall together from 1 to 0 over the one-second slide.
        const float c = 1.0f - game.storyTimer;
        gfx::setColour(c, c, c, c * opacity);
    } else {
        gfx::setColour(1.0f, 1.0f, 1.0f, opacity);
    }
    const char* caption = game.storyCaption[game.storyIndex];
    drawText(renderer, 0, 0, 410, 14, 14, caption != nullptr ? caption : "", true, game.storyTimer * 0.5f);
    gfx::setColour(1.0f, 1.0f, 1.0f, opacity);

    if (!current) return;
    // The projector mask multiplies what is under it.
    gfx::setBlending(true);
    gfx::setTexturing(true);
    // Zero times the destination plus destination times source colour: the mask darkens what is
    // drawn beneath it.
    gfx::setBlendFunc(gfx::kZero, gfx::kSrcColour);
    gfx::bindTexture(game.menuTextures.slot[8]);
    const gfx::Vertex mask[4] = {{120, 100, 0, 0}, {680, 100, 1, 0}, {680, 400, 1, 1}, {120, 400, 0, 1}};
    gfx::drawQuad(renderer, mask);
    gfx::setBlending(false);

    // Escape ends a story at once, even when held from the screen before.
    if (game.keyboard->isDown(kKeyEscape) && storyIsCurrent(game)) {
        endStory(game);
        // keyHeld makes the next screen ignore the Escape still held, as creditsFrame does with
        // its !keyHeld test.
        game.keyHeld = true;
    }
}

void fillCreditsTable(GameState& game) {
    for (int i = 0; i < kCreditCount; ++i) game.credits[i] = kCredits[i];
}

// Scrolling starts 400 units before entry 0 at y 0: after entry 0's 1-second pause, the
// 40-units-per-second scroll takes 10 seconds to reach it. Every line starts at the base glow 0.4.
void startCredits(GameState& game) {
    game.creditIndex = 0;
    game.creditScroll = -400.0f;
    game.creditsTimer = 0.0f;
    game.storyAdvancing = false;
    for (float& glow : game.creditGlow) glow = 0.4f;
    loadMenuTexture(game.menuTextures, 6, "Credits.tga");
}

void creditsFrame(GameState& game, float dt, float opacity) {
    Renderer& renderer = *game.renderer;
    const bool current = game.mode == kModeCredits;
    drawScreenPicture(game, 6);

    game.creditsTimer += dt;
    bool& scrolling = game.storyAdvancing;  // the credits share the story's flag
    // Past the end marker there is no entry to scroll to.
    if (game.creditIndex <= kCreditEndMarker) {
        const CreditEntry& entry = game.credits[game.creditIndex];
        if (scrolling) {
            game.creditScroll += dt * 40.0f;
            if (game.creditScroll >= static_cast<float>(entry.y)) {
                game.creditScroll = static_cast<float>(entry.y);
                game.creditsTimer = 0.0f;
                const int reached = game.creditIndex;
                game.creditIndex += 1;
                scrolling = false;
                // Only the current mode leaves here; while the credits are fading out they simply
                // stop scrolling.
                if (reached == kCreditEndMarker && current) game.setMode(game.returnMode);
            }
        } else if (game.creditsTimer > entry.pause) {
            game.creditsTimer = 0.0f;
            scrolling = true;
        }
    }

    // The entry being waited on brightens by dt per second during a nonzero pause; the others dim
    // back to 0.4 at a third per second, so 1.0 falls to 0.4 in 1.8 seconds.
    for (int i = 0; i < kCreditEndMarker; ++i) {
        float& glow = game.creditGlow[i];
        if (i == game.creditIndex) {
            if (glow < 1.0f && !scrolling && game.credits[i].pause > 0.0f) glow += dt;
        } else if (glow > 0.4f) {
            glow -= dt * 0.33333334f;
        }
    }

    for (int i = 0; i < kCreditEndMarker; ++i) {
        const CreditEntry& entry = game.credits[i];
        if (entry.text == nullptr) continue;
        // Lines fade in from the bottom and out at the top of the screen.
        const float f = static_cast<float>(entry.size / 2 + entry.y + 250) - game.creditScroll;
        float k = 1.0f;
        if (f > 500.0f) {
            k = (600.0f - f) * 0.01f;
        } else if (f < 100.0f) {
            k = f * 0.01f;
        }
        const float v = game.creditGlow[i] * k;
        // Green is 0.7 of red with no blue, and the alpha follows the same brightness.
        gfx::setColour(v, v * 0.7f, 0.0f, opacity * v);
        const int y = static_cast<int>(static_cast<float>(entry.y) - game.creditScroll) + 250;
        drawText(renderer, 0, 0, y, entry.size, entry.size, entry.text, true, -1.0f);
    }

    // The mode is checked again because the scroll may have changed it above in this frame.
    if (!current || game.mode != kModeCredits) return;
    // A key leaves only when newly pressed; keyHeld stays set until every key is up, so a held key
    // never skips the credits twice.
    if (game.keyboard->anyDown()) {
        if (!game.keyHeld) {
            game.setMode(game.returnMode);
            game.keyHeld = true;
            game.idleTimer = 0.0f;
        }
    } else {
        game.keyHeld = false;
    }
}

// dt and opacity are unused: the picture in slot 18 is drawn as a 512-unit square centred on (400,
// 300).
void loadingFrame(GameState& game, float dt, float opacity) {
    (void)dt;
    (void)opacity;
    gfx::setTexturing(true);
    gfx::bindTexture(game.menuTextures.slot[18]);
    const gfx::Vertex corners[4] = {{144, 556, 0, 0}, {656, 556, 1, 0}, {656, 44, 1, 1}, {144, 44, 0, 1}};
    gfx::drawQuad(*game.renderer, corners);
}
