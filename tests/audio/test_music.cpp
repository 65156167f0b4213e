// Streamed music: the Ogg decoder, opening tracks, the worker that fills the
// looping buffer, fades stepped by timer 5, music volume 0, track changes, and
// the looped track on the mixed output of the SDL disk driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/audio/music_select.h"
#include "game/audio/music_stream.h"
#include "game/audio/ogg_source.h"
#include "game/audio/sound_system.h"
#include "tests/audio/audio_fixtures.h"

using namespace game;

namespace {

// Track files shared by every test: made once, removed at the end.
struct Tracks {
    // The directory is removed when the static Tracks built in tracks() is destroyed at program
    // exit, which takes every track file with it.
    fixtures::TempDir dir;
    std::string shortLoop;   // 0.3 s: 30 whole periods of 100 Hz, so it loops seamlessly
    std::string twoSeconds;  // 2 s of 220 Hz
    std::string other;       // 1 s of 330 Hz
    std::string notOgg;      // a WAVE file
    // A failed write is reported by EXPECT and the struct is still built, so the tests that then
    // open the missing or broken file fail on their own.
    Tracks() {
        shortLoop = dir.path("short.ogg");
        twoSeconds = dir.path("two.ogg");
        other = dir.path("other.ogg");
        notOgg = dir.path("click.wav");
        EXPECT_TRUE(fixtures::writeOgg(shortLoop, fixtures::stereoSine(100, 0.3, 0.5)));
        EXPECT_TRUE(fixtures::writeOgg(twoSeconds, fixtures::stereoSine(220, 2.0, 0.4)));
        EXPECT_TRUE(fixtures::writeOgg(other, fixtures::stereoSine(330, 1.0, 0.4)));
        // A valid WAVE container, so the Ogg decoder and openMusic must reject a real file rather
        // than only a missing one.
        fixtures::writeFile(notOgg, fixtures::pcmWave(fixtures::pcmFormat(1, 8000, 8), std::vector<uint8_t>(64, 128)));
    }
};

// A function-local static is built on the first call from any test and shared by all later ones,
// so the track files are encoded only once per run.
const Tracks& tracks() {
    static Tracks t;
    return t;
}

// A sound system on an offline device; the fade timer runs on a clock the
// test moves by hand.
struct OfflineSound {
    uint32_t now = 0;
    // The clock lambda reads `now`, which is declared above and so is initialised first; `system`
    // is declared last, so it is destroyed before the timer queue it was set up with.
    platform::TimerQueue timers{[this] { return now; }};
    SoundSystem system;
    explicit OfflineSound(int32_t musicVolume = 100) {
        // The offline device produces samples only when render() asks for them, so the test
        // decides exactly how far playback has gone.
        EXPECT_TRUE(system.setUp(timers, platform::SoundDevice::openOffline()));
        system.setMusicVolume(musicVolume);
    }
    // Moves the clock by one fade period and dispatches what is due.
    bool tick() {
        // Each call advances exactly one fade period, so one due fade step is dispatched; a false
        // return means no timer was due, which the fade tests use to show the fade timer is gone.
        now += MusicStream::kFadeTickMs;
        return timers.dispatchDue();
    }
    std::vector<int16_t> render(int frames) {
        // Interleaved stereo: two int16 samples per frame.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        system.device()->render(out.data(), frames);
        return out;
    }
};

// Counts this process's open descriptors through Linux's /proc; the iterator's own descriptor is
// counted in every call, so before/after differences cancel it.
int openFileCount() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// The decoded track as bytes.
std::vector<uint8_t> decodedBytes(const std::string& path) { return fixtures::toBytes(fixtures::decodeOgg(path)); }

// `count` bytes of the track looped from its start.
std::vector<uint8_t> looped(const std::vector<uint8_t>& track, size_t count) {
    std::vector<uint8_t> out(count);
    // For example, a 3-byte track and count 7 give the bytes at indices 0,1,2,0,1,2,0.
    for (size_t i = 0; i < count; ++i) out[i] = track[i % track.size()];
    return out;
}

// The worker fills the buffer on its own thread, so this polls the given range every 2 ms for up
// to 10 s and returns false if it never matches.
bool waitForBufferContents(const platform::SoundBuffer& buffer, uint32_t offset, const std::vector<uint8_t>& expected) {
    std::vector<uint8_t> now(expected.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        buffer.copyOut(offset, static_cast<uint32_t>(expected.size()), now.data());
        if (now == expected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace

// ---- OggSource ----

TEST(OggSource, ReadsTheWholeTrackInAnyRequestSize) {
    const std::vector<uint8_t> whole = decodedBytes(tracks().twoSeconds);
    // 2 s × 44,100 frames × 4 bytes per stereo 16-bit frame = 352,800 bytes.
    ASSERT_EQ(whole.size(), 44100u * 2 * 4) << "the decoder gives the encoded length back";
    // Sizes below, at and above the 4,096-byte decode piece, and the half buffer.
    for (int32_t request : {1, 3, 4095, 4096, 4097, 10000, 131072}) {
        // A fresh source for each size, so every pass decodes from the track's start.
        OggSource source;
        ASSERT_TRUE(source.open(tracks().twoSeconds));
        std::vector<uint8_t> got;
        std::vector<uint8_t> piece(request);
        for (;;) {
            const int32_t n = source.read(piece.data(), request);
            ASSERT_GE(n, 0);
            // Bytes decoded beyond a request are kept for the next read, but never more than one
            // piece's worth.
            ASSERT_LE(source.leftoverCount(), OggSource::kPieceBytes);
            got.insert(got.end(), piece.begin(), piece.begin() + n);
            // A read shorter than the request is the only way the loop learns that the track has
            // ended.
            if (n < request) break;
            ASSERT_FALSE(source.endOfStream()) << "a full request is not the end";
        }
        EXPECT_TRUE(source.endOfStream()) << request;
        EXPECT_EQ(got, whole) << "request size " << request;
        // Once the end has been reached, further reads return 0 rather than restarting.
        EXPECT_EQ(source.read(piece.data(), request), 0) << "nothing after the end";
    }
}

TEST(OggSource, RestartReadsFromTheBeginningAndCloseStopsReading) {
    const std::vector<uint8_t> whole = decodedBytes(tracks().other);
    OggSource source;
    ASSERT_TRUE(source.open(tracks().other));
    std::vector<uint8_t> piece(5000);
    ASSERT_EQ(source.read(piece.data(), 5000), 5000);
    EXPECT_GT(source.leftoverCount(), 0) << "part of the second piece waits";
    // restart() rewinds the decoder and discards the kept bytes, so the next read is the track's
    // first 5,000 bytes again.
    source.restart();
    EXPECT_EQ(source.leftoverCount(), 0);
    EXPECT_TRUE(source.isOpen());
    ASSERT_EQ(source.read(piece.data(), 5000), 5000);
    EXPECT_EQ(piece, std::vector<uint8_t>(whole.begin(), whole.begin() + 5000));
    // The path given to open() is kept across restart.
    EXPECT_EQ(source.path(), tracks().other);

    source.close();
    EXPECT_FALSE(source.isOpen());
    // The bytes already decoded are still delivered; then nothing.
    const int32_t left = source.leftoverCount();
    EXPECT_EQ(source.read(piece.data(), 5000), left);
    EXPECT_EQ(source.read(piece.data(), 5000), 0);
    // Only after the kept bytes have been drained does the closed source report its end.
    EXPECT_TRUE(source.endOfStream());
}

TEST(OggSource, OpenFailsOnMissingAndForeignFilesWithoutLeakingThem) {
    // The count is taken before any open, so the comparison below shows that both failed opens
    // released their descriptors.
    const int before = openFileCount();
    OggSource source;
    EXPECT_FALSE(source.open(tracks().dir.path("missing.ogg")));
    // The same object is opened again after a failed open; it must stay closed and hold no file.
    EXPECT_FALSE(source.open(tracks().notOgg));
    EXPECT_FALSE(source.isOpen());
    EXPECT_EQ(openFileCount(), before);
    uint8_t buf[16];
    // A source that was never opened reads nothing.
    EXPECT_EQ(source.read(buf, 16), 0);
}

TEST(OggSource, ADamagedTrackEndsWhereItsDataEnds) {
    const std::vector<uint8_t> whole = decodedBytes(tracks().twoSeconds);
    std::vector<uint8_t> file = fixtures::readFile(tracks().twoSeconds);
    fixtures::TempDir dir;
    struct Case { const char* what; size_t keep; bool opens; };
    // The first case drops the tail of the last page, so the headers still decode; the second
    // keeps only 100 bytes, so the headers are incomplete and open fails.
    const Case cases[] = {
        {"last page cut short", file.size() - 800, true},
        {"cut inside the headers", 100, false},
    };
    for (const Case& c : cases) {
        // Every case writes to the same path; writeFile replaces the previous cut.
        const std::string path = dir.path("cut.ogg");
        fixtures::writeFile(path, std::vector<uint8_t>(file.begin(), file.begin() + c.keep));
        OggSource source;
        ASSERT_EQ(source.open(path), c.opens) << c.what;
        if (!c.opens) continue;
        std::vector<uint8_t> got(whole.size());
        // One read asks for the whole undamaged length and must stop early, at the point where the
        // damaged data ends.
        const int32_t n = source.read(got.data(), static_cast<int32_t>(got.size()));
        EXPECT_GT(n, 0) << c.what;
        EXPECT_LT(n, static_cast<int32_t>(whole.size())) << c.what;
        EXPECT_TRUE(source.endOfStream()) << c.what;
        // Whatever does decode must match the undamaged track byte for byte up to that point.
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + n), std::vector<uint8_t>(whole.begin(), whole.begin() + n))
            << c.what << ": what decodes is the track's start";
    }
}

// ---- openMusic ----

TEST(OpenMusic, TheProbeIsClosedAndTheStreamKeepsOneFile) {
    OfflineSound sound;
    const int before = openFileCount();
    // openMusic returns nullptr when its probe cannot open the file.
    EXPECT_EQ(openMusic(sound.system, tracks().dir.path("missing.ogg")), nullptr);
    EXPECT_EQ(openMusic(sound.system, tracks().notOgg), nullptr);
    EXPECT_EQ(openFileCount(), before) << "failed probes leave nothing open";
    auto stream = openMusic(sound.system, tracks().other);
    ASSERT_NE(stream, nullptr);
    // Exactly one more descriptor: the one held by the stream's own decoder; the probe's file has
    // been closed.
    EXPECT_EQ(openFileCount(), before + 1) << "only the stream's own decoder holds the file";
    stream.reset();
    EXPECT_EQ(openFileCount(), before);
}

TEST(OpenMusic, AStreamOnTheDeviceIsRegisteredAtTheMusicVolume) {
    OfflineSound sound(60);
    const size_t before = musicRegistry().size();
    auto stream = openMusic(sound.system, tracks().other);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->hasBuffer());
    EXPECT_EQ(musicRegistry().size(), before + 1);
    EXPECT_EQ(stream->buffer()->size(), MusicStream::kBufferBytes);
    // At music volume 60 the attenuation is 5300 − 3180 = 2120, and the buffer's volume is its
    // negation, −2120.
    EXPECT_EQ(stream->attenuation(), 5300 - 53 * 60);
    EXPECT_EQ(stream->buffer()->volume(), -(5300 - 53 * 60));
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_FALSE(stream->buffer()->isPlaying());
    // Before any start, no fade is running, so fadeDone is true.
    EXPECT_TRUE(stream->fadeDone());
    stream.reset();
    // Destroying the stream removes it from the registry.
    EXPECT_EQ(musicRegistry().size(), before);
}

TEST(OpenMusic, WithoutADeviceTheStreamIsSilentAndChangesStillComplete) {
    platform::TimerQueue timers([] { return 0u; });
    SoundSystem system;
    // setUp fails without a device, yet the system can still open streams; they have no buffer.
    EXPECT_FALSE(system.setUp(timers, nullptr));
    const size_t before = musicRegistry().size();
    auto stream = openMusic(system, tracks().other);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->hasBuffer());
    EXPECT_EQ(musicRegistry().size(), before) << "silent streams are not registered";
    // start reports success even though nothing can play, so callers need not treat a missing
    // device as an error.
    EXPECT_TRUE(stream->start(1000));
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_FALSE(stream->hasWorker());
    stream->fadeOutAndStop(1000);
    EXPECT_TRUE(stream->fadeDone()) << "nothing to wait for";
    // No fade timer is set for a stream without a buffer.
    EXPECT_FALSE(timers.isSet(MusicStream::kFadeTimerId));

    MusicState music;
    music.musicNames[kMusicMenu] = tracks().other;
    music.musicNames[kMusicLevel0] = tracks().twoSeconds;
    selectMusic(music, system, kMusicMenu);
    ASSERT_NE(music.musicStream, nullptr);
    selectMusic(music, system, kMusicLevel0);
    EXPECT_TRUE(music.musicChangePending);
    // The silent stream's fade-out is already done, so the change completes on this first call.
    completeMusicChange(music, system);
    EXPECT_FALSE(music.musicChangePending) << "a silent stream's change completes on the next frame";
}

// ---- Fades ----

TEST(MusicFade, AOneSecondFadeTakesFourStepsOf1000) {
    for (int32_t volume : {100, 50}) {
        OfflineSound sound(volume);
        // For example, volume 50 gives 5300 − 2650 = 2650.
        const int32_t attenuation = 5300 - 53 * volume;
        auto stream = openMusic(sound.system, tracks().twoSeconds);
        ASSERT_TRUE(stream->start(1000));
        EXPECT_TRUE(stream->isPlaying());
        EXPECT_TRUE(stream->hasWorker());
        EXPECT_TRUE(stream->buffer()->isPlaying());
        // A fade-in starts at kQuietLevel; the buffer volume below is −attenuation −
        // relativeLevel, so with a fade-in the level starts 4000 below the music volume.
        EXPECT_EQ(stream->relativeLevel(), MusicStream::kQuietLevel);
        EXPECT_EQ(stream->buffer()->volume(), -attenuation - 4000);
        EXPECT_FALSE(stream->fadeDone());
        EXPECT_EQ(MusicStream::fadingStream(), stream.get());

        // Moving the clock to 249 ms must dispatch nothing; the clock is then put back so the
        // ticks below count from 0.
        sound.now += 249;
        EXPECT_FALSE(sound.timers.dispatchDue()) << "no step before 250 ms";
        sound.now -= 249;
        int tickNo = 0;
        // A 1,000 ms fade over four fade periods steps the level by 4000 / 4 = 1000 per tick, down
        // to 0.
        for (int32_t expected : {3000, 2000, 1000, 0}) {
            ++tickNo;
            ASSERT_TRUE(sound.tick()) << "tick " << tickNo;
            EXPECT_EQ(stream->relativeLevel(), expected) << "volume " << volume << ", tick " << tickNo;
            EXPECT_EQ(stream->buffer()->volume(), -attenuation - expected) << "volume " << volume << ", tick " << tickNo;
            EXPECT_EQ(stream->fadeDone(), tickNo == 4) << "tick " << tickNo;
        }
        // After the last step the timer is killed, and the stream is no longer the fading stream.
        EXPECT_FALSE(sound.timers.isSet(MusicStream::kFadeTimerId)) << "the timer is killed at the end";
        EXPECT_EQ(MusicStream::fadingStream(), nullptr);
        EXPECT_FALSE(sound.tick());
        // Reaching level 0 ends a fade-in without stopping playback.
        EXPECT_TRUE(stream->isPlaying()) << "a fade-in does not stop";
    }
}

TEST(MusicFade, FadeOutAndStopEndsTheWorkerAfterTheFade) {
    OfflineSound sound;
    auto stream = openMusic(sound.system, tracks().twoSeconds);
    // start(0) sets level 0 at once and sets no fade timer.
    ASSERT_TRUE(stream->start(0));
    EXPECT_EQ(stream->relativeLevel(), 0) << "a start without a fade plays at once";
    EXPECT_FALSE(sound.timers.isSet(MusicStream::kFadeTimerId));
    stream->fadeOutAndStop(1000);
    // The stream no longer wants to play as soon as the fade-out is asked for, though it is still
    // heard until the fade ends.
    EXPECT_FALSE(stream->wantPlaying());
    for (int32_t expected : {1000, 2000, 3000}) {
        ASSERT_TRUE(sound.tick());
        EXPECT_EQ(stream->relativeLevel(), expected);
        EXPECT_TRUE(stream->isPlaying()) << "still fading";
    }
    ASSERT_TRUE(sound.tick());
    EXPECT_EQ(stream->relativeLevel(), 4000);
    EXPECT_TRUE(stream->fadeDone());
    // The stop, with the worker's end and the buffer's stop, comes only with the fourth step.
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_FALSE(stream->hasWorker());
    EXPECT_FALSE(stream->buffer()->isPlaying());
}

// The fade-out's step comes from the level heard when it was asked for (3000),
// not from the level the finished fade-in leaves (0): (4000 - 3000) / 4 = 250
// per tick, so the fade-out takes 16 ticks (4 s) from 0.
TEST(MusicFade, AFadeOutDuringTheFadeInFadesRatherThanCuts) {
    OfflineSound sound;
    auto stream = openMusic(sound.system, tracks().twoSeconds);
    stream->start(1000);
    sound.tick();
    EXPECT_EQ(stream->relativeLevel(), 3000);
    // Asking for a fade-out during the fade-in first completes the fade-in at its target 0, as the
    // two checks below show.
    stream->fadeOutAndStop(1000);
    EXPECT_TRUE(stream->isPlaying()) << "the fade-in ends at its target, without a stop";
    EXPECT_EQ(stream->relativeLevel(), 0);
    for (int32_t expected = 250; expected <= 4000; expected += 250) {
        // isPlaying is checked before each tick, so the stop is shown to come only with the
        // sixteenth.
        EXPECT_TRUE(stream->isPlaying()) << "before reaching " << expected;
        ASSERT_TRUE(sound.tick());
        EXPECT_EQ(stream->relativeLevel(), expected);
    }
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_TRUE(stream->fadeDone());
}

TEST(MusicFade, AFadeStartedWhileAnotherRunsCompletesTheOtherAtOnce) {
    OfflineSound sound;
    auto oldTrack = openMusic(sound.system, tracks().twoSeconds);
    auto newTrack = openMusic(sound.system, tracks().other);
    oldTrack->start(0);
    oldTrack->fadeOutAndStop(1000);
    sound.tick();
    EXPECT_EQ(oldTrack->relativeLevel(), 1000);
    // Only one stream fades at a time; starting a new fade finishes the running one at once, with
    // the stop it was going to do.
    newTrack->start(1000);
    EXPECT_EQ(oldTrack->relativeLevel(), 4000) << "the old fade jumps to its target";
    EXPECT_TRUE(oldTrack->fadeDone());
    EXPECT_FALSE(oldTrack->isPlaying()) << "with its stop";
    EXPECT_FALSE(oldTrack->hasWorker());
    EXPECT_EQ(MusicStream::fadingStream(), newTrack.get());
    // The new track's fade-in starts at level 4000 and steps down by 1000 on the next tick.
    EXPECT_EQ(newTrack->relativeLevel(), 4000);
    sound.tick();
    EXPECT_EQ(newTrack->relativeLevel(), 3000);
}

TEST(MusicFade, DestroyingTheFadingStreamEndsItsFade) {
    OfflineSound sound;
    auto stream = openMusic(sound.system, tracks().twoSeconds);
    stream->start(1000);
    sound.tick();
    // Destroying the fading stream clears fadingStream and kills the fade timer, so a later tick
    // has no fade to step.
    stream.reset();
    EXPECT_EQ(MusicStream::fadingStream(), nullptr);
    EXPECT_FALSE(sound.timers.isSet(MusicStream::kFadeTimerId));
    EXPECT_FALSE(sound.tick());
}

TEST(MusicStop, TheWorkerEndsEvenWhenTheBufferHadStoppedItself) {
    OfflineSound sound;
    auto stream = openMusic(sound.system, tracks().twoSeconds);
    ASSERT_TRUE(stream->start(0));
    ASSERT_TRUE(stream->hasWorker());
    // The buffer is stopped directly, as if it had stopped itself, while the worker still waits
    // for a half to fill.
    stream->buffer()->stop();  // the buffer no longer plays, the worker still waits
    // The stop must still end and join the worker even though the buffer is no longer playing.
    stream->fadeOutAndStop(0);
    EXPECT_FALSE(stream->hasWorker()) << "stopped and joined before anything can close the decoder";
    EXPECT_FALSE(stream->isPlaying());
    // A stream that never started has nothing to stop.
    auto idle = openMusic(sound.system, tracks().other);
    // A stream that never started has no worker to join.
    idle->fadeOutAndStop(0);
    EXPECT_FALSE(idle->hasWorker());
}

// A worker that hangs (here in reopening its track, which has become a pipe
// nobody writes) does not hold the stop beyond its wait limit: the stream goes
// on without it and stays silent until it has ended.
TEST(MusicStop, AHangingWorkerIsWaitedForAtMostTheLimit) {
    OfflineSound sound;
    fixtures::TempDir dir;
    const std::string path = dir.path("hang.ogg");
    std::filesystem::copy_file(tracks().shortLoop, path);
    auto stream = openMusic(sound.system, path);
    ASSERT_TRUE(stream);
    // The stop waits at most 200 ms for the worker.
    stream->setStopWaitLimit(200);
    ASSERT_TRUE(stream->start(0));
    std::filesystem::remove(path);
    // The track is replaced by a named pipe at the same path; opening a pipe for reading blocks
    // until a writer opens it.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // More than half a buffer of frames makes the first half due; the 0.3 s track ends during the
    // fill, so the worker reopens it by path and blocks on the pipe.
    sound.render(MusicStream::kHalfBytes / 4 + 1000);  // the first half is due: the short track restarts
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // lets the worker reach the pipe
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        // 3 s is far beyond the 200 ms limit, so `released` is still false if the stop returned
        // within its limit.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        released = true;
        // A non-blocking write-only open succeeds only while a reader waits; closing at once gives
        // the blocked reopen an empty pipe, so it returns.
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);  // the reopen sees an empty pipe
        if (fd >= 0) close(fd);
    });
    stream->fadeOutAndStop(0);
    EXPECT_FALSE(released) << "the stop waited for the hanging worker beyond its limit";
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_TRUE(stream->workerLeftBehind());
    // start refuses to run a second worker on the same decoder while the first is still running.
    EXPECT_FALSE(stream->start(0)) << "no second worker on the decoder while the first still runs";
    releaser.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls up to 10 s for the left-behind worker to notice that its read has returned and finish.
    while (stream->workerLeftBehind() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(stream->workerLeftBehind()) << "the worker ends once its read returns";
    stream.reset();
}

// ---- Music volume ----

TEST(MusicVolume, ZeroStopsAtOnceAndAVolumeAboveRestartsWithoutAFade) {
    OfflineSound sound(80);
    auto stream = openMusic(sound.system, tracks().twoSeconds);
    stream->start(1000);
    sound.tick();  // in the middle of the fade-in

    // Volume 0 stops the stream outright: the fade is cut short at level 4000, the timer is killed
    // and the worker is joined.
    sound.system.setMusicVolume(0);
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_FALSE(stream->hasWorker());
    EXPECT_FALSE(stream->buffer()->isPlaying());
    EXPECT_TRUE(stream->wantPlaying()) << "kept, so a volume above 0 restarts it";
    EXPECT_EQ(stream->relativeLevel(), 4000);
    EXPECT_EQ(MusicStream::fadingStream(), nullptr);
    EXPECT_FALSE(sound.timers.isSet(MusicStream::kFadeTimerId));

    // Setting 0 again while stopped changes nothing.
    sound.system.setMusicVolume(0);  // the volume screen sets it again and again
    EXPECT_FALSE(stream->isPlaying());

    // A volume above 0 restarts a stream that still wants to play, at level 0 with no fade: 5300 −
    // 3710 = 1590, so the buffer volume is −1590.
    sound.system.setMusicVolume(70);
    EXPECT_TRUE(stream->isPlaying());
    EXPECT_TRUE(stream->hasWorker());
    EXPECT_TRUE(stream->buffer()->isPlaying());
    EXPECT_EQ(stream->relativeLevel(), 0) << "no fade";
    EXPECT_FALSE(sound.timers.isSet(MusicStream::kFadeTimerId));
    EXPECT_EQ(stream->buffer()->volume(), -(5300 - 53 * 70));

    // 5300 − 1590 = 3710, so the buffer volume becomes −3710 and playback goes on.
    sound.system.setMusicVolume(30);  // an ordinary change keeps playing
    EXPECT_TRUE(stream->isPlaying());
    EXPECT_EQ(stream->buffer()->volume(), -(5300 - 53 * 30));
}

TEST(MusicVolume, ATrackStartedAtVolumeZeroWaitsForTheVolume) {
    OfflineSound sound(0);
    auto stream = openMusic(sound.system, tracks().twoSeconds);
    // At volume 0 start succeeds and remembers the wish to play, but starts no worker and no fade.
    EXPECT_TRUE(stream->start(1000));
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_TRUE(stream->wantPlaying());
    EXPECT_TRUE(stream->fadeDone());
    // Raising the volume starts the waiting stream at level 0 without a fade.
    sound.system.setMusicVolume(40);
    EXPECT_TRUE(stream->isPlaying());
    EXPECT_EQ(stream->relativeLevel(), 0);
}

// ---- Track changes ----

TEST(MusicSelect, TheSixTrackNames) {
    MusicState music;
    setMusicNames(music);
    // Index 0 holds an empty name, so seven entries are checked.
    const char* expected[] = {"", "intro.ogg", "outro.ogg", "menu.ogg", "level0.ogg", "level1.ogg", "level2.ogg"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(music.musicNames[i], expected[i]) << i;
    // The directory is joined to each name with a slash.
    setMusicNames(music, "/data");
    EXPECT_EQ(music.musicNames[kMusicMenu], "/data/menu.ogg");
}

TEST(MusicSelect, TwoChangesWithinASecondEndOnTheLatest) {
    OfflineSound sound;
    MusicState music;
    music.musicNames[kMusicMenu] = tracks().twoSeconds;
    music.musicNames[kMusicLevel0] = tracks().other;
    music.musicNames[kMusicLevel1] = tracks().shortLoop;

    selectMusic(music, sound.system, kMusicMenu);
    ASSERT_NE(music.musicStream, nullptr);
    MusicStream* menu = music.musicStream.get();
    EXPECT_EQ(menu->path(), tracks().twoSeconds);
    EXPECT_TRUE(menu->isPlaying());
    // Four ticks finish the 1 s fade-in.
    for (int i = 0; i < 4; ++i) sound.tick();

    selectMusic(music, sound.system, kMusicMenu);  // the track that plays: nothing happens
    EXPECT_EQ(music.musicStream.get(), menu);
    EXPECT_FALSE(music.musicChangePending);
    EXPECT_EQ(MusicStream::fadingStream(), nullptr);

    selectMusic(music, sound.system, kMusicLevel0);
    EXPECT_TRUE(music.musicChangePending);
    // One tick into the fade-out, the menu track is at level 1000.
    sound.tick();
    // The second selection only records the new number; the first fade-out is left to finish, and
    // the level0 track is never opened.
    selectMusic(music, sound.system, kMusicLevel1);
    EXPECT_EQ(music.musicNumber, kMusicLevel1);
    EXPECT_EQ(music.musicStream.get(), menu) << "the first fade-out goes on";
    // The change stays pending while the old track's fade-out is unfinished.
    completeMusicChange(music, sound.system);
    EXPECT_TRUE(music.musicChangePending) << "waits for the fade-out";
    // Three more ticks make four, the fade-out ends, and completeMusicChange opens whatever
    // musicNumber holds then.
    for (int i = 0; i < 3; ++i) {
        sound.tick();
        completeMusicChange(music, sound.system);
    }
    EXPECT_FALSE(music.musicChangePending);
    ASSERT_NE(music.musicStream, nullptr);
    EXPECT_EQ(music.musicStream->path(), tracks().shortLoop) << "the latest selection wins";
    EXPECT_TRUE(music.musicStream->isPlaying());
    EXPECT_EQ(MusicStream::fadingStream(), music.musicStream.get()) << "fading in";
}

TEST(MusicSelect, AChangeAfterVolumeZeroDoesNotWaitForever) {
    OfflineSound sound;
    MusicState music;
    music.musicNames[kMusicMenu] = tracks().twoSeconds;
    music.musicNames[kMusicLevel0] = tracks().other;
    selectMusic(music, sound.system, kMusicMenu);
    // Four ticks finish the fade-in before the volume is set to 0.
    for (int i = 0; i < 4; ++i) sound.tick();
    sound.system.setMusicVolume(0);  // stopped at relative level 4000
    // The stream was stopped at 4000 by volume 0, so the fade-out has no steps and the change need
    // not wait for a tick.
    selectMusic(music, sound.system, kMusicLevel0);
    // A fade-out from 4000 to 4000 has nothing to step and ends at once.
    EXPECT_TRUE(music.musicStream->fadeDone());
    completeMusicChange(music, sound.system);
    EXPECT_FALSE(music.musicChangePending);
    EXPECT_EQ(music.musicStream->path(), tracks().other);
    EXPECT_TRUE(music.musicStream->wantPlaying());
    EXPECT_FALSE(music.musicStream->isPlaying()) << "music volume is still 0";
}

TEST(MusicSelect, AMissingTrackPlaysNothingUntilTheNextSelection) {
    OfflineSound sound;
    MusicState music;
    // Every name now points into a directory that does not exist; only the menu track is then
    // given a real file.
    setMusicNames(music, tracks().dir.path("nowhere"));
    music.musicNames[kMusicMenu] = tracks().other;
    // A track that fails to open leaves no stream and no pending change.
    selectMusic(music, sound.system, kMusicIntro);
    EXPECT_EQ(music.musicStream, nullptr);
    EXPECT_FALSE(music.musicChangePending);
    selectMusic(music, sound.system, kMusicMenu);
    ASSERT_NE(music.musicStream, nullptr);
    EXPECT_TRUE(music.musicStream->isPlaying());
    // 42 lies beyond the seven names; the current track fades out and the change ends with no
    // stream.
    selectMusic(music, sound.system, 42);  // not a music number: fades out, then nothing
    for (int i = 0; i < 4; ++i) sound.tick();
    completeMusicChange(music, sound.system);
    EXPECT_EQ(music.musicStream, nullptr);
}

// ---- The worker and the looping buffer ----

TEST(MusicStreaming, EachHalfIsFilledFromSeveralPassesOfAShortTrack) {
    OfflineSound sound;
    const std::vector<uint8_t> track = decodedBytes(tracks().shortLoop);
    // 0.3 s × 44,100 = 13,230 frames of 4 bytes each.
    ASSERT_EQ(track.size(), 13230u * 4);
    ASSERT_LT(track.size(), MusicStream::kHalfBytes) << "shorter than half a buffer";
    // The whole buffer as it should end up: the track repeated from its start, with the second
    // half carrying on where the first ended.
    const std::vector<uint8_t> expected = looped(track, MusicStream::kBufferBytes);
    const int halfFrames = MusicStream::kHalfBytes / 4;

    auto stream = openMusic(sound.system, tracks().shortLoop);
    ASSERT_TRUE(stream->start(0));
    // The zeroed buffer plays silence until each half has been filled once.
    EXPECT_EQ(fixtures::energy(sound.render(halfFrames)), 0.0);
    EXPECT_TRUE(waitForBufferContents(*stream->buffer(), 0,
                                      std::vector<uint8_t>(expected.begin(), expected.begin() + MusicStream::kHalfBytes)))
        << "the first half holds the track looped from its start";
    // The same holds for the second half, which becomes due once played.
    EXPECT_EQ(fixtures::energy(sound.render(halfFrames)), 0.0);
    EXPECT_TRUE(waitForBufferContents(*stream->buffer(), MusicStream::kHalfBytes,
                                      std::vector<uint8_t>(expected.begin() + MusicStream::kHalfBytes, expected.end())))
        << "the second half goes on where the first ended";
    // A full lap now plays both freshly filled halves.
    const auto out = sound.render(2 * halfFrames);
    EXPECT_EQ(fixtures::toBytes(out), expected) << "both halves play the looped track without a gap";
}

TEST(MusicStreaming, TheLoopedTrackReachesTheOutputWithoutGapOrClick) {
    fixtures::TempDir dir;
    const std::vector<int16_t> track = fixtures::decodeOgg(tracks().shortLoop);
    fixtures::DiskAudio disk(dir.path("music.raw"), true);  // paced like a sound card
    uint32_t now = 0;
    platform::TimerQueue timers([&] { return now; });
    {
        SoundSystem system;
        ASSERT_TRUE(system.setUp(timers));
        system.setMusicVolume(100);
        auto stream = openMusic(system, tracks().shortLoop);
        ASSERT_TRUE(stream->start(0));
        // One lap of the buffer in silence, then a lap of music, then a little
        // more: about 3 s, counted on the play cursor so that a slow machine
        // only takes longer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int laps = 0;
        uint32_t last = 0;
        for (;;) {
            // A cursor that has moved back below its last value has wrapped, which counts one lap.
            const uint32_t position = stream->buffer()->position();
            if (position < last) ++laps;
            last = position;
            // Two laps (silence, then music) and then 8192 more frames of four bytes each.
            if (laps >= 2 && position >= 8192 * 4) break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device does not play";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const std::vector<int16_t> out = disk.samples();
    size_t firstOut = 0;
    while (firstOut < out.size() && out[firstOut] == 0) ++firstOut;
    size_t firstTrack = 0;
    while (firstTrack < track.size() && track[firstTrack] == 0) ++firstTrack;
    ASSERT_LT(firstOut, out.size()) << "music was heard";
    ASSERT_GE(firstOut, firstTrack);
    const size_t start = firstOut - firstTrack;  // where the track's first sample went
    // An even start keeps left and right samples aligned.
    ASSERT_EQ(start % 2, 0u);
    // A whole buffer (two halves, 5 seams between passes of the file).
    const size_t compare = MusicStream::kBufferBytes / 2;
    ASSERT_GE(out.size(), start + compare) << "the output is long enough";
    size_t mismatches = 0;
    size_t firstMismatch = 0;
    for (size_t i = 0; i < compare; ++i) {
        // Indexing modulo the track's length lets the comparison run across every seam between
        // passes.
        if (out[start + i] != track[i % track.size()]) {
            if (mismatches++ == 0) firstMismatch = i;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first difference at output frame " << firstMismatch / 2 << " (track frame "
                              << (firstMismatch % track.size()) / 2 << ")";
}

TEST(MusicStreaming, ATrackWithoutSamplesNeitherHangsNorFillsTheBuffer) {
    fixtures::TempDir dir;
    const std::string empty = dir.path("empty.ogg");
    // A file with valid headers and no samples.
    ASSERT_TRUE(fixtures::writeOgg(empty, {}));
    OfflineSound sound;
    auto stream = openMusic(sound.system, empty);
    ASSERT_NE(stream, nullptr) << "the headers decode";
    ASSERT_TRUE(stream->start(0));
    // Half a buffer of frames makes the first half due.
    sound.render(MusicStream::kHalfBytes / 4);  // the first half is due: the fill finds nothing to read
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stream->fadeOutAndStop(0);  // returns only once the worker has ended
    EXPECT_FALSE(stream->hasWorker());
    std::vector<uint8_t> contents(MusicStream::kBufferBytes);
    stream->buffer()->copyOut(0, MusicStream::kBufferBytes, contents.data());
    // With no samples to read, the worker writes nothing into either half.
    EXPECT_EQ(contents, std::vector<uint8_t>(MusicStream::kBufferBytes, 0)) << "still the zeroed buffer";
}

// ---- Levels on the mixed output ----

namespace {

// Starts a stream of the short sine loop at once and plays it until both
// halves of its buffer hold music. Any later refill holds the same sine, so
// the output level no longer depends on when the worker gets to it.
std::unique_ptr<MusicStream> startWithMusicEverywhere(OfflineSound& sound) {
    // The same looped contents as in the first streaming test.
    const std::vector<uint8_t> expected = looped(decodedBytes(tracks().shortLoop), MusicStream::kBufferBytes);
    auto stream = openMusic(sound.system, tracks().shortLoop);
    EXPECT_TRUE(stream->start(0));
    const int halfFrames = MusicStream::kHalfBytes / 4;
    // Each half is played so that it becomes due, then waited on until the worker has filled it.
    sound.render(halfFrames);
    EXPECT_TRUE(waitForBufferContents(*stream->buffer(), 0,
                                      std::vector<uint8_t>(expected.begin(), expected.begin() + MusicStream::kHalfBytes)));
    sound.render(halfFrames);
    EXPECT_TRUE(waitForBufferContents(*stream->buffer(), MusicStream::kHalfBytes,
                                      std::vector<uint8_t>(expected.begin() + MusicStream::kHalfBytes, expected.end())));
    return stream;
}

// 44,100 / 4 = 11,025 frames, which is 250 ms.
constexpr int kTickFrames = 44100 / 4;  // output frames per 250 ms fade step

}  // namespace

TEST(MusicLevels, AFadeOutStepsDown10dBEvery250msThenStops) {
    OfflineSound sound;
    auto stream = startWithMusicEverywhere(sound);
    // Level 0 at full music volume is the reference for every measurement below.
    const double full = fixtures::energy(sound.render(kTickFrames));
    ASSERT_GT(full, 0.0);
    stream->fadeOutAndStop(1000);
    for (int step = 1; step <= 3; ++step) {
        ASSERT_TRUE(sound.tick());
        const double e = fixtures::energy(sound.render(kTickFrames));
        // Each step of 1000 in level is heard as 10 dB less, so the level counts hundredths of a
        // decibel.
        EXPECT_NEAR(fixtures::decibels(e, full), -10.0 * step, 0.1) << "step " << step;
    }
    ASSERT_TRUE(sound.tick());
    // After the fourth tick the stream has stopped, so the output holds no music at all.
    EXPECT_EQ(fixtures::energy(sound.render(kTickFrames)), 0.0) << "stopped after the fourth step";
}

TEST(MusicLevels, VolumeZeroSilencesAtOnceAndAVolumeAboveIsHeardAtOnce) {
    OfflineSound sound;
    auto stream = startWithMusicEverywhere(sound);
    const double full = fixtures::energy(sound.render(kTickFrames));
    sound.system.setMusicVolume(0);
    EXPECT_EQ(fixtures::energy(sound.render(kTickFrames)), 0.0);
    sound.system.setMusicVolume(50);
    const double half = fixtures::energy(sound.render(kTickFrames));
    // Volume 50 gives an attenuation of 2650, that is 26.5 dB below volume 100.
    EXPECT_NEAR(fixtures::decibels(half, full), -26.5, 0.1) << "heard at the music volume with no fade";
}

TEST(MusicStreaming, TheDummyDriverStreamsInRealTime) {
    // The dummy driver consumes audio in real time without output; the variable is restored when
    // `driver` goes out of scope.
    fixtures::ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    // The clock stays at 0; start(0) uses no fade, so no timer has to fire.
    platform::TimerQueue timers([] { return 0u; });
    SoundSystem system;
    ASSERT_TRUE(system.setUp(timers));
    system.setMusicVolume(80);
    auto stream = openMusic(system, tracks().twoSeconds);
    ASSERT_TRUE(stream->start(0));
    // After playback has passed the middle, the worker fills the first half.
    std::vector<uint8_t> firstHalf(MusicStream::kHalfBytes);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool filled = false;
    while (!filled && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stream->buffer()->copyOut(0, MusicStream::kHalfBytes, firstHalf.data());
        // Any nonzero byte means the worker has written music into the first half.
        filled = firstHalf != std::vector<uint8_t>(MusicStream::kHalfBytes, 0);
    }
    EXPECT_TRUE(filled);
    // Destroying the stream has to stop the worker and the buffer while the device's own thread is
    // still playing it.
    stream.reset();  // stops the worker and the buffer while the device runs
}
