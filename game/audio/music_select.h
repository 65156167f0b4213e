// Which track plays: the music numbers of the game's screens and the cross-over
// from one track to the next.
//
// Selecting another track fades the playing one out over a second; the next
// frames complete the change once that fade is done by opening the track
// selected last and fading it in. While a change is pending only the number
// changes, so of several selections in a row the latest wins.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/audio/music_stream.h"

namespace game {

class SoundSystem;

// Music numbers.
enum MusicNumber : int32_t {
    kMusicNone = 0,    // nothing selected yet
    kMusicIntro = 1,   // "intro.ogg": the intro story
    kMusicOutro = 2,   // "outro.ogg": the outro story
    kMusicMenu = 3,    // "menu.ogg": main menu, level choice, settings
    kMusicLevel0 = 4,  // "level0.ogg": first level
    kMusicLevel1 = 5,  // "level1.ogg": second level
    kMusicLevel2 = 6,  // "level2.ogg": third level
};

constexpr int32_t kCrossFadeMs = 1000;  // fade-out of the old track and fade-in of the new one

struct MusicState {
    std::array<std::string, 7> musicNames;     // track files by music number 1 to 6; [0] unused
    std::unique_ptr<MusicStream> musicStream;  // the track playing or fading out, or none
    int32_t musicNumber = kMusicNone;          // the number selected last
    bool musicChangePending = false;           // a selected track waits for the old one's fade-out
};

// musicNames 1 to 6 = "intro.ogg", "outro.ogg", "menu.ogg", "level0.ogg",
// "level1.ogg", "level2.ogg" under `folder` (empty: the working folder).
void setMusicNames(MusicState& music, const std::string& folder = "");

// Selects track `number`; nothing if it is the one selected.
void selectMusic(MusicState& music, SoundSystem& system, int32_t number);

// Once per frame: finishes a pending change when the old track's fade is done.
void completeMusicChange(MusicState& music, SoundSystem& system);

}  // namespace game
