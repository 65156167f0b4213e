#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "game/scene/packed_reader.h"
#include "tests/scene/fixtures.h"

namespace {

using game::PackedReader;

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(gen());
    return v;
}

std::string fileFor(const std::vector<uint8_t>& plain, bool packed) {
    // Level 0 stores the bytes, so noise of 400 KB needs several 128 KB refills.
    return scenetest::writeTemp(packed ? scenewriter::pack(plain, 0) : plain);
}

// Reads the whole content in items of one size and checks every byte, also
// across the refills of the compressed input.
TEST(PackedReader, ReadsWholeItemsAcrossRefills) {
    struct Case {
        bool packed;
        size_t size;
        size_t item;
    };
    const Case cases[] = {
        {false, 1000, 1},       {false, 4096, 16},       {true, 1000, 4},
        {true, 400000, 7},      {true, 400000, 16},      {true, 3 * 131072 + 5, 4096},
        {true, 131072 * 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "packed " << c.packed << " size " << c.size << " item " << c.item);
        std::vector<uint8_t> plain = noise(c.size, static_cast<uint32_t>(c.size));
        std::memcpy(plain.data(), "VEK\0", 4);
        PackedReader r;
        ASSERT_TRUE(r.open(fileFor(plain, c.packed)));
        EXPECT_EQ(r.packed(), c.packed);
        std::vector<uint8_t> got;
        std::vector<uint8_t> item(c.item);
        const size_t whole = c.size / c.item;
        for (size_t i = 0; i < whole; ++i) {
            ASSERT_EQ(r.read(item.data(), c.item, 1), 1u) << "item " << i;
            got.insert(got.end(), item.begin(), item.end());
        }
        EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin())) << "content differs";
        r.close();
    }
}

// Asking for 16 bytes when 10 remain: no item, eof set, the 10 bytes delivered.
TEST(PackedReader, ShortLastItemIsNotCountedButDelivered) {
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "plain");
        std::vector<uint8_t> plain = noise(50, 7);
        PackedReader r;
        ASSERT_TRUE(r.open(fileFor(plain, packed)));
        std::vector<uint8_t> head(40);
        ASSERT_EQ(r.read(head.data(), 40, 1), 1u);
        uint8_t last[16];
        std::memset(last, 0xEE, sizeof(last));
        EXPECT_EQ(r.read(last, 16, 1), 0u);
        EXPECT_TRUE(r.eof());
        EXPECT_EQ(0, std::memcmp(last, plain.data() + 40, 10)) << "remaining bytes not delivered";
        EXPECT_EQ(last[10], 0xEE) << "wrote past the delivered bytes";
        r.close();
    }
}

TEST(PackedReader, PackedEofComesWithTheLastChunkNotTheLastByte) {
    const std::vector<uint8_t> plain = noise(300000, 3);
    PackedReader r;
    ASSERT_TRUE(r.open(fileFor(plain, true)));
    uint8_t first[4];
    ASSERT_EQ(r.read(first, 4, 1), 1u);
    EXPECT_FALSE(r.eof()) << "first of three chunks loaded";
    std::vector<uint8_t> rest(270000);
    ASSERT_EQ(r.read(rest.data(), rest.size(), 1), 1u);
    EXPECT_TRUE(r.eof()) << "final chunk is loaded, data not yet consumed";
    r.close();
}

// Files too short for the packed magic, or with another first word, are
// plain and read from offset 0.
TEST(PackedReader, ShortAndOtherFilesArePlainFromOffsetZero) {
    const std::vector<std::vector<uint8_t>> files = {
        {}, {'V'}, {'V', 'E', 'K'}, {'V', 'E', 'K', 0, 1, 2}, {'V', 'E', 'K', 2, 9}};
    for (const auto& bytes : files) {
        SCOPED_TRACE(testing::Message() << "size " << bytes.size());
        PackedReader r;
        ASSERT_TRUE(r.open(scenetest::writeTemp(bytes)));
        EXPECT_FALSE(r.packed());
        std::vector<uint8_t> got(bytes.size() + 1);
        EXPECT_EQ(r.read(got.data(), 1, got.size()), bytes.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got.begin()));
        EXPECT_TRUE(r.eof());
        r.close();
    }
}

TEST(PackedReader, MissingFileAndDamagedStream) {
    PackedReader missing;
    EXPECT_FALSE(missing.open(scenetest::tempPath("absent.exp")));
    missing.close();

    // A packed file whose deflate data is cut in half yields fewer items.
    std::vector<uint8_t> packed = scenewriter::pack(noise(5000, 1), 9);
    packed.resize(packed.size() / 2);
    PackedReader r;
    ASSERT_TRUE(r.open(scenetest::writeTemp(packed)));
    std::vector<uint8_t> out(5000);
    EXPECT_LT(r.read(out.data(), 1, out.size()), 5000u);
    EXPECT_EQ(r.read(out.data(), 4, 1), 0u) << "reading on after the damage delivers nothing";
    r.close();

    // Garbage after the packed magic is not a zlib stream.
    PackedReader g;
    ASSERT_TRUE(g.open(scenetest::writeTemp({'V', 'E', 'K', 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF})));
    uint8_t b[4];
    EXPECT_EQ(g.read(b, 4, 1), 0u);
    g.close();
}

}  // namespace
