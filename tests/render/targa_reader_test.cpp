// The Targa reader: pixel output per image kind, palettes, run-length packets,
// reading past the end, refused headers, and images inside resource packs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "game/render/targa.h"
#include "tests/render/fixtures.h"

using fixtures::Bytes;

namespace {

// Opens `bytes` as a stand-alone Targa file and reads it; the stdout of the
// reader (the header line) goes to `printed`.
struct ReadResult {
    // Return values of open() and read_image(); read stays 0 when the open failed.
    int opened = 0;
    int read = 0;
    Bytes pixels;           // the bytes read_image wrote
    bool guardIntact = true;  // nothing written past imageBufferSize()
    std::string printed;    // standard output of open and read
};

ReadResult readTarga(const Bytes& bytes) {
    // A fresh temporary directory per call, so one case's file cannot leak into another.
    fixtures::TempDir dir;
    const std::string path = dir.file("image.tga");
    fixtures::writeFile(path, bytes);
    ReadResult result;
    // Capture starts before the reader exists and ends after its scope closes, so lines printed by
    // open, read_image, close or the destructor all land in `printed`.
    testing::internal::CaptureStdout();
    {
        flsTargaClass reader;
        // An empty pack name opens `path` as a plain file; mode 0 means reading.
        result.opened = reader.open("", path.c_str(), 0);
        if (result.opened) {
            const size_t size = reader.imageBufferSize();
            // 64 guard bytes of 0xAB follow the image, and any write past imageBufferSize()
            // changes one of them.
            Bytes buffer(size + 64, 0xAB);
            result.read = reader.read_image(buffer.data());
            for (size_t i = size; i < buffer.size(); ++i) result.guardIntact &= buffer[i] == 0xAB;
            // Bytes the reader did not write keep 0xAB, which the unsupported-depth test relies
            // on.
            result.pixels.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
            reader.close();
        }
    }
    result.printed = testing::internal::GetCapturedStdout();
    return result;
}

struct PixelCase {
    const char* what;
    targa::TargaImage image;
    Bytes expected;
};

// Two pixels per image, with distinct bytes so that every byte order shows.
TEST(TargaReader, PixelOutputPerImageKind) {
    const Bytes palette = {10, 20, 30, 40, 50, 60};  // entry 0: b10 g20 r30, entry 1: b40 g50 r60
    // fixtures::image takes type, width, height, bits per pixel and stored pixels, then optionally
    // the colour map and its first entry. Types 2, 1 and 9 come out red, green, blue, 255 from
    // stored blue, green, red. Type 10 keeps the stored order for true colour, 32 bits copy all
    // four bytes, and grey keeps one byte per pixel.
    const PixelCase cases[] = {
        {"type 2, 24 bits: red, green, blue, 255",
         fixtures::image(2, 2, 1, 24, {1, 2, 3, 4, 5, 6}), {3, 2, 1, 255, 6, 5, 4, 255}},
        {"type 2, 32 bits: as stored", fixtures::image(2, 2, 1, 32, {1, 2, 3, 4, 5, 6, 7, 8}),
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"type 1, 8 bits: palette red, green, blue, 255", fixtures::image(1, 2, 1, 8, {1, 0}, palette),
         {60, 50, 40, 255, 30, 20, 10, 255}},
        {"type 3, 8 bits: grey values", fixtures::image(3, 2, 1, 8, {7, 200}), {7, 200}},
        {"type 10, 24 bits: blue, green, red as stored, 255",
         fixtures::image(10, 2, 1, 24, {1, 2, 3, 4, 5, 6}), {1, 2, 3, 255, 4, 5, 6, 255}},
        {"type 10, 32 bits: as stored", fixtures::image(10, 2, 1, 32, {1, 2, 3, 4, 1, 2, 3, 4}),
         {1, 2, 3, 4, 1, 2, 3, 4}},
        {"type 9, 8 bits: palette red, green, blue, 255", fixtures::image(9, 2, 1, 8, {0, 1}, palette),
         {30, 20, 10, 255, 60, 50, 40, 255}},
    };
    for (const PixelCase& c : cases) {
        const ReadResult r = readTarga(targa::encodeTarga(c.image));
        EXPECT_EQ(r.opened, 1) << c.what;
        EXPECT_EQ(r.read, 1) << c.what;
        EXPECT_EQ(r.pixels, c.expected) << c.what;
        EXPECT_TRUE(r.guardIntact) << c.what;
    }
}

TEST(TargaReader, PrintsTheHeaderLineOnOpen) {
    // A 3 × 2 image at 24 bits needs 18 stored bytes; the line printed is width, height, bits.
    const ReadResult r = readTarga(targa::encodeTarga(fixtures::image(2, 3, 2, 24, Bytes(18, 9))));
    EXPECT_EQ(r.printed, "3, 2, 24\n");
}

TEST(TargaReader, ColourMapFillsEntriesFromTheFirstIndex) {
    // First entry 2, length 3: palette entries 2, 3 and 4; 0 and 1 stay black.
    const Bytes map = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Index 2 maps to the first stored entry, blue 1 green 2 red 3, and comes out 3, 2, 1, 255;
    // indices 0 and 1 have no entry and come out 0, 0, 0, 255.
    const ReadResult r = readTarga(targa::encodeTarga(fixtures::image(1, 5, 1, 8, {0, 1, 2, 3, 4}, map, 2)));
    ASSERT_EQ(r.read, 1);
    EXPECT_EQ(r.pixels, (Bytes{0, 0, 0, 255, 0, 0, 0, 255, 3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255}));
}

TEST(TargaReader, TrueColourImageWithAColourMapIgnoresTheMap) {
    // The map bytes 50, 60, 70 lie between header and pixels; the reader skips them, so the one
    // pixel 1, 2, 3 still reads as 3, 2, 1, 255.
    targa::TargaImage img = fixtures::image(2, 1, 1, 24, {1, 2, 3}, {50, 60, 70});
    const ReadResult r = readTarga(targa::encodeTarga(img));
    EXPECT_EQ(r.pixels, (Bytes{3, 2, 1, 255}));
}

// Hand-made run-length data after a header written by our writer.
Bytes rleFile(int type, int width, int height, int bits, const Bytes& packets) {
    // Only the header comes from the writer; the zero image just gives it the right size, and
    // `packets` follows as the pixel data.
    targa::TargaImage img = fixtures::image(type, width, height, bits,
                                            Bytes(static_cast<size_t>(width) * height * (bits / 8), 0));
    Bytes out = targa::encodeTargaHeader(img);
    out.insert(out.end(), packets.begin(), packets.end());
    return out;
}

TEST(TargaReader, RunLengthPacketsCrossRowsAndStopAtTheLastPixel) {
    struct Case {
        const char* what;
        Bytes packets;
        Bytes expected;  // grey-free 3 × 2 image as blue, green, red, 255 per pixel
    };
    const Bytes a = {1, 2, 3, 255};
    const Bytes b = {7, 8, 9, 255};
    const Bytes c = {4, 5, 6, 255};
    auto pixels = [](std::initializer_list<Bytes> list) {
        Bytes out;
        for (const Bytes& p : list) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Each packet starts with a byte whose high bit marks a run and whose low seven bits hold
    // count - 1. 0x83 repeats the next pixel 4 times, 0x01 is followed by 2 literal pixels, 0xFF
    // is a run of 128 and 0x7F a raw packet of 128. Six pixels fill the image, so the last two
    // cases stop after six.
    const Case cases[] = {
        {"a run of 4 crosses the end of the first row, then a raw packet of 2",
         {0x83, 1, 2, 3, 0x01, 7, 8, 9, 4, 5, 6}, pixels({a, a, a, a, b, c})},
        {"a raw packet of 4 crosses the row end, then a run of 2",
         {0x03, 1, 2, 3, 1, 2, 3, 7, 8, 9, 1, 2, 3, 0x81, 4, 5, 6}, pixels({a, a, b, a, c, c})},
        {"a last run of 128 pixels is cut at the sixth", {0x81, 1, 2, 3, 0xFF, 7, 8, 9},
         pixels({a, a, b, b, b, b})},
        {"a raw packet longer than what remains is cut", {0x7F, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7, 8, 9, 7, 8, 9, 4, 5, 6},
         pixels({a, a, a, b, b, c})},
    };
    for (const Case& k : cases) {
        // Type 10, 3 × 2 at 24 bits: six pixels, with the row end after the third.
        const ReadResult r = readTarga(rleFile(10, 3, 2, 24, k.packets));
        EXPECT_EQ(r.read, 1) << k.what;
        EXPECT_EQ(r.pixels, k.expected) << k.what;
        EXPECT_TRUE(r.guardIntact) << k.what;
    }
}

TEST(TargaReader, WriterRunsRoundTripThroughTheReader) {
    // Runs, raw stretches and a run of more than 128 pixels across three rows.
    Bytes stored;
    // 150 equal pixels are more than one run packet of 128 can hold; at 60 pixels per row they
    // span rows 0 and 1 and half of row 2, and the 30 distinct pixels end the image.
    for (int i = 0; i < 150; ++i) stored.insert(stored.end(), {10, 20, 30});
    for (int i = 0; i < 30; ++i) stored.insert(stored.end(), {static_cast<uint8_t>(i), 1, 2});
    const ReadResult r = readTarga(targa::encodeTarga(fixtures::image(10, 60, 3, 24, stored)));
    ASSERT_EQ(r.read, 1);
    // Type 10 keeps the stored byte order, so the first three bytes of each 4-byte output pixel
    // equal the stored triple.
    for (size_t i = 0; i < 180; ++i) {
        ASSERT_EQ(Bytes(r.pixels.begin() + i * 4, r.pixels.begin() + i * 4 + 3),
                  Bytes(stored.begin() + i * 3, stored.begin() + i * 3 + 3))
            << "pixel " << i;
    }
}

TEST(TargaReader, RunLengthAndUncompressedOfOnePictureSwapRedAndBlue) {
    const Bytes stored = {255, 0, 0, 0, 0, 255};  // a blue and a red pixel
    const ReadResult plain = readTarga(targa::encodeTarga(fixtures::image(2, 2, 1, 24, stored)));
    const ReadResult runs = readTarga(targa::encodeTarga(fixtures::image(10, 2, 1, 24, stored)));
    // Type 2 turns stored blue, green, red into red, green, blue, while type 10 keeps the stored
    // order, so the same bytes come out with red and blue swapped between the two.
    EXPECT_EQ(plain.pixels, (Bytes{0, 0, 255, 255, 255, 0, 0, 255}));
    EXPECT_EQ(runs.pixels, (Bytes{255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(TargaReader, ReadingPastTheEndGives255) {
    struct Case {
        const char* what;
        Bytes file;
        Bytes expected;
    };
    Bytes plain = targa::encodeTarga(fixtures::image(2, 2, 1, 24, {1, 2, 3, 4, 5, 6}));
    plain.resize(plain.size() - 2);  // the second pixel keeps only its first stored byte (blue 4)
    // Missing bytes read as 255 before any reordering: the cut pixel's stored bytes become 4, 255,
    // 255, which type 2 outputs as 255, 255, 4, 255. In the run-length cases, 0x80 is a run of one
    // pixel, and 0x02 is a raw packet of three whose data stops after one byte of the second.
    const Case cases[] = {
        {"uncompressed pixels cut short", plain, {3, 2, 1, 255, 255, 255, 4, 255}},
        {"run-length data cut after the first packet", rleFile(10, 2, 2, 24, {0x80, 1, 2, 3}),
         {1, 2, 3, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {"a raw packet cut inside its second pixel", rleFile(10, 3, 1, 24, {0x02, 1, 2, 3, 4}),
         {1, 2, 3, 255, 4, 255, 255, 255, 255, 255, 255, 255}},
        {"grey pixels missing entirely", rleFile(3, 3, 1, 8, {}), {255, 255, 255}},
    };
    for (const Case& c : cases) {
        const ReadResult r = readTarga(c.file);
        ASSERT_EQ(r.opened, 1) << c.what;
        EXPECT_EQ(r.read, 1) << c.what;
        EXPECT_EQ(r.pixels, c.expected) << c.what;
    }
}

TEST(TargaReader, UnsupportedDepthsWriteNothing) {
    struct Case {
        const char* what;
        targa::TargaImage image;
        int expectedResult;
    };
    // 16-bit pixels are not converted: types 2 and 3 still return 1 and types 10 and 9 return 0,
    // but in each case the buffer keeps its 0xAB fill.
    const Case cases[] = {
        {"type 2, 16 bits", fixtures::image(2, 2, 1, 16, Bytes(4, 7)), 1},
        {"type 3, 16 bits", fixtures::image(3, 2, 1, 16, Bytes(4, 7)), 1},
        {"type 10, 16 bits", fixtures::image(10, 2, 1, 16, Bytes(4, 7)), 0},
        {"type 9, 16 bits", fixtures::image(9, 2, 1, 16, Bytes(4, 7)), 0},
    };
    for (const Case& c : cases) {
        const ReadResult r = readTarga(targa::encodeTarga(c.image));
        ASSERT_EQ(r.opened, 1) << c.what;
        EXPECT_EQ(r.read, c.expectedResult) << c.what;
        EXPECT_EQ(r.pixels, Bytes(r.pixels.size(), 0xAB)) << c.what << ": the buffer was written";
    }
}

TEST(TargaReader, RefusesHeadersItDoesNotUnderstand) {
    // Overwrites header bytes from `offset` in a copy of the file. Offsets follow the Targa
    // header: 0 is the ID length, 2 the image type, 3–4 the first map entry, 5–6 the map length, 7
    // the map entry size, and 12–15 width and height, all little-endian.
    auto withHeader = [](Bytes file, size_t offset, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
        return file;
    };
    const Bytes good = targa::encodeTarga(fixtures::image(1, 2, 1, 8, {0, 1}, {1, 2, 3, 4, 5, 6}));
    // 10 bytes stop inside the 18-byte header; 20 bytes keep the header but only 2 of the 6 colour
    // map bytes.
    Bytes cut = good;
    cut.resize(10);
    Bytes mapCut = good;
    mapCut.resize(20);
    struct Case {
        const char* what;
        Bytes file;
    };
    // First entry 255 plus length 2 reaches 257; bytes 1, 1 at offset 5 set a length of 257;
    // 0xFFFF by 0xFFFF is past the size limit.
    const Case cases[] = {
        {"image type 11", withHeader(good, 2, {11})},
        {"image type 0", withHeader(good, 2, {0})},
        {"colour map of 16-bit entries", withHeader(good, 7, {16})},
        {"colour map first entry + length beyond 256", withHeader(good, 3, {255, 0, 2, 0})},
        {"colour map length beyond 256", withHeader(good, 5, {1, 1})},
        {"header cut short", cut},
        {"colour map cut short", mapCut},
        {"ID field longer than the file", withHeader(good, 0, {200})},
        {"width x height beyond 8192 x 8192", withHeader(good, 12, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"empty file", Bytes{}},
    };
    for (const Case& c : cases) {
        const ReadResult r = readTarga(c.file);
        EXPECT_EQ(r.opened, 0) << c.what;
        // A refused header prints nothing, not even the header line.
        EXPECT_EQ(r.printed, "") << c.what << ": a refused header printed a line";
    }

    // The limit itself is allowed (opened only: its pixels would take 256 MiB).
    fixtures::TempDir dir;
    const std::string path = dir.file("big.tga");
    // 0x2000 is 8192 in each little-endian field; the header line shows 8 bits from the palette
    // image the file is based on.
    fixtures::writeFile(path, withHeader(good, 12, {0, 0x20, 0, 0x20}));
    testing::internal::CaptureStdout();
    flsTargaClass reader;
    EXPECT_EQ(reader.open("", path.c_str(), 0), 1) << "8192 x 8192 must be allowed";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "8192, 8192, 8\n");
}

TEST(TargaReader, OpenFailuresOfTheFileAndMode) {
    fixtures::TempDir dir;
    const std::string path = dir.file("a.tga");
    fixtures::writeFile(path, targa::encodeTarga(fixtures::image(3, 1, 1, 8, {5})));

    testing::internal::CaptureStdout();
    flsTargaClass missing;
    // A file that cannot be opened makes open print "error".
    EXPECT_EQ(missing.open("", dir.file("none.tga").c_str(), 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error\n");

    flsTargaClass writing;
    EXPECT_EQ(writing.open("", path.c_str(), 1), 0) << "mode 1 (writing) must be refused";

    testing::internal::CaptureStdout();
    flsTargaClass twice;
    EXPECT_EQ(twice.open("", path.c_str(), 0), 1);
    // A second open on an open reader returns 0 and leaves the first one in place, as isOpen()
    // still shows.
    EXPECT_EQ(twice.open("", path.c_str(), 0), 0) << "an open reader must refuse a second open";
    EXPECT_EQ(twice.isOpen(), 1);
    twice.close();
    EXPECT_EQ(twice.isOpen(), 0);
    EXPECT_EQ(twice.file, nullptr) << "close must forget the handle";
    uint8_t pixel = 0;
    EXPECT_EQ(twice.read_image(&pixel), 0) << "a closed reader reads nothing";
    EXPECT_EQ(twice.open("", path.c_str(), 0), 1) << "a closed reader opens again";
    // Discards what the opens printed.
    testing::internal::GetCapturedStdout();
}

TEST(TargaReader, UnprovidedOperationsPrintTheirMessage) {
    flsTargaClass targa;
    // Calls go through the base reference, so each reaches flsImageClass's own version, which
    // prints its message and returns 0. The two-argument open is the base overload, not the
    // three-argument one the reader uses.
    flsImageClass& reader = targa;
    uint8_t buffer[4] = {};
    struct Case {
        const char* expected;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"flsImageClass::open(): null pointered virtual function called !\n", [&] { return reader.open("x", 0); }},
        {"flsImageClass::read_line(): null pointered virtual function called !\n",
         [&] { return reader.read_line(buffer); }},
        {"flsImageClass::write_image(): null pointered virtual function called !\n",
         [&] { return reader.write_image(buffer); }},
        {"flsImageClass::write_line(): null pointered virtual function called !\n",
         [&] { return reader.write_line(buffer); }},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.call(), 0) << c.expected;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
    }
    // A plain flsImageClass prints even for close and read_image, which flsTargaClass provides.
    flsImageClass base;
    testing::internal::CaptureStdout();
    base.close();
    EXPECT_EQ(base.read_image(buffer), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "flsImageClass::close(): null pointered virtual function called !\n"
              "flsImageClass::read_image(): null pointered virtual function called !\n");
}

TEST(TargaReader, ImagesInsideAPackEndAtTheirEntry) {
    fixtures::TempDir dir;
    const std::string pack = dir.file("menu.dat");
    // A truncated image followed by another entry: the missing pixel reads as
    // 255, never as the next entry's bytes.
    Bytes cutImage = targa::encodeTarga(fixtures::image(3, 2, 1, 8, {40, 41}));
    cutImage.pop_back();
    // Entries are packed one after another, so the cut image's data is directly followed by the
    // eight 0x11 bytes of the next entry.
    fixtures::writePack(pack, {{"cut.tga", cutImage}, {"next", Bytes(8, 0x11)},
                               {"grey.tga", targa::encodeTarga(fixtures::image(3, 2, 1, 8, {40, 41}))}});
    struct Case {
        const char* entry;
        int opened;
        Bytes pixels;
    };
    // Entry names match case-sensitively: GREY.tga is not found.
    const Case cases[] = {
        {"grey.tga", 1, {40, 41}},
        {"cut.tga", 1, {40, 255}},
        {"GREY.tga", 0, {}},
        {"missing.tga", 0, {}},
    };
    testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        flsTargaClass reader;
        // open takes the pack path first and the entry name second.
        ASSERT_EQ(reader.open(pack.c_str(), c.entry, 0), c.opened) << c.entry;
        if (!c.opened) continue;
        // No guard bytes here; the buffer is exactly imageBufferSize(), 2 bytes for a 2 × 1 grey
        // image.
        Bytes buffer(reader.imageBufferSize());
        EXPECT_EQ(reader.read_image(buffer.data()), 1) << c.entry;
        EXPECT_EQ(buffer, c.pixels) << c.entry;
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
