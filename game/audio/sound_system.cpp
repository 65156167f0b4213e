/*
 * Holds the audio device and the effects volume, builds sound effects from WAVE images read out of
 * a resource pack, and tracks every effect that has a buffer in a process-wide list. setUp comes
 * first: without a device, createEffect only yields silent effects, which stay out of the list.
 * Each effect joins the list in its constructor and leaves it in its destructor through the
 * iterator it kept, so setEffectVolume reaches every live effect.
 */
#include "game/audio/sound_system.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "game/audio/music_stream.h"
#include "game/audio/wave_image.h"
#include "game/render/data_pack.h"

namespace game {

namespace {

// A function-local static, built on first use; std::list iterators stay valid while other entries
// are inserted or erased, which lets each effect hold its own entry.
std::list<SoundEffect*>& effectRegistry() {
    static std::list<SoundEffect*> effects;
    return effects;
}

}  // namespace

// Example: volume 100 gives 0, 50 gives 2650, 0 gives 5300, and 101 gives -53.
int32_t volumeToAttenuation(int32_t volume) { return 5300 - 53 * volume; }

// ---- SoundSystem ----

SoundSystem::~SoundSystem() {
    // The primary buffer is released before the device it was created from.
    primaryBuffer_.reset();
    device_.reset();
}

bool SoundSystem::setUp(platform::TimerQueue& timers) { return setUp(timers, platform::SoundDevice::open()); }

bool SoundSystem::setUp(platform::TimerQueue& timers, std::unique_ptr<platform::SoundDevice> device) {
    window_ = &timers;
    device_ = std::move(device);
    if (!device_) return false;
    if (!device_->setCooperativeLevel(platform::CooperativeLevel::Exclusive)) return false;
    primaryBuffer_ = device_->createPrimaryBuffer();
    if (!primaryBuffer_) return false;
    return primaryBuffer_->setFormat(platform::outputFormat());
}

void SoundSystem::setMusicVolume(int32_t v) {
    musicAttenuation_ = volumeToAttenuation(v);
    // setAttenuation may stop or start a stream but never adds or removes one.
    for (MusicStream* stream : musicRegistry()) stream->setAttenuation(musicAttenuation_);
}

void SoundSystem::setEffectVolume(int32_t v) {
    effectAttenuation_ = volumeToAttenuation(v);
    for (SoundEffect* effect : effectRegistry()) effect->setAttenuation(effectAttenuation_);
}

// ---- SoundEffect ----

SoundEffect::SoundEffect(std::unique_ptr<platform::SoundBuffer> buffer) : buffer_(std::move(buffer)) {
    if (buffer_) {
        // The iterator is kept so the destructor can erase exactly this entry without searching.
        registryEntry_ = effectRegistry().insert(effectRegistry().end(), this);
        registered_ = true;
    }
}

SoundEffect::~SoundEffect() {
    stop();
    buffer_.reset();
    if (registered_) effectRegistry().erase(registryEntry_);
}

void SoundEffect::play(bool loop) {
    if (buffer_ && !buffer_->isPlaying()) buffer_->play(loop);
}

void SoundEffect::stop() {
    if (buffer_ && buffer_->isPlaying()) buffer_->stop();
}

void SoundEffect::setAttenuation(int32_t a) {
    attenuation_ = a;
    // With baseLevel_ 0 and volume 50, the buffer is set to -2650.
    if (buffer_) buffer_->setVolume(baseLevel_ - a);
}

bool SoundEffect::isPlaying() const { return buffer_ && buffer_->isPlaying(); }

size_t registeredEffectCount() { return effectRegistry().size(); }

// ---- Building effects ----

std::unique_ptr<SoundEffect> createEffect(SoundSystem& system, const uint8_t* bytes, size_t length) {
    const WaveImage image = readWaveImage(bytes, length);
    if (image.status != WaveStatus::Ok) return nullptr;

    platform::SoundDevice* device = system.device();
    // A silent effect has no buffer and so never enters the registry.
    if (!device) return std::make_unique<SoundEffect>(nullptr);
    platform::BufferDesc desc;
    desc.flags = platform::kBufferVolumeControl;
    desc.bytes = image.sampleBytes;
    desc.format = image.format;
    std::unique_ptr<platform::SoundBuffer> buffer = device->createBuffer(desc);
    if (!buffer) return std::make_unique<SoundEffect>(nullptr);

    uint8_t* locked = buffer->lock(0, desc.bytes);
    // On a failed lock or unlock the buffer is released with its unique_ptr and no effect at all
    // is returned.
    if (!locked) return nullptr;
    std::memcpy(locked, image.samples, desc.bytes);
    if (!buffer->unlock()) return nullptr;

    auto effect = std::make_unique<SoundEffect>(std::move(buffer));
    // A new effect starts at the current effects attenuation, so it matches effects built earlier.
    effect->setAttenuation(system.effectAttenuation());
    return effect;
}

std::unique_ptr<SoundEffect> loadEffect(SoundSystem& system, const std::string& container, const std::string& entry) {
    std::FILE* file = std::fopen(container.c_str(), "rb");
    if (!file) return nullptr;
    uint32_t size = 0;
    if (!DataPack::lookup(file, entry.c_str(), &size)) {
        std::fclose(file);
        return nullptr;
    }
    // The extra byte keeps the vector non-empty, so data() points at storage even for a
    // zero-length entry.
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
    const size_t got = size > 0 ? std::fread(bytes.data(), 1, size, file) : 0;
    std::fclose(file);
    // A short read drops the effect rather than building it from partial bytes.
    if (got != size) return nullptr;
    return createEffect(system, bytes.data(), size);
}

// ---- Menu sounds ----

void MenuSounds::play(int slot) {
    if (slot < 0 || slot >= kSlots || !slots[slot]) return;
    slots[slot]->play(false);
}

void loadMenuSounds(MenuSounds& sounds, SoundSystem& system, const std::string& container) {
    sounds.slots[MenuSounds::kBack] = loadEffect(system, container, "Back.wav");
    sounds.slots[MenuSounds::kEnter] = loadEffect(system, container, "Enter.wav");
    sounds.slots[MenuSounds::kSelect] = loadEffect(system, container, "Select.wav");
    sounds.slots[MenuSounds::kDie] = loadEffect(system, container, "Die.wav");
}

}  // namespace game
