// Sound effects: the sound system, effects built from WAVE images, the effects
// registry and the menu sounds.
//
// Volumes are attenuations in hundredths of a decibel: 5300 - 53 * volume for a
// volume of 0 to 100, so volume 100 plays at full level and volume 0 plays
// 53 dB down (still audible, on purpose). An effect's buffer volume is its base
// level (0) minus the effects attenuation.
//
// Every effect that has a buffer sits in one process-wide registry in creation
// order, so that a change of the effects volume reaches all of them, the menu
// sounds and the sounds of a loaded scene alike. Device failures are silent:
// without a device every effect built is a silent one that does nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "platform/sound/sound_device.h"
#include "platform/timer/timer_queue.h"

namespace game {

// Attenuation of a volume (0 to 100; other values are computed the same way).
int32_t volumeToAttenuation(int32_t volume);

class SoundSystem {
public:
    SoundSystem() = default;
    // Releases the primary buffer, then the device.
    virtual ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Opens the default output through SDL and sets it up. `timers` stands
    // for the game window: it is kept for the music fade timer. False when
    // any step fails; the caller ignores the result.
    bool setUp(platform::TimerQueue& timers);
    // The same on a given device (an offline device in tests and the
    // benchmark); a null device fails like a missing one.
    bool setUp(platform::TimerQueue& timers, std::unique_ptr<platform::SoundDevice> device);

    // attenuation = 5300 - 53 * v, applied to every music stream / effect.
    void setMusicVolume(int32_t v);
    void setEffectVolume(int32_t v);

    int32_t musicAttenuation() const { return musicAttenuation_; }
    int32_t effectAttenuation() const { return effectAttenuation_; }
    platform::SoundDevice* device() const { return device_.get(); }
    platform::TimerQueue* window() const { return window_; }

private:
    int32_t musicAttenuation_ = 0;                          // for music, 0 until a volume is set
    int32_t effectAttenuation_ = 0;                         // for effects
    std::unique_ptr<platform::PrimaryBuffer> primaryBuffer_; // set to the output format
    std::unique_ptr<platform::SoundDevice> device_;         // none when set-up failed
    platform::TimerQueue* window_ = nullptr;                // the fade timer's owner
};

class SoundEffect {
public:
    // Wraps a buffer (nullptr: a silent effect). Effects with a buffer join
    // the effects registry.
    explicit SoundEffect(std::unique_ptr<platform::SoundBuffer> buffer);
    // Stops the buffer if it plays, releases it, leaves the registry.
    virtual ~SoundEffect();
    SoundEffect(const SoundEffect&) = delete;
    SoundEffect& operator=(const SoundEffect&) = delete;

    // Starts the effect unless it is playing already (then it goes on
    // unchanged). The game plays every effect with loop clear.
    void play(bool loop = false);
    // Stops it if it is playing.
    void stop();
    // Keeps the base level and applies attenuation `a`: volume = base - a. A
    // volume the device refuses (above 0 dB) leaves the buffer's volume as it
    // was; the base stays a stored value, so nothing drifts.
    void setAttenuation(int32_t a);

    bool isPlaying() const;
    bool isSilent() const { return !buffer_; }
    int32_t attenuation() const { return attenuation_; }
    platform::SoundBuffer* buffer() const { return buffer_.get(); }

private:
    std::unique_ptr<platform::SoundBuffer> buffer_;  // none for a silent effect
    int32_t baseLevel_ = 0;                           // own level, hundredths of a decibel
    int32_t attenuation_ = 0;                         // last applied
    bool registered_ = false;                         // holds a registry entry
    std::list<SoundEffect*>::iterator registryEntry_; // valid while registered_
};

// Number of effects in the effects registry (effects that have a buffer).
size_t registeredEffectCount();

// Builds an effect from a whole WAVE image in memory; the bytes are copied.
// nullptr for an image that is not PCM, is damaged (a chunk running past the
// end, "fmt " shorter than 16 bytes) or whose buffer cannot be filled. A
// silent effect when there is no device or the device refuses the buffer
// (an unplayable format, or no "data" chunk).
std::unique_ptr<SoundEffect> createEffect(SoundSystem& system, const uint8_t* bytes, size_t length);

// Reads entry `entry` of the resource pack `container` and builds an effect
// from it; nullptr when the pack or the entry is missing or unreadable.
std::unique_ptr<SoundEffect> loadEffect(SoundSystem& system, const std::string& container,
                                        const std::string& entry);

// The menu's effect slots.
struct MenuSounds {
    static constexpr int kSlots = 7;
    static constexpr int kSelect = 0;  // moving the menu selection: "Select.wav"
    static constexpr int kEnter = 1;   // choosing an item: "Enter.wav"
    static constexpr int kBack = 2;    // the back and exit items: "Back.wav"
    static constexpr int kDie = 6;     // "Die.wav": loaded, played by nothing

    std::array<std::unique_ptr<SoundEffect>, kSlots> slots;  // empty where nothing loaded

    // Plays a slot once; nothing for an empty slot or a slot out of range.
    void play(int slot);
};

// Fills the slots from `container` in the start-up order: 2 "Back.wav",
// 1 "Enter.wav", 0 "Select.wav", 6 "Die.wav".
void loadMenuSounds(MenuSounds& sounds, SoundSystem& system, const std::string& container = "sounds.dat");

}  // namespace game
