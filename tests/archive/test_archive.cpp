// The installer's archive: finding it, walking entries, extracting with time
// stamp and attributes, cancelling, damaged data and unsafe names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "installer/Unpack.h"
#include "installer/nvZLib.h"
#include "tools/nvarchive/archive_writer.h"

namespace fs = std::filesystem;

namespace {

// 8 May 2021 14:30:20 as a DOS time stamp.
const uint32_t kStamp = ((41u << 9 | 5u << 5 | 8u) << 16) | (14u << 11 | 30u << 5 | 10u);

// Picks each character with rng() % 16 from a 16-letter alphabet that includes CR and LF. The same
// seed always gives the same text, so a failing case can be repeated, and the repeated letters
// keep the text compressible.
std::string pseudoRandom(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text(size, '\0');
    for (char& c : text) c = static_cast<char>("abcdefgh \r\n0123"[rng() % 16]);
    return text;
}

std::string zlibCompress(const std::string& data) {
    // compressBound gives the largest size compress2 can produce. The buffer is shrunk to the real
    // packed size afterwards, at level 6.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 6);
    out.resize(size);
    return out;
}

// Folder of the built programs (set by CTest; next to the tests folder otherwise).
std::string binDir() {
    // For example, a test program at build/tests/test_archive resolves to build/bin: two
    // parent_path calls, then "/bin".
    if (const char* dir = std::getenv("PIRKEL_BIN_DIR")) return dir;
    return fs::canonical("/proc/self/exe").parent_path().parent_path().string() + "/bin";
}

// Each test works in its own folder made by mkdtemp. The system root points into that folder, so
// Windows paths such as C:\WINDOWS map below dir_/root and are removed with it in TearDown.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/test_archive.XXXXXX";
        // mkdtemp replaces the XXXXXX in templ in place, and dir_ copies the result.
        dir_ = ::mkdtemp(templ);
        // A machine of our own: Windows paths and attributes live in it.
        ::setenv("PIRKEL_SYSTEM_ROOT", (dir_ + "/root").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string read(const std::string& file) const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeBytes(const std::string& file, const std::string& bytes) const {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // A stand-alone archive of (name, content) entries.
    std::string makeArchive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries,
                            uint32_t attributes = 0x20) {
        // Every entry gets the same kStamp time stamp and the same attribute bits, so the tests
        // can check both after walking or extracting.
        NvArchiveWriter writer(path(name));
        for (const auto& e : entries) writer.addData(e.first, e.second, kStamp, attributes);
        EXPECT_TRUE(writer.finish());
        return path(name);
    }
    std::string dir_;
};

std::string raisedMessage(const std::string& file) {
    try {
        TnvZipArchive zip(file, true);
    } catch (const ENvError& e) {
        return e.what();
    }
    return "<none>";
}

TEST_F(ArchiveTest, FindsTheArchiveAtStartOrWithinTheSearchedBlock) {
    const std::string archive = read(makeArchive("a.nvz", {{"Presetup\\a.txt", "alpha"}}));
    struct Case {
        size_t prefix;   // bytes of program before the archive
        bool found;
    };
    // The pair 131061 and 131062 marks the furthest prefix at which the scan still finds the
    // archive. 200000 lies well beyond it; 0 is a stand-alone archive, and 1 is an archive behind
    // a single byte.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{4096, true}, Case{131061, true}, Case{131062, false},
                         Case{200000, false}}) {
        const std::string file = path("prog" + std::to_string(c.prefix));
        // The prefix is filled with 0x90 bytes, and the archive follows it directly.
        writeBytes(file, std::string(c.prefix, '\x90') + archive);
        if (!c.found) {
            EXPECT_EQ(raisedMessage(file), "It's a not Narv ZIP archive!") << "prefix " << c.prefix;
            continue;
        }
        TnvZipArchive zip(file, true);
        // Embedded is expected only when some program bytes come first. BaseOffset must equal the
        // prefix length exactly.
        EXPECT_EQ(zip.Embedded, c.prefix != 0) << "prefix " << c.prefix;
        EXPECT_EQ(zip.BaseOffset, c.prefix);
        EXPECT_FALSE(zip.Eof);
        EXPECT_EQ(zip.Name, "Presetup\\a.txt");
    }
}

TEST_F(ArchiveTest, OpenFailures) {
    writeBytes(path("empty"), "");
    writeBytes(path("text"), "just some text, NVZIP without the signature");
    fs::create_directory(path("folder"));
    EXPECT_EQ(raisedMessage(path("missing")), "Can't open ZIP file!");
    EXPECT_EQ(raisedMessage(path("folder")), "Can't open ZIP file!");
    EXPECT_EQ(raisedMessage(path("empty")), "It's a not Narv ZIP archive!");
    EXPECT_EQ(raisedMessage(path("text")), "It's a not Narv ZIP archive!");
    // A header cut off by the end of the file is damage, not an empty archive.
    std::string cut = read(makeArchive("cut.nvz", {{"Data\\long-name.txt", "x"}}));
    // Keeps the 9-byte archive header, 2 more bytes and the first 4 letters of the 18-letter name.
    // The entry header stops in the middle of its name.
    writeBytes(path("cut"), cut.substr(0, 9 + 2 + 4));
    EXPECT_EQ(raisedMessage(path("cut")), "It's a not Narv ZIP archive!");
}

TEST_F(ArchiveTest, HeaderOnlyArchiveIsEmpty) {
    const std::string file = makeArchive("h.nvz", {});
    // A writer with no entries leaves only the 9-byte archive header.
    ASSERT_EQ(fs::file_size(file), 9u);
    TnvZipArchive zip(file, true);
    EXPECT_TRUE(zip.Eof);
    // HeaderSize is 19 plus the name length (see the walk test); with no entry it stays at the
    // bare 19.
    EXPECT_EQ(zip.HeaderSize, 19u);
    EXPECT_FALSE(zip.Next());
    TArchive archive(file);
    EXPECT_TRUE(archive.Eof);
}

TEST_F(ArchiveTest, WalksEntriesInOrderAndStopsAtTheFileEnd) {
    const std::string file =
        makeArchive("w.nvz", {{"Presetup\\Narvi.ini", "[Config]"}, {"Data\\a.bin", ""}, {"Data\\b.bin", "bbb"}});
    TnvZipArchive zip(file, true);
    std::vector<std::string> names;
    // The do-while reads the first entry, which the constructor already loaded, before Next moves
    // on. Next returns false once the last entry is passed.
    do {
        names.push_back(zip.Name);
        EXPECT_EQ(zip.HeaderSize, 19u + zip.Name.size());
        EXPECT_EQ(zip.DateTime, kStamp);
    } while (zip.Next());
    EXPECT_EQ(names, (std::vector<std::string>{"Presetup\\Narvi.ini", "Data\\a.bin", "Data\\b.bin"}));
    EXPECT_TRUE(zip.Eof);
    // Position plus PackedSize of the last entry reaching FileSize shows that no bytes trail the
    // last entry.
    EXPECT_EQ(zip.Position() + zip.PackedSize, zip.FileSize()) << "the last entry ends at the file end";
    zip.First();
    EXPECT_FALSE(zip.Eof);
    EXPECT_EQ(zip.Name, "Presetup\\Narvi.ini");
}

// A packed size that runs past the end of the file is a damaged archive,
// wherever the entry stands: it must not hide the entries behind it.
TEST_F(ArchiveTest, PackedSizePastTheEndIsADamagedArchive) {
    // Run 0 damages the first entry, which the constructor reads, so opening fails. Run 1 damages
    // the second entry, so opening succeeds and only Next raises EZipError.
    for (int entry = 0; entry < 2; ++entry) {
        NvArchiveWriter writer(path("p.nvz"));
        writer.addData("Data\\a", "content", kStamp, 0x20);
        writer.addData("Data\\b", "more", kStamp, 0x20);
        ASSERT_TRUE(writer.finish());
        std::string bytes = read(path("p.nvz"));
        // Packed-size field of the first or the second entry (each name has
        // 6 letters); its high byte makes it run far past the end.
        size_t field = 9 + 2 + 6;
        if (entry == 1) {
            uint32_t packed = 0;
            TByteReader(bytes.data() + field, 4).U32(packed);
            // Moves from the first packed-size field to the second one: the 17 header bytes after
            // the name, the packed data, then the next entry's 2 bytes and 6-letter name.
            field += 17 + packed + 2 + 6;
        }
        // Writing byte 3 of the little-endian 32-bit field sets its top byte, so the size becomes
        // huge while the low bytes stay as they were.
        bytes[field + 3] = '\x7F';
        writeBytes(path("p.nvz"), bytes);
        if (entry == 0) {
            EXPECT_EQ(raisedMessage(path("p.nvz")), "It's a not Narv ZIP archive!");
            continue;
        }
        TnvZipArchive zip(path("p.nvz"), true);
        EXPECT_THROW(zip.Next(), EZipError);
    }
}

// Extraction writes no more than the declared size, and an entry whose
// stream holds more or less is damaged: refused, with no file left.
TEST_F(ArchiveTest, DeclaredSizeBoundsTheExtraction) {
    // 10 MB of text, so the third case inflates to far more than the 5 declared bytes.
    const std::string big = pseudoRandom(10 * 1024 * 1024, 9);
    struct Case {
        const char* what;
        std::string content;
        uint32_t declared;
        bool good;
    };
    const Case cases[] = {
        {"exact", "hello", 5, true},
        {"empty", "", 0, true},
        {"10 MB declared as 5 bytes", big, 5, false},
        {"one byte more", "hello!", 5, false},
        {"shorter than declared", "hell", 5, false},
        {"data declared empty", "x", 0, false},
    };
    for (const Case& c : cases) {
        NvArchiveWriter writer(path("d.nvz"));
        // addRaw stores the packed stream under a declared size of the test's choosing. That lets
        // the declared size and the real inflated size disagree.
        writer.addRaw("Data\\d", zlibCompress(c.content), c.declared, kStamp, 0x20);
        writer.addData("Data\\next", "next", kStamp, 0x20);
        ASSERT_TRUE(writer.finish());
        TnvZipArchive zip(path("d.nvz"), true);
        // Removes the previous case's output, so an existence check cannot see a file that an
        // earlier case left.
        fs::remove(path("d"));
        EXPECT_EQ(zip.ExtractTo(path("d"), nullptr), c.good) << c.what;
        if (c.good) {
            EXPECT_EQ(read(path("d")), c.content) << c.what;
        } else {
            EXPECT_FALSE(fs::exists(path("d"))) << c.what << ": damaged entry left a file";
        }
        // Even after a refused entry, the archive must still reach the next entry.
        ASSERT_TRUE(zip.Next()) << c.what;
        EXPECT_EQ(zip.Name, "Data\\next");
    }
}

TEST_F(ArchiveTest, ExtractsContentTimeAndAttributes) {
    const std::string content = pseudoRandom(300000, 1);
    // 300000 bytes of content spans several progress chunks of at most 65536 bytes each.
    const std::string file = makeArchive("x.nvz", {{"Data\\x.txt", content}, {"Data\\y.txt", "y"}}, 0x2020);
    TnvZipArchive zip(file, true);
    const uint64_t before = zip.Position();
    std::vector<uint64_t> totals;
    // The callback receives the destination, the size of this chunk, the running total and the
    // entry's declared size. Returning true lets extraction continue.
    ASSERT_TRUE(zip.ExtractTo("C:\\WINDOWS\\x.txt", [&](const std::string& dest, uint32_t chunk, uint64_t total,
                                                  uint32_t size) {
        EXPECT_EQ(dest, "C:\\WINDOWS\\x.txt");
        EXPECT_EQ(size, content.size());
        EXPECT_LE(chunk, 65536u);
        totals.push_back(total);
        return true;
    }));
    EXPECT_EQ(zip.Position(), before) << "extraction must not move the archive";
    // The name is written in another letter case than at extraction, yet it must map to the same
    // host file below the test's root.
    const std::string host = HostPath("c:\\windows\\X.TXT");
    // Compares the first dir_.size() + 5 characters, where 5 is the length of "/root". This checks
    // that the file landed inside the test's system root.
    ASSERT_EQ(host.compare(0, dir_.size() + 5, dir_ + "/root"), 0) << host;
    EXPECT_EQ(read(host), content);
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(totals.back(), content.size());
    EXPECT_EQ(HostGetFileAttributes(host), 0x2020);
    int64_t expected = 0;
    // The expected modification time comes from the same DOS stamp that every entry carries.
    ASSERT_TRUE(DosDateTimeToUnix(kStamp, expected));
    struct stat st;
    ASSERT_EQ(::stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, expected);
    ASSERT_TRUE(zip.Next());
    EXPECT_TRUE(zip.ExtractTo(path("y.txt"), nullptr));
    EXPECT_EQ(read(path("y.txt")), "y");
}

TEST_F(ArchiveTest, ReadOnlyFilesAreNotCreatedOverAndLinksAreReplaced) {
    const std::string file = makeArchive("r.nvz", {{"Data\\r.txt", "first"}}, 0x21);
    TnvZipArchive zip(file, true);
    ASSERT_TRUE(zip.ExtractTo(path("r.txt"), nullptr));
    EXPECT_EQ(HostGetFileAttributes(path("r.txt")), 0x21);
    // The file now carries attributes 0x21 from the first extraction. Extracting over it must fail
    // and leave "first" in place.
    EXPECT_FALSE(zip.ExtractTo(path("r.txt"), nullptr)) << "a read-only file was replaced";
    EXPECT_EQ(read(path("r.txt")), "first");

    writeBytes(path("victim"), "keep");
    // link.txt points at victim. Extraction must replace the link itself instead of writing into
    // its target.
    fs::create_symlink(path("victim"), path("link.txt"));
    ASSERT_TRUE(zip.ExtractTo(path("link.txt"), nullptr));
    EXPECT_EQ(read(path("victim")), "keep") << "extraction wrote through a link";
    EXPECT_FALSE(fs::is_symlink(path("link.txt")));
    EXPECT_EQ(read(path("link.txt")), "first");
}

TEST_F(ArchiveTest, ProgressCancellingOnTheFirstChunkLeavesAPartialFile) {
    const std::string content = pseudoRandom(200000, 2);
    TArchive archive(makeArchive("c.nvz", {{"Data\\c.bin", content}, {"Data\\d.bin", "d"}}));
    int calls = 0;
    // Extract(false, dest, callback) extracts the current entry. The callback gets the
    // destination, the bytes so far and whether the entry was skipped; returning false on the
    // first call cancels.
    EXPECT_FALSE(archive.Extract(false, path("c.bin"), [&](const std::string& name, uint32_t bytes, bool skipped) {
        ++calls;
        EXPECT_EQ(name, path("c.bin"));
        EXPECT_FALSE(skipped);
        EXPECT_GT(bytes, 0u);
        return false;
    }));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(fs::exists(path("c.bin"))) << "the partial file stays";
    // 200000 bytes need more than one chunk, so cancelling after the first chunk leaves a shorter
    // file.
    EXPECT_LT(fs::file_size(path("c.bin")), content.size());
    EXPECT_EQ(archive.Name, "Data\\c.bin") << "a failed extraction stays on the entry";
    // A successful Extract moves on to the next entry, unlike the cancelled one.
    ASSERT_TRUE(archive.Extract(false, path("c.bin"), nullptr));
    EXPECT_EQ(read(path("c.bin")), content);
    EXPECT_EQ(archive.Name, "Data\\d.bin");
}

TEST_F(ArchiveTest, SkippingReportsTheEntryAndMayStop) {
    TArchive archive(makeArchive("s.nvz", {{"Presetup\\a", "12345"}, {"Data\\b", "x"}}));
    std::vector<std::string> seen;
    // Returns true for the first report (size 1) and false for the second (size 2). The second
    // skip therefore reports failure and stays on Data\b.
    auto note = [&](const std::string& name, uint32_t bytes, bool skipped) {
        seen.push_back(name + ":" + std::to_string(bytes) + (skipped ? ":skip" : ""));
        return seen.size() < 2;
    };
    EXPECT_TRUE(archive.Extract(true, "", note));
    EXPECT_FALSE(archive.Extract(true, "", note));
    EXPECT_EQ(seen, (std::vector<std::string>{"Presetup\\a:5:skip", "Data\\b:1:skip"}));
    EXPECT_EQ(archive.Name, "Data\\b");
    // With no callback, the skip passes Data\b and reaches the end.
    EXPECT_TRUE(archive.Extract(true, "", nullptr));
    EXPECT_TRUE(archive.Eof);
}

TEST_F(ArchiveTest, CorruptDataDeletesThePartialFileAndKeepsThePosition) {
    const std::string content = pseudoRandom(400000, 3);
    std::string packed = zlibCompress(content);
    std::string damaged = packed;
    // Inverts 64 bytes in the middle of the compressed stream.
    for (size_t i = packed.size() / 2; i < packed.size() / 2 + 64; ++i) damaged[i] = static_cast<char>(~damaged[i]);
    std::string badTrailer = packed;
    // In a zlib stream the last 4 bytes hold the Adler-32 check sum, so inverting the last byte
    // breaks only the check.
    badTrailer.back() = static_cast<char>(~badTrailer.back());
    struct Case {
        const char* what;
        std::string packed;
    };
    const Case cases[] = {
        {"flipped bytes", damaged},
        {"cut short", packed.substr(0, packed.size() / 2)},
        {"wrong check sum", badTrailer},
        {"no zlib header", "not zlib at all"},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        NvArchiveWriter writer(path("bad.nvz"));
        // Each damaged stream is declared with the full content size. The size check alone
        // therefore cannot explain the failure; the inflate step has to catch it.
        writer.addRaw("Data\\bad", c.packed, static_cast<uint32_t>(content.size()), kStamp, 0x20);
        writer.addData("Data\\good", "fine", kStamp, 0x20);
        ASSERT_TRUE(writer.finish());
        TnvZipArchive zip(path("bad.nvz"), true);
        const uint64_t position = zip.Position();
        EXPECT_FALSE(zip.ExtractTo(path("bad"), nullptr)) << c.what;
        EXPECT_FALSE(fs::exists(path("bad"))) << c.what << ": partial file left";
        // A failed extraction must leave the archive on the same entry, so that Next still finds
        // Data\good.
        EXPECT_EQ(zip.Position(), position) << c.what;
        ASSERT_TRUE(zip.Next()) << c.what;
        EXPECT_TRUE(zip.ExtractTo(path("good"), nullptr)) << c.what;
        EXPECT_EQ(read(path("good")), "fine");
    }
}

TEST_F(ArchiveTest, UnsafeEntryNamesAreRefused) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        {"Data\\a.txt", true},       {"Presetup\\sub\\b", true}, {"Data\\.hidden", true},
        {"Data\\\xE9t\xE9.txt", true}, {"a b\\c d", true},       {"..\\evil", false},
        {"Data\\..\\..\\evil", false}, {"Data/../evil", false},  {"\\abs", false},
        {"/abs", false},             {"C:\\evil", false},        {"C:evil", false},
        {"Data\\", false},           {"Data\\\\x", false},       {"", false},
        {"Data\\a\nb", false},       {"a*b", false},             {"Data\\\x81", false},
        {"... \\x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;
    // The length 3 is given explicitly, so the string keeps its embedded NUL byte instead of
    // ending at it.
    EXPECT_FALSE(IsSafeEntryName(std::string("a\0b", 3))) << "a NUL byte is no text";

    const std::string file = makeArchive("u.nvz", {{"..\\escape.txt", "bad"}});
    TArchive archive(file);
    // The archive holds a single entry with a parent-folder name. Extract refuses it even though
    // the destination itself lies inside the test folder.
    EXPECT_FALSE(archive.Extract(false, path("escape.txt"), nullptr));
    EXPECT_FALSE(fs::exists(path("escape.txt")));
}

TEST_F(ArchiveTest, InflateWrapperReportsAdlerAndShortSinks) {
    const std::string content = pseudoRandom(150000, 4);
    const std::string packed = zlibCompress(content);
    size_t at = 0;
    // Serves the packed bytes in pieces of at most `size` and returns 0 once `at` reaches the end.
    // Resetting `at` to 0 replays the stream from the start.
    auto source = [&](char* buffer, size_t size) {
        const size_t n = std::min(size, packed.size() - at);
        std::copy(packed.begin() + at, packed.begin() + at + n, buffer);
        at += n;
        return n;
    };
    std::string out;
    uint32_t adler = 0;
    // The sink returns the number of bytes it took. adler receives the check sum of the inflated
    // output.
    EXPECT_TRUE(InflateStream(source, [&](const char* d, size_t n) { out.append(d, n); return n; }, adler));
    EXPECT_EQ(out, content);
    // adler32 with a start value of 1 is zlib's check sum of the whole content from scratch.
    EXPECT_EQ(adler, adler32(1, reinterpret_cast<const Bytef*>(content.data()), content.size()));

    at = 0;
    // A sink that always takes one byte fewer than offered makes InflateStream return false
    // instead of raising.
    EXPECT_FALSE(InflateStream(source, [](const char*, size_t n) { return n - 1; }, adler));

    const std::string garbage = "\x78\x9C\xFF\xFF\xFF";
    at = 0;
    auto garbageSource = [&](char* buffer, size_t size) {
        const size_t n = std::min(size, garbage.size() - at);
        std::copy(garbage.begin() + at, garbage.begin() + at + n, buffer);
        at += n;
        return n;
    };
    // Corrupt compressed data raises EZLibError with zlib's message. A false return would not
    // reach the catch, so FAIL marks it.
    try {
        InflateStream(garbageSource, [](const char*, size_t n) { return n; }, adler);
        FAIL() << "no error raised";
    } catch (const EZLibError& e) {
        EXPECT_EQ(std::string(e.what()), "zlib: Compressed data is corrupted");
    }
}

TEST_F(ArchiveTest, FindsTheArchiveBehindAnElfProgram) {
    const std::string program = binDir() + "/nvini";
    ASSERT_TRUE(fs::exists(program)) << program;
    const std::string image = read(program);
    // The image is larger than the furthest prefix found in the first test. An archive at its end
    // is therefore found even though it starts past that reach.
    ASSERT_GT(image.size(), 131062u);
    const std::string archive = read(makeArchive("e.nvz", {{"Presetup\\Narvi.ini", "[Config]\r\n"}}));
    writeBytes(path("installer"), image + archive);
    TnvZipArchive zip(path("installer"), true);
    EXPECT_TRUE(zip.Embedded);
    EXPECT_EQ(zip.BaseOffset, image.size());
    EXPECT_EQ(zip.Name, "Presetup\\Narvi.ini");

    // Bytes between the image and the archive hide it: the scan does not guess.
    writeBytes(path("padded"), image + "pad" + archive);
    EXPECT_EQ(raisedMessage(path("padded")), "It's a not Narv ZIP archive!");
    writeBytes(path("plain"), image);
    EXPECT_EQ(raisedMessage(path("plain")), "It's a not Narv ZIP archive!");
}

TEST_F(ArchiveTest, ProgramsNeverHoldTheMagicNextToTheSignature) {
    // The magic bytes followed by the signature in little-endian order (low byte first) form the
    // marker that is searched for in each program image.
    std::string marker(kNvZipMagic, sizeof kNvZipMagic);
    for (int i = 0; i < 4; ++i) marker.push_back(static_cast<char>((kNvZipSignature >> (8 * i)) & 0xFF));
    const std::string bin = binDir();
    for (const std::string& program : {std::string("/proc/self/exe"), bin + "/nvarchive", bin + "/nvini"}) {
        const std::string image = read(program);
        ASSERT_FALSE(image.empty()) << program;
        // None of the three images may contain the marker anywhere, so no program's own bytes look
        // like an archive start.
        EXPECT_EQ(image.find(marker), std::string::npos) << program << " holds the archive marker";
    }
}

// The installer reads its own file even after that file was renamed away
// and a stranger took the name the running program's link now shows.
// Runs this test program, with an archive appended, as the installer.
TEST_F(ArchiveTest, OwnArchiveIsReadFromTheRunningProgramItself) {
    // Runs only in the child started below, where the variable names the report file.
    if (const char* child = std::getenv("PIRKEL_OWN_ARCHIVE_CHILD")) {
        char shown[4096];
        const ssize_t n = ::readlink("/proc/self/exe", shown, sizeof shown - 1);
        ASSERT_GT(n, 0);
        shown[n] = 0;
        const std::string self(shown);
        // Once the running file is deleted, the /proc/self/exe link reads "<path> (deleted)". The
        // planted archive is given exactly that name.
        ASSERT_EQ(::unlink(self.c_str()), 0);
        // What the link's text now says, planted with a foreign archive.
        NvArchiveWriter planted(self + " (deleted)");
        planted.addData("Foreign.txt", "foreign", kStamp, 0x20);
        ASSERT_TRUE(planted.finish());
        // The default-constructed TArchive opens the running program's own archive. Its first
        // entry name is written to the report.
        TArchive own;
        std::ofstream(child) << own.Name;
        return;
    }
    const std::string program = path("setup");
    // The setup program is this test binary with the genuine archive appended.
    writeBytes(program, read("/proc/self/exe") + read(makeArchive("own.nvz", {{"Genuine.txt", "ours"}})));
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const std::string report = path("report");
    // The gtest filter makes the child run only this test, so it takes the child branch and
    // returns.
    const std::string command = "PIRKEL_OWN_ARCHIVE_CHILD='" + report + "' '" + program +
                                "' --gtest_filter=ArchiveTest.OwnArchiveIsReadFromTheRunningProgramItself >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Reading "Genuine.txt" means the archive came from the running file, not from the foreign
    // archive planted under the link's name.
    EXPECT_EQ(read(report), "Genuine.txt");
}

TEST(DosTime, RoundTripsThroughLocalTime) {
    int64_t t = 0;
    ASSERT_TRUE(DosDateTimeToUnix(kStamp, t));
    // Converting to Unix time and back must give the same packed stamp. The seconds field counts
    // in twos, so an odd second could not round-trip.
    EXPECT_EQ(UnixToDosDateTime(t), kStamp);
    EXPECT_FALSE(DosDateTimeToUnix(0, t)) << "month 0 is no date";
}

}  // namespace
