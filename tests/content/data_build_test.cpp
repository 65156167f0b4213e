// Checks the bundled game data in the data folder as the game reads it: every
// picture the game loads is in "menu.dat" and becomes a texture, the menu
// sounds are PCM WAVE files, the six tracks decode at 44.1 kHz stereo and loop
// without a click, the information page is well-formed UTF-8 HTML, and the
// menu and credit backgrounds keep dimmed items legible.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/audio/ogg_source.h"
#include "game/audio/wave_image.h"
#include "game/render/data_pack.h"
#include "game/render/targa.h"
#include "platform/text/codepage.h"

namespace {

std::string dataDir() {
  const char* d = std::getenv("PIRKEL_DATA_DIR");
  return d ? d : "build/data";
}

std::string dataFile(const std::string& name) { return dataDir() + "/" + name; }

std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string threeDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", n);
  return buf;
}

// Every picture name the game asks "menu.dat" for: start-up, menus, stories,
// credits, game over, HUD and the font.
std::vector<std::string> picturesTheGameLoads() {
  std::vector<std::string> v = {"MenuBk00.tga", "level1.tga",    "level2.tga",     "level2gray.tga", "level3.tga",
                                "level3gray.tga", "Credits.tga", "Perforacio.tga", "vetitoalpha.tga", "loading.tga",
                                "PkHead.tga",   "pkHead2.tga",   "Hambi.tga",      "Wood.tga",       "Jogar.tga",
                                "Machine.tga",  "WC.tga",        "font_a.tga",     "font_c.tga"};
  for (int i = 0; i <= 8; ++i) v.push_back("Intro" + std::to_string(i) + ".tga");
  for (int i = 0; i <= 7; ++i) v.push_back("Outro0" + std::to_string(i) + ".tga");
  for (int i = 0; i <= 10; ++i) {
    v.push_back("Menu-SNDVol" + threeDigits(i) + ".tga");
    v.push_back("MzxVol" + threeDigits(i) + ".tga");
  }
  for (int i = 0; i <= 8; ++i) v.push_back("pk82" + std::to_string(i) + ".tga");
  return v;
}

// Pictures drawn over something else, which need the colour key.
const std::set<std::string>& keyedPictures() {
  static const std::set<std::string> s = [] {
    std::set<std::string> k = {"PkHead.tga", "pkHead2.tga", "Hambi.tga",  "Wood.tga",       "Jogar.tga",
                               "Machine.tga", "WC.tga",     "level1.tga", "level2.tga",     "level2gray.tga",
                               "level3.tga",  "level3gray.tga"};
    for (int i = 0; i <= 10; ++i) {
      k.insert("Menu-SNDVol" + threeDigits(i) + ".tga");
      k.insert("MzxVol" + threeDigits(i) + ".tga");
    }
    for (int i = 0; i <= 8; ++i) k.insert("pk82" + std::to_string(i) + ".tga");
    return k;
  }();
  return s;
}

bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// A picture read through the game's own Targa reader from "menu.dat".
struct LoadedPicture {
  bool open = false;
  int type = 0, width = 0, height = 0, bits = 0;
  std::vector<uint8_t> pixels;  // as read_image delivers them (file order: bottom row first)
};

LoadedPicture loadPicture(const std::string& name) {
  LoadedPicture p;
  flsTargaClass reader;
  if (reader.open(dataFile("menu.dat").c_str(), name.c_str(), 0) != 1) return p;
  p.open = true;
  p.type = reader.imageType();
  p.width = reader.width;
  p.height = reader.height;
  p.bits = reader.bitsPerPixel;
  p.pixels.resize(reader.imageBufferSize());
  if (reader.read_image(p.pixels.data()) != 1) p.open = false;
  reader.close();
  return p;
}

class MenuPack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::internal::CaptureStdout();  // the reader prints each header line
    for (const std::string& name : picturesTheGameLoads()) pictures_[name] = loadPicture(name);
    testing::internal::GetCapturedStdout();
  }
  static std::map<std::string, LoadedPicture> pictures_;
};
std::map<std::string, LoadedPicture> MenuPack::pictures_;

TEST_F(MenuPack, ListsEveryPictureTheGameLoadsExactlyOnce) {
  std::FILE* f = std::fopen(dataFile("menu.dat").c_str(), "rb");
  ASSERT_NE(f, nullptr) << "menu.dat missing in " << dataDir();
  std::vector<DataPackEntry> entries;
  std::string error;
  ASSERT_TRUE(DataPack::list(f, entries, &error)) << error;
  std::fclose(f);
  std::multiset<std::string> names;
  for (const auto& e : entries) names.insert(e.name);
  for (const std::string& want : picturesTheGameLoads()) EXPECT_EQ(names.count(want), 1u) << want;
  EXPECT_EQ(entries.size(), picturesTheGameLoads().size()) << "menu.dat holds entries the game never loads";
}

TEST_F(MenuPack, EveryPictureBecomesATextureOfPowerOfTwoSize) {
  for (const auto& [name, p] : pictures_) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(p.open) << "the game's reader cannot open or read it";
    EXPECT_TRUE(isPowerOfTwo(p.width) && isPowerOfTwo(p.height)) << p.width << " x " << p.height;
    if (name == "font_a.tga") {
      EXPECT_EQ(p.type, 3) << "the glyph image must be uncompressed 8-bit grey";
      EXPECT_EQ(p.bits, 8);
    } else {
      // 24-bit true colour is what the menu loader and the font's colour image turn into RGBA.
      EXPECT_EQ(p.type, 2);
      EXPECT_EQ(p.bits, 24);
    }
  }
}

// The loader keys out pure red in uncompressed 24-bit pictures: a cut-out
// picture needs both key and visible pixels, and an opaque picture must not
// contain the key anywhere (it would show as a dark hole).
TEST_F(MenuPack, ColourKeyOnlyWhereAShapeIsCutOut) {
  for (const auto& [name, p] : pictures_) {
    if (name == "font_a.tga" || !p.open) continue;
    SCOPED_TRACE(name);
    auto isKey = [&](size_t pixel) {
      return p.pixels[pixel * 4] == 255 && p.pixels[pixel * 4 + 1] == 0 && p.pixels[pixel * 4 + 2] == 0;
    };
    const size_t total = p.pixels.size() / 4;
    size_t keyed = 0;
    for (size_t i = 0; i < total; ++i) keyed += isKey(i);
    if (keyedPictures().count(name)) {
      const size_t w = static_cast<size_t>(p.width);
      for (size_t corner : {size_t{0}, w - 1, total - w, total - 1})
        EXPECT_TRUE(isKey(corner)) << "corner pixel " << corner << " should be cut out";
      EXPECT_LT(keyed, total * 9 / 10) << "hardly anything visible";
    } else {
      EXPECT_EQ(keyed, 0u) << "opaque picture contains the colour key";
    }
  }
}

// The story draws the projector mask with t = 0 at the top, the other way up
// from every other picture, so the mask has to look the same both ways up.
TEST_F(MenuPack, ProjectorMaskIsTheSameUpsideDown) {
  const LoadedPicture& m = pictures_["vetitoalpha.tga"];
  ASSERT_TRUE(m.open);
  int worst = 0;
  for (int y = 0; y < m.height / 2; ++y)
    for (int x = 0; x < m.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int a = m.pixels[(static_cast<size_t>(y) * m.width + x) * 4 + c];
        const int b = m.pixels[(static_cast<size_t>(m.height - 1 - y) * m.width + x) * 4 + c];
        worst = std::max(worst, std::abs(a - b));
      }
  EXPECT_LE(worst, 2);
  // Clear in the middle, dark at the corners.
  const uint8_t* mid = &m.pixels[(static_cast<size_t>(m.height / 2) * m.width + m.width / 2) * 4];
  EXPECT_GT(mid[0] + mid[1] + mid[2], 3 * 230);
  EXPECT_LT(m.pixels[0] + m.pixels[1] + m.pixels[2], 3 * 120);
}

// The film strip repeats every picture height; its top and bottom rows meet.
TEST_F(MenuPack, FilmStripRepeatsWithoutASeam) {
  const LoadedPicture& s = pictures_["Perforacio.tga"];
  ASSERT_TRUE(s.open);
  int worst = 0;
  const size_t last = static_cast<size_t>(s.height - 1) * s.width * 4;
  for (int x = 0; x < s.width * 4; ++x) worst = std::max(worst, std::abs(s.pixels[x] - s.pixels[last + x]));
  EXPECT_LE(worst, 40);
}

// Each glyph stays inside the part of its cell the game shows: the game's cell
// starts 1/100 of the image above its grid line, so the lowest rows of a cell
// appear at the top of the cell below and must stay empty.
TEST_F(MenuPack, GlyphsKeepClearOfTheNeighbouringCells) {
  const LoadedPicture& f = pictures_["font_a.tga"];
  ASSERT_TRUE(f.open);
  const int cell = f.height / 8;
  const int spill = static_cast<int>(std::ceil(f.height * 0.01)) + 1;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      for (int y = (row + 1) * cell - spill; y < (row + 1) * cell; ++y)
        for (int x = col * cell; x < (col + 1) * cell; ++x) {
          const int fileRow = f.height - 1 - y;  // stored bottom row first
          ASSERT_EQ(f.pixels[static_cast<size_t>(fileRow) * f.width + x], 0)
              << "cell " << row * 8 + col << " has ink in its bottom rows";
        }
}

// Colour of a picture in CIELAB, so differences read as the eye sees them.
struct Lab {
  double l, a, b;
};

Lab labOf(double r, double g, double b) {
  const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  r = linear(r), g = linear(g), b = linear(b);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.9505;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.089;
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return Lab{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double distance(const Lab& p, const Lab& q) { return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b); }

// Mean colour (0..1) of a full-screen picture over a box of the 800 x 600 screen.
std::array<double, 3> meanColour(const LoadedPicture& p, int x0, int y0, int x1, int y1) {
  std::array<double, 3> sum{};
  int n = 0;
  for (int y = y0 * p.height / 600; y < y1 * p.height / 600; ++y)
    for (int x = x0 * p.width / 800; x < x1 * p.width / 800; ++x, ++n)
      for (int c = 0; c < 3; ++c)
        sum[c] += p.pixels[(static_cast<size_t>(p.height - 1 - y) * p.width + x) * 4 + c] / 255.0;
  for (double& v : sum) v /= std::max(n, 1);
  return sum;
}

// How far a dimmed item stands out from the background behind it: the item is
// drawn in its colour at 40 % grey and 40 % opacity.
double dimmedContrast(const std::array<double, 3>& background, const std::array<double, 3>& textColour) {
  std::array<double, 3> dim{};
  for (int c = 0; c < 3; ++c) dim[c] = 0.6 * background[c] + 0.4 * 0.4 * textColour[c];
  return distance(labOf(background[0], background[1], background[2]), labOf(dim[0], dim[1], dim[2]));
}

// Unselected menu items and credit lines are drawn at 40 % grey and 40 %
// opacity; on the night sky or the dark grass they all but vanish. The
// backgrounds give every place where the menus and the credits put text a
// calm area on which such an item still differs clearly from its surround.
TEST_F(MenuPack, DimmedItemsStandOutFromTheBackgroundBehindThem) {
  const LoadedPicture& menu = pictures_["MenuBk00.tga"];
  const LoadedPicture& credits = pictures_["Credits.tga"];
  const LoadedPicture& colour = pictures_["font_c.tga"];
  ASSERT_TRUE(menu.open && credits.open && colour.open);
  // Menu items take the font's colour image; credit lines are drawn in orange.
  const std::array<double, 3> fontColour = meanColour(colour, 0, 0, 800, 600);
  const std::array<double, 3> creditColour = {1.0, 0.7, 0.0};
  const struct {
    const LoadedPicture* picture;
    int x, y, chars;  // where an item stands, in 32-unit characters (credit lines: a 20-unit line)
    const char* what;
  } items[] = {
      {&menu, 50, 50, 8, "level choice: intro"},      {&menu, 50, 100, 16, "in-game menu: continue"},
      {&menu, 50, 200, 11, "settings"},               {&menu, 50, 270, 12, "volume: effects"},
      {&menu, 50, 300, 11, "video: 1600 x 1200"},     {&menu, 50, 400, 6, "video: back"},
      {&menu, 50, 470, 9, "level choice: ending"},    {&menu, 50, 500, 6, "volume: back"},
      {&menu, 50, 550, 6, "level choice: back"},      {&credits, 150, 110, 25, "credits, upper line"},
      {&credits, 150, 300, 25, "credits, middle line"}, {&credits, 150, 460, 25, "credits, lower line"},
  };
  for (const auto& item : items) {
    const bool isCredits = item.picture == &credits;
    const int size = isCredits ? 20 : 32;
    const std::array<double, 3> background =
        meanColour(*item.picture, item.x, item.y, item.x + item.chars * size, item.y + size);
    // Dark grounds squeeze small differences together, so the area must be light as well.
    EXPECT_GE(labOf(background[0], background[1], background[2]).l, 35.0) << item.what << ": background too dark";
    EXPECT_GE(dimmedContrast(background, isCredits ? creditColour : fontColour), 18.0) << item.what;
  }
}

TEST(SoundsPack, HoldsTheFourMenuSoundsAsShortPcmWaves) {
  std::FILE* f = std::fopen(dataFile("sounds.dat").c_str(), "rb");
  ASSERT_NE(f, nullptr) << "sounds.dat missing in " << dataDir();
  for (const char* name : {"Select.wav", "Enter.wav", "Back.wav", "Die.wav"}) {
    SCOPED_TRACE(name);
    uint32_t size = 0;
    ASSERT_TRUE(DataPack::lookup(f, name, &size));
    std::vector<uint8_t> bytes(size);
    ASSERT_EQ(std::fread(bytes.data(), 1, size, f), size);
    const game::WaveImage w = game::readWaveImage(bytes.data(), bytes.size());
    ASSERT_EQ(w.status, game::WaveStatus::Ok);
    EXPECT_EQ(w.format.formatTag, 1);
    EXPECT_EQ(w.format.samplesPerSec, 44100u);
    EXPECT_EQ(w.format.bitsPerSample, 16);
    EXPECT_EQ(w.format.channels, 2);
    ASSERT_NE(w.samples, nullptr);
    const double seconds = static_cast<double>(w.sampleBytes) / w.format.avgBytesPerSec;
    EXPECT_GT(seconds, 0.03);
    EXPECT_LT(seconds, 2.0);
    // Not silent, not clipped.
    int peak = 0;
    for (uint32_t i = 0; i + 1 < w.sampleBytes; i += 2)
      peak = std::max(peak, std::abs(static_cast<int16_t>(w.samples[i] | (w.samples[i + 1] << 8))));
    EXPECT_GT(peak, 3000);
    EXPECT_LT(peak, 32767);
  }
  std::fclose(f);
}

// Decodes the whole track through the game's own Ogg reader, then reads on
// after the restart the way the music stream loops, and compares the jump at
// the seam with the music's ordinary sample-to-sample steps.
class Tracks : public ::testing::TestWithParam<const char*> {};

TEST_P(Tracks, DecodeAt44kStereoLastBetween30And90SecondsAndLoopWithoutAClick) {
  const std::string path = dataFile(GetParam());
  OggVorbis_File vf;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(ov_open(f, &vf, nullptr, 0), 0) << "not Ogg Vorbis";
  const vorbis_info* info = ov_info(&vf, -1);
  EXPECT_EQ(info->rate, 44100);
  EXPECT_EQ(info->channels, 2);
  const double seconds = ov_time_total(&vf, -1);
  EXPECT_GE(seconds, 30.0);
  EXPECT_LE(seconds, 90.0);
  ov_clear(&vf);

  game::OggSource source;
  ASSERT_TRUE(source.open(path));
  std::vector<int16_t> pcm;
  std::vector<uint8_t> piece(65536);
  while (!source.endOfStream()) {
    const int32_t n = source.read(piece.data(), static_cast<int32_t>(piece.size()));
    for (int32_t i = 0; i + 1 < n; i += 2) pcm.push_back(static_cast<int16_t>(piece[i] | (piece[i + 1] << 8)));
  }
  const size_t frames = pcm.size() / 2;
  EXPECT_NEAR(static_cast<double>(frames) / 44100.0, seconds, 0.01);
  source.restart();
  std::vector<uint8_t> head(8);
  ASSERT_EQ(source.read(head.data(), 8), 8);

  std::vector<int> steps;
  for (size_t i = 2; i < pcm.size(); i += 2) steps.push_back(std::abs(pcm[i] - pcm[i - 2]));
  std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
  const int usualStep = steps[steps.size() * 99 / 100];
  for (int ch = 0; ch < 2; ++ch) {
    const int first = static_cast<int16_t>(head[ch * 2] | (head[ch * 2 + 1] << 8));
    const int last = pcm[pcm.size() - 2 + ch];
    EXPECT_LE(std::abs(first - last), usualStep) << "channel " << ch << ": click where the track loops";
  }
}

INSTANTIATE_TEST_SUITE_P(AllSix, Tracks,
                         ::testing::Values("intro.ogg", "outro.ogg", "menu.ogg", "level0.ogg", "level1.ogg",
                                           "level2.ogg"));

// A small well-formedness check: every opened element is closed in order.
bool tagsBalance(const std::string& html, std::string& problem) {
  static const std::set<std::string> empty = {"meta", "br", "img", "link", "hr", "input"};
  std::vector<std::string> stack;
  for (size_t i = html.find('<'); i != std::string::npos; i = html.find('<', i + 1)) {
    if (html.compare(i, 2, "<!") == 0) continue;
    const size_t end = html.find('>', i);
    if (end == std::string::npos) {
      problem = "unclosed '<'";
      return false;
    }
    const bool closing = html[i + 1] == '/';
    const size_t nameStart = i + (closing ? 2 : 1);
    size_t nameEnd = nameStart;
    while (nameEnd < end && std::isalnum(static_cast<unsigned char>(html[nameEnd]))) ++nameEnd;
    const std::string name = html.substr(nameStart, nameEnd - nameStart);
    if (closing) {
      if (stack.empty() || stack.back() != name) {
        problem = "</" + name + "> does not close <" + (stack.empty() ? "" : stack.back()) + ">";
        return false;
      }
      stack.pop_back();
    } else if (!empty.count(name) && html[end - 1] != '/') {
      stack.push_back(name);
    }
  }
  if (!stack.empty()) problem = "<" + stack.back() + "> never closed";
  return stack.empty();
}

TEST(InformationPage, IsWellFormedUtf8HtmlInBothLanguages) {
  const std::vector<uint8_t> bytes = readAll(dataFile("pirkel.htm"));
  ASSERT_FALSE(bytes.empty()) << "pirkel.htm missing in " << dataDir();
  const std::string html(bytes.begin(), bytes.end());
  EXPECT_TRUE(platform::isValidUtf8(html));
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  std::string problem;
  EXPECT_TRUE(tagsBalance(html, problem)) << problem;
  for (const char* part : {"lang=\"hu\"", "lang=\"en\"", "pirkel_setup", "Irányítás", "Controls"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
}

TEST(InformationPage, TagCheckCatchesBrokenNesting) {
  const struct {
    const char* html;
    bool ok;
  } cases[] = {
      {"<p>a<b>b</b></p>", true},
      {"<p>a<b>b</p></b>", false},
      {"<div><p>x</div>", false},
      {"<meta charset=\"utf-8\"><br><p>x</p>", true},
      {"<p>x", false},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(tagsBalance(c.html, problem), c.ok) << c.html;
  }
}

}  // namespace
