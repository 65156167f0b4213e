/*
 * Parses score text into a Score in two stages. parseInto reads lines, strips comments, handles
 * the directives and gathers each voice's options and tokens into a VoiceSpec. buildVoice then
 * expands repeat groups and turns the tokens into notes, with addChord voicing chord symbols.
 * Voice lengths are checked against each other, and fill voices are repeated up to the track's
 * length. Every error is thrown as ParseError through fail and caught only in parseScore.
 */
#include "tools/musicgen/score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace musicgen {

namespace {

// A token keeps the score line it came from, so errors raised after expansion still point at the
// right line.
struct Token {
  std::string text;
  int line;
};

const char* const kInstruments[] = {"flute", "pluck", "marimba", "pad", "bass", "bell",
                                    "strings", "brass", "harpsi", "ocarina", "kit"};

// Thrown inside the parser and turned into the error text at the top.
struct ParseError {
  int line;
  std::string message;
};

[[noreturn]] void fail(int line, const std::string& message) { throw ParseError{line, message}; }

double parseNumber(const std::string& s, int line, const std::string& what) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // The whole string must be a finite number: trailing text, an empty string, inf or nan all fail.
  if (s.empty() || *end != '\0' || !std::isfinite(v)) fail(line, "bad " + what + " '" + s + "'");
  return v;
}

// A letter gives the base length and each following '.' or 't' scales it, e.g. "q." is 1.5 beats
// and "et" is 0.5 × 2/3 = 1/3 beat; any other first character hands the whole string to
// parseNumber, and the result must lie in (0, 64].
double parseDuration(const std::string& s, int line) {
  if (s.empty()) fail(line, "missing duration");
  double beats = 0;
  size_t i = 1;
  switch (s[0]) {
    case 'w': beats = 4; break;
    case 'h': beats = 2; break;
    case 'q': beats = 1; break;
    case 'e': beats = 0.5; break;
    case 's': beats = 0.25; break;
    default:
      beats = parseNumber(s, line, "duration");
      i = s.size();
  }
  for (; i < s.size(); ++i) {
    if (s[i] == '.') beats *= 1.5;
    else if (s[i] == 't') beats *= 2.0 / 3.0;
    else fail(line, "bad duration '" + s + "'");
  }
  if (beats <= 0 || beats > 64) fail(line, "bad duration '" + s + "'");
  return beats;
}

// Pitch class of a letter with its accidental; `pos` moves past what was read.
int parsePitchClass(const std::string& s, size_t& pos, int line) {
  // Semitones above C for the letters a to g, indexed from the letter; a flat on c wraps round,
  // e.g. "cb" is -1 + 12 = 11.
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (pos >= s.size() || s[pos] < 'a' || s[pos] > 'g') {
    if (pos < s.size() && s[pos] >= 'A' && s[pos] <= 'G') {
      // Chord symbols are written with capitals.
      int pc = base[s[pos] - 'A'];
      ++pos;
      if (pos < s.size() && s[pos] == '#') { ++pc; ++pos; }
      else if (pos < s.size() && s[pos] == 'b') { --pc; ++pos; }
      return (pc + 12) % 12;
    }
    fail(line, "bad pitch '" + s + "'");
  }
  int pc = base[s[pos] - 'a'];
  ++pos;
  if (pos < s.size() && s[pos] == '#') { ++pc; ++pos; }
  else if (pos < s.size() && s[pos] == 'b') { --pc; ++pos; }
  return (pc + 12) % 12;
}

// "c4", "eb", "f#5": MIDI number, using the voice's octave when none is given.
int parsePitch(const std::string& s, int defaultOctave, int line) {
  size_t pos = 0;
  const int pc = parsePitchClass(s, pos, line);
  int octave = defaultOctave;
  if (pos < s.size()) {
    // Only one digit may follow, so octaves run 0 to 9; the result is 12 × (octave + 1) + pitch
    // class, e.g. c4 → 60, f#5 → 78, and eb with the default octave 4 → 63.
    if (!std::isdigit(static_cast<unsigned char>(s[pos])) || pos + 1 != s.size()) fail(line, "bad pitch '" + s + "'");
    octave = s[pos] - '0';
  }
  return 12 * (octave + 1) + pc;
}

// Intervals above the root for a chord quality.
std::vector<int> chordIntervals(const std::string& quality, int line) {
  static const std::map<std::string, std::vector<int>> table = {
      {"", {0, 4, 7}},         {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},   {"maj7", {0, 4, 7, 11}},
      {"m7", {0, 3, 7, 10}},   {"sus4", {0, 5, 7}},      {"sus2", {0, 2, 7}},    {"dim", {0, 3, 6}},
      {"aug", {0, 4, 8}},      {"6", {0, 4, 7, 9}},      {"m6", {0, 3, 7, 9}},   {"add9", {0, 4, 7, 14}}};
  const auto it = table.find(quality);
  if (it == table.end()) fail(line, "unknown chord quality '" + quality + "'");
  return it->second;
}

Drum drumFor(const std::string& s) {
  if (s == "k") return Drum::Kick;
  if (s == "s") return Drum::Snare;
  if (s == "h") return Drum::HatClosed;
  if (s == "o") return Drum::HatOpen;
  if (s == "t") return Drum::Tick;
  if (s == "c") return Drum::Clap;
  return Drum::None;
}

// Parse-time settings of one voice: octave, style, step and fill shape its notes but are not kept
// in the Voice; tokens hold its music until buildVoice runs, and line is the voice line used in
// error messages.
struct VoiceSpec {
  Voice voice;
  int octave = 4;
  std::string style = "notes";
  double step = 0.5;
  bool fill = false;
  std::vector<Token> tokens;
  int line = 0;
};

// Limits that keep a mistyped score from asking for endless memory.
constexpr size_t kMaxTokens = 200000;
constexpr double kMaxSeconds = 600;

// Expands { ... }*N groups into a flat token list.
std::vector<Token> expandGroups(const std::vector<Token>& in) {
  // A stack of token lists: '{' opens a new list, a closing brace pops it and appends it count
  // times to the list below, so groups nest; openLines remembers where each still-open group
  // began.
  std::vector<std::vector<Token>> stack(1);
  std::vector<int> openLines;
  for (const Token& t : in) {
    if (t.text == "{") {
      stack.emplace_back();
      openLines.push_back(t.line);
    } else if (t.text[0] == '}') {
      if (stack.size() < 2) fail(t.line, "'}' without '{'");
      int count = 1;
      if (t.text.size() > 1) {
        if (t.text[1] != '*') fail(t.line, "bad repeat '" + t.text + "'");
        const double n = parseNumber(t.text.substr(2), t.line, "repeat count");
        // The count after '}*' must be a whole number from 1 to 256; a bare '}' repeats once.
        if (n < 1 || n > 256 || n != std::floor(n)) fail(t.line, "bad repeat count '" + t.text + "'");
        count = static_cast<int>(n);
      }
      std::vector<Token> body = std::move(stack.back());
      stack.pop_back();
      openLines.pop_back();
      // The size is checked before copying, so a huge count fails without building the list.
      if (body.size() * count + stack.back().size() > kMaxTokens) fail(t.line, "too many notes after repeating");
      for (int i = 0; i < count; ++i) stack.back().insert(stack.back().end(), body.begin(), body.end());
    } else {
      stack.back().push_back(t);
    }
  }
  if (stack.size() != 1) fail(openLines.back(), "'{' without '}'");
  return stack[0];
}

// Places each chord tone in the octave closest around `centre`, for smooth voicing.
std::vector<int> closeVoicing(int root, const std::vector<int>& intervals, int centre) {
  std::vector<int> tones;
  for (int iv : intervals) {
    // The window [centre - 6, centre + 6) is one octave wide, so every tone lands in it; e.g. Am
    // with centre 66: 69 stays, 72 → 60, 76 → 64, giving {60, 64, 69}.
    int p = root + iv;
    while (p < centre - 6) p += 12;
    while (p >= centre + 6) p -= 12;
    tones.push_back(p);
  }
  std::sort(tones.begin(), tones.end());
  tones.erase(std::unique(tones.begin(), tones.end()), tones.end());
  return tones;
}

void addChord(VoiceSpec& spec, const std::string& symbol, double start, double length, double vel, int line) {
  size_t pos = 0;
  // The symbol after '@' is a root letter, the quality text and an optional '/' bass, e.g. "F/C"
  // gives root 5, quality "" and bass 0.
  const int rootPc = parsePitchClass(symbol, pos, line);
  std::string quality = symbol.substr(pos);
  int bassPc = rootPc;
  const size_t slash = quality.find('/');
  if (slash != std::string::npos) {
    size_t bpos = 0;
    const std::string bass = quality.substr(slash + 1);
    bassPc = parsePitchClass(bass, bpos, line);
    if (bpos != bass.size()) fail(line, "bad bass note in '" + symbol + "'");
    quality = quality.substr(0, slash);
  }
  const std::vector<int> intervals = chordIntervals(quality, line);
  const int octaveC = 12 * (spec.octave + 1);
  std::vector<Note>& out = spec.voice.notes;
  auto emit = [&](double at, double len, int midi) {
    Note n;
    n.start = at;
    n.length = len;
    n.midi = midi;
    n.velocity = vel;
    out.push_back(n);
  };
  // The centre is six semitones above C of the voice's octave, so all chord tones fall between
  // that C and the B above it.
  const std::vector<int> tones = closeVoicing(octaveC + rootPc, intervals, octaveC + 6);
  if (spec.style == "block" || spec.style == "notes") {
    for (int t : tones) emit(start, length, t);
    return;
  }
  std::vector<int> seq;
  if (spec.style == "arp") {
    std::vector<int> up = tones;
    up.push_back(tones.front() + 12);
    seq = up;
    // The arp runs up through the tones and the root an octave higher, then back down without
    // repeating either end, e.g. {57, 60, 64} gives 57 60 64 69 64 60.
    for (size_t i = up.size() - 2; i >= 1; --i) seq.push_back(up[i]);
  } else if (spec.style == "alberti") {
    const int lo = tones.front(), hi = tones.back(), mid = tones[tones.size() / 2];
    seq = {lo, hi, mid, hi};
  } else if (spec.style == "bass") {
    const int bass = octaveC + bassPc;
    int fifth = octaveC + (rootPc + 7) % 12;
    // The fifth is kept above the bass, e.g. F/C at octave 3: bass 48, fifth 48 moves up to 60.
    if (fifth <= bass) fifth += 12;
    seq = {bass, fifth};
  } else {
    // An unknown style is reported only here, when a chord symbol needs one.
    fail(line, "unknown style '" + spec.style + "'");
  }
  size_t k = 0;
  // The pattern advances one entry per step and cycles; the last note is cut to what remains, e.g.
  // length 1.25 with step 0.5 gives 0.5, 0.5 and 0.25.
  for (double at = 0; at < length - 1e-9; at += spec.step, ++k)
    emit(start + at, std::min(spec.step, length - at), seq[k % seq.size()]);
}

void parseVoiceLine(std::istringstream& in, VoiceSpec& spec, int line) {
  std::string name, instrument;
  if (!(in >> name >> instrument)) fail(line, "voice needs a name and an instrument");
  if (std::find(std::begin(kInstruments), std::end(kInstruments), instrument) == std::end(kInstruments))
    fail(line, "unknown instrument '" + instrument + "'");
  spec.voice.name = name;
  spec.voice.instrument = instrument;
  spec.line = line;
  std::string opt;
  while (in >> opt) {
    const size_t eq = opt.find('=');
    if (eq == std::string::npos) fail(line, "bad voice option '" + opt + "'");
    const std::string key = opt.substr(0, eq), value = opt.substr(eq + 1);
    // Options are key=value with no blanks; pan and rev are clamped into range, while oct is only
    // range-checked after all options are read.
    if (key == "vol") spec.voice.volume = parseNumber(value, line, "volume");
    else if (key == "pan") spec.voice.pan = std::clamp(parseNumber(value, line, "pan"), -1.0, 1.0);
    else if (key == "rev") spec.voice.reverbSend = std::clamp(parseNumber(value, line, "reverb send"), 0.0, 1.0);
    else if (key == "oct") spec.octave = static_cast<int>(parseNumber(value, line, "octave"));
    else if (key == "style") spec.style = value;
    else if (key == "step") spec.step = parseDuration(value, line);
    else if (key == "fill") spec.fill = parseNumber(value, line, "fill") != 0;
    else fail(line, "unknown voice option '" + key + "'");
  }
  if (spec.octave < 0 || spec.octave > 8) fail(line, "octave out of range");
}

// Turns a voice's tokens into notes; returns its length in beats.
double buildVoice(VoiceSpec& spec, int beatsPerBar) {
  const bool kit = spec.voice.instrument == "kit";
  double pos = 0, barStart = 0;
  int bar = 1;
  for (const Token& tok : expandGroups(spec.tokens)) {
    if (tok.text == "|") {
      // Only a non-empty bar is checked, so a leading '|' or two in a row are not counted as bars;
      // the 1e-6 allowance absorbs rounding from dotted and triplet lengths.
      if (pos - barStart > 1e-6) {
        if (std::fabs(pos - barStart - beatsPerBar) > 1e-6) {
          std::ostringstream m;
          m << "bar " << bar << " of voice " << spec.voice.name << " has " << (pos - barStart) << " beats, not "
            << beatsPerBar;
          fail(tok.line, m.str());
        }
        ++bar;
      }
      barStart = pos;
      continue;
    }
    std::string text = tok.text;
    double vel = 1.0;
    // A trailing '!' accents the token with velocity 1.35 and is removed before the duration is
    // read.
    if (text.back() == '!') {
      vel = 1.35;
      text.pop_back();
    }
    // The last ':' separates what is played from the duration, so a token with no ':' or only a
    // leading one is an error.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) fail(tok.line, "'" + tok.text + "' needs ':' and a duration");
    const std::string what = text.substr(0, colon);
    const double len = parseDuration(text.substr(colon + 1), tok.line);
    if (what == "r") {
      pos += len;
      continue;
    }
    // In a kit voice every token that is not a rest is read as a drum, so chords and pitches there
    // fail as unknown drums.
    if (kit) {
      const Drum d = drumFor(what);
      if (d == Drum::None) fail(tok.line, "unknown drum '" + what + "'");
      Note n;
      n.start = pos;
      n.length = len;
      n.drum = d;
      n.velocity = vel;
      spec.voice.notes.push_back(n);
    } else if (what[0] == '@') {
      addChord(spec, what.substr(1), pos, len, vel, tok.line);
    } else if (what[0] == '[') {
      if (what.back() != ']') fail(tok.line, "unclosed '[' in '" + tok.text + "'");
      std::istringstream parts(what.substr(1, what.size() - 2));
      std::string p;
      bool any = false;
      while (parts >> p) {
        Note n;
        n.start = pos;
        n.length = len;
        n.midi = parsePitch(p, spec.octave, tok.line);
        n.velocity = vel;
        spec.voice.notes.push_back(n);
        any = true;
      }
      if (!any) fail(tok.line, "empty chord");
    } else {
      Note n;
      n.start = pos;
      n.length = len;
      n.midi = parsePitch(what, spec.octave, tok.line);
      n.velocity = vel;
      spec.voice.notes.push_back(n);
    }
    pos += len;
  }
  return pos;
}

// Splits a music line into tokens; "[c4 e4 g4]:w" stays one token.
void tokenize(const std::string& text, int line, std::vector<Token>& out) {
  size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    if (text[i] == '[') {
      // A '[' jumps to its matching ']' first, so the blanks inside a chord stay in the token;
      // scanning then continues to the next blank.
      j = text.find(']', i);
      if (j == std::string::npos) fail(line, "unclosed '['");
    }
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    out.push_back({text.substr(i, j - i), line});
    i = j;
  }
}

// A '#' at the start of a line or after a blank starts a comment; one right
// after a letter is a sharp ("c#5", "@F#m").
std::string stripComment(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) return line.substr(0, i);
  return line;
}

void parseInto(const std::string& text, Score& score) {
  std::vector<VoiceSpec> specs;
  std::istringstream lines(text);
  std::string raw;
  int line = 0;
  while (std::getline(lines, raw)) {
    ++line;
    const std::string content = stripComment(raw);
    std::istringstream in(content);
    std::string word;
    if (!(in >> word)) continue;
    if (word == "title") {
      std::getline(in >> std::ws, score.title);
    } else if (word == "tempo") {
      std::string v;
      in >> v;
      score.tempo = parseNumber(v, line, "tempo");
      if (score.tempo < 20 || score.tempo > 400) fail(line, "tempo out of range");
    } else if (word == "beats") {
      std::string v;
      in >> v;
      const double b = parseNumber(v, line, "beats");
      if (b < 1 || b > 16 || b != std::floor(b)) fail(line, "beats out of range");
      score.beatsPerBar = static_cast<int>(b);
    } else if (word == "reverb") {
      std::string v;
      in >> v;
      score.reverb = std::clamp(parseNumber(v, line, "reverb"), 0.0, 1.0);
    } else if (word == "voice") {
      specs.emplace_back();
      parseVoiceLine(in, specs.back(), line);
    } else {
      if (specs.empty()) fail(line, "music before the first voice line");
      tokenize(content, line, specs.back().tokens);
    }
  }
  if (specs.empty()) fail(line, "no voices");
  std::vector<double> lengths;
  double longest = 0, longestFill = 0;
  for (VoiceSpec& s : specs) {
    lengths.push_back(buildVoice(s, score.beatsPerBar));
    if (lengths.back() <= 0) fail(s.line, "voice " + s.voice.name + " has no music");
    (s.fill ? longestFill : longest) = std::max(s.fill ? longestFill : longest, lengths.back());
  }
  score.lengthBeats = longest > 0 ? longest : longestFill;
  // The limit is checked in seconds, e.g. at tempo 120 (0.5 s a beat) it allows 1200 beats.
  if (score.lengthBeats * 60.0 / score.tempo > kMaxSeconds) fail(line, "track longer than ten minutes");
  for (size_t i = 0; i < specs.size(); ++i) {
    VoiceSpec& s = specs[i];
    if (s.fill) {
      // Repeat the pattern up to the track's length, cutting the last pass.
      const std::vector<Note> pattern = s.voice.notes;
      // Copies start one pattern length later and repeat up to the track's end; e.g. a 4-beat
      // pattern in a 10-beat track is copied at beats 4 and 8, dropping notes that start at beat
      // 10 or later and shortening those that run past it.
      for (double offset = lengths[i]; offset < score.lengthBeats - 1e-9; offset += lengths[i])
        for (Note n : pattern) {
          n.start += offset;
          // The break relies on the pattern's notes being in order of start, which buildVoice
          // produces.
          if (n.start >= score.lengthBeats - 1e-9) break;
          n.length = std::min(n.length, score.lengthBeats - n.start);
          s.voice.notes.push_back(n);
        }
    } else if (std::fabs(lengths[i] - score.lengthBeats) > 1e-6) {
      std::ostringstream m;
      m << "voice " << s.voice.name << " lasts " << lengths[i] << " beats, the track " << score.lengthBeats;
      fail(s.line, m.str());
    }
    score.voices.push_back(std::move(s.voice));
  }
}

}  // namespace

bool parseScore(const std::string& text, Score& score, std::string& error) {
  // The score is reset before parsing and again on failure, so a failed call leaves no partial
  // result.
  score = Score{};
  try {
    parseInto(text, score);
  } catch (const ParseError& e) {
    error = "line " + std::to_string(e.line) + ": " + e.message;
    score = Score{};
    return false;
  }
  return true;
}

}  // namespace musicgen
