// The sound device: buffers, volume, play/stop, cursor, lock/unlock,
// notifications and the mix, on an offline device pulled by hand, plus the
// SDL paths (disk driver output, dummy driver, no device).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/sound_device.h"
#include "tests/audio/audio_fixtures.h"

using namespace platform;

namespace {

// Derives blockAlign and avgBytesPerSec from the channels, rate and bits. For example, 2 channels
// of 16 bits at 44100 give blockAlign 4 and 176400 bytes per second.
WaveFormat pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    f.bitsPerSample = bits;
    return f;
}

// A 16-bit stereo buffer at the output rate, every frame (value, value).
std::unique_ptr<SoundBuffer> constantBuffer(SoundDevice& dev, uint32_t frames, int16_t value,
                                            uint32_t flags = kBufferVolumeControl) {
    // Each frame takes four bytes, two 16-bit samples. The helper returns null when the device
    // refuses the buffer.
    auto buf = dev.createBuffer({flags, frames * 4, outputFormat()});
    if (!buf) return nullptr;
    uint8_t* p = buf->lock(0, frames * 4);
    for (uint32_t i = 0; i < frames * 2; ++i) {
        // Samples are stored little-endian, low byte first: 1000 becomes 0xE8 then 0x03.
        p[2 * i] = static_cast<uint8_t>(value & 0xFF);
        p[2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    }
    buf->unlock();
    return buf;
}

// Writes `values` as 16-bit stereo frames (the same value left and right).
void writeFrames(SoundBuffer& buf, uint32_t firstFrame, const std::vector<int16_t>& values) {
    // Frame n starts at byte 4 × n, and the lock covers just the frames being written.
    uint8_t* p = buf.lock(firstFrame * 4, static_cast<uint32_t>(values.size() * 4));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
        for (int c = 0; c < 2; ++c) {
            p[4 * i + 2 * c] = static_cast<uint8_t>(values[i] & 0xFF);
            p[4 * i + 2 * c + 1] = static_cast<uint8_t>((values[i] >> 8) & 0xFF);
        }
    }
    ASSERT_TRUE(buf.unlock());
}

std::vector<int16_t> render(SoundDevice& dev, int frames) {
    // The output is prefilled with 12345, so samples the mixer leaves unwritten show up; silence
    // must be written as 0.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 12345);
    EXPECT_TRUE(dev.render(out.data(), frames));
    return out;
}

// Left channel of interleaved stereo.
std::vector<int16_t> left(const std::vector<int16_t>& stereo) {
    std::vector<int16_t> l;
    for (size_t i = 0; i < stereo.size(); i += 2) l.push_back(stereo[i]);
    return l;
}

using EnvGuard = fixtures::ScopedEnv;

// A 100-frame buffer of the output format whose left and right samples count 1, 2, ... 100.
std::unique_ptr<SoundBuffer> rampBuffer(SoundDevice& dev) {
    // Flags 0 means no volume control and no notifications, which the cursor tests do not need.
    auto buf = dev.createBuffer({0, 100 * 4, outputFormat()});
    std::vector<int16_t> ramp(100);
    for (int i = 0; i < 100; ++i) ramp[i] = static_cast<int16_t>(i + 1);
    writeFrames(*buf, 0, ramp);
    return buf;
}

}  // namespace

TEST(SoundFormat, OnlyConsistentPcmIsMixable) {
    struct Case { const char* what; WaveFormat format; bool ok; };
    WaveFormat adpcm = pcm(2, 44100, 16);
    // Only the tag changes, so this format fails on the non-PCM tag alone.
    adpcm.formatTag = 2;
    WaveFormat badAlign = pcm(2, 44100, 16);
    // blockAlign 2 disagrees with 2 channels × 16 bits = 4 bytes per frame.
    badAlign.blockAlign = 2;
    WaveFormat badRate = pcm(2, 44100, 16);
    badRate.avgBytesPerSec = 1000;
    // Rates from 100 to 200000 inclusive pass, and so do 1 or 2 channels of 8 or 16 bits. A wrong
    // blockAlign is refused, but a wrong avgBytesPerSec is not.
    const Case cases[] = {
        {"16-bit stereo 44100", pcm(2, 44100, 16), true},
        {"8-bit mono 8000", pcm(1, 8000, 8), true},
        {"16-bit mono 22050", pcm(1, 22050, 16), true},
        {"lowest rate", pcm(1, 100, 8), true},
        {"highest rate", pcm(2, 200000, 16), true},
        {"rate below range", pcm(1, 99, 8), false},
        {"rate above range", pcm(1, 200001, 8), false},
        {"non-PCM tag", adpcm, false},
        {"three channels", pcm(3, 44100, 16), false},
        {"no channels", pcm(0, 44100, 16), false},
        {"24-bit", pcm(2, 44100, 24), false},
        {"block alignment wrong", badAlign, false},
        {"byte rate wrong (informational only)", badRate, true},
    };
    for (const Case& c : cases) EXPECT_EQ(isMixablePcm(c.format), c.ok) << c.what;

    auto dev = SoundDevice::openOffline();
    // createBuffer is expected to follow the same rule as isMixablePcm and return null for each
    // unmixable case.
    for (const Case& c : cases) EXPECT_EQ(dev->createBuffer({0, 4000, c.format}) != nullptr, c.ok) << c.what;
}

TEST(SoundBuffer, SizeMustHoldAFrameAndStayInRange) {
    auto dev = SoundDevice::openOffline();
    // Sizes of 0 and 3 bytes cannot hold one 4-byte frame; 4 is the smallest accepted size.
    EXPECT_EQ(dev->createBuffer({0, 0, outputFormat()}), nullptr);
    EXPECT_EQ(dev->createBuffer({0, 3, outputFormat()}), nullptr);
    EXPECT_NE(dev->createBuffer({0, 4, outputFormat()}), nullptr);
    EXPECT_EQ(dev->createBuffer({0, kMaxBufferBytes + 1, outputFormat()}), nullptr);
    // A size that is not a whole number of frames mixes its whole frames only.
    auto odd = dev->createBuffer({0, 4 * 3 + 2, outputFormat()});
    ASSERT_NE(odd, nullptr);
    // size() reports the requested 14 bytes, though only 3 whole frames (12 bytes) are mixed.
    EXPECT_EQ(odd->size(), 14u);
}

TEST(SoundBuffer, VolumeRangeAndRefusal) {
    auto dev = SoundDevice::openOffline();
    auto buf = constantBuffer(*dev, 16, 1000);
    struct Step { int32_t set; bool accepted; int32_t after; };
    // Accepted volumes lie from -10000 to 0. A refused value leaves the previous one, so after 1
    // and -10001 the volume stays -600.
    const Step steps[] = {
        {-600, true, -600}, {1, false, -600}, {-10001, false, -600},
        {-10000, true, -10000}, {0, true, 0}, {12000, false, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(buf->setVolume(s.set), s.accepted) << s.set;
        EXPECT_EQ(buf->volume(), s.after) << "after setting " << s.set;
    }
    // Flags 0 leaves out kBufferVolumeControl.
    auto fixed = constantBuffer(*dev, 16, 1000, 0);
    EXPECT_FALSE(fixed->setVolume(-100)) << "a buffer without volume control refuses volume";
    EXPECT_EQ(fixed->volume(), 0);
}

TEST(SoundBuffer, VolumeScalesTheMixInDecibels) {
    struct Case { int32_t volume; double expected; };
    // Volume is in hundredths of a decibel, giving an amplitude gain of 10^(v/2000). For example,
    // -600 gives 10^-0.3 ≈ 0.501, so 16000 becomes about 8018, while -10000 must mute fully.
    const Case cases[] = {
        {0, 16000}, {-600, 16000 * std::pow(10.0, -0.3)}, {-2650, 16000 * std::pow(10.0, -1.325)},
        {-5300, 16000 * std::pow(10.0, -2.65)}, {-10000, 0},
    };
    for (const Case& c : cases) {
        auto dev = SoundDevice::openOffline();
        auto buf = constantBuffer(*dev, 64, 16000);
        ASSERT_TRUE(buf->setVolume(c.volume));
        buf->play(false);
        auto out = render(*dev, 32);
        // The 0.51 tolerance allows rounding to the nearest integer sample.
        EXPECT_NEAR(out[0], c.expected, 0.51) << "volume " << c.volume;
        EXPECT_EQ(out[0], out[1]);
    }
}

TEST(SoundBuffer, PlayOnceStopsAtTheEndAndRewinds) {
    auto dev = SoundDevice::openOffline();
    auto buf = rampBuffer(*dev);

    // play(false) plays once without looping.
    buf->play(false);
    EXPECT_TRUE(buf->isPlaying());
    auto out = left(render(*dev, 150));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[i], i + 1) << "frame " << i;
    // Past the end the mix must write 0 over the 12345 prefill.
    for (int i = 100; i < 150; ++i) ASSERT_EQ(out[i], 0) << "after the end, frame " << i;
    EXPECT_FALSE(buf->isPlaying());
    // Reaching the end of a one-shot play returns the cursor to byte 0.
    EXPECT_EQ(buf->position(), 0u);

    // Playing again starts from the beginning.
    buf->play(false);
    out = left(render(*dev, 3));
    EXPECT_EQ(out[0], 1);
}

TEST(SoundBuffer, LoopingWrapsWithoutAGap) {
    auto dev = SoundDevice::openOffline();
    auto buf = rampBuffer(*dev);
    buf->play(true);
    auto out = left(render(*dev, 350));
    // 350 frames make three and a half laps, so frame i carries i % 100 + 1 and the cursor ends at
    // frame 50, byte 200.
    for (int i = 0; i < 350; ++i) ASSERT_EQ(out[i], i % 100 + 1) << "frame " << i;
    EXPECT_TRUE(buf->isPlaying());
    EXPECT_EQ(buf->position(), 50u * 4);
}

TEST(SoundBuffer, StopKeepsThePositionAndPlayResumesThere) {
    auto dev = SoundDevice::openOffline();
    auto buf = rampBuffer(*dev);
    buf->play(true);
    render(*dev, 30);
    buf->stop();
    EXPECT_FALSE(buf->isPlaying());
    // position() counts bytes, so 30 rendered frames leave it at 120.
    EXPECT_EQ(buf->position(), 30u * 4);
    EXPECT_EQ(left(render(*dev, 5))[0], 0) << "a stopped buffer is not mixed";
    buf->play(true);
    EXPECT_EQ(left(render(*dev, 1))[0], 31);

    // Byte 43 lies inside frame 10, so the cursor drops back to byte 40.
    EXPECT_TRUE(buf->setPosition(10 * 4 + 3)) << "a position inside a frame is rounded down";
    EXPECT_EQ(buf->position(), 10u * 4);
    // Byte 400 is the end of the 100-frame buffer, not a position inside it. The cursor stays at
    // 40, so frame 10 (value 11) plays next.
    EXPECT_FALSE(buf->setPosition(100 * 4));
    EXPECT_EQ(left(render(*dev, 1))[0], 11);
}

TEST(SoundBuffer, LockRangesAndUnlockWritesBack) {
    auto dev = SoundDevice::openOffline();
    auto buf = dev->createBuffer({0, 400, outputFormat()});
    struct Range { uint32_t offset, bytes; bool ok; };
    // A range must be non-empty and end within 400 bytes. The last two cases would wrap to a small
    // end in 32-bit arithmetic, yet must be refused.
    const Range ranges[] = {
        {0, 400, true}, {396, 4, true}, {0, 0, false}, {400, 1, false}, {399, 2, false},
        {1, 0xFFFFFFFF, false}, {0xFFFFFFFF, 2, false},
    };
    for (const Range& r : ranges) {
        uint8_t* p = buf->lock(r.offset, r.bytes);
        EXPECT_EQ(p != nullptr, r.ok) << r.offset << "+" << r.bytes;
        if (p) {
            EXPECT_TRUE(buf->unlock());
        }
    }
    EXPECT_FALSE(buf->unlock()) << "unlock without a lock";

    writeFrames(*buf, 0, std::vector<int16_t>(100, 7));
    // Byte 40 is the low byte of frame 10's left sample.
    uint8_t* p = buf->lock(40, 40);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(buf->lock(200, 4), nullptr) << "one lock at a time";
    EXPECT_EQ(p[0], 7) << "the lock shows the current contents";
    p[0] = 9;  // only the left sample of frame 10 changes
    p[1] = 0;
    EXPECT_TRUE(buf->unlock());
    buf->play(false);
    auto out = render(*dev, 100);
    // The left sample reads 9 because its high byte was set to 0. The right sample at bytes 42–43
    // keeps 7.
    EXPECT_EQ(out[2 * 10], 9);
    EXPECT_EQ(out[2 * 10 + 1], 7) << "bytes not written keep what they held";
    EXPECT_EQ(out[2 * 11], 7);
}

TEST(SoundBuffer, NotificationsFireWhenTheCursorCrossesTheirOffsets) {
    auto dev = SoundDevice::openOffline();
    // 1000 frames make 4000 bytes, and notification offsets are byte positions.
    auto buf = dev->createBuffer({kBufferPositionNotify, 1000 * 4, outputFormat()});
    auto events = std::make_shared<EventSet>(2);
    // Offset 2000 (frame 500) sets event 0, and offset 0 sets event 1 of the same set.
    ASSERT_TRUE(buf->setNotifications({{2000, events, 0}, {0, events, 1}}));
    buf->play(true);
    // Each step renders some frames and says which events must be set after it.
    struct Step { int frames; bool half; bool start; };
    const Step steps[] = {
        {499, false, false},  // cursor 499: not there yet; starting at 0 did not fire offset 0
        {1, true, false},     // cursor 500 = byte 2000
        {499, true, false},   // cursor 999
        {1, true, true},      // wraps to 0
    };
    int step = 0;
    for (const Step& s : steps) {
        render(*dev, s.frames);
        EXPECT_EQ(events->isSet(0), s.half) << "step " << step;
        EXPECT_EQ(events->isSet(1), s.start) << "step " << step;
        ++step;
    }
    // Several laps in one render fire again after a reset.
    events->reset(0);
    events->reset(1);
    render(*dev, 2500);
    EXPECT_TRUE(events->isSet(0));
    EXPECT_TRUE(events->isSet(1));
}

TEST(SoundBuffer, NotificationsAreRefusedWithoutTheCapabilityOrWhilePlaying) {
    auto dev = SoundDevice::openOffline();
    auto events = std::make_shared<EventSet>(1);
    auto plain = dev->createBuffer({0, 400, outputFormat()});
    // This buffer was created without kBufferPositionNotify.
    EXPECT_FALSE(plain->setNotifications({{0, events, 0}}));
    auto buf = dev->createBuffer({kBufferPositionNotify, 400, outputFormat()});
    // Offset 400 equals the buffer size, one past the last byte.
    EXPECT_FALSE(buf->setNotifications({{400, events, 0}})) << "offset past the end";
    EXPECT_FALSE(buf->setNotifications({{0, events, 1}})) << "no such event";
    EXPECT_FALSE(buf->setNotifications({{0, nullptr, 0}}));
    buf->play(true);
    // Notifications cannot change while the buffer plays, but they can again after stop().
    EXPECT_FALSE(buf->setNotifications({{0, events, 0}}));
    buf->stop();
    EXPECT_TRUE(buf->setNotifications({{0, events, 0}}));
    EXPECT_TRUE(buf->setNotifications({})) << "an empty list removes them";
}

TEST(SoundMixer, SumsPlayingBuffersAndClips) {
    struct Case { int16_t a, b; int16_t expected; };
    const Case cases[] = {
        {10000, 5000, 15000}, {20000, 20000, 32767}, {-20000, -20000, -32768}, {-32768, 32767, -1},
    };
    for (const Case& c : cases) {
        auto dev = SoundDevice::openOffline();
        auto a = constantBuffer(*dev, 64, c.a);
        auto b = constantBuffer(*dev, 64, c.b);
        a->play(true);
        b->play(true);
        auto out = render(*dev, 16);
        EXPECT_EQ(out[0], c.expected) << c.a << " + " << c.b;
        // Index 31 is the right sample of frame 15, the last of the 16 rendered frames.
        EXPECT_EQ(out[31], c.expected);
    }
}

TEST(SoundMixer, ResamplesOtherRatesAndFormats) {
    struct Case { const char* what; WaveFormat format; };
    const Case cases[] = {
        {"8-bit mono 22050", pcm(1, 22050, 8)},
        {"16-bit mono 11025", pcm(1, 11025, 16)},
        {"16-bit stereo 48000", pcm(2, 48000, 16)},
        {"8-bit stereo 8000", pcm(2, 8000, 8)},
    };
    for (const Case& c : cases) {
        // 0.2 s of a 441 Hz sine at half scale.
        const uint32_t frames = c.format.samplesPerSec / 5;
        auto dev = SoundDevice::openOffline();
        auto buf = dev->createBuffer({0, frames * c.format.blockAlign, c.format});
        ASSERT_NE(buf, nullptr) << c.what;
        uint8_t* p = buf->lock(0, frames * c.format.blockAlign);
        for (uint32_t i = 0; i < frames; ++i) {
            const double s = 0.5 * std::sin(2 * M_PI * 441.0 * i / c.format.samplesPerSec);
            for (int ch = 0; ch < c.format.channels; ++ch) {
                // A channel's sample sits at the frame's offset plus the channel index times the
                // bytes per sample.
                uint8_t* q = p + i * c.format.blockAlign + ch * c.format.bitsPerSample / 8;
                if (c.format.bitsPerSample == 8) {
                    // 8-bit PCM is unsigned with 128 as silence, while 16-bit is signed and
                    // little-endian.
                    q[0] = static_cast<uint8_t>(std::lround(128 + 127 * s));
                } else {
                    const int16_t v = static_cast<int16_t>(std::lround(32767 * s));
                    q[0] = static_cast<uint8_t>(v & 0xFF);
                    q[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
                }
            }
        }
        buf->unlock();
        buf->play(false);
        // Half a second of output is more than the 0.2 s buffer, so the end of playback shows as
        // trailing zeros.
        auto out = render(*dev, kOutputRate / 2);
        // Duration: 0.2 s at the output rate, whatever the buffer's own rate.
        int lastSound = -1;
        int crossings = 0;
        double peak = 0;
        for (int i = 0; i < kOutputRate / 2; ++i) {
            ASSERT_EQ(out[2 * i], out[2 * i + 1]) << c.what << ": mono goes to both sides";
            if (out[2 * i] != 0) lastSound = i;
            // This counts sign changes between consecutive left samples.
            if (i > 0 && (out[2 * i - 2] < 0) != (out[2 * i] < 0)) ++crossings;
            peak = std::max(peak, std::abs(static_cast<double>(out[2 * i])));
        }
        // The last non-zero sample should sit near frame kOutputRate / 5, where 0.2 s ends at the
        // output rate.
        EXPECT_NEAR(lastSound, kOutputRate / 5, 3) << c.what;
        // 441 Hz for 0.2 s: about 176 sign changes; a wrong step changes the pitch.
        EXPECT_NEAR(crossings, 176, 4) << c.what;
        // A half-scale sine peaks near 16384 whatever the source's bit depth.
        EXPECT_NEAR(peak, 16384, 600) << c.what;
        EXPECT_FALSE(buf->isPlaying());
    }
}

TEST(SoundMixer, DestroyedBuffersLeaveTheMix) {
    auto dev = SoundDevice::openOffline();
    auto a = constantBuffer(*dev, 64, 1000);
    auto b = constantBuffer(*dev, 64, 2000);
    a->play(true);
    b->play(true);
    EXPECT_EQ(render(*dev, 4)[0], 3000);
    // Destroying a takes it out of the mix, leaving only b's 2000.
    a.reset();
    EXPECT_EQ(render(*dev, 4)[0], 2000);
}

TEST(SoundEvents, WaitAnyReturnsTheLowestSignalledEvent) {
    EventSet events(3);
    // With no event set, waitAny with a limit returns -1.
    EXPECT_EQ(events.waitAny(10), -1);
    events.set(2);
    events.set(1);
    // With events 1 and 2 both set, the lower index is returned.
    EXPECT_EQ(events.waitAny(), 1);
    events.reset(1);
    EXPECT_EQ(events.waitAny(), 2) << "manual reset: stays signalled until reset";
    events.reset(2);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        events.set(0);
    });
    // The call returns once the other thread sets event 0, about 20 ms later.
    EXPECT_EQ(events.waitAny(), 0);
    setter.join();
}

// ---- The SDL stream ----

TEST(SoundDeviceSdl, NoAudioDeviceGivesNoDevice) {
    EnvGuard driver("SDL_AUDIODRIVER", "no-such-driver");
    // SDL cannot open an unknown driver, so open() returns null instead of a device.
    EXPECT_EQ(SoundDevice::open(), nullptr);
}

TEST(SoundDeviceSdl, DummyDriverPlaysInRealTime) {
    EnvGuard driver("SDL_AUDIODRIVER", "dummy");
    auto dev = SoundDevice::open();
    ASSERT_NE(dev, nullptr);
    EXPECT_FALSE(dev->isOffline());
    EXPECT_TRUE(dev->setCooperativeLevel(CooperativeLevel::Exclusive));
    auto primary = dev->createPrimaryBuffer();
    EXPECT_TRUE(primary->setFormat(outputFormat()));
    // Three channels are refused, and the primary buffer keeps the 44100 Hz format set before.
    EXPECT_FALSE(primary->setFormat(pcm(3, 44100, 16)));
    EXPECT_EQ(primary->format().samplesPerSec, 44100u);
    int16_t unused[4];
    EXPECT_FALSE(dev->render(unused, 2)) << "a live device is mixed by its own thread";

    auto buf = constantBuffer(*dev, kOutputRate, 100);
    buf->play(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // This polls for up to 5 seconds until the audio thread advances the cursor.
    while (buf->position() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(buf->position(), 0u) << "the audio thread moves the cursor";
}

TEST(SoundDeviceSdl, DiskDriverWritesTheMix) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("sound-device-" + std::to_string(getpid()) + ".raw")).string();
    EnvGuard driver("SDL_AUDIODRIVER", "disk");
    EnvGuard out("SDL_DISKAUDIOFILE", file.c_str());
    // The disk driver writes the mix to SDL_DISKAUDIOFILE, and a delay of 0 stops it from pausing
    // between buffers.
    EnvGuard delay("SDL_DISKAUDIODELAY", "0");
    std::vector<int16_t> ramp(3000);
    // The ramp rises by 10 from -15000, so its first sample is non-zero and marks where it starts
    // in the file.
    for (int i = 0; i < 3000; ++i) ramp[i] = static_cast<int16_t>(i * 10 - 15000);
    {
        // The device is destroyed at the end of this block, before the file is read.
        auto dev = SoundDevice::open();
        ASSERT_NE(dev, nullptr);
        auto buf = dev->createBuffer({0, 3000 * 4, outputFormat()});
        writeFrames(*buf, 0, ramp);
        buf->play(false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (buf->isPlaying() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(buf->isPlaying());
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // Leading zeros are silence written before the buffer played. The first non-zero sample is the
    // ramp's frame 0, -15000.
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0) ++first;
    ASSERT_LE(first + 6000, samples.size()) << "the ramp is in the output";
    // After the first ramp sample, left samples sit at even offsets.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(samples[first + 2 * i], ramp[i]) << "frame " << i;
    // Everything after the 6000 ramp samples must be zero, showing the one-shot buffer did not
    // play again.
    for (size_t i = first + 6000; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << "played once";
}
