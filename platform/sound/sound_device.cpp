#include "platform/sound/sound_device.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace platform {

// Mixing state of one secondary buffer. Everything here is guarded by the
// mixer's lock: the audio thread reads the samples and moves the cursor, the
// owner's threads change flags, volume and notifications and copy samples in.
struct Voice {
    WaveFormat format;                    // of the samples
    uint32_t frames = 0;                  // whole frames in data
    std::vector<uint8_t> data;            // the buffer's bytes
    uint64_t cursor = 0;                  // play position in frames, 32.32 fixed point
    uint64_t step = 0;                    // cursor advance per output frame, 32.32
    bool playing = false;                 // being mixed
    bool looping = false;                 // wraps at the end instead of stopping
    int32_t volume = kVolumeFull;         // hundredths of a decibel
    float gain = 1.0f;                    // volumeToGain(volume)
    std::vector<PositionNotify> notifies; // by offset, ascending
};

// The set of buffers being mixed and the mixing itself.
class Mixer {
public:
    // Mixes `frames` output frames; runs on the audio thread (or the caller of
    // SoundDevice::render). Takes the lock for the whole call: what the other
    // threads do under it is short and never waits for anything.
    void mix(int16_t* out, int frames);

    std::mutex mutex;             // guards voices and every Voice
    std::vector<Voice*> voices;   // registered buffers, in creation order
};

namespace {

constexpr int kBlockFrames = 256;  // output frames per accumulation block

void SDLCALL audioCallback(void* userdata, Uint8* stream, int len) {
    static_cast<Mixer*>(userdata)->mix(reinterpret_cast<int16_t*>(stream), len / 4);
}

// One sample scaled to the 16-bit range. 8-bit PCM is unsigned around 128.
template <int Bits>
inline float sampleAt(const uint8_t* p) {
    if constexpr (Bits == 16) {
        return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))));
    } else {
        return static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
    }
}

// Signals every notification whose offset the cursor passed when moving from
// byte `from` to byte `to`; `wrapped` when it went past the end on the way.
void signalCrossed(const Voice& v, uint32_t from, uint32_t to, bool wrapped) {
    for (const PositionNotify& n : v.notifies) {
        const bool crossed = wrapped ? (n.offset > from || n.offset <= to) : (n.offset > from && n.offset <= to);
        if (crossed && n.events) n.events->set(n.index);
    }
}

// Adds `frames` frames of the voice into the accumulator and moves its cursor.
template <int Bits, int Channels>
void mixVoice(Voice& v, float* acc, int frames) {
    constexpr int kFrameBytes = Channels * Bits / 8;
    const uint8_t* data = v.data.data();
    const float gain = v.gain;
    const uint32_t last = v.frames - 1;
    for (int i = 0; i < frames; ++i) {
        const uint32_t index = static_cast<uint32_t>(v.cursor >> 32);
        const uint32_t frac = static_cast<uint32_t>(v.cursor);
        const uint8_t* p = data + static_cast<size_t>(index) * kFrameBytes;
        float left = sampleAt<Bits>(p);
        float right = Channels == 2 ? sampleAt<Bits>(p + Bits / 8) : left;
        if (frac != 0) {
            // Linear interpolation towards the next frame (the first one again
            // when looping, the last one held when not).
            const uint32_t nextIndex = index < last ? index + 1 : (v.looping ? 0 : last);
            const uint8_t* q = data + static_cast<size_t>(nextIndex) * kFrameBytes;
            const float t = static_cast<float>(frac) * (1.0f / 4294967296.0f);
            const float nextLeft = sampleAt<Bits>(q);
            const float nextRight = Channels == 2 ? sampleAt<Bits>(q + Bits / 8) : nextLeft;
            left += (nextLeft - left) * t;
            right += (nextRight - right) * t;
        }
        acc[2 * i] += left * gain;
        acc[2 * i + 1] += right * gain;

        v.cursor += v.step;
        uint32_t next = static_cast<uint32_t>(v.cursor >> 32);
        if (next == index) continue;
        bool wrapped = false;
        if (next >= v.frames) {
            if (!v.looping) {
                if (!v.notifies.empty()) signalCrossed(v, index * kFrameBytes, v.frames * kFrameBytes, false);
                v.playing = false;
                v.cursor = 0;
                return;
            }
            v.cursor %= uint64_t(v.frames) << 32;
            next = static_cast<uint32_t>(v.cursor >> 32);
            wrapped = true;
        }
        if (!v.notifies.empty()) signalCrossed(v, index * kFrameBytes, next * kFrameBytes, wrapped);
    }
}

void mixAny(Voice& v, float* acc, int frames) {
    const bool stereo = v.format.channels == 2;
    if (v.format.bitsPerSample == 16) {
        stereo ? mixVoice<16, 2>(v, acc, frames) : mixVoice<16, 1>(v, acc, frames);
    } else {
        stereo ? mixVoice<8, 2>(v, acc, frames) : mixVoice<8, 1>(v, acc, frames);
    }
}

inline int16_t clip(float x) {
    const long r = std::lrint(x);
    return static_cast<int16_t>(std::clamp<long>(r, -32768, 32767));
}

}  // namespace

void Mixer::mix(int16_t* out, int frames) {
    std::lock_guard<std::mutex> lock(mutex);
    float acc[kBlockFrames * 2];
    while (frames > 0) {
        const int n = std::min(frames, kBlockFrames);
        std::fill(acc, acc + 2 * n, 0.0f);
        for (Voice* v : voices) {
            // A one-shot voice that ends inside the block stops adding there.
            if (v->playing) mixAny(*v, acc, n);
        }
        for (int i = 0; i < 2 * n; ++i) out[i] = clip(acc[i]);
        out += 2 * n;
        frames -= n;
    }
}

WaveFormat outputFormat() {
    WaveFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = 2;
    f.samplesPerSec = kOutputRate;
    f.avgBytesPerSec = kOutputRate * 4;
    f.blockAlign = 4;
    f.bitsPerSample = 16;
    return f;
}

bool isMixablePcm(const WaveFormat& f) {
    if (f.formatTag != kWaveFormatPcm) return false;
    if (f.channels != 1 && f.channels != 2) return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    if (f.samplesPerSec < kMinSampleRate || f.samplesPerSec > kMaxSampleRate) return false;
    // The byte rate is not looked at: writers often get it wrong and the mixer
    // needs only the frame size.
    return f.blockAlign == f.channels * f.bitsPerSample / 8;
}

float volumeToGain(int32_t hundredthsDb) {
    if (hundredthsDb <= kVolumeSilent) return 0.0f;
    if (hundredthsDb >= kVolumeFull) return 1.0f;
    return std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f);
}

// ---- PrimaryBuffer ----

PrimaryBuffer::PrimaryBuffer(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)), format_(outputFormat()) {}

bool PrimaryBuffer::setFormat(const WaveFormat& format) {
    if (!isMixablePcm(format)) return false;
    format_ = format;
    return true;
}

// ---- SoundBuffer ----

SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, const BufferDesc& desc)
    : mixer_(std::move(mixer)), voice_(new Voice), format_(desc.format), size_(desc.bytes), flags_(desc.flags) {
    Voice& v = *voice_;
    v.format = desc.format;
    v.frames = desc.bytes / desc.format.blockAlign;
    // Silence: 0 for signed 16-bit samples, the mid value 128 for unsigned 8-bit.
    v.data.assign(desc.bytes, desc.format.bitsPerSample == 8 ? 0x80 : 0x00);
    v.step = (uint64_t(desc.format.samplesPerSec) << 32) / kOutputRate;
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    mixer_->voices.push_back(voice_.get());
}

SoundBuffer::~SoundBuffer() {
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    auto& voices = mixer_->voices;
    voices.erase(std::remove(voices.begin(), voices.end(), voice_.get()), voices.end());
}

bool SoundBuffer::setVolume(int32_t hundredthsDb) {
    if (!(flags_ & kBufferVolumeControl)) return false;
    if (hundredthsDb > kVolumeFull || hundredthsDb < kVolumeSilent) return false;
    const float gain = volumeToGain(hundredthsDb);
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    voice_->volume = hundredthsDb;
    voice_->gain = gain;
    return true;
}

int32_t SoundBuffer::volume() const {
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    return voice_->volume;
}

bool SoundBuffer::play(bool looping) {
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    voice_->looping = looping;
    voice_->playing = true;
    return true;
}

void SoundBuffer::stop() {
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    voice_->playing = false;
}

bool SoundBuffer::isPlaying() const {
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    return voice_->playing;
}

uint32_t SoundBuffer::position() const {
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    return static_cast<uint32_t>(voice_->cursor >> 32) * format_.blockAlign;
}

bool SoundBuffer::setPosition(uint32_t bytes) {
    const uint32_t frame = bytes / format_.blockAlign;
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    if (frame >= voice_->frames) return false;
    voice_->cursor = uint64_t(frame) << 32;
    return true;
}

uint8_t* SoundBuffer::lock(uint32_t offset, uint32_t bytes) {
    if (bytes == 0 || offset >= size_ || bytes > size_ - offset) return nullptr;
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    if (locked_) return nullptr;
    // The copy is made under the lock: bytes not written keep what they held.
    staging_.assign(voice_->data.begin() + offset, voice_->data.begin() + offset + bytes);
    lockOffset_ = offset;
    locked_ = true;
    return staging_.data();
}

bool SoundBuffer::unlock() {
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    if (!locked_) return false;
    std::memcpy(voice_->data.data() + lockOffset_, staging_.data(), staging_.size());
    locked_ = false;
    return true;
}

bool SoundBuffer::copyOut(uint32_t offset, uint32_t bytes, uint8_t* out) const {
    if (offset > size_ || bytes > size_ - offset) return false;
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    std::memcpy(out, voice_->data.data() + offset, bytes);
    return true;
}

bool SoundBuffer::setNotifications(const std::vector<PositionNotify>& notifies) {
    if (!(flags_ & kBufferPositionNotify)) return false;
    for (const PositionNotify& n : notifies) {
        if (n.offset >= size_ || !n.events || n.index < 0 || n.index >= n.events->count()) return false;
    }
    std::vector<PositionNotify> sorted = notifies;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PositionNotify& a, const PositionNotify& b) { return a.offset < b.offset; });
    std::lock_guard<std::mutex> lock(mixer_->mutex);
    if (voice_->playing) return false;
    voice_->notifies.swap(sorted);
    return true;
}

// ---- SoundDevice ----

SoundDevice::SoundDevice(std::shared_ptr<Mixer> mixer, uint32_t deviceId)
    : mixer_(std::move(mixer)), deviceId_(deviceId) {}

std::unique_ptr<SoundDevice> SoundDevice::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    auto mixer = std::make_shared<Mixer>();
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audioCallback;
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SoundDevice> device(new SoundDevice(std::move(mixer), id));
    SDL_PauseAudioDevice(id, 0);
    return device;
}

std::unique_ptr<SoundDevice> SoundDevice::openOffline() {
    return std::unique_ptr<SoundDevice>(new SoundDevice(std::make_shared<Mixer>(), 0));
}

SoundDevice::~SoundDevice() {
    if (deviceId_ != 0 && closeWhenDestroyed_) {
        // Waits for a callback in progress; buffers that outlive the device
        // keep the mixer and simply are never mixed again.
        SDL_CloseAudioDevice(deviceId_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SoundDevice::leaveOpenAtExit() {
    if (deviceId_ == 0) return;
    // Pausing waits for a callback in progress; afterwards SDL only writes
    // silence and never calls into the mixer again, so the mixer may go.
    SDL_PauseAudioDevice(deviceId_, 1);
    closeWhenDestroyed_ = false;
}

bool SoundDevice::setCooperativeLevel(CooperativeLevel) { return true; }

std::unique_ptr<PrimaryBuffer> SoundDevice::createPrimaryBuffer() { return std::make_unique<PrimaryBuffer>(mixer_); }

std::unique_ptr<SoundBuffer> SoundDevice::createBuffer(const BufferDesc& desc) {
    if (!isMixablePcm(desc.format)) return nullptr;
    if (desc.bytes < desc.format.blockAlign || desc.bytes > kMaxBufferBytes) return nullptr;
    return std::make_unique<SoundBuffer>(mixer_, desc);
}

bool SoundDevice::render(int16_t* out, int frames) {
    if (deviceId_ != 0) return false;
    if (frames > 0) mixer_->mix(out, frames);
    return true;
}

}  // namespace platform
