// The main window's backdrop and the pages' title bands, checked pixel by
// pixel in the pictures the painter makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "installer/Common.h"
#include "installer/FontDesc.h"
#include "installer/MainWindow.h"
#include "installer/nvGraphUtils.h"
#include "installer_common/nvIniFile.h"
#include "tests/common/test_support.h"

namespace {

// Marker colours for the bitmaps. kWhite is the value the configuration writes as $FFFFFF and as
// 16777215, the transparent colour of the shipped bitmaps.
const uint32_t kRed = MakeColor(255, 0, 0), kWhite = 0xFFFFFF, kGreen = MakeColor(0, 255, 0);

// Scans every pixel, for checks where it matters that a colour appears but not where, as with
// drawn titles whose exact pixels depend on the font.
bool contains(const TImage& image, uint32_t color) {
    for (uint32_t c : image.Pixels)
        if (c == color) return true;
    return false;
}

// Prints $ and at least six upper-case hex digits, the notation the configuration uses, so a
// failed comparison shows both colours readably; 0x8000000F would print all eight digits.
std::string hex(uint32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%06X", c);
    return buffer;
}

class Painting : public ::testing::Test {
protected:
    // Each test starts from a default TCommonState and an empty setup folder under its own
    // temporary system root, so no settings or files carry over from one test to the next.
    void SetUp() override {
        CommonState() = TCommonState{};
        folder_ = root_.path() + "/setup/";
        std::filesystem::create_directories(folder_);
    }
    // Closes every INI file still open before the temporary root is removed.
    void TearDown() override { IniCloseAll(); }
    // A bitmap of one colour with an optional white square in its middle.
    std::string writeBitmap(const std::string& name, int w, int h, uint32_t color, bool whiteMiddle = false) {
        TImage b(w, h, color);
        // For a 40 x 40 bitmap the square spans pixels 10 to 29 each way, so offset 20 lies inside
        // it and offsets 0 and 39 lie outside it.
        if (whiteMiddle) FillRect(b, w / 4, h / 4, w / 2, h / 2, kWhite);
        EXPECT_TRUE(SaveBitmapFile(folder_ + name, b));
        return name;
    }
    std::string writeConfig(const std::string& text) {
        const std::string path = folder_ + "Narvi.ini";
        // Every configuration uses the same path, so any open INI file is closed before the text
        // is rewritten.
        IniCloseAll();
        testing_support::writeFileText(path, text);
        return path;
    }
    testing_support::TempSystemRoot root_;
    std::string folder_;
};

// Rows of a gradient of 10 rows from black to $FF8000: three bands of
// heights 3, 4 and 3; each band one third further, halves rounded away from 0.
TEST_F(Painting, GradientBandsAsComputed) {
    // One probe: the colour expected at column 3 of one row after a gradient from top to bottom
    // over the given height.
    struct Case {
        int height;          // client height
        int row;             // row looked at
        uint32_t top, bottom;
        uint32_t expected;
    };
    // The cases expect a third of the height, rounded down, as the number of bands (10 gives 3, 30
    // gives 10, 6 gives 2, 5 and 3 give 1). Band i takes top + (bottom - top) x i / bands, so no
    // band reaches the bottom colour. MakeColor's first argument is the lowest byte: $FF8000
    // splits into 0, $80, $FF, and band 1 of 3 gives 0, 43, 85.
    const Case cases[] = {
        {10, 0, 0, 0xFF8000, 0},
        {10, 2, 0, 0xFF8000, 0},
        {10, 3, 0, 0xFF8000, MakeColor(0, 43, 85)},   // band 1 starts at round(3.33) and
        {10, 6, 0, 0xFF8000, MakeColor(0, 43, 85)},   // reaches round(3.33 + 3) + 1 = 7
        {10, 7, 0, 0xFF8000, MakeColor(0, 85, 170)},
        {10, 9, 0, 0xFF8000, MakeColor(0, 85, 170)},  // the last band stops one step short
        {30, 9, 0, 0xFF8000, MakeColor(0, 38, 77)},   // 255 x 3 / 10 = 76.5 rounds up
        {30, 12, 0, 0xFF8000, MakeColor(0, 51, 102)}, // the overlapping row belongs to the next band
        {30, 9, 0x0000FF, 0, MakeColor(178, 0, 0)},   // 255 - 76.5 rounds away from zero too
        {6, 5, 0, 0xFFFFFF, MakeColor(128, 128, 128)}, // two requested steps give two bands
        {5, 4, 0x123456, 0xFFFFFF, 0x123456},          // one step: the top colour only
        {3, 2, 0x123456, 0xFFFFFF, 0x123456},
    };
    for (const Case& c : cases) {
        // The image starts as $ABCDEF, a colour no case expects, so a row the gradient skips would
        // show up.
        TImage image(7, c.height, 0xABCDEF);
        PaintGradient(image, 0, c.height, c.top, c.bottom);
        EXPECT_EQ(hex(image.At(3, c.row)), hex(c.expected)) << "height " << c.height << " row " << c.row;
        // Columns 0 and 6 must match because each band is painted across the full width of 7.
        EXPECT_EQ(image.At(0, c.row), image.At(6, c.row)) << "a band covers the whole row";
    }
}

TEST_F(Painting, SingleStepFillsEverythingWithTheTopColour) {
    TDisplaySettings d;
    d.GradientTopColor = 0x102030;
    // With only the top colour set, a 5-row client gives a single band, as in the gradient cases,
    // so every pixel is the top colour whatever the bottom colour defaults to.
    const TImage image = BuildBackground(d, 40, 5);
    for (uint32_t c : image.Pixels) ASSERT_EQ(hex(c), hex(0x102030));
}

TEST_F(Painting, StaticBitmapsSitAtTheirAnchors) {
    struct Case {
        int anchor;
        int left, top;  // expected corner on a 200 x 100 client with X = 5, Y = 7 and a 10 x 6 bitmap
    };
    // Anchor 0 measures X and Y from the top-left corner, 1 from the right edge, 2 from the bottom
    // edge and 3 from both. For anchor 3 the corner is 200 - 5 - 10 = 185 across and 100 - 7 - 6 =
    // 87 down.
    const Case cases[] = {{0, 5, 7}, {1, 200 - 5 - 10, 7}, {2, 5, 100 - 7 - 6}, {3, 200 - 5 - 10, 100 - 7 - 6}};
    writeBitmap("red.bmp", 10, 6, kRed);
    for (const Case& c : cases) {
        TDisplaySettings d;
        TStaticBitmap b;
        ASSERT_TRUE(ParseStaticBitmap("red.bmp,5,7," + std::to_string(c.anchor), folder_, b));
        d.StaticBitmaps.push_back(b);
        const TImage image = BuildBackground(d, 200, 100);
        EXPECT_EQ(image.At(c.left, c.top), kRed) << "anchor " << c.anchor << ": top-left corner";
        EXPECT_EQ(image.At(c.left + 9, c.top + 5), kRed) << "anchor " << c.anchor << ": bottom-right corner";
        // The pixels just left of and just below the bitmap must not be red, which pins both the
        // offset and the size.
        EXPECT_NE(image.At(c.left - 1, c.top), kRed) << "anchor " << c.anchor << ": left of the bitmap";
        EXPECT_NE(image.At(c.left, c.top + 6), kRed) << "anchor " << c.anchor << ": below the bitmap";
    }
}

// The shipped configuration: two bitmaps with transparent white, 48 pixels
// from the corners; their white shows the gradient, everything else is theirs.
TEST_F(Painting, TransparentWhiteShowsTheGradient) {
    writeBitmap("Bitmap1.bmp", 40, 40, kRed, true);
    writeBitmap("Bitmap2.bmp", 40, 40, kGreen, true);
    // Bitmap1 uses anchor 3 (bottom-right) and Bitmap2 anchor 2 (bottom-left). The transparent
    // colour is given once in $ hex and once in decimal, and both mean 0xFFFFFF. The Missing entry
    // names a file that does not exist.
    const std::string config = writeConfig(
        "[StaticBitmap]\r\nBitmap1=Bitmap1.bmp,48,48,3,$FFFFFF\r\nBitmap2=Bitmap2.bmp,48,48,2,16777215\r\n"
        "Missing=NoSuch.bmp,1,1,0,-1\r\n");
    const TDisplaySettings d = ReadDisplaySettings(config, folder_);
    ASSERT_EQ(d.StaticBitmaps.size(), 2u) << "a bitmap that cannot be loaded is skipped";
    const TImage image = BuildBackground(d, 640, 480);
    TDisplaySettings plain;
    // The default settings give the bare gradient, which the transparent pixels are compared
    // against.
    const TImage gradient = BuildBackground(plain, 640, 480);
    // 640 - 48 - 40 = 552 and 480 - 48 - 40 = 392 give the top-left corner of the bottom-right
    // bitmap.
    const int right = 640 - 48 - 40, bottom = 480 - 48 - 40;
    EXPECT_EQ(image.At(right, bottom), kRed);
    EXPECT_EQ(image.At(right + 39, bottom + 39), kRed);
    // Offset 20 falls inside the white square (10 to 29), which must show the gradient pixel
    // beneath it.
    EXPECT_EQ(image.At(right + 20, bottom + 20), gradient.At(right + 20, bottom + 20)) << "white is transparent";
    EXPECT_EQ(image.At(48, bottom), kGreen);
    EXPECT_EQ(image.At(48 + 20, bottom + 20), gradient.At(48 + 20, bottom + 20));
    EXPECT_EQ(image.At(47, bottom), gradient.At(47, bottom));

    TDisplaySettings opaque;
    TStaticBitmap b;
    // A fifth field of -1 turns transparency off, so the same white square is copied as white.
    ASSERT_TRUE(ParseStaticBitmap("Bitmap1.bmp,0,0,0,-1", folder_, b));
    opaque.StaticBitmaps.push_back(b);
    EXPECT_EQ(BuildBackground(opaque, 100, 100).At(20, 20), kWhite) << "-1 copies opaquely";
}

TEST_F(Painting, BackgroundBitmapIsTiledFromTheCorner) {
    // A 3 x 2 red tile whose top-left pixel alone is green, so the origin of each copy can be
    // seen.
    TImage tile(3, 2, kRed);
    tile.Set(0, 0, kGreen);
    TDisplaySettings d;
    d.BackgroundBitmap = tile;
    const TImage image = BuildBackground(d, 8, 5);
    EXPECT_EQ(image.At(0, 0), kGreen);
    // Copies start at multiples of the tile size, so (3, 2) and (6, 4) are copy origins. The copy
    // at (6, 4) is clipped to 2 x 1, and (7, 4) is its red second column.
    EXPECT_EQ(image.At(3, 2), kGreen);
    EXPECT_EQ(image.At(6, 4), kGreen) << "partial copies at the edges";
    EXPECT_EQ(image.At(7, 4), kRed);
}

TEST_F(Painting, TitleShadowOnAndOff) {
    for (bool shadow : {true, false}) {
        TDisplaySettings d;
        d.GradientTopColor = d.GradientBottomColor = 0;
        d.MainTitleFont = ParseFontLook("Times New Roman,30,$FF0000,B");
        d.MainTitleShadow = shadow;
        d.MainTitleShadowColor = 0x00C0C0;
        TMainWindowPainter painter(d);
        const TImage image = painter.Paint(400, 120, "Pirkel");
        EXPECT_TRUE(contains(image, 0xFF0000)) << "the title in its font's colour";
        EXPECT_EQ(contains(image, 0x00C0C0), shadow) << "shadow " << shadow;
        // The shadow lies 3 pixels right and below the title.
        int titleTop = -1, shadowTop = -1;
        // Scans the rows from the top and stops once both colours have been seen; the first row
        // holding a colour is that colour's top.
        for (int y = 0; y < image.Height && (titleTop < 0 || shadowTop < 0); ++y)
            for (int x = 0; x < image.Width; ++x) {
                if (titleTop < 0 && image.At(x, y) == 0xFF0000) titleTop = y;
                if (shadowTop < 0 && image.At(x, y) == 0x00C0C0) shadowTop = y;
            }
        EXPECT_GE(titleTop, 20);
        if (shadow) {
            EXPECT_EQ(shadowTop, titleTop + 3);
        }
    }
    TDisplaySettings hidden;
    hidden.ShowMainTitle = false;
    TMainWindowPainter painter(hidden);
    // With the title hidden, Paint gives exactly the picture BuildBackground makes for the same
    // size.
    EXPECT_EQ(painter.Paint(300, 90, "Pirkel").Pixels, BuildBackground(hidden, 300, 90).Pixels);
}

TEST_F(Painting, BackgroundCacheIsKeptWhenTheSizeChanges) {
    TDisplaySettings d;
    d.ShowMainTitle = false;
    TMainWindowPainter painter(d);
    // The first Paint builds the background at 50 x 60; the second, at twice the height, reuses it
    // instead of building a new one.
    const TImage first = painter.Paint(50, 60, "x");
    const TImage second = painter.Paint(50, 120, "x");
    EXPECT_EQ(second.At(10, 59), first.At(10, 59)) << "the cache of the first size is reused";
    // Row 100 lies past the 60 cached rows, so it stays 0.
    EXPECT_EQ(second.At(10, 100), 0u) << "beyond the cache nothing is painted";
}

TEST_F(Painting, TitleBandStretchesTheDialogBitmapAndDrawsTheTitle) {
    writeBitmap("Narvi.bmp", 4, 4, kGreen);
    writeBitmap("Dir.bmp", 4, 4, kRed);
    // DLG_DIR names a file that exists, DLG_GROUP is empty, DLG_START names a missing file and
    // DLG_WELCOME has no entry; the cases expect the green Narvi.bmp for all but the first.
    const std::string config = writeConfig("[DialogBitmap]\r\nDLG_DIR=Dir.bmp\r\nDLG_GROUP=\r\nDLG_START=Gone.bmp\r\n");
    TDisplaySettings d = ReadDisplaySettings(config, folder_);
    d.DialogTitleFont = ParseFontLook("Times New Roman,20,$FF5C5C,B");
    struct Case {
        const char* page;
        uint32_t picture;
    };
    for (const Case& c : {Case{"DLG_DIR", kRed}, Case{"DLG_GROUP", kGreen}, Case{"DLG_START", kGreen},
                          Case{"DLG_WELCOME", kGreen}}) {
        const TImage band = BuildTitleBand(d, 300, 60, c.page, "");
        EXPECT_EQ(band.At(150, 30), c.picture) << c.page;
        // The picture covers columns 0 to 298 and rows 0 to 58 only, so the last column and row
        // keep the button face colour MakeColor(212, 208, 200).
        EXPECT_EQ(band.At(298, 58), c.picture) << c.page << ": stretched to width - 1 and height - 1";
        EXPECT_EQ(hex(band.At(299, 59)), hex(MakeColor(212, 208, 200))) << c.page << ": the button face shows";
    }
    // d was read while Narvi.bmp still existed, yet the next band has no bitmap, so the file is
    // looked up when the band is built.
    std::filesystem::remove(folder_ + "Narvi.bmp");
    const TImage bare = BuildTitleBand(d, 300, 60, "DLG_WELCOME", "Welcome!");
    EXPECT_EQ(hex(bare.At(290, 50)), hex(MakeColor(212, 208, 200))) << "no bitmap: the button face";
    EXPECT_TRUE(contains(bare, 0xFF5C5C)) << "the title";
    EXPECT_TRUE(contains(bare, 0xC0C0C0)) << "its shadow is on by default";
    d.DialogTitleShadow = false;
    EXPECT_FALSE(contains(BuildTitleBand(d, 300, 60, "DLG_WELCOME", "Welcome!"), 0xC0C0C0));
}

TEST_F(Painting, DisplaySettingsFromTheConfiguration) {
    struct Case {
        const char* lines;
        bool titleShadow;
        uint32_t top;
    };
    // An empty section keeps the shadow on and the top colour 0. DialogTitleShadow=0 and =yes both
    // read as false, while 1 reads as true. $0000FF and decimal 255 give the same colour, and the
    // negative value is resolved rather than stored as written.
    const Case cases[] = {
        {"", true, 0},
        {"DialogTitleShadow=0\r\nGradientTopColor=$0000FF\r\n", false, 0x0000FF},
        {"DialogTitleShadow=yes\r\nGradientTopColor=-2147483633\r\n", false, MakeColor(212, 208, 200)},
        {"DialogTitleShadow=1\r\nGradientTopColor=255\r\n", true, 0x0000FF},
    };
    for (const Case& c : cases) {
        const TDisplaySettings d = ReadDisplaySettings(writeConfig(std::string("[Display]\r\n") + c.lines), folder_);
        EXPECT_EQ(d.DialogTitleShadow, c.titleShadow) << c.lines;
        EXPECT_EQ(hex(d.GradientTopColor), hex(c.top)) << c.lines;
    }
    // DialogPosition gives one number, which sets the horizontal mode and leaves the vertical one
    // at 1.
    const TDisplaySettings d = ReadDisplaySettings(writeConfig("[Display]\r\nDialogPosition=2\r\n"), folder_);
    EXPECT_EQ(d.DialogPositionX, 2);
    EXPECT_EQ(d.DialogPositionY, 1) << "a missing vertical mode is 1";
    EXPECT_EQ(d.MainTitleFont.Size, 30);
    EXPECT_EQ(d.MainTitleFont.Color, 0xFF0000u);
    EXPECT_TRUE(d.MainTitleFont.Bold);
    // Pixel heights follow the point size times 4 / 3, rounded: 9 gives 12, 7 gives 9.33 and so 9,
    // and 15 gives 20.
    EXPECT_EQ(FontPixelHeight(ParseFontLook("Arial,9")), 12);
    EXPECT_EQ(FontPixelHeight(ParseFontLook("Arial,7")), 9) << "9.33 rounds to 9";
    EXPECT_EQ(FontPixelHeight(ParseFontLook("Arial,15")), 20);
    EXPECT_EQ(FontPixelHeight(ParseFontLook("Arial,3")), 4) << "halves away from zero";
}

// The set-up state and the painting read a font description alike; the
// painting's look resolves system colours and keeps its face when none is given.
TEST(FontDescriptions, SetUpAndPaintingReadTheSameFields) {
    struct Case {
        const char* text;
        const char* face;       // ParseFontDesc's face
        int size;
        uint32_t color;         // as written
        uint32_t lookColor;     // resolved
        bool bold, italic, underline, strikeOut;
    };
    // The fields are face, size, colour and style letters (b, i, u, s in any order), each trimmed
    // of spaces. A size or colour that is not a number reads as 8 or 0, and an empty text gives
    // those same defaults. Only the look replaces an empty face with MS Sans Serif. -2147483633
    // read as unsigned is 0x8000000F: the desc keeps it and the look resolves it.
    const Case cases[] = {
        {"Times New Roman,30,$FF0000,B", "Times New Roman", 30, 0xFF0000u, 0xFF0000u, true, false, false, false},
        {" Arial , 9 , 255 , siub ", "Arial", 9, 255u, 255u, true, true, true, true},
        {"Arial,x,y", "Arial", 8, 0u, 0u, false, false, false, false},
        {",12,-2147483633,i", "", 12, 0x8000000Fu, MakeColor(212, 208, 200), false, true, false, false},
        {"", "", 8, 0u, 0u, false, false, false, false},
    };
    for (const Case& c : cases) {
        const TFontDesc desc = ParseFontDesc(c.text);
        const TFontLook look = ParseFontLook(c.text);
        EXPECT_EQ(desc.Face, c.face) << c.text;
        EXPECT_EQ(look.Face, *c.face ? std::string(c.face) : std::string("MS Sans Serif")) << c.text;
        EXPECT_EQ(desc.Color, c.color) << c.text;
        EXPECT_EQ(look.Color, c.lookColor) << c.text;
        // Size and style, read alike by both.
        const auto sizeAndStyle = [](const auto& font) {
            return std::make_tuple(font.Size, font.Bold, font.Italic, font.Underline, font.StrikeOut);
        };
        const auto expected = std::make_tuple(c.size, c.bold, c.italic, c.underline, c.strikeOut);
        EXPECT_EQ(sizeAndStyle(desc), expected) << c.text;
        EXPECT_EQ(sizeAndStyle(look), expected) << c.text;
    }
}

// Bitmap files of the kinds paint programs write.
TEST_F(Painting, BitmapFilesOfSeveralDepths) {
    TImage picture(5, 3, kRed);
    picture.Set(4, 2, kGreen);
    ASSERT_TRUE(SaveBitmapFile(folder_ + "24.bmp", picture));
    TImage back;
    ASSERT_TRUE(LoadBitmapFile(folder_ + "24.bmp", back));
    EXPECT_EQ(back.Pixels, picture.Pixels);

    // 1 bit per pixel, 3 x 2, top-down: palette black/white, rows 101 and 010.
    std::string mono = "BM";
    const auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [](std::string& s, uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    // File header: the file size and both reserved fields are 0, then the pixel data offset 62 =
    // 14 header bytes + 40 info bytes + two 4-byte palette entries.
    u32(mono, 0); u32(mono, 0); u32(mono, 14 + 40 + 8);
    // Info header: size 40, width 3 and height -2, whose negative sign in the BMP format means the
    // rows are stored top first; then one plane and 1 bit per pixel.
    u32(mono, 40); u32(mono, 3); u32(mono, static_cast<uint32_t>(-2)); u16(mono, 1); u16(mono, 1);
    for (int i = 0; i < 6; ++i) u32(mono, 0);
    u32(mono, 0x000000); u32(mono, 0xFFFFFF);
    // Each row is one byte padded to four. $A0 holds bits 101 and $40 bits 010, highest bit first,
    // and the little-endian write puts that byte first.
    u32(mono, 0xA0); u32(mono, 0x40);
    std::ofstream(folder_ + "1.bmp", std::ios::binary) << mono;
    ASSERT_TRUE(LoadBitmapFile(folder_ + "1.bmp", back));
    EXPECT_EQ(back.Width, 3);
    EXPECT_EQ(back.At(0, 0), kWhite);
    EXPECT_EQ(back.At(1, 0), 0u);
    EXPECT_EQ(back.At(1, 1), kWhite) << "top-down rows";

    // Dropping 3 bytes leaves the last row's data byte without its padding.
    std::ofstream(folder_ + "cut.bmp", std::ios::binary) << mono.substr(0, mono.size() - 3);
    EXPECT_FALSE(LoadBitmapFile(folder_ + "cut.bmp", back)) << "missing pixel rows";
    std::ofstream(folder_ + "text.bmp", std::ios::binary) << "not a bitmap";
    EXPECT_FALSE(LoadBitmapFile(folder_ + "text.bmp", back));
    // A failed load leaves the image empty rather than keeping the picture loaded before it.
    EXPECT_TRUE(back.Empty());
    EXPECT_FALSE(LoadBitmapFile(folder_ + "none.bmp", back));
}

// Language texts are drawn from their code page: a Cyrillic title draws
// Cyrillic letters, not the Latin-1 letters of the same bytes.
TEST_F(Painting, TitlesAreDecodedFromTheLanguagesCodePage) {
    TFontLook font = ParseFontLook("Times New Roman,20,$000000");
    const std::string bytes = "\xC4\xEE\xE1\xF0\xEE";  // "Добро" in code page 1251
    int cyrillic = 0, latin = 0, h = 0;
    font.Charset = 204;
    // The same bytes measured under two Charset values must differ in width, so the charset
    // decides which letters the bytes become.
    ASSERT_TRUE(MeasureText(bytes, font, cyrillic, h));
    font.Charset = 1;
    ASSERT_TRUE(MeasureText(bytes, font, latin, h));
    EXPECT_NE(cyrillic, latin);
    TImage a(200, 40, kWhite), b(200, 40, kWhite);
    font.Charset = 204;
    DrawText(a, 0, 0, bytes, font, 0);
    font.Charset = 1;
    DrawText(b, 0, 0, bytes, font, 0);
    EXPECT_NE(a.Pixels, b.Pixels);
}

}  // namespace
