/*
 * Renders a Score into stereo float samples that loop without a seam. renderScore renders each
 * note with renderDrum for drum hits or renderPitched for pitched instruments, then mixes it into
 * left, right and a mono reverb send using the voice's pan and volume; sound running past the end
 * wraps to the start. addRoom then adds reverb from the send, and the mix is scaled so that its
 * peak is 0.89. All noise comes from seeded generators, so the same score always gives the same
 * samples.
 */
#include "tools/musicgen/synth.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdint>

namespace musicgen {

namespace {

constexpr double kTau = 6.283185307179586;

// Deterministic white noise (a fixed-seed linear congruential generator).
struct Noise {
  uint32_t state;
  // The seed is scrambled once before use; renderScore gives each note its own seed.
  explicit Noise(uint32_t seed) : state(seed * 747796405u + 2891336453u) {}
  double next() {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits of the state, 0 to 16777215, divided by 2^23 and shifted down by 1 give a
    // value in [-1, 1).
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

// Band-limited correction for the saw's jump (polyBLEP), so high notes do not alias.
double polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

struct Saw {
  double phase = 0;
  double next(double freq, double rate) {
    // dt is the phase step per sample, e.g. 440 Hz at 44100 Hz is about 0.00998; the raw ramp
    // 2·phase - 1 runs from -1 to 1.
    const double dt = freq / rate;
    const double v = 2.0 * phase - 1.0 - polyBlep(phase, dt);
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    return v;
  }
};

struct OnePole {
  double z = 0;
  double lowpass(double x, double cutoff, double rate) {
    const double a = 1.0 - std::exp(-kTau * cutoff / rate);
    z += a * (x - z);
    return z;
  }
};

// Attack-release shape of a held note: linear attack, level 1 while held,
// linear release after the note's end.
double arEnvelope(double t, double held, double attack, double release) {
  // E.g. attack 0.05, held 1, release 0.12: 0.5 at t = 0.025 s, 1 up to t = 1, 0.5 at t = 1.06 and
  // 0 from t = 1.12.
  double e = attack > 0 ? std::min(1.0, t / attack) : 1.0;
  if (t > held) e *= std::max(0.0, 1.0 - (t - held) / release);
  return e;
}

// Note 69 gives 440 Hz, and each semitone multiplies by 2^(1/12), so 60 gives about 261.6 Hz.
double midiHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Karplus-Strong plucked string; `bright` 0..1 keeps more of the attack's edge.
std::vector<float> pluck(double freq, double held, double rate, Noise& noise, double bright, double sustain) {
  const double ring = std::min(held + 0.6, 2.5);
  const size_t n = static_cast<size_t>(ring * rate);
  // The delay line is one period long, rounded and at least 2 samples, e.g. 440 Hz at 44100 Hz
  // gives round(100.23) = 100.
  const size_t period = std::max<size_t>(2, static_cast<size_t>(rate / freq + 0.5));
  std::vector<double> line(period);
  double prev = 0;
  for (double& v : line) {
    const double x = noise.next();
    // Each slot mixes raw noise with a running average of it, so a low bright gives a softer
    // start.
    v = bright * x + (1.0 - bright) * (prev = 0.5 * (prev + x));
  }
  std::vector<float> out(n);
  size_t idx = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = i / rate;
    const size_t nextIdx = (idx + 1) % period;
    const double v = line[idx];
    // Each pass averages neighbouring samples and scales by sustain, so the tone loses high
    // partials and fades over the ring time.
    line[idx] = sustain * 0.5 * (line[idx] + line[nextIdx]);
    idx = nextIdx;
    // After the held time the sound fades linearly over 0.25 s; the first 2 ms fade in.
    const double damp = t > held ? std::max(0.0, 1.0 - (t - held) / 0.25) : 1.0;
    out[i] = static_cast<float>(v * damp * std::min(1.0, t / 0.002));
  }
  return out;
}

// The pitched instruments, named once per note so that the sample loop below
// branches on a number rather than comparing names.
enum class Timbre { Other, Flute, Ocarina, Marimba, Bell, Pad, Strings, Brass, Bass };

Timbre timbreOf(const std::string& inst) {
  static const std::pair<const char*, Timbre> kNames[] = {
      {"flute", Timbre::Flute}, {"ocarina", Timbre::Ocarina}, {"marimba", Timbre::Marimba}, {"bell", Timbre::Bell},
      {"pad", Timbre::Pad},     {"strings", Timbre::Strings}, {"brass", Timbre::Brass},     {"bass", Timbre::Bass}};
  for (const auto& [name, timbre] : kNames)
    if (inst == name) return timbre;
  // Other yields a silent buffer in renderPitched, because no branch of its sample loop matches
  // it.
  return Timbre::Other;
}

std::vector<float> renderPitched(const std::string& inst, double freq, double held, double rate, Noise& noise) {
  // pluck and harpsi use the Karplus-Strong path; harpsi adds a second string an octave up.
  if (inst == "pluck") return pluck(freq, held, rate, noise, 0.2, 0.996);
  if (inst == "harpsi") {
    std::vector<float> a = pluck(freq, held, rate, noise, 0.9, 0.998);
    const std::vector<float> b = pluck(freq * 2, held, rate, noise, 0.9, 0.997);
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] = 0.7f * a[i] + 0.35f * b[i];
    return a;
  }
  const Timbre timbre = timbreOf(inst);
  const bool windy = timbre == Timbre::Flute || timbre == Timbre::Ocarina;
  double release = 0.1, length = held;
  // Marimba and bell ring past the note's end up to a cap, e.g. a 0.2 s marimba note renders 0.8 s
  // plus 0.1 s of release.
  if (timbre == Timbre::Marimba) length = std::min(held + 0.6, 1.6);
  else if (timbre == Timbre::Bell) length = std::min(held + 1.8, 3.0);
  else if (timbre == Timbre::Pad) release = 0.7;
  else if (timbre == Timbre::Strings) release = 0.35;
  else if (windy) release = 0.12;
  else if (timbre == Timbre::Bass) release = 0.06;
  const size_t n = static_cast<size_t>((length + release) * rate);
  std::vector<float> out(n);
  Saw s1, s2, s3;
  OnePole lp, lp2;
  double ph = 0, ph2 = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = i / rate;
    double v = 0;
    if (windy) {
      // The vibrato depth ramps from zero at 0.15 s to full at 0.45 s.
      const double vib = 1.0 + 0.005 * std::sin(kTau * 5.2 * t) * std::min(1.0, std::max(0.0, t - 0.15) / 0.3);
      ph += kTau * freq * vib / rate;
      v = timbre == Timbre::Flute ? std::sin(ph) + 0.22 * std::sin(2 * ph) + 0.07 * std::sin(3 * ph)
                          : std::sin(ph) + 0.12 * std::sin(3 * ph) + 0.04 * std::sin(5 * ph);
      v += 0.03 * lp.lowpass(noise.next(), 3000, rate);  // breath
      v *= arEnvelope(t, held, timbre == Timbre::Flute ? 0.05 : 0.02, release);
    } else if (timbre == Timbre::Marimba) {
      ph += kTau * freq / rate;
      v = (std::sin(ph) + 0.3 * std::sin(3.93 * ph) * std::exp(-t * 18) + 0.1 * std::sin(9.2 * ph) * std::exp(-t * 40)) *
          std::exp(-t * 3.2) * std::min(1.0, t / 0.002);
      // Marimba and bell decay on their own; this extra fade begins only after length, the
      // extended ring time.
      if (t > length) v *= std::max(0.0, 1.0 - (t - length) / release);
    } else if (timbre == Timbre::Bell) {
      ph += kTau * freq / rate;
      ph2 += kTau * freq * 4.0 / rate;
      v = std::sin(ph + 1.4 * std::exp(-t * 5) * std::sin(ph2)) * std::exp(-t * 2.2) * std::min(1.0, t / 0.003);
      if (t > length) v *= std::max(0.0, 1.0 - (t - length) / release);
    } else if (timbre == Timbre::Pad) {
      // Two saws detuned by ±0.4 % and one an octave down pass through two lowpasses in series.
      const double raw = s1.next(freq * 0.996, rate) + s2.next(freq * 1.004, rate) + 0.6 * s3.next(freq * 0.5, rate);
      v = 0.45 * lp2.lowpass(lp.lowpass(raw, 1400, rate), 1400, rate) * arEnvelope(t, held, 0.35, release);
    } else if (timbre == Timbre::Strings) {
      const double vib = 1.0 + 0.004 * std::sin(kTau * 5.5 * t);
      const double raw = s1.next(freq * vib * 0.998, rate) + s2.next(freq * vib * 1.002, rate);
      v = 0.55 * lp2.lowpass(lp.lowpass(raw, 2600, rate), 3200, rate) * arEnvelope(t, held, 0.12, release);
    } else if (timbre == Timbre::Brass) {
      // The cutoff rises from 500 Hz to about 2950 Hz over 70 ms, then settles toward 2320 Hz as
      // the exponential decays.
      const double cutoff = 500 + 2600 * std::min(1.0, t / 0.07) * (0.7 + 0.3 * std::exp(-t * 3));
      const double raw = s1.next(freq, rate) + 0.5 * s2.next(freq * 1.003, rate);
      v = 0.6 * lp2.lowpass(lp.lowpass(raw, cutoff, rate), cutoff * 1.5, rate) * arEnvelope(t, held, 0.03, release);
    } else if (timbre == Timbre::Bass) {
      ph += kTau * freq / rate;
      const double tri = 2.0 / 3.14159265 * std::asin(std::sin(ph));
      v = (0.7 * std::sin(ph) + 0.5 * tri) * (0.75 + 0.25 * std::exp(-t * 8)) * arEnvelope(t, held, 0.006, release);
    }
    out[i] = static_cast<float>(v);
  }
  return out;
}

std::vector<float> renderDrum(Drum d, double rate, Noise& noise) {
  // Kick and open hat last 0.4 s, snare and clap 0.3 s, and closed hat and tick 0.08 s.
  const double length = d == Drum::HatOpen ? 0.4 : d == Drum::Kick ? 0.4 : d == Drum::Snare || d == Drum::Clap ? 0.3 : 0.08;
  const size_t n = static_cast<size_t>(length * rate);
  std::vector<float> out(n);
  OnePole lp, hp;
  double ph = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = i / rate;
    double v = 0;
    switch (d) {
      case Drum::Kick: {
        const double f = 45 + 110 * std::exp(-t * 30);
        ph += kTau * f / rate;
        v = std::sin(ph) * std::exp(-t * 9) * std::min(1.0, t / 0.001);
        break;
      }
      case Drum::Snare: {
        ph += kTau * 190 / rate;
        const double x = noise.next();
        const double high = x - hp.lowpass(x, 1500, rate);
        v = 0.55 * high * std::exp(-t * 16) + 0.5 * std::sin(ph) * std::exp(-t * 28);
        break;
      }
      case Drum::HatClosed:
      case Drum::HatOpen: {
        const double x = noise.next();
        const double high = x - hp.lowpass(x, 7000, rate);
        v = 0.5 * high * std::exp(-t * (d == Drum::HatOpen ? 8.0 : 55.0));
        break;
      }
      case Drum::Tick: {
        ph += kTau * 1400 / rate;
        v = (std::sin(ph) + 0.4 * std::sin(1.6 * ph)) * std::exp(-t * 60);
        break;
      }
      case Drum::Clap: {
        const double x = noise.next();
        const double band = lp.lowpass(x - hp.lowpass(x, 900, rate), 2500, rate);
        // Three 10 ms bursts fill the first 30 ms, followed by one exponential tail.
        const double bursts = t < 0.03 ? std::exp(-std::fmod(t, 0.01) * 250) : std::exp(-(t - 0.03) * 14);
        v = 1.6 * band * bursts;
        break;
      }
      case Drum::None: break;
    }
    out[i] = static_cast<float>(v);
  }
  return out;
}

// A small stereo room (parallel damped combs into serial all-passes), run
// twice over the loop so that its state at the seam matches itself.
void addRoom(const std::vector<float>& send, double amount, double rate, std::vector<float>& left,
             std::vector<float>& right) {
  if (amount <= 0) return;
  // Delay lengths are in samples at 44100 Hz and are scaled to the actual rate; the right
  // channel's lines are 23 samples longer, so the two sides differ.
  const int combBase[4] = {1116, 1188, 1277, 1356};
  const int allBase[2] = {556, 441};
  const double scale = rate / 44100.0;
  for (int ch = 0; ch < 2; ++ch) {
    const int spread = ch == 0 ? 0 : 23;
    std::vector<std::vector<double>> comb(4), all(2);
    std::vector<size_t> ci(4, 0), ai(2, 0);
    std::vector<double> damp(4, 0);
    for (int k = 0; k < 4; ++k) comb[k].assign(static_cast<size_t>((combBase[k] + spread) * scale), 0.0);
    for (int k = 0; k < 2; ++k) all[k].assign(static_cast<size_t>((allBase[k] + spread) * scale), 0.0);
    std::vector<float>& out = ch == 0 ? left : right;
    const size_t n = send.size();
    // The first pass only fills the delay lines and the second writes output, so the tail from the
    // loop's end is already present at its start.
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < n; ++i) {
        const double x = send[i] * 0.12;
        double acc = 0;
        for (int k = 0; k < 4; ++k) {
          const double y = comb[k][ci[k]];
          damp[k] = y * 0.7 + damp[k] * 0.3;
          comb[k][ci[k]] = x + damp[k] * 0.8;
          ci[k] = (ci[k] + 1) % comb[k].size();
          acc += y;
        }
        for (int k = 0; k < 2; ++k) {
          const double b = all[k][ai[k]];
          all[k][ai[k]] = acc + b * 0.5;
          acc = b - acc;
          ai[k] = (ai[k] + 1) % all[k].size();
        }
        if (pass == 1) out[i] += static_cast<float>(acc * amount);
      }
    }
  }
}

}  // namespace

Audio renderScore(const Score& score, int rate) {
  Audio a;
  a.rate = rate;
  const double secondsPerBeat = 60.0 / score.tempo;
  // Loop length in samples, e.g. 64 beats at tempo 120 is 32 s, or 1411200 samples at 44100 Hz.
  const size_t length = static_cast<size_t>(std::llround(score.lengthBeats * secondsPerBeat * rate));
  a.left.assign(length, 0.0f);
  a.right.assign(length, 0.0f);
  // An empty track returns here, so the modulo by length below never sees zero.
  if (length == 0) return a;
  std::vector<float> send(length, 0.0f);
  uint32_t seed = 1;
  for (const Voice& v : score.voices) {
    // Pan -1..1 maps to an angle of 0..π/2; with the √2 factor, a centred voice gets gain equal to
    // its volume on both sides, and pan -1 gives √2·volume on the left only.
    const double panAngle = (v.pan + 1.0) * 0.25 * 3.14159265358979;  // equal-power pan
    const double gl = std::cos(panAngle) * 1.41421356 * v.volume, gr = std::sin(panAngle) * 1.41421356 * v.volume;
    for (const Note& note : v.notes) {
      // Each note takes the next seed, so the noise differs between notes yet every run is
      // identical.
      Noise noise(seed++);
      const double held = note.length * secondsPerBeat;
      const std::vector<float> sound = note.drum != Drum::None
                                           ? renderDrum(note.drum, rate, noise)
                                           : renderPitched(v.instrument, midiHz(note.midi), held, rate, noise);
      const size_t start = static_cast<size_t>(std::llround(note.start * secondsPerBeat * rate)) % length;
      for (size_t i = 0; i < sound.size(); ++i) {
        const size_t at = (start + i) % length;  // tails wrap round to the loop's start
        const double s = sound[i] * note.velocity;
        a.left[at] += static_cast<float>(s * gl);
        a.right[at] += static_cast<float>(s * gr);
        // The send ignores pan and takes the voice's volume times its reverb share.
        send[at] += static_cast<float>(s * v.volume * v.reverbSend);
      }
    }
  }
  addRoom(send, score.reverb, rate, a.left, a.right);
  float peak = 0;
  // The mix, reverb included, is scaled so that its largest absolute sample is 0.89; a silent mix
  // is left as it is.
  for (size_t i = 0; i < length; ++i) peak = std::max({peak, std::fabs(a.left[i]), std::fabs(a.right[i])});
  if (peak > 0) {
    const float gain = 0.89f / peak;
    for (size_t i = 0; i < length; ++i) {
      a.left[i] *= gain;
      a.right[i] *= gain;
    }
  }
  return a;
}

}  // namespace musicgen
