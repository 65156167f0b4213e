// Tests of the data generators: the note-score parser, the looping
// synthesiser, WAVE output, the font grid and the colour key of the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "game/audio/wave_image.h"
#include "game/render/font.h"
#include "platform/text/codepage.h"
#include "tools/artgen/canvas.h"
#include "tools/fontgen/glyph_grid.h"
#include "tools/musicgen/score.h"
#include "tools/musicgen/synth.h"
#include "tools/soundgen/wave_out.h"

namespace {

using musicgen::Score;

// Parses and records a non-fatal failure, with the parser's message and the input, if parsing
// fails. It still returns the score, possibly empty, so callers check sizes with ASSERT before
// they index voices or notes.
Score parseOk(const std::string& text) {
  Score s;
  std::string error;
  EXPECT_TRUE(musicgen::parseScore(text, s, error)) << error << "\n" << text;
  return s;
}

TEST(ScoreParser, ReadsPitchesAndDurations) {
  // Each row is a token, its expected MIDI number and its length in beats, consistent with MIDI =
  // 12 × (octave + 1) + semitone: c4 is 12 × 5 = 60 and b3 is 48 + 11 = 59. '#' and 'b' move the
  // pitch one semitone, a trailing '.' multiplies the length by 1.5 (q. = 1.5), a trailing 't' by
  // two-thirds, and a bare number is a length in beats. The octave-less "d" takes the voice's
  // oct=5, giving 62 + 12 = 74.
  const struct {
    const char* token;
    int midi;
    double beats;
  } cases[] = {
      {"c4:q", 60, 1},    {"a4:h", 69, 2},     {"c#4:e", 61, 0.5},  {"eb4:s", 63, 0.25}, {"b3:w", 59, 4},
      {"bb3:q.", 58, 1.5}, {"f#5:e.", 78, 0.75}, {"g4:qt", 67, 2.0 / 3}, {"d:1.5", 74, 1.5},  // oct=5 by default here
  };
  for (const auto& c : cases) {
    // A single flute voice with oct=5 wraps each token, so one note comes back and tokens without
    // an octave resolve against 5.
    const Score s = parseOk(std::string("voice v flute oct=5\n") + c.token + "\n");
    ASSERT_EQ(s.voices.size(), 1u);
    ASSERT_EQ(s.voices[0].notes.size(), 1u) << c.token;
    EXPECT_EQ(s.voices[0].notes[0].midi, c.midi) << c.token;
    // Compared with a tolerance because the triplet length 2/3 has no exact binary value.
    EXPECT_NEAR(s.voices[0].notes[0].length, c.beats, 1e-9) << c.token;
  }
}

TEST(ScoreParser, SharpIsNotAComment) {
  // A '#' starts a comment only at the start of a line or after whitespace. Inside c#4 and f#4 it
  // is a sharp, giving 61 and 66.
  const Score s = parseOk("# a whole-line comment\nvoice v flute  # after a blank\nc#4:q f#4:q # rest of line\n");
  ASSERT_EQ(s.voices[0].notes.size(), 2u);
  EXPECT_EQ(s.voices[0].notes[0].midi, 61);
  EXPECT_EQ(s.voices[0].notes[1].midi, 66);
}

// "beats 2" makes a bar two beats long, so the two-quarter drum bar is complete. The group is 2
// quarters × 3 = 6 beats, which sets the track length, and its last note starts on beat 5. The
// fill=1 drum bar repeats to 6 beats as three bars of two hits. Note 4 is the third bar's first
// hit, a kick on beat 4.
TEST(ScoreParser, RepeatsGroupsAndFillsPatternVoices) {
  const Score s = parseOk(
      "beats 2\n"
      "voice tune flute\n{ c4:q d4:q }*3\n"
      "voice drums kit fill=1\n| k:q s:q |\n");
  ASSERT_EQ(s.voices.size(), 2u);
  EXPECT_DOUBLE_EQ(s.lengthBeats, 6);
  ASSERT_EQ(s.voices[0].notes.size(), 6u);
  EXPECT_DOUBLE_EQ(s.voices[0].notes[5].start, 5);
  ASSERT_EQ(s.voices[1].notes.size(), 6u) << "the drum bar repeats to the track's length";
  EXPECT_EQ(s.voices[1].notes[4].drum, musicgen::Drum::Kick);
  EXPECT_DOUBLE_EQ(s.voices[1].notes[4].start, 4);
}

TEST(ScoreParser, PlaysChordSymbolsInTheVoicesStyle) {
  // "block" plays the chord's tones together, voiced close within octave 4: 60, 64 and 69 for A
  // minor.
  const Score block = parseOk("voice p pad oct=4 style=block\n@Am:w\n");
  std::multiset<int> tones;
  for (const auto& n : block.voices[0].notes) tones.insert(n.midi);
  EXPECT_EQ(tones, (std::multiset<int>{60, 64, 69})) << "A minor voiced close around the middle of octave 4";

  // "bass" with step=q splits each half-note chord into two quarters: the bass note, then the
  // fifth above it. For F/A this is 45 and 48, and for C it is 36 and 43.
  const Score bass = parseOk("voice b bass oct=2 style=bass step=q\n@F/A:h @C:h\n");
  ASSERT_EQ(bass.voices[0].notes.size(), 4u);
  EXPECT_EQ(bass.voices[0].notes[0].midi, 45) << "the slash note is the bass";
  EXPECT_EQ(bass.voices[0].notes[1].midi, 48) << "then the chord's fifth above it";
  EXPECT_EQ(bass.voices[0].notes[2].midi, 36);
  EXPECT_EQ(bass.voices[0].notes[3].midi, 43);

  // "arp" with step=e fills the whole note with 8 eighths that climb C, E, G and the octave C (60
  // to 72), then come back down.
  const Score arp = parseOk("voice a pluck oct=4 style=arp step=e\n@C:w\n");
  ASSERT_EQ(arp.voices[0].notes.size(), 8u);
  const int expect[8] = {60, 64, 67, 72, 67, 64, 60, 64};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(arp.voices[0].notes[i].midi, expect[i]) << "step " << i;
}

TEST(ScoreParser, ReportsMistakesWithTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"voice a flute\n| c4:q |\n", "line 2: bar 1 of voice a has 1 beats, not 4"},
      {"voice a kazoo\n", "line 1: unknown instrument 'kazoo'"},
      {"c4:q\n", "line 1: music before the first voice line"},
      {"voice a flute\nc4\n", "line 2: 'c4' needs ':' and a duration"},
      {"voice a flute\n{ c4:q\n", "line 2: '{' without '}'"},
      {"voice a flute\nc4:q }*2\n", "line 2: '}' without '{'"},
      {"voice a flute\nc4:w\nvoice b bass\nc3:h\n", "line 3: voice b lasts 2 beats, the track 4"},
      {"voice a flute\nh4:q\n", "line 2: bad pitch 'h4'"},
      {"voice a flute\nc4:x\n", "line 2: bad duration 'x'"},
      {"tempo 0\n", "line 1: tempo out of range"},
      {"voice a kit\nc4:q\n", "line 2: unknown drum 'c4'"},
      {"voice a pad\n@Cxyz:w\n", "line 2: unknown chord quality 'xyz'"},
      {"voice a flute vol\n", "line 1: bad voice option 'vol'"},
      {"", "line 0: no voices"},
      {"voice a flute\n{ { { c4:s }*256 }*256 }*256\n", "line 2: too many notes after repeating"},
      {"tempo 60\nvoice a flute\n{ c4:w }*200\n", "line 3: track longer than ten minutes"},
  };
  for (const auto& c : cases) {
    Score s;
    std::string error;
    EXPECT_FALSE(musicgen::parseScore(c.text, s, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// Returns the largest absolute sample on either channel over [from, to), clamped to the left
// channel's length, or 0 for an empty range. The right channel is read at the same indices, so it
// must be at least as long as the left.
double peakOf(const musicgen::Audio& a, size_t from, size_t to) {
  double p = 0;
  for (size_t i = from; i < to && i < a.left.size(); ++i)
    p = std::max({p, std::fabs(static_cast<double>(a.left[i])), std::fabs(static_cast<double>(a.right[i]))});
  return p;
}

// Two 4-beat bars at 120 per minute last 4 s, which is 32000 samples at 8000 Hz. The bell strikes
// on beat 7 (3.5 s, sample 28000). Samples 0–800 are the first 0.1 s, where only the folded tail
// can sound, and samples 16000–27000 lie before the strike.
TEST(Synthesiser, FoldsTailsThatRunPastTheEndBackToTheStart) {
  // Two bars: a bell struck on the very last beat rings on into the loop's start.
  const Score s = parseOk("tempo 120\nreverb 0\nvoice v bell\n| r:w | r:h. c5:q |\n");
  const musicgen::Audio a = musicgen::renderScore(s, 8000);
  ASSERT_EQ(a.left.size(), 32000u) << "8 beats at 120 per minute = 4 s";
  EXPECT_GT(peakOf(a, 0, 800), 0.05) << "the bell's ring continues at the start of the loop";
  EXPECT_LT(peakOf(a, 16000, 27000), 1e-6) << "the middle of the track stays silent";
}

TEST(Synthesiser, LoopsWithoutAJumpAndRepeatsItselfExactly) {
  const std::string text =
      "tempo 100\nreverb 0.5\nvoice p pad\n| @C:w | @G:w |\nvoice b bass oct=2 style=bass step=q\n| @C:w | @G:w |\n";
  // The same text is rendered twice to show that no random state or leftover state changes the
  // output. Only the left channel is compared.
  const musicgen::Audio a = musicgen::renderScore(parseOk(text), 22050);
  const musicgen::Audio b = musicgen::renderScore(parseOk(text), 22050);
  EXPECT_EQ(a.left, b.left) << "rendering must be deterministic";
  EXPECT_LE(peakOf(a, 0, a.left.size()), 0.9);
  double usual = 0;
  // The largest sample-to-sample jump inside the track is the yardstick for the wrap from the last
  // sample back to the first.
  for (size_t i = 1; i < a.left.size(); ++i) usual = std::max(usual, std::fabs(double(a.left[i]) - a.left[i - 1]));
  const double seam = std::fabs(double(a.left.front()) - a.left.back());
  EXPECT_LE(seam, usual) << "the step from the last sample to the first is no bigger than any step inside";
}

TEST(WaveOutput, WritesPcmTheGameReads) {
  soundgen::Sound s;
  s.rate = 44100;
  s.channels = 2;
  // Three stereo frames of 16-bit samples give 12 data bytes after the 44-byte header. 44100
  // frames × 2 channels × 2 bytes gives 176400 bytes per second.
  s.samples = {0.0f, 1.0f, -1.5f, 0.5f, 2.0f, -0.25f};  // out-of-range values are clipped
  const std::vector<uint8_t> bytes = soundgen::encodeWave(s);
  ASSERT_EQ(bytes.size(), 44u + 12u);
  const game::WaveImage w = game::readWaveImage(bytes.data(), bytes.size());
  ASSERT_EQ(w.status, game::WaveStatus::Ok);
  EXPECT_EQ(w.format.channels, 2);
  EXPECT_EQ(w.format.samplesPerSec, 44100u);
  EXPECT_EQ(w.format.avgBytesPerSec, 176400u);
  EXPECT_EQ(w.format.blockAlign, 4);
  EXPECT_EQ(w.format.bitsPerSample, 16);
  ASSERT_EQ(w.sampleBytes, 12u);
  // The scale is symmetric at 32767: -1.5 clips to -32767, 0.5 gives 16383.5, which rounds to
  // 16384, and -0.25 gives -8191.75, which rounds to -8192.
  const int16_t expect[6] = {0, 32767, -32767, 16384, 32767, -8192};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(static_cast<int16_t>(w.samples[2 * i] | (w.samples[2 * i + 1] << 8)), expect[i]) << "sample " << i;
}

// The font image must put each glyph exactly where the game's character map looks.
TEST(FontGrid, CellsMatchTheGamesCharacterMap) {
  const FontData game;
  // Index 0 is skipped, and a map value of 0 counts as "no cell", so only the cells the game
  // really uses are collected.
  std::set<int> gameCells;
  for (int c = 1; c < 256; ++c)
    if (game.charMap[c] != 0) gameCells.insert(game.charMap[c]);
  std::set<int> drawn;
  for (const fontgen::GlyphCell& g : fontgen::glyphCells()) {
    drawn.insert(g.cell);
    // The game stores accented capitals as the lower-case accented code.
    const char32_t stored = g.code < 0x80 ? g.code : g.code + (g.code < 0x100 ? 0x20 : 1);
    std::string utf8;
    if (stored < 0x80) {
      utf8 = std::string(1, static_cast<char>(stored));
    } else {
      // Hand-built two-byte UTF-8, which is correct only for code points below 0x800.
      utf8 += static_cast<char>(0xC0 | (stored >> 6));
      utf8 += static_cast<char>(0x80 | (stored & 0x3F));
    }
    const std::string code = platform::utf8ToCodePage(utf8, 1250);
    // Each drawn character must exist in code page 1250 as exactly one byte.
    ASSERT_EQ(code.size(), 1u);
    EXPECT_EQ(game.charMap[static_cast<uint8_t>(code[0])], g.cell) << "U+" << std::hex << unsigned(g.code);
  }
  // The sets must match both ways: no drawn cell the game ignores, and no game cell left undrawn.
  EXPECT_EQ(drawn, gameCells);
}

TEST(FontGrid, InksEveryMappedCellAndLeavesTheOthersBlank) {
  std::string error;
  const artgen::Image img =
      fontgen::renderGlyphGrid("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 256, error);
  ASSERT_EQ(img.width, 256) << error;
  std::set<int> mapped;
  for (const auto& g : fontgen::glyphCells()) mapped.insert(g.cell);
  // A 256-pixel image holds an 8 × 8 grid of 32-pixel cells. Pixels are read as one byte each, and
  // those above 128 count as ink.
  for (int cell = 0; cell < 64; ++cell) {
    int ink = 0;
    for (int y = (cell / 8) * 32; y < (cell / 8 + 1) * 32; ++y)
      for (int x = (cell % 8) * 32; x < (cell % 8 + 1) * 32; ++x) ink += img.pixels[y * 256 + x] > 128;
    if (mapped.count(cell)) EXPECT_GT(ink, 4) << "cell " << cell << " is empty";
    else EXPECT_EQ(ink, 0) << "cell " << cell << " should be blank";
  }
}

// Where a glyph's ink lies in its cell (pixels at least a quarter bright, so the
// tapering tip of a stroke counts).
struct InkBox {
  // Start values that any inked pixel replaces, so an empty cell is left with right < left.
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};

// Works in coordinates relative to the cell, with cells width / 8 pixels wide. For example, with
// width 512, cell 9 is row 1, column 1, and starts at pixel (64, 64). The threshold 64 is a
// quarter of 255.
InkBox inkOf(const artgen::Image& img, int cellIndex) {
  const int cell = img.width / 8;
  InkBox box;
  for (int y = 0; y < cell; ++y)
    for (int x = 0; x < cell; ++x) {
      if (img.pixels[static_cast<size_t>((cellIndex / 8) * cell + y) * img.width + (cellIndex % 8) * cell + x] < 64)
        continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  return box;
}

// Every character advances one whole cell, so letters and digits must span
// the cell between its margins or words read letter-spaced; capitals stand on
// one baseline and those without accents reach one cap line (the bold face's
// J dips below the baseline and must be lifted). Narrow signs keep their shape.
TEST(FontGrid, LettersFillTheirCellsOnOneBaselineAndCapLine) {
  std::string error;
  const artgen::Image img =
      fontgen::renderGlyphGrid("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 512, error);
  ASSERT_EQ(img.width, 512) << error;
  // Matches 512 / 8 from the image width asserted above.
  const int cell = 64;
  const fontgen::GlyphLayout layout = fontgen::glyphLayout(cell);
  for (const fontgen::GlyphCell& g : fontgen::glyphCells()) {
    const InkBox ink = inkOf(img, g.cell);
    const bool letter = g.code >= U'A' && g.code <= U'Z';
    const bool capital = letter || g.code >= 0xC0;
    const bool digit = g.code >= U'0' && g.code <= U'9';
    SCOPED_TRACE("U+" + std::to_string(static_cast<unsigned>(g.code)));
    // Cell-filling characters are exactly the capitals (A–Z, or any code from 0xC0 up), the digits
    // and the seven listed signs.
    EXPECT_EQ(fontgen::fillsCell(g.code), capital || digit || std::u32string(U"#%&@?*+").find(g.code) != std::u32string::npos);
    if (fontgen::fillsCell(g.code)) {
      EXPECT_NEAR(ink.left, layout.margin, 1) << "does not reach the left margin";
      // The last inked column of a full-width glyph is cell − margin − 1. The tolerance of 1
      // allows for antialiasing.
      EXPECT_NEAR(ink.right, cell - layout.margin - 1, 1) << "does not reach the right margin";
    } else {
      EXPECT_LT(ink.right - ink.left, cell / 2) << "a narrow sign was stretched";
    }
    // Q is exempt because its tail goes below the baseline. The lowest inked row sits just above
    // the baseline row.
    if ((capital && g.code != U'Q') || digit) {
      EXPECT_NEAR(ink.bottom, layout.baseline - 1, 1) << "off the baseline";
    }
    // Only unaccented A–Z are held to the cap line, because accents rise above it.
    if (letter) {
      EXPECT_NEAR(ink.top, layout.baseline - layout.capHeight, 1) << "off the cap line";
    }
  }
}

TEST(FontGrid, MissingFontIsAnError) {
  std::string error;
  const artgen::Image img = fontgen::renderGlyphGrid("/nonexistent/font.ttf", 256, error);
  EXPECT_TRUE(img.pixels.empty());
  EXPECT_EQ(error, "cannot open font /nonexistent/font.ttf");
}

TEST(FontGrid, ColourPatternTilesSeamlessly) {
  // Across the wrap-around edges the colour changes no more than between any
  // two neighbouring pixels inside.
  const int n = 128;
  const artgen::Image img = fontgen::renderColourPattern(n);
  // Coordinates wrap with % n, so x + 1 at the last column reads column 0. The image is 3 bytes
  // per pixel.
  auto at = [&](int x, int y, int c) { return static_cast<int>(img.pixels[((y % n) * n + (x % n)) * 3 + c]); };
  int inside = 0, edge = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      for (int c = 0; c < 3; ++c) {
        const int step = std::max(std::abs(at(x, y, c) - at(x + 1, y, c)), std::abs(at(x, y, c) - at(x, y + 1, c)));
        (x == n - 1 || y == n - 1 ? edge : inside) = std::max(x == n - 1 || y == n - 1 ? edge : inside, step);
      }
  EXPECT_LE(edge, inside);
}

// Cut-out pictures: transparent areas become the key, and a visible pixel that
// happens to be pure red must not vanish with them.
TEST(PictureCanvas, KeysOnlyTransparentPixels) {
  // The left half (x < 2) is painted pure red, and the right half is left transparent.
  artgen::Canvas c(4, 2, 4, 2);
  cairo_rectangle(c.cr(), 0, 0, 2, 2);
  cairo_set_source_rgb(c.cr(), 1, 0, 0);
  cairo_fill(c.cr());
  const artgen::Image keyed = c.toKeyed();
  const artgen::Image opaque = c.toOpaque();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t* k = &keyed.pixels[(y * 4 + x) * 3];
      const bool isKey = k[0] == 255 && k[1] == 0 && k[2] == 0;
      // Only the transparent right half may carry the key colour. The painted red pixels must come
      // out as something other than the key.
      EXPECT_EQ(isKey, x >= 2) << x << "," << y;
      const uint8_t* o = &opaque.pixels[(y * 4 + x) * 3];
      // The opaque output must never contain the key colour.
      EXPECT_FALSE(o[0] == 255 && o[1] == 0 && o[2] == 0) << "opaque picture with a key pixel at " << x;
    }
}

}  // namespace
