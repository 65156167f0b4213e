// Streamed music: one Ogg Vorbis file looping through a 262,144-byte buffer.
//
// The buffer plays in a loop and is split in two halves. When playback reaches
// the second half (byte 131,072) the first half is due, and when it wraps to
// byte 0 the second half is due; a worker thread waits for those two position
// notifications and refills the half that has just been played. A fill that
// meets the end of the file restarts it and goes on reading, so the track loops
// without a gap, however short the file is. Nothing is written before playback
// starts: the zeroed buffer plays one buffer's length of silence first.
//
// A stream's buffer volume is -attenuation - r, where attenuation comes from
// the music volume (5300 - 53 * volume) and r >= 0 is the stream's relative
// level: 0 plays at the music volume, 4000 is 40 dB lower. Starting and
// stopping cross-fade through r: at most one fade runs in the whole program,
// stepped by window timer 5 every 250 ms on the main thread (a 1,000 ms fade
// takes four steps).
//
// Threads: the worker alone reads the decoder and writes the buffer while the
// stream plays. The main thread starts, fades, stops and destroys streams; it
// signals the worker to end and waits for it, at most 10,000 ms. A worker that
// does not end in time (a file system that hangs in a read) is left behind
// holding its own references to the decoder and the buffer, which it releases
// when it ends; the stream stays silent until then.
#pragma once

#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "game/audio/ogg_source.h"
#include "platform/sound/event_set.h"
#include "platform/sound/sound_device.h"
#include "platform/timer/timer_queue.h"

namespace game {

class SoundSystem;

class MusicStream {
public:
    static constexpr uint32_t kBufferBytes = 0x40000;        // 262,144
    static constexpr uint32_t kHalfBytes = 0x20000;          // 131,072, about 0.74 s
    static constexpr int32_t kQuietLevel = 4000;             // relative level of start and fade-out
    static constexpr int32_t kMutedAttenuation = 5300;       // music volume 0
    static constexpr int kFadeTimerId = 5;                   // window timer of the fade
    static constexpr uint32_t kFadeTickMs = 250;             // its period
    static constexpr uint32_t kStopWaitMs = 10000;           // longest wait for the worker to end

    // Opens its own decoder on `path` (the result is not looked at). A null
    // buffer makes a silent stream, which never plays and never joins the
    // music registry. `window` owns the fade timer.
    MusicStream(platform::TimerQueue* window, std::unique_ptr<platform::SoundBuffer> buffer, const std::string& path);
    // Ends this stream's fade if it runs, stops at once if playing, waits for
    // the worker, releases the buffer, closes the decoder, leaves the registry.
    virtual ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // Starts the worker and the looping buffer at relative level 4000 and
    // fades in to 0 over `fadeMs` (0 or at least 250). With music volume 0 or
    // without a buffer it only marks the stream as wanted and returns true.
    bool start(int32_t fadeMs);

    // Fades out to relative level 4000 over `fadeMs` and stops at the end of
    // the fade; 0 stops at once. Nothing without a buffer.
    void fadeOutAndStop(int32_t fadeMs);

    // Applies the music attenuation, keeping the relative level. Reaching
    // 5300 (volume 0) stops a wanted stream at once and keeps it wanted;
    // leaving 5300 starts it again with no fade.
    void setAttenuation(int32_t a);

    int32_t relativeLevel() const { return relativeLevel_; }
    int32_t attenuation() const { return attenuation_; }
    bool fadeDone() const { return fadeDone_; }
    bool wantPlaying() const { return wantPlaying_; }
    bool isPlaying() const { return playing_; }           // the worker is meant to run
    bool hasWorker() const { return worker_.joinable(); } // a worker thread exists
    bool hasBuffer() const { return buffer_ != nullptr; }
    platform::SoundBuffer* buffer() const { return buffer_.get(); }
    const std::string& path() const { return path_; }
    // True while a worker that did not end within the stop's wait still runs.
    bool workerLeftBehind() const;
    // Changes the stop's wait for the worker (kStopWaitMs by default).
    void setStopWaitLimit(uint32_t ms) { stopWaitMs_ = ms; }

    // The stream whose fade runs, or nullptr.
    static MusicStream* fadingStream();

private:
    void stop();
    void setRelativeLevel(int32_t r);
    static void workerMain(std::shared_ptr<platform::EventSet> events, std::shared_ptr<OggSource> source,
                           std::shared_ptr<platform::SoundBuffer> buffer, std::promise<void> ended);
    static void fillHalf(const platform::EventSet& events, platform::SoundBuffer& buffer, OggSource& source,
                         uint32_t offset);
    static constexpr int32_t kFillPieceBytes = 16384;  // decoded between two looks at the stop event

    // Fades `stream` from `current` (its level when the fade was asked for,
    // which sets the step) to `target`; a running fade is finished first.
    static void fade(MusicStream& stream, int32_t current, int32_t target, int32_t ms);
    static void fadeTick();
    static void finishFade();

    // Events of the worker, by index. Stop comes first so that a flood of
    // notifications can never keep the worker from ending.
    static constexpr int kStopEvent = 0;
    static constexpr int kFirstHalfDue = 1;
    static constexpr int kSecondHalfDue = 2;

    bool wantPlaying_ = false;                          // started and not faded out
    std::shared_ptr<platform::EventSet> events_;        // stop, first half due, second half due; while started
    bool playing_ = false;                              // the worker runs
    std::thread worker_;                                // the worker thread
    std::future<void> workerEnded_;                     // ready once the latest worker has ended
    uint32_t stopWaitMs_ = kStopWaitMs;                 // longest wait for the worker in stop()
    std::shared_ptr<OggSource> source_;                 // this stream's decoder (shared with the worker)
    std::shared_ptr<platform::SoundBuffer> buffer_;     // none for a silent stream (shared with the worker)
    platform::TimerQueue* window_ = nullptr;            // owner of the fade timer
    bool stopAfterFade_ = false;                        // stop when the running fade ends
    bool fadeDone_ = true;                              // no fade of this stream is running
    int32_t attenuation_ = 0;                           // music attenuation applied
    int32_t relativeLevel_ = 0;                         // r, kept so that a refused volume cannot drift
    std::string path_;                                  // the track file
    bool registered_ = false;                           // holds a music registry entry
    std::list<MusicStream*>::iterator registryEntry_;   // valid while registered_
};

// Every stream that has a buffer, in creation order (for volume changes).
const std::list<MusicStream*>& musicRegistry();

// Opens a track: nullptr when the file cannot be opened as Ogg Vorbis (the
// probe decoder is closed again either way); a silent stream without a device
// or when the buffer cannot be made; otherwise a stream at the system's music
// attenuation, not yet started.
std::unique_ptr<MusicStream> openMusic(SoundSystem& system, const std::string& path);

}  // namespace game
