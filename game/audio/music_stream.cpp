#include "game/audio/music_stream.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "game/audio/sound_system.h"

namespace game {

namespace {

std::list<MusicStream*>& registry() {
    static std::list<MusicStream*> streams;
    return streams;
}

// The one fade of the program: its stream, target level and step per tick.
struct FadeSlot {
    MusicStream* stream = nullptr;  // nullptr when no fade runs
    int32_t target = 0;             // relative level at the end
    int32_t step = 0;               // added at every tick
};

FadeSlot& fadeSlot() {
    static FadeSlot slot;
    return slot;
}

}  // namespace

const std::list<MusicStream*>& musicRegistry() { return registry(); }

MusicStream* MusicStream::fadingStream() { return fadeSlot().stream; }

MusicStream::MusicStream(platform::TimerQueue* window, std::unique_ptr<platform::SoundBuffer> buffer,
                         const std::string& path)
    : source_(std::make_shared<OggSource>()), buffer_(std::move(buffer)), window_(window), path_(path) {
    source_->open(path);  // the probe has just opened this file; the result is not looked at
    if (buffer_) {
        registryEntry_ = registry().insert(registry().end(), this);
        registered_ = true;
    }
}

MusicStream::~MusicStream() {
    if (fadeSlot().stream == this) finishFade();
    if (playing_) fadeOutAndStop(0);
    // Also when the buffer was not playing: the decoder below must never be
    // closed while a worker thread can still read it.
    stop();
    // A worker left behind by stop() holds its own references: the decoder
    // closes and the buffer goes when it ends.
    if (!workerLeftBehind()) source_->close();
    buffer_.reset();
    if (registered_) registry().erase(registryEntry_);
}

bool MusicStream::start(int32_t fadeMs) {
    wantPlaying_ = true;
    // A started stream is not to be stopped by the end of an earlier fade-out.
    stopAfterFade_ = false;
    if (attenuation_ == kMutedAttenuation || !buffer_) return true;
    if (worker_.joinable()) return true;  // already streaming
    // A worker that did not end at the last stop still reads the decoder.
    if (workerLeftBehind()) return false;

    events_ = std::make_shared<platform::EventSet>(3);
    events_->reset(kStopEvent);
    std::promise<void> ended;
    workerEnded_ = ended.get_future();
    worker_ = std::thread(&MusicStream::workerMain, events_, source_, buffer_, std::move(ended));
    if (!buffer_->setNotifications({{kHalfBytes, events_, kFirstHalfDue}, {0, events_, kSecondHalfDue}})) {
        return false;
    }
    if (!buffer_->play(true)) return false;
    setRelativeLevel(kQuietLevel);
    fade(*this, kQuietLevel, 0, fadeMs);
    playing_ = true;
    return true;
}

void MusicStream::fadeOutAndStop(int32_t fadeMs) {
    if (!buffer_) return;
    wantPlaying_ = false;
    if (fadeMs == 0) stop();
    // The fade's step is taken from the level heard now, before a running fade
    // is finished (a fade-out asked for during the fade-in steps from there).
    const int32_t current = relativeLevel_;
    // A running fade (this stream's own fade-in, say) ends first under its own
    // rule, so that the flag below cannot turn its end into a stop.
    if (fadeSlot().stream) finishFade();
    // Set before the fade starts: a fade that finishes at once stops the stream too.
    stopAfterFade_ = true;
    fade(*this, current, kQuietLevel, fadeMs);
}

void MusicStream::setAttenuation(int32_t a) {
    if (attenuation_ == kMutedAttenuation && wantPlaying_) {
        attenuation_ = a;
        start(0);
    }
    if (a == kMutedAttenuation && wantPlaying_) {
        fadeOutAndStop(0);
        wantPlaying_ = true;  // a later volume above 0 starts the track again
    }
    attenuation_ = a;
    setRelativeLevel(relativeLevel_);
}

void MusicStream::stop() {
    playing_ = false;
    if (events_) events_->set(kStopEvent);
    if (buffer_ && buffer_->isPlaying()) buffer_->stop();
    if (worker_.joinable()) {
        // The worker ends as soon as it sees the stop event; it only takes
        // longer while it decodes one half (milliseconds). One that is still
        // busy after the wait is left behind: it holds its own references to
        // the decoder and the buffer, so nothing it uses goes away under it.
        if (workerEnded_.wait_for(std::chrono::milliseconds(stopWaitMs_)) == std::future_status::ready) {
            worker_.join();
        } else {
            worker_.detach();
        }
    }
    if (events_) {
        if (buffer_) buffer_->setNotifications({});
        events_.reset();
    }
}

void MusicStream::setRelativeLevel(int32_t r) {
    relativeLevel_ = r;
    // A volume outside the device's range is refused and the buffer keeps its
    // previous volume.
    if (buffer_) buffer_->setVolume(-attenuation_ - r);
}

bool MusicStream::workerLeftBehind() const {
    return workerEnded_.valid() && !worker_.joinable() &&
           workerEnded_.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void MusicStream::workerMain(std::shared_ptr<platform::EventSet> events, std::shared_ptr<OggSource> source,
                             std::shared_ptr<platform::SoundBuffer> buffer, std::promise<void> ended) {
    for (;;) {
        switch (events->waitAny()) {
        case kStopEvent:
            events->reset(kStopEvent);
            ended.set_value();
            return;
        case kFirstHalfDue:
            events->reset(kFirstHalfDue);
            fillHalf(*events, *buffer, *source, 0);
            break;
        case kSecondHalfDue:
            events->reset(kSecondHalfDue);
            fillHalf(*events, *buffer, *source, kHalfBytes);
            break;
        default:
            break;
        }
    }
}

void MusicStream::fillHalf(const platform::EventSet& events, platform::SoundBuffer& buffer, OggSource& source,
                           uint32_t offset) {
    uint8_t* destination = buffer.lock(offset, kHalfBytes);
    if (!destination) return;
    const int32_t half = static_cast<int32_t>(kHalfBytes);
    // Decoded in pieces, so that a stop need not wait for the whole half
    // (tens of milliseconds of decoding): a stopped stream is never heard again.
    int32_t filled = 0;
    bool restarted = false;
    while (filled < half && !events.isSet(kStopEvent)) {
        const int32_t piece = std::min(kFillPieceBytes, half - filled);
        const int32_t got = source.read(destination + filled, piece);
        filled += got > 0 ? got : 0;
        if (got == piece) {
            restarted = false;
            continue;
        }
        // The end of the file: loop it. A pass right after a restart that
        // yields nothing (an empty or broken file) ends the fill; the rest of
        // the half keeps its older samples.
        if (restarted && got <= 0) break;
        source.restart();
        restarted = true;
    }
    buffer.unlock();
}

// ---- The fade slot ----

void MusicStream::fade(MusicStream& stream, int32_t current, int32_t target, int32_t ms) {
    if (fadeSlot().stream) finishFade();
    if (ms == 0) {
        stream.setRelativeLevel(target);
        return;
    }
    // Durations below one tick (not used by the game) take one tick.
    const int32_t ticks = ms / static_cast<int32_t>(kFadeTickMs) > 0 ? ms / static_cast<int32_t>(kFadeTickMs) : 1;
    const int32_t step = (target - current) / ticks;
    FadeSlot& slot = fadeSlot();
    slot.stream = &stream;
    slot.target = target;
    slot.step = step;
    stream.fadeDone_ = false;
    if (step == 0 || !stream.window_) {
        // Nothing to step (for example a fade-out of a stream already at 4000
        // after music volume 0): a fade that never reaches its target would
        // keep a pending track change waiting forever, so it ends now.
        finishFade();
        return;
    }
    stream.window_->set(kFadeTimerId, kFadeTickMs, [](int) { fadeTick(); });
}

void MusicStream::fadeTick() {
    FadeSlot& slot = fadeSlot();
    if (!slot.stream) return;
    const int32_t next = slot.stream->relativeLevel_ + slot.step;
    slot.stream->setRelativeLevel(next);
    if (std::abs(next - slot.target) < std::abs(slot.step)) finishFade();
}

void MusicStream::finishFade() {
    FadeSlot& slot = fadeSlot();
    MusicStream* stream = slot.stream;
    if (!stream) return;
    if (stream->window_) stream->window_->kill(kFadeTimerId);
    slot.stream = nullptr;
    stream->setRelativeLevel(slot.target);
    if (stream->stopAfterFade_) stream->stop();
    stream->fadeDone_ = true;
}

// ---- Opening ----

std::unique_ptr<MusicStream> openMusic(SoundSystem& system, const std::string& path) {
    {
        // The probe only tells whether the file decodes; it is closed again.
        OggSource probe;
        if (!probe.open(path)) return nullptr;
    }
    platform::SoundDevice* device = system.device();
    std::unique_ptr<platform::SoundBuffer> buffer;
    if (device) {
        platform::BufferDesc desc;
        desc.flags = platform::kBufferSoftwareMix | platform::kBufferVolumeControl | platform::kBufferPositionNotify;
        desc.bytes = MusicStream::kBufferBytes;
        desc.format = platform::outputFormat();
        buffer = device->createBuffer(desc);
    }
    if (!buffer) return std::make_unique<MusicStream>(system.window(), nullptr, path);
    auto stream = std::make_unique<MusicStream>(system.window(), std::move(buffer), path);
    stream->setAttenuation(system.musicAttenuation());
    return stream;
}

}  // namespace game
