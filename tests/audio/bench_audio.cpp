// Benchmark (not a test): the mixer's CPU cost per second of audio with eight
// effects and one music stream playing, and the music decoder's throughput.
// Prints its figures; run it by hand: build-*/bin/bench_audio
#include <time.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "game/audio/music_stream.h"
#include "game/audio/ogg_source.h"
#include "game/audio/sound_system.h"
#include "tests/audio/audio_fixtures.h"

namespace {

// Reads the given clock as seconds in a double. This program passes the calling thread's CPU-time
// clock.
double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Ten seconds of a chord with a little noise, so that the codec has work to do.
std::vector<int16_t> musicLikeSignal(double seconds) {
    // The fixed seed gives the same noise, and so the same track, on every run.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.02);
    const size_t frames = static_cast<size_t>(seconds * 44100);
    std::vector<int16_t> out(frames * 2);
    // Five partials, each amplitude-modulated at 0.5 + n Hz. Odd partials are louder on the right
    // and even ones on the left.
    const double notes[] = {220.0, 277.18, 329.63, 440.0, 554.37};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        double l = 0, r = 0;
        for (int n = 0; n < 5; ++n) {
            const double v = 0.12 * std::sin(2 * M_PI * notes[n] * t) * (0.6 + 0.4 * std::sin(2 * M_PI * (0.5 + n) * t));
            l += v * (n % 2 ? 0.7 : 1.0);
            r += v * (n % 2 ? 1.0 : 0.7);
        }
        out[2 * i] = static_cast<int16_t>(std::lround(32767 * (l + noise(random))));
        out[2 * i + 1] = static_cast<int16_t>(std::lround(32767 * (r + noise(random))));
    }
    return out;
}

// One second (rate frames) of a sine at 0.2 amplitude. 8-bit samples are unsigned around 128;
// 16-bit ones are signed little-endian.
std::vector<uint8_t> effectImage(uint16_t channels, uint32_t rate, uint16_t bits, double frequency) {
    const auto format = fixtures::pcmFormat(channels, rate, bits);
    std::vector<uint8_t> samples;
    for (uint32_t i = 0; i < rate; ++i) {
        const double s = 0.2 * std::sin(2 * M_PI * frequency * i / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                samples.push_back(static_cast<uint8_t>(std::lround(128 + 127 * s)));
            } else {
                const int16_t v = static_cast<int16_t>(std::lround(32767 * s));
                samples.push_back(static_cast<uint8_t>(v & 0xFF));
                samples.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
            }
        }
    }
    return fixtures::pcmWave(format, samples);
}

}  // namespace

int main() {
    fixtures::TempDir dir;
    const std::string track = dir.path("bench.ogg");
    const double trackSeconds = 10.0;
    if (!fixtures::writeOgg(track, musicLikeSignal(trackSeconds), 0.5f)) {
        std::fprintf(stderr, "cannot encode the benchmark track\n");
        return 1;
    }
    const long trackBytes = static_cast<long>(fixtures::readFile(track).size());
    // kbit/s is bytes * 8 / seconds / 1000.
    std::printf("track: %.0f s, 44.1 kHz stereo Ogg Vorbis, %ld bytes (%.0f kbit/s)\n", trackSeconds, trackBytes,
                trackBytes * 8 / trackSeconds / 1000);

    // ---- Mixer ----
    {
        uint32_t now = 0;
        // The clock stays at 0, so the timer queue never advances during the benchmark.
        platform::TimerQueue timers([&] { return now; });
        game::SoundSystem system;
        // An offline device produces audio only through explicit render calls, so all mixing runs
        // on this thread and is counted by the thread CPU clock.
        system.setUp(timers, platform::SoundDevice::openOffline());
        system.setEffectVolume(80);
        system.setMusicVolume(80);
        // Eight looping effects in the formats a scene may hold.
        const std::vector<uint8_t> images[] = {
            effectImage(2, 44100, 16, 440), effectImage(2, 44100, 16, 550), effectImage(1, 44100, 16, 660),
            effectImage(1, 22050, 16, 330), effectImage(1, 22050, 8, 880),  effectImage(1, 11025, 8, 220),
            effectImage(2, 48000, 16, 990), effectImage(1, 8000, 8, 300),
        };
        std::vector<std::unique_ptr<game::SoundEffect>> effects;
        for (const auto& image : images) {
            effects.push_back(game::createEffect(system, image.data(), image.size()));
            // Looping keeps every effect sounding for the whole run.
            effects.back()->play(true);
        }
        auto music = game::openMusic(system, track);
        music->start(0);

        const int chunk = 1024;  // frames per mix call, as the SDL stream asks
        const double audioSeconds = 120.0;
        // 120 * 44100 / 1024 truncates to 5167 calls, so the audio actually mixed is recomputed
        // from calls at about 119.98 s.
        const int calls = static_cast<int>(audioSeconds * 44100 / chunk);
        std::vector<int16_t> out(chunk * 2);
        const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < calls; ++i) system.device()->render(out.data(), chunk);
        const double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        const double mixed = static_cast<double>(calls) * chunk / 44100;
        std::printf("mixer: 8 effects + 1 music stream, %.0f s of audio mixed in %.3f s CPU\n", mixed, cpu);
        // The same CPU-per-audio ratio is shown twice: times 1000 as ms per second, and times 100
        // as a percentage of one core.
        std::printf("mixer: %.2f ms CPU per second of audio (%.3f %% of one core)\n", cpu / mixed * 1000,
                    cpu / mixed * 100);
    }

    // ---- Decoder ----
    {
        game::OggSource source;
        source.open(track);
        // Reads in pieces the size of one half of the music stream's buffer.
        std::vector<uint8_t> half(game::MusicStream::kHalfBytes);
        double decodedBytes = 0;
        const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        double cpu = 0;
        // Decodes for about three seconds of CPU time, so the figure is a rate and not a single
        // pass over the track.
        while (cpu < 3.0) {
            int32_t n = source.read(half.data(), static_cast<int32_t>(half.size()));
            decodedBytes += n;
            // A short read marks the end of the track. Its bytes are still counted, and the source
            // restarts to loop.
            if (n < static_cast<int32_t>(half.size())) source.restart();
            cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        }
        // 176400 bytes per second is 44100 frames * 2 channels * 2 bytes.
        const double musicSeconds = decodedBytes / 176400.0;
        std::printf("decoder: %.1f s of music decoded in %.3f s CPU: %.0f s of music per second\n", musicSeconds, cpu,
                    musicSeconds / cpu);
        // Uses 131072 bytes for one half buffer, about 0.74 s of music. Dividing that duration by
        // the seconds of music decoded per CPU second gives its decode time.
        std::printf("decoder: one half buffer (%.2f s of music) takes %.2f ms\n", 131072 / 176400.0,
                    131072 / 176400.0 / (musicSeconds / cpu) * 1000);
    }
    return 0;
}
