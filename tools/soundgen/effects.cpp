#include "tools/soundgen/effects.h"

#include <cmath>
#include <cstdint>

namespace soundgen {

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A mono buffer that notes are mixed into, spread to stereo at the end.
struct Mix {
  std::vector<double> mono;
  explicit Mix(double seconds) : mono(static_cast<size_t>(seconds * kRate), 0.0) {}

  // A soft bell tone: a few sine partials with a fast attack and an exponential
  // decay; `glide` bends the pitch by that factor over the note.
  void bell(double start, double length, double hz, double gain, double decay, double glide = 1.0) {
    const size_t s0 = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    double phase = 0;
    for (size_t i = 0; i < n && s0 + i < mono.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double f = hz * std::pow(glide, t / length);
      phase += kTau * f / kRate;
      const double attack = std::min(1.0, t / 0.004);
      const double release = std::min(1.0, (length - t) / 0.01);
      const double env = attack * release * std::exp(-t * decay);
      mono[s0 + i] += gain * env * (std::sin(phase) + 0.35 * std::sin(2 * phase) * std::exp(-t * decay) +
                                    0.12 * std::sin(3 * phase));
    }
  }

  // A reedy, slightly nasal tone with vibrato (the comic "wah" of the game over).
  void wah(double start, double length, double hz, double gain, double vibrato) {
    const size_t s0 = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    double phase = 0;
    for (size_t i = 0; i < n && s0 + i < mono.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double wob = 1.0 + vibrato * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.15);
      phase += kTau * hz * wob / kRate;
      const double attack = std::min(1.0, t / 0.03);
      const double release = std::min(1.0, (length - t) / 0.08);
      // The "wah": brightness opens up after the attack and closes again.
      const double open = 0.3 + 0.7 * std::sin(3.14159 * std::min(1.0, t / length));
      double v = 0;
      for (int k = 1; k <= 7; ++k) v += std::sin(k * phase) * std::pow(open, k - 1) / k;
      mono[s0 + i] += gain * attack * release * v;
    }
  }

  Sound toStereo() const {
    Sound s;
    s.rate = kRate;
    s.channels = 2;
    s.samples.reserve(mono.size() * 2);
    for (double v : mono) {
      s.samples.push_back(static_cast<float>(v));
      s.samples.push_back(static_cast<float>(v));
    }
    return s;
  }
};

}  // namespace

std::vector<NamedSound> menuSounds() {
  std::vector<NamedSound> out;
  {
    Mix m(0.09);  // a small upward "pip"
    m.bell(0.0, 0.09, noteHz(84), 0.35, 45, 1.25);
    out.push_back({"Select.wav", m.toStereo()});
  }
  {
    Mix m(0.42);  // two bright notes going up: yes!
    m.bell(0.0, 0.14, noteHz(79), 0.3, 18);
    m.bell(0.09, 0.33, noteHz(86), 0.32, 10);
    m.bell(0.09, 0.33, noteHz(91), 0.1, 14);
    out.push_back({"Enter.wav", m.toStereo()});
  }
  {
    Mix m(0.34);  // two soft notes going down
    m.bell(0.0, 0.14, noteHz(81), 0.28, 20);
    m.bell(0.1, 0.24, noteHz(74), 0.3, 14, 0.97);
    out.push_back({"Back.wav", m.toStereo()});
  }
  {
    Mix m(1.75);  // the sad-trombone "wah wah wah waaah", played for laughs
    m.wah(0.0, 0.3, noteHz(62), 0.22, 0.0);
    m.wah(0.32, 0.3, noteHz(61), 0.22, 0.0);
    m.wah(0.64, 0.3, noteHz(60), 0.22, 0.0);
    m.wah(0.96, 0.78, noteHz(59), 0.24, 0.012);
    out.push_back({"Die.wav", m.toStereo()});
  }
  return out;
}

}  // namespace soundgen
