/*
 * Maps music numbers to track files and switches between tracks, with all state kept in
 * MusicState. selectMusic records the number and either opens the track at once or starts a
 * fade-out of the playing stream; completeMusicChange, called each frame, then opens the latest
 * number once that fade is done.
 */
#include "game/audio/music_select.h"

#include "game/audio/sound_system.h"

namespace game {

namespace {

// The file of a music number; empty (no track) outside 1 to 6.
const std::string& trackFile(const MusicState& music, int32_t number) {
    static const std::string none;
    // Numbers outside 1 to 6 (including 0) give the empty file, so openAndStart leaves musicStream
    // null.
    if (number < 1 || number >= static_cast<int32_t>(music.musicNames.size())) return none;
    return music.musicNames[number];
}

void openAndStart(MusicState& music, SoundSystem& system) {
    const std::string& file = trackFile(music, music.musicNumber);
    music.musicStream = file.empty() ? nullptr : openMusic(system, file);
    if (music.musicStream) music.musicStream->start(kCrossFadeMs);
}

}  // namespace

void setMusicNames(MusicState& music, const std::string& folder) {
    static const char* const kFiles[] = {"intro.ogg", "outro.ogg", "menu.ogg", "level0.ogg", "level1.ogg", "level2.ogg"};
    std::string prefix = folder;
    // For example, folder "music" gives "music/intro.ogg" for number 1.
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    music.musicNames[0].clear();
    for (int i = 0; i < 6; ++i) music.musicNames[i + 1] = prefix + kFiles[i];
}

void selectMusic(MusicState& music, SoundSystem& system, int32_t number) {
    if (music.musicNumber == number) return;
    music.musicNumber = number;
    // A pending change reads musicNumber only when it completes, so only the number needs updating
    // here.
    if (music.musicChangePending) return;
    if (music.musicStream) {
        music.musicStream->fadeOutAndStop(kCrossFadeMs);
        music.musicChangePending = true;
    } else {
        openAndStart(music, system);
    }
}

void completeMusicChange(MusicState& music, SoundSystem& system) {
    if (!music.musicChangePending) return;
    if (music.musicStream && !music.musicStream->fadeDone()) return;
    music.musicChangePending = false;
    // The faded stream is destroyed before the new track opens.
    music.musicStream.reset();
    openAndStart(music, system);
}

}  // namespace game
