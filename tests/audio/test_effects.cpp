// Sound effects: WAVE images, building effects, volumes and the registry,
// loading from a resource pack, the menu sounds, and levels measured on the
// mixed output of the SDL disk driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "game/audio/sound_system.h"
#include "game/audio/wave_image.h"
#include "game/render/data_pack.h"
#include "tests/audio/audio_fixtures.h"

using namespace game;
using fixtures::Chunk;

namespace {

// A sound system on an offline device with a timer queue of its own.
struct OfflineSound {
    uint32_t now = 0;
    // The queue's clock returns the member now, which tests can move by hand.
    platform::TimerQueue timers{[this] { return now; }};
    SoundSystem system;
    OfflineSound() { EXPECT_TRUE(system.setUp(timers, platform::SoundDevice::openOffline())); }
    // Renders on the calling thread and returns 2 * frames interleaved samples.
    std::vector<int16_t> render(int frames) {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        system.device()->render(out.data(), frames);
        return out;
    }
};

std::vector<uint8_t> rampBytes(int frames) {
    std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
    // Sample value 100 + i marks source frame i, so an output of 140 shows that frame 40 is
    // playing.
    for (int i = 0; i < frames; ++i) s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(100 + i);
    return fixtures::toBytes(s);
}

// Polls every millisecond and returns false once the deadline passes while the effect is still
// playing.
bool waitUntilStopped(const SoundEffect& effect, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (effect.isPlaying()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

// ---- WAVE images ----

TEST(WaveImage, ChunkSearchAndFormatReading) {
    const auto stereo = fixtures::pcmFormat(2, 44100, 16);
    // Ten stereo 16-bit frames are 40 bytes, the sampleBytes the found cases expect.
    const std::vector<uint8_t> samples = rampBytes(10);
    std::vector<uint8_t> adpcmFmt = fixtures::fmtBytes(stereo);
    // Byte 0 is the low byte of formatTag, so the tag becomes 2, which is not PCM.
    adpcmFmt[0] = 2;
    std::vector<uint8_t> lying = fixtures::pcmWave(stereo, samples);
    // The data size field is the four bytes just before the samples. Adding 1 to its low byte
    // makes it 41.
    lying[lying.size() - samples.size() - 4] += 1;  // "data" claims one byte more than the file holds
    const std::vector<uint8_t> plain = fixtures::pcmWave(stereo, samples);
    // 12 bytes of RIFF header plus 24 of "fmt " chunk (8 header + 16 data) plus 6 stops inside the
    // 8-byte "data" header.
    std::vector<uint8_t> cutHeader(plain.begin(), plain.begin() + 12 + 24 + 6);  // inside "data"'s header
    std::vector<uint8_t> hugeSkip = fixtures::riffWave({{"fmt ", fixtures::fmtBytes(stereo)}, {"junk", {1, 2}}});
    // The size field ends two bytes before the image's end. Setting its upper two bytes turns 02
    // 00 00 00 into 0xFFFF0002.
    hugeSkip[hugeSkip.size() - 4] = 0xFF;  // "junk" claims 0xFFFF0002 bytes: the walk passes the end
    hugeSkip[hugeSkip.size() - 3] = 0xFF;

    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        WaveStatus status;
        uint32_t sampleBytes;  // expected size of the data found
    };
    // The padded case shows that the reader expects no pad bytes: status Ok, but the data is
    // missed. A missing fmt chunk reports NotPcm even when data is present.
    const Case cases[] = {
        {"plain PCM", plain, WaveStatus::Ok, 40},
        {"odd chunk before data, no pad byte",
         fixtures::riffWave({{"fmt ", fixtures::fmtBytes(stereo)}, {"LIST", {1, 2, 3}}, {"data", samples}}),
         WaveStatus::Ok, 40},
        {"odd extended fmt chunk, no pad byte",
         fixtures::riffWave({{"fmt ", fixtures::fmtBytes(stereo, 3)}, {"data", samples}}), WaveStatus::Ok, 40},
        {"odd chunk with the pad byte RIFF asks for: data is not found",
         fixtures::riffWave({{"fmt ", fixtures::fmtBytes(stereo)}, {"LIST", {1, 2, 3}}, {"data", samples}}, true),
         WaveStatus::Ok, 0},
        {"no data chunk", fixtures::riffWave({{"fmt ", fixtures::fmtBytes(stereo)}}), WaveStatus::Ok, 0},
        {"data before fmt", fixtures::riffWave({{"data", samples}, {"fmt ", fixtures::fmtBytes(stereo)}}),
         WaveStatus::Ok, 40},
        {"no fmt chunk", fixtures::riffWave({{"data", samples}}), WaveStatus::NotPcm, 0},
        {"not PCM", fixtures::riffWave({{"fmt ", adpcmFmt}, {"data", samples}}), WaveStatus::NotPcm, 0},
        {"not RIFF", std::vector<uint8_t>{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, WaveStatus::NotPcm, 0},
        {"RIFF header only", std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}, WaveStatus::NotPcm, 0},
        {"empty", std::vector<uint8_t>{}, WaveStatus::NotPcm, 0},
        {"fmt shorter than 16 bytes",
         fixtures::riffWave({{"fmt ", std::vector<uint8_t>(14, 1)}, {"data", samples}}), WaveStatus::Damaged, 0},
        {"data size larger than the file", lying, WaveStatus::Damaged, 0},
        {"cut inside a chunk header", cutHeader, WaveStatus::Damaged, 0},
        {"chunk size near 4 GB skipped past the end", hugeSkip, WaveStatus::Ok, 0},
    };
    for (const Case& c : cases) {
        // A private copy of exactly the image's size, so a read past the end is
        // a read past the allocation (visible under a memory checker).
        std::vector<uint8_t> exact(c.image);
        const WaveImage image = readWaveImage(exact.data(), exact.size());
        EXPECT_EQ(image.status, c.status) << c.what;
        EXPECT_EQ(image.sampleBytes, c.sampleBytes) << c.what;
        // Bytes and format are compared only when data was found.
        if (image.status == WaveStatus::Ok && c.sampleBytes > 0) {
            EXPECT_EQ(std::vector<uint8_t>(image.samples, image.samples + image.sampleBytes), samples) << c.what;
            EXPECT_EQ(image.format.samplesPerSec, 44100u) << c.what;
            EXPECT_EQ(image.format.blockAlign, 4) << c.what;
        }
    }
}

// ---- Building effects ----

TEST(CreateEffect, NoneSilentOrPlayingByImage) {
    OfflineSound sound;
    const auto stereo = fixtures::pcmFormat(2, 44100, 16);
    const std::vector<uint8_t> samples = rampBytes(50);
    std::vector<uint8_t> adpcmFmt = fixtures::fmtBytes(stereo);
    // The low byte of the tag becomes 0x55, which is not PCM.
    adpcmFmt[0] = 0x55;
    std::vector<uint8_t> lying = fixtures::pcmWave(stereo, samples);
    lying.resize(lying.size() - 1);  // the file ends one byte before the data does

    // None means createEffect returned null; Silent means it returned an effect that plays
    // nothing; Plays means it returned an audible effect.
    enum Result { None, Silent, Plays };
    struct Case { const char* what; std::vector<uint8_t> image; Result result; };
    const Case cases[] = {
        {"plain PCM", fixtures::pcmWave(stereo, samples), Plays},
        {"odd chunk before data",
         fixtures::riffWave({{"fmt ", fixtures::fmtBytes(stereo)}, {"cue ", {9}}, {"data", samples}}), Plays},
        {"padded odd chunk: no data found, the device refuses an empty buffer",
         fixtures::riffWave({{"fmt ", fixtures::fmtBytes(stereo)}, {"cue ", {9}}, {"data", samples}}, true), Silent},
        {"PCM the mixer cannot play (24-bit)", fixtures::pcmWave(fixtures::pcmFormat(2, 44100, 24), samples), Silent},
        {"not PCM", fixtures::riffWave({{"fmt ", adpcmFmt}, {"data", samples}}), None},
        {"no fmt", fixtures::riffWave({{"data", samples}}), None},
        {"truncated", lying, None},
        {"garbage", std::vector<uint8_t>(64, 0xAB), None},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> exact(c.image);
        auto effect = createEffect(sound.system, exact.data(), exact.size());
        if (c.result == None) {
            EXPECT_EQ(effect, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(effect, nullptr) << c.what;
        EXPECT_EQ(effect->isSilent(), c.result == Silent) << c.what;
        effect->play(false);
        // 60 frames cover the 50 ramp frames plus 10 after them.
        const auto out = sound.render(60);
        if (c.result == Plays) {
            // The left channel must equal the ramp exactly, so the default effects volume passes
            // samples through unchanged here.
            for (int i = 0; i < 50; ++i) ASSERT_EQ(out[2 * i], 100 + i) << c.what << ", frame " << i;
            // Frame 50 is silent, so a non-looping effect ended and did not wrap.
            EXPECT_EQ(out[2 * 50], 0) << c.what << ": played once";
        } else {
            EXPECT_EQ(fixtures::energy(out), 0.0) << c.what;
            EXPECT_FALSE(effect->isPlaying()) << c.what;
        }
    }
}

TEST(CreateEffect, WithoutADeviceEveryEffectIsSilent) {
    platform::TimerQueue timers([] { return 0u; });
    SoundSystem system;
    EXPECT_FALSE(system.setUp(timers, nullptr));
    // The registry count is taken first, so effects from other tests do not matter.
    const size_t before = registeredEffectCount();
    const auto image = fixtures::pcmWave(fixtures::pcmFormat(1, 8000, 8), std::vector<uint8_t>(100, 200));
    auto effect = createEffect(system, image.data(), image.size());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->isSilent());
    EXPECT_EQ(registeredEffectCount(), before) << "silent effects are not registered";
    // Everything on a silent effect does nothing.
    effect->play(true);
    effect->setAttenuation(1000);
    effect->stop();
    EXPECT_FALSE(effect->isPlaying());
    system.setEffectVolume(10);
    system.setMusicVolume(10);
    // Not PCM is still none without a device.
    const auto riff = fixtures::riffWave({{"data", {1, 2}}});
    EXPECT_EQ(createEffect(system, riff.data(), riff.size()), nullptr);
}

TEST(SoundEffect, PlayDoesNotRestartAPlayingEffect) {
    OfflineSound sound;
    const auto image = fixtures::pcmWave(fixtures::pcmFormat(2, 44100, 16), rampBytes(100));
    auto effect = createEffect(sound.system, image.data(), image.size());
    effect->play(false);
    auto out = sound.render(40);
    effect->play(false);  // while playing: goes on
    out = sound.render(10);
    // After 40 frames the next output is source frame 40, so the second play continued rather than
    // restarted.
    EXPECT_EQ(out[0], 100 + 40) << "the second play did not restart it";
    // 100 more frames run past the end of the 100-frame effect, of which 50 remain.
    sound.render(100);
    EXPECT_FALSE(effect->isPlaying());
    effect->play(false);  // after its end it starts from the beginning
    EXPECT_EQ(sound.render(1)[0], 100);
    effect->stop();
    EXPECT_FALSE(effect->isPlaying());
}

TEST(SoundEffect, VolumeChangesReachEveryRegisteredEffect) {
    OfflineSound sound;
    const size_t before = registeredEffectCount();
    sound.system.setEffectVolume(80);
    const auto image = fixtures::pcmWave(fixtures::pcmFormat(1, 22050, 16), rampBytes(10));
    auto menuClick = createEffect(sound.system, image.data(), image.size());
    auto sceneA = createEffect(sound.system, image.data(), image.size());
    auto sceneB = createEffect(sound.system, image.data(), image.size());
    EXPECT_EQ(registeredEffectCount(), before + 3);
    // Attenuation is 5300 - 53 * volume; volume 80 gives 1060, so the buffer volume is -1060.
    EXPECT_EQ(menuClick->buffer()->volume(), -(5300 - 53 * 80)) << "built at the effects attenuation";

    // Volumes as the volume screen sets them, including hand-edited settings
    // outside 0..100: a volume above 0 dB is refused and the buffer keeps its
    // previous volume, and nothing drifts afterwards.
    struct Step { int32_t volume; int32_t attenuation; int32_t bufferVolume; };
    // Volume 30 gives 5300 - 1590 = 3710. Volumes 120 and 150 give negative attenuation, which the
    // buffer refuses, so it keeps 0 and -3710 from the step before.
    const Step steps[] = {
        {50, 2650, -2650}, {0, 5300, -5300}, {100, 0, 0}, {120, -1060, 0}, {30, 3710, -3710}, {150, -2650, -3710},
        {50, 2650, -2650},
    };
    for (const Step& s : steps) {
        sound.system.setEffectVolume(s.volume);
        EXPECT_EQ(sound.system.effectAttenuation(), s.attenuation) << "volume " << s.volume;
        for (SoundEffect* e : {menuClick.get(), sceneA.get(), sceneB.get()}) {
            EXPECT_EQ(e->attenuation(), s.attenuation) << "volume " << s.volume;
            EXPECT_EQ(e->buffer()->volume(), s.bufferVolume) << "volume " << s.volume;
        }
    }
    // Destroying the effect removes it from the registry.
    sceneA.reset();  // a scene unloads: its effects leave the registry
    EXPECT_EQ(registeredEffectCount(), before + 2);
    sound.system.setEffectVolume(90);
    // Volume 90 gives -(5300 - 4770) = -530.
    EXPECT_EQ(sceneB->buffer()->volume(), -(5300 - 53 * 90));
}

// ---- Resource packs and the menu sounds ----

TEST(LoadEffect, ReadsOneEntryOfAPack) {
    fixtures::TempDir dir;
    OfflineSound sound;
    const auto image = fixtures::pcmWave(fixtures::pcmFormat(2, 44100, 16), rampBytes(30));
    ASSERT_TRUE(DataPack::write(dir.path("sounds.dat"), {{"First.wav", {1, 2, 3}}, {"Click.wav", image}}));
    std::vector<uint8_t> damaged = fixtures::readFile(dir.path("sounds.dat"));
    // The damaged copy is the pack with its last ten bytes removed.
    damaged.resize(damaged.size() - 10);
    fixtures::writeFile(dir.path("damaged.dat"), damaged);

    auto click = loadEffect(sound.system, dir.path("sounds.dat"), "Click.wav");
    ASSERT_NE(click, nullptr);
    click->play(false);
    // A first sample of 100 confirms that the Click entry's data, not the other entry's, was
    // loaded.
    EXPECT_EQ(sound.render(1)[0], 100);

    EXPECT_EQ(loadEffect(sound.system, dir.path("sounds.dat"), "click.wav"), nullptr) << "names keep their case";
    EXPECT_EQ(loadEffect(sound.system, dir.path("sounds.dat"), "Missing.wav"), nullptr);
    EXPECT_EQ(loadEffect(sound.system, dir.path("sounds.dat"), "First.wav"), nullptr) << "not a WAVE image";
    EXPECT_EQ(loadEffect(sound.system, dir.path("nothing.dat"), "Click.wav"), nullptr);
    EXPECT_EQ(loadEffect(sound.system, dir.path("damaged.dat"), "Click.wav"), nullptr) << "entry cut short";
}

TEST(MenuSounds, SlotsAreFilledFromThePack) {
    fixtures::TempDir dir;
    OfflineSound sound;
    // Each file gets its own length so that a slot shows which file it holds.
    const auto wave = [](int frames) { return fixtures::pcmWave(fixtures::pcmFormat(2, 44100, 16), rampBytes(frames)); };
    ASSERT_TRUE(DataPack::write(dir.path("sounds.dat"), {{"Select.wav", wave(10)},
                                                         {"Enter.wav", wave(11)},
                                                         {"Back.wav", wave(12)},
                                                         {"Other.wav", wave(13)}}));
    MenuSounds menu;
    loadMenuSounds(menu, sound.system, dir.path("sounds.dat"));
    // Slots after the first three expect null.
    const uint32_t expectedFrames[MenuSounds::kSlots] = {10, 11, 12, 0, 0, 0, 0};  // no "Die.wav" in this pack
    for (int slot = 0; slot < MenuSounds::kSlots; ++slot) {
        if (expectedFrames[slot] == 0) {
            EXPECT_EQ(menu.slots[slot], nullptr) << "slot " << slot;
        } else {
            ASSERT_NE(menu.slots[slot], nullptr) << "slot " << slot;
            // Stereo 16-bit frames are 4 bytes each, so 10 frames give a 40-byte buffer.
            EXPECT_EQ(menu.slots[slot]->buffer()->size(), expectedFrames[slot] * 4) << "slot " << slot;
        }
    }
    menu.play(MenuSounds::kDie);  // an empty slot plays nothing
    // The out-of-range indices -1 and kSlots must be ignored without a crash.
    menu.play(-1);
    menu.play(MenuSounds::kSlots);
    menu.play(MenuSounds::kEnter);
    EXPECT_TRUE(menu.slots[MenuSounds::kEnter]->isPlaying());

    MenuSounds none;
    loadMenuSounds(none, sound.system, dir.path("missing.dat"));
    // A missing pack leaves every slot null.
    for (const auto& slot : none.slots) EXPECT_EQ(slot, nullptr);
}

// ---- Levels on the mixed output ----

// Plays one effect at the given effects volume on the disk driver and returns
// everything the device wrote.
std::vector<int16_t> playOnDisk(const std::string& file, int32_t volume, const std::vector<uint8_t>& image) {
    // DiskAudio is created first, so the SDL variables are set before setUp opens the device. It
    // is destroyed last, after the file is read.
    fixtures::DiskAudio disk(file, false);
    platform::TimerQueue timers([] { return 0u; });
    // Declared outside the block, so the effect object is destroyed after the system and its
    // device have closed.
    std::unique_ptr<SoundEffect> effect;
    {
        SoundSystem system;
        EXPECT_TRUE(system.setUp(timers));
        system.setEffectVolume(volume);
        effect = createEffect(system, image.data(), image.size());
        EXPECT_FALSE(effect->isSilent());
        effect->play(false);
        // Playback runs on the device's own thread, so the test polls until the effect ends.
        EXPECT_TRUE(waitUntilStopped(*effect));
    }  // the device closes and the file is complete
    return disk.samples();
}

TEST(EffectLevels, VolumeIsLinearInDecibelsDownTo53dB) {
    fixtures::TempDir dir;
    const auto image = fixtures::pcmWave(fixtures::pcmFormat(2, 44100, 16),
                                         fixtures::toBytes(fixtures::stereoSine(1000, 0.25, 0.5)));
    const double full = fixtures::energy(playOnDisk(dir.path("v100.raw"), 100, image));
    ASSERT_GT(full, 0.0);
    struct Case { int32_t volume; double decibels; };
    // Expected levels follow the attenuation in hundredths of a decibel: volume 50 gives 2650,
    // which is -26.5 dB, and volume 0 gives -53 dB.
    const Case cases[] = {{50, -26.5}, {0, -53.0}, {80, -10.6}};
    for (const Case& c : cases) {
        const double e = fixtures::energy(playOnDisk(dir.path("v" + std::to_string(c.volume) + ".raw"), c.volume, image));
        ASSERT_GT(e, 0.0) << "volume " << c.volume << " still plays";
        std::printf("effects volume %d: %.2f dB below volume 100\n", c.volume, -fixtures::decibels(e, full));
        // A tolerance of 0.5 dB allows for rounding of the 16-bit samples.
        EXPECT_NEAR(fixtures::decibels(e, full), c.decibels, 0.5) << "volume " << c.volume;
    }
}

TEST(EffectLevels, ASecondPlayWhilePlayingDoesNotRestart) {
    fixtures::TempDir dir;
    const auto sine = fixtures::stereoSine(500, 0.6, 0.5);
    const auto image = fixtures::pcmWave(fixtures::pcmFormat(2, 44100, 16), fixtures::toBytes(sine));
    // Real-time pacing makes playback last about 0.6 s, so the second play lands while the effect
    // is still sounding.
    fixtures::DiskAudio disk(dir.path("twice.raw"), true);  // paced like a sound card
    platform::TimerQueue timers([] { return 0u; });
    {
        SoundSystem system;
        ASSERT_TRUE(system.setUp(timers));
        system.setEffectVolume(100);
        auto effect = createEffect(system, image.data(), image.size());
        effect->play(false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // 4 * 4410 is 4410 frames of this image's 4-byte frames, 0.1 s, counted if position is in
        // bytes as size() is. The loop gives up after five seconds.
        while (effect->buffer()->position() < 4 * 4410 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(effect->isPlaying()) << "the press comes while the click still sounds";
        effect->play(false);
        EXPECT_TRUE(waitUntilStopped(*effect));
    }
    const auto out = disk.samples();
    size_t first = 0;
    while (first < out.size() && out[first] == 0) ++first;
    size_t last = out.size();
    while (last > first && out[last - 1] == 0) --last;
    // One playing from start to end: the same samples, the same length.
    ASSERT_GE(out.size(), first + sine.size());
    // Frame 0 of the sine is exactly zero, so its two samples are trimmed with the leading
    // silence. The length check also relies on the sine's final sample being nonzero.
    const size_t sineFirst = 2;  // the sine starts with an exact zero frame
    EXPECT_EQ(last - first, sine.size() - sineFirst);
    for (size_t i = 0; i + sineFirst < sine.size(); ++i) {
        // At volume 100 every sample must match, so any restart or overlap would show up as a
        // mismatch or a longer run.
        ASSERT_EQ(out[first + i], sine[sineFirst + i]) << "sample " << i;
    }
}
