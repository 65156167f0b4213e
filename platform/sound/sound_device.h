// The sound device: our own mixer on one SDL2 audio stream.
//
// The game was designed around a sound card driver that mixes any number of
// secondary buffers (static effects and one looping streaming buffer) into a
// primary output buffer. This module offers exactly those operations:
//   - a device on the default output, at 44,100 Hz, 16-bit stereo;
//   - a primary buffer whose format can be set;
//   - secondary buffers of any 8/16-bit mono/stereo PCM format and rate
//     (resampled to the output rate with linear interpolation when mixed);
//   - per buffer: volume in hundredths of a decibel (0 full, -10000 silent,
//     anything above 0 or below -10000 refused and the old volume kept), play
//     once or looping from the current position, stop, status, play cursor,
//     lock/unlock of a byte range for writing, and position notifications
//     that signal an event when the play cursor crosses a byte offset.
//
// Threads: the SDL audio thread mixes under the device's mixer lock, which the
// other threads take only for short copies and flag changes; the audio thread
// never waits for an event or for work on another thread. Lock/unlock hands out
// a private copy of the range and copies it back at unlock, so a writer can
// take as long as it likes without holding anything the audio thread needs.
//
// Without an audio device (SDL cannot open one) `SoundDevice::open` returns
// nullptr and callers keep objects that do nothing. An offline device has no
// SDL stream at all: it mixes only when `render` is called, which is how the
// benchmark and deterministic tests pull audio.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/event_set.h"

namespace platform {

// PCM format of a buffer, as stored in a WAVE "fmt " chunk.
struct WaveFormat {
    uint16_t formatTag = 0;       // 1 = PCM; nothing else can be mixed
    uint16_t channels = 0;        // 1 (mono) or 2 (stereo, left first)
    uint32_t samplesPerSec = 0;   // frames per second
    uint32_t avgBytesPerSec = 0;  // samplesPerSec * blockAlign
    uint16_t blockAlign = 0;      // bytes per frame: channels * bitsPerSample / 8
    uint16_t bitsPerSample = 0;   // 8 (unsigned) or 16 (signed little-endian)
};

constexpr uint16_t kWaveFormatPcm = 1;
constexpr int kOutputRate = 44100;           // the device's mixing rate
constexpr int32_t kVolumeFull = 0;           // hundredths of a decibel
constexpr int32_t kVolumeSilent = -10000;    // at or below: nothing is heard
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;
constexpr uint32_t kMinSampleRate = 100;
constexpr uint32_t kMaxSampleRate = 200000;

// 44,100 Hz, 16-bit, stereo: the format of the output stream.
WaveFormat outputFormat();

// True for a PCM format the mixer can play: 1 or 2 channels, 8 or 16 bits, a
// rate from 100 to 200,000, and the block alignment of that frame. The byte
// rate is informational and not checked.
bool isMixablePcm(const WaveFormat& format);

// Linear gain of a volume in hundredths of a decibel (0 at -10000 and below).
float volumeToGain(int32_t hundredthsDb);

enum class CooperativeLevel { Normal, Priority, Exclusive };

// Capabilities a secondary buffer is created with.
enum BufferFlag : uint32_t {
    kBufferVolumeControl = 0x1,   // setVolume allowed
    kBufferPositionNotify = 0x2,  // setNotifications allowed
    kBufferSoftwareMix = 0x4,     // mixed in software (all buffers are; accepted)
};

struct BufferDesc {
    uint32_t flags = 0;    // BufferFlag bits
    uint32_t bytes = 0;    // buffer size in bytes
    WaveFormat format{};   // format of the samples written into it
};

// Signal `events[index]` when the play cursor reaches `offset`.
struct PositionNotify {
    uint32_t offset = 0;                 // byte offset within the buffer
    std::shared_ptr<EventSet> events;    // the set holding the event
    int index = 0;                       // which event of the set
};

class Mixer;
struct Voice;

// The primary buffer: only its format is used.
class PrimaryBuffer {
public:
    explicit PrimaryBuffer(std::shared_ptr<Mixer> mixer);

    // Records the output format; false (old format kept) for a format the
    // mixer cannot play. The SDL stream itself always runs at the output
    // format and converts nothing else.
    bool setFormat(const WaveFormat& format);
    WaveFormat format() const { return format_; }

private:
    std::shared_ptr<Mixer> mixer_;  // keeps the mixer alive with the buffer
    WaveFormat format_;             // as last set
};

// A secondary buffer. Every operation is safe from any thread; the lock and
// unlock pair belongs to one thread at a time.
class SoundBuffer {
public:
    SoundBuffer(std::shared_ptr<Mixer> mixer, const BufferDesc& desc);
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // False, keeping the old volume, without volume control or outside
    // [-10000, 0].
    bool setVolume(int32_t hundredthsDb);
    int32_t volume() const;

    // Starts playing from the current position. A buffer that plays once
    // stops at its end and its position returns to 0.
    bool play(bool looping);
    // Stops; the position stays where it is.
    void stop();
    bool isPlaying() const;

    // Play cursor in bytes (whole frames).
    uint32_t position() const;
    // Moves the play cursor; false when `bytes` is not inside the buffer.
    bool setPosition(uint32_t bytes);

    // Writable copy of bytes [offset, offset + bytes), holding the buffer's
    // current contents; nullptr when the range is empty or not inside the
    // buffer, or a lock is already held. `unlock` writes it into the buffer.
    uint8_t* lock(uint32_t offset, uint32_t bytes);
    bool unlock();

    // Copies bytes [offset, offset + bytes) of the buffer as they are now into
    // `out` (for inspection; it takes no lock of the range). False when the
    // range is not inside the buffer.
    bool copyOut(uint32_t offset, uint32_t bytes, uint8_t* out) const;

    // Replaces the position notifications (an empty list removes them). False
    // without the notify capability, while playing, or for an offset outside
    // the buffer.
    bool setNotifications(const std::vector<PositionNotify>& notifies);

    const WaveFormat& format() const { return format_; }
    uint32_t size() const { return size_; }
    uint32_t flags() const { return flags_; }

private:
    std::shared_ptr<Mixer> mixer_;
    std::unique_ptr<Voice> voice_;        // mixing state, shared with the audio thread
    WaveFormat format_;                   // as created
    uint32_t size_;                       // bytes
    uint32_t flags_;                      // BufferFlag bits
    std::vector<uint8_t> staging_;        // the locked range's copy
    uint32_t lockOffset_ = 0;             // where staging_ goes back at unlock
    bool locked_ = false;                 // a lock is held
};

class SoundDevice {
public:
    // The default output through SDL (honours SDL_AUDIODRIVER); nullptr when
    // there is no audio device.
    static std::unique_ptr<SoundDevice> open();
    // A device that mixes only when `render` is called.
    static std::unique_ptr<SoundDevice> openOffline();

    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Every level is accepted; nothing else shares the output.
    bool setCooperativeLevel(CooperativeLevel level);

    std::unique_ptr<PrimaryBuffer> createPrimaryBuffer();

    // A zeroed (silent) buffer; nullptr for a format the mixer cannot play or
    // a size outside [1 frame, kMaxBufferBytes].
    std::unique_ptr<SoundBuffer> createBuffer(const BufferDesc& desc);

    bool isOffline() const { return deviceId_ == 0; }

    // For the very end of the program: stops mixing at once (the output goes
    // silent and no buffer is read again) and leaves SDL's audio thread to end
    // with the process. Destroying the device then returns at once instead of
    // waiting for that thread to sleep through its drain (two buffer lengths).
    void leaveOpenAtExit();

    // Offline devices only: mixes the next `frames` frames of interleaved
    // 16-bit stereo into `out`. False on a device with an SDL stream.
    bool render(int16_t* out, int frames);

private:
    SoundDevice(std::shared_ptr<Mixer> mixer, uint32_t deviceId);

    std::shared_ptr<Mixer> mixer_;  // shared with every buffer made here
    uint32_t deviceId_;             // SDL audio device, 0 when offline
    bool closeWhenDestroyed_ = true;  // false after leaveOpenAtExit
};

}  // namespace platform
