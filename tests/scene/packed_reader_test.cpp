#include <gtest/gtest.h>

#include <algorithm>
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
        bool ahead;  // inflated on the worker
    };
    // With the worker, sizes around its 256 KiB pieces: items straddle them,
    // the data ends on a piece boundary, and more pieces than its ring holds.
    const Case cases[] = {
        {false, 1000, 1, false},      {false, 4096, 16, false},         {true, 1000, 4, false},
        {true, 400000, 7, false},     {true, 400000, 16, false},        {true, 3 * 131072 + 5, 4096, false},
        {true, 131072 * 2, 1, false}, {true, 1000, 4, true},            {true, 262144, 16, true},
        {true, 262144 * 2, 4096, true}, {true, 262144 * 6 + 3, 7, true}, {true, 262144 * 5 + 100, 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "packed " << c.packed << " size " << c.size << " item " << c.item
                                        << " ahead " << c.ahead);
        std::vector<uint8_t> plain = noise(c.size, static_cast<uint32_t>(c.size));
        std::memcpy(plain.data(), "VEK\0", 4);
        PackedReader r;
        ASSERT_TRUE(r.open(fileFor(plain, c.packed)));
        EXPECT_EQ(r.packed(), c.packed);
        if (c.ahead) {
            ASSERT_TRUE(r.startReadAhead());
        }
        std::vector<uint8_t> got;
        std::vector<uint8_t> item(c.item);
        const size_t whole = c.size / c.item;
        for (size_t i = 0; i < whole; ++i) {
            ASSERT_EQ(r.read(item.data(), c.item, 1), 1u) << "item " << i;
            got.insert(got.end(), item.begin(), item.end());
        }
        EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin())) << "content differs";
        // What is left is delivered short, and nothing after it.
        const size_t left = c.size - whole * c.item;
        std::vector<uint8_t> tail(c.item + 1, 0xEE);
        EXPECT_EQ(r.read(tail.data(), 1, tail.size()), left);
        EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + static_cast<long>(left), plain.end() - static_cast<long>(left)));
        EXPECT_TRUE(r.eof());
        EXPECT_EQ(r.read(tail.data(), 1, 1), 0u);
        r.close();
    }
}

// The worker is refused where it has nothing to do or would come too late,
// and stops when the reader closes, also while it waits for room or the
// reader has not read a byte.
TEST(PackedReader, ReadAheadStartsOnlyBeforeReadingAPackedFileAndStopsOnClose) {
    const std::vector<uint8_t> plain = noise(4u << 20, 5);
    PackedReader plainFile;
    ASSERT_TRUE(plainFile.open(fileFor(plain, false)));
    EXPECT_FALSE(plainFile.startReadAhead()) << "a plain file is read as it is";
    plainFile.close();

    PackedReader late;
    ASSERT_TRUE(late.open(fileFor(plain, true)));
    uint8_t b[4];
    ASSERT_EQ(late.read(b, 4, 1), 1u);
    EXPECT_FALSE(late.startReadAhead()) << "started after a read";
    late.close();

    for (size_t readFirst : {size_t{0}, size_t{300000}}) {
        SCOPED_TRACE(testing::Message() << "read before closing " << readFirst);
        PackedReader r;
        ASSERT_TRUE(r.open(fileFor(plain, true)));
        ASSERT_TRUE(r.startReadAhead());
        EXPECT_FALSE(r.startReadAhead()) << "a second worker";
        std::vector<uint8_t> got(readFirst);
        if (readFirst) {
            ASSERT_EQ(r.read(got.data(), readFirst, 1), 1u);
        }
        EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin()));
        r.close();  // the worker waits for room in its ring: closing must not hang
        EXPECT_EQ(r.read(b, 4, 1), 0u) << "read after close";
    }
    PackedReader forgotten;  // no close(): the destructor stops the worker
    ASSERT_TRUE(forgotten.open(fileFor(plain, true)));
    ASSERT_TRUE(forgotten.startReadAhead());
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

    // A packed file whose deflate data is cut in half yields fewer items,
    // inflated here or on the worker.
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "ahead" : "in place");
        const std::vector<uint8_t> plain = noise(600000, 1);
        std::vector<uint8_t> packed = scenewriter::pack(plain, 9);
        packed.resize(packed.size() / 2);
        PackedReader r;
        ASSERT_TRUE(r.open(scenetest::writeTemp(packed)));
        if (ahead) {
            ASSERT_TRUE(r.startReadAhead());
        }
        std::vector<uint8_t> out(plain.size());
        const size_t got = r.read(out.data(), 1, out.size());
        EXPECT_LT(got, plain.size());
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<long>(got), plain.begin()));
        EXPECT_EQ(r.read(out.data(), 4, 1), 0u) << "reading on after the damage delivers nothing";
        r.close();
    }

    // Garbage after the packed magic is not a zlib stream.
    PackedReader g;
    ASSERT_TRUE(g.open(scenetest::writeTemp({'V', 'E', 'K', 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF})));
    uint8_t b[4];
    EXPECT_EQ(g.read(b, 4, 1), 0u);
    g.close();
}

}  // namespace
