// Resource pack lookup and listing, including damaged packs.
#include <gtest/gtest.h>

#include "game/render/data_pack.h"
#include "tests/render/fixtures.h"

using fixtures::Bytes;

namespace {

struct Lookup {
    bool found = false;
    uint32_t size = 0;
    Bytes data;  // the `size` bytes at the stream position after the lookup
};

// Writes the pack to a fresh temporary file, looks the name up, and on success reads `size` bytes
// from where the lookup left the stream, so the data only matches if lookup stops right at the
// entry's data.
Lookup lookupIn(const Bytes& pack, const char* name) {
    fixtures::TempDir dir;
    const std::string path = dir.file("pack.dat");
    fixtures::writeFile(path, pack);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    Lookup result;
    result.found = DataPack::lookup(f, name, &result.size);
    if (result.found) {
        result.data.resize(result.size);
        // No read is attempted for an entry of zero bytes.
        if (result.size) {
            EXPECT_EQ(std::fread(result.data.data(), 1, result.size, f), result.size);
        }
    }
    std::fclose(f);
    return result;
}

TEST(DataPack, FindsEntriesByExactName) {
    // 127 bytes is the longest name used here that lookup finds; the damaged-pack test shows a
    // 128-byte name is never found.
    const std::string longName(127, 'n');
    const Bytes pack = fixtures::rawPack([&] {
        Bytes entries = fixtures::rawEntry("a.tga", {1, 2, 3});
        for (const Bytes& e : {fixtures::rawEntry("empty", {}), fixtures::rawEntry("\xE1rv\xED.tga", {4}),
                               fixtures::rawEntry(longName, {5, 6}), fixtures::rawEntry("a.tga", {9})}) {
            entries.insert(entries.end(), e.begin(), e.end());
        }
        return entries;
    }());
    struct Case {
        std::string name;
        bool found;
        Bytes data;
    };
    const Case cases[] = {
        {"a.tga", true, {1, 2, 3}},  // the first of two entries of the same name
        {"empty", true, {}},
        {"\xE1rv\xED.tga", true, {4}},
        {longName, true, {5, 6}},
        {"A.tga", false, {}},  // letter case counts
        {"a.TGA", false, {}},
        {"a.tg", false, {}},
        {"", false, {}},
        {"missing", false, {}},
    };
    for (const Case& c : cases) {
        const Lookup r = lookupIn(pack, c.name.c_str());
        EXPECT_EQ(r.found, c.found) << "\"" << c.name << "\"";
        EXPECT_EQ(r.data, c.data) << "\"" << c.name << "\"";
    }
}

TEST(DataPack, DamagedPacksFindNothingBeyondTheDamage) {
    // 128 name bytes and no terminator anywhere, so the name can never end.
    Bytes noZero = fixtures::rawPack(Bytes(128, 'x'));  // 128 name bytes and no zero
    Bytes sizeCut = fixtures::rawPack(fixtures::rawEntry("a", {1, 2}));
    // The entry is 'a', 0, four size bytes and two data bytes (8 bytes); dropping 4 leaves 'a', 0
    // and half the size field.
    sizeCut.resize(sizeCut.size() - 4);  // only the first two size bytes remain
    Bytes dataCut = fixtures::rawPack(fixtures::rawEntry("a", {1, 2, 3, 4}));
    // The last data byte goes, so the data runs one byte past the end of the file.
    dataCut.pop_back();
    Bytes wrongMagic = fixtures::rawPack(fixtures::rawEntry("a", {1}));
    // Byte 3 is the 0x02 after "VEK" in the header.
    wrongMagic[3] = 0x03;
    Bytes hugeSize = fixtures::rawPack(fixtures::rawEntry("big", {1}));
    // 8 header bytes plus "big" and its zero (4) reach the size field; +3 is its highest byte,
    // little-endian.
    hugeSize[8 + 4 + 3] = 0xFF;  // size 0xFF000001 after the name "big"
    // An intact entry "b" (size 1, data 7) after the oversized one, which a lookup must not reach.
    hugeSize.insert(hugeSize.end(), {'b', 0, 1, 0, 0, 0, 7});
    struct Case {
        const char* what;
        Bytes pack;
        std::string name;
    };
    const Case cases[] = {
        {"name without a zero within 128 bytes", noZero, "x"},
        {"name of 128 bytes", fixtures::rawPack(fixtures::rawEntry(std::string(128, 'y'), {1})),
         std::string(128, 'y')},
        {"name cut by the end of the file", fixtures::rawPack({'a', 'b'}), "ab"},
        {"size field cut short", sizeCut, "a"},
        {"data running past the end", dataCut, "a"},
        {"size beyond the file hides the entries after it", hugeSize, "b"},
        {"wrong magic", wrongMagic, "a"},
        {"header only", fixtures::rawPack({}), "a"},
        {"shorter than the header", Bytes{'V', 'E', 'K', 2, 0}, "a"},
        {"empty file", Bytes{}, "a"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(lookupIn(c.pack, c.name.c_str()).found) << c.what;
    }
}

TEST(DataPack, ListReportsEntriesAndDamage) {
    fixtures::TempDir dir;
    const std::string path = dir.file("pack.dat");
    fixtures::writePack(path, {{"one", {1}}, {"two", {2, 2}}, {"three", {}}});
    std::vector<DataPackEntry> entries;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string error;
    EXPECT_TRUE(DataPack::list(f, entries, &error)) << error;
    std::fclose(f);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "two");
    EXPECT_EQ(entries[1].size, 2u);
    // 8 header bytes, then "one" as 4 name bytes, 4 size bytes and 1 data byte, then the 4 name
    // and 4 size bytes of "two": 25, the position of the data itself.
    EXPECT_EQ(entries[1].offset, 8u + (4 + 4 + 1) + (4 + 4)) << "header, entry \"one\", name and size of \"two\"";

    Bytes damaged = fixtures::readFile(path);
    damaged.pop_back();  // "three" has no data, so this cuts its size field
    fixtures::writeFile(path, damaged);
    f = std::fopen(path.c_str(), "rb");
    // entries still holds three items from the first call, so expecting two below means list
    // replaces the vector's contents rather than appending to them.
    EXPECT_FALSE(DataPack::list(f, entries, &error));
    std::fclose(f);
    EXPECT_EQ(entries.size(), 2u) << "the entries before the damage are still listed";
    // The error text has to name the entry where the damage was found.
    EXPECT_NE(error.find("three"), std::string::npos) << error;
}

TEST(DataPack, WriterRefusesNamesThePackCannotHold) {
    fixtures::TempDir dir;
    const std::string path = dir.file("pack.dat");
    // An empty name, a 128-byte name and a 3-byte name with a zero inside it.
    for (const std::string& bad : {std::string(), std::string(128, 'z'), std::string("a\0b", 3)}) {
        std::string error;
        EXPECT_FALSE(DataPack::write(path, {{bad, {1}}}, &error)) << "name of " << bad.size() << " bytes";
        // The same path is checked after each refusal, so no attempt may create the file.
        EXPECT_FALSE(std::filesystem::exists(path)) << "a refused pack left a file";
    }
}

}  // namespace
