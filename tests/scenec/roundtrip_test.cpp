// compile(decompile(x)) == x for every scene the build makes, the scene
// writer's fixtures and damaged files, through the library and the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/common/test_support.h"
#include "tests/scene/fixtures.h"
#include "tests/scenec/built_files.h"
#include "tests/scene/sample_scene.h"
#include "tools/scenec/scene_decompile.h"
#include "tools/scenec/scene_source.h"

namespace {

using namespace scenewriter;
using scenectest::dataDir;
using scenectest::readBytes;
using testing_support::TempFolder;

// Decompiles bytes into a folder and compiles the source again.
std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& bytes, const std::string& folder, std::string* sourceOut = nullptr) {
    // The parse result is only an expectation, so a bad parse is reported but the round trip still
    // runs, and the caller's byte comparison then shows the mismatch as well.
    scenec::CompiledScene scene;
    std::string error;
    EXPECT_TRUE(scenec::readSceneBytes(bytes, scene, error)) << error;
    std::vector<scenec::Asset> assets;
    // writeSource fills assets with side files such as frame pictures, named under the "x.assets"
    // prefix. The source refers to them by that relative path, so they must exist under folder
    // before the source is compiled.
    const std::string source = scenec::writeSource(scene, "x.assets", "test", assets);
    for (const scenec::Asset& a : assets) {
        // Asset paths can contain subfolders, so the parent directory of each file is created
        // before the file is written.
        std::filesystem::create_directories(std::filesystem::path(folder + "/" + a.path).parent_path());
        std::ofstream(folder + "/" + a.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(a.bytes.data()), static_cast<std::streamsize>(a.bytes.size()));
    }
    if (sourceOut) *sourceOut = source;
    try {
        // The source path is given inside folder so that relative references such as
        // "x.assets/set0-0.png" resolve to the files written just above.
        return scenec::sceneBytes(scenec::compileSource(source, folder + "/x.scene"));
    } catch (const scenec::SourceError& e) {
        // A source the compiler refuses fails the test and shows its first 3000 characters. The
        // empty vector returned here then also fails the caller's comparison, unless the input was
        // itself empty.
        ADD_FAILURE() << e.what() << "\n" << source.substr(0, 3000);
        return {};
    }
}

// Damaged and unusual files: every one must come back byte for byte.
std::vector<std::pair<std::string, std::vector<uint8_t>>> unusualFiles() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    const SceneFile sample = scenetest::sampleScene();
    out.emplace_back("sample, plain", writePlain(sample));
    // Levels 0, 1, 6 and 9 are each packed separately, and each must come back with the same
    // level. Without that, the recompressed bytes would differ.
    for (int level : {0, 1, 6, 9}) out.emplace_back("sample, packed at level " + std::to_string(level), writePacked(sample, level));

    SceneFile odd = sample;
    odd.reserved = 0xDEADBEEF;
    out.emplace_back("reserved word in every record", writePlain(odd));

    std::vector<uint8_t> mixed = writePlain(sample);
    // Index 4 is the first byte after the four-byte file header, which is "VEK" and a format byte,
    // as the EndRecordCanBeLeftOut test in source_test.cpp shows.
    mixed[4 + 1] = 0x55;  // the first record alone has another reserved word
    out.emplace_back("one record with its own reserved word", mixed);

    HeaderRecord h;
    h.name = "ABCDEFGHIJKLMNOP";  // 16 bytes: no room for the NUL
    // Negative zero checks that the sign of zero survives the text form, 1e-30 checks a tiny value
    // and 3.4e38 one near the float maximum. The last name mixes high bytes, a control byte, a
    // quote and a backslash, so quoting in the source must carry all of them.
    h.variables = {{"x", -0.0f}, {"y", 1e-30f}, {"\x81\x01\"q\\", 3.4e38f}};
    out.emplace_back("16-byte name, odd numbers and bytes", writePlain(scenetest::sceneOf({h})));

    std::vector<uint8_t> garbage = writePlain(scenetest::sceneOf({HeaderRecord{"AB", 1, 2, {}}}));
    garbage[4 + 5 + 3] = 'Z';  // a byte after the name's NUL
    out.emplace_back("bytes after a name's NUL", garbage);

    std::vector<uint8_t> trailing = writePlain(sample);
    trailing.push_back(7);
    out.emplace_back("bytes after the end record", trailing);

    std::vector<uint8_t> cut = writePlain(sample);
    cut.resize(cut.size() - 40);
    out.emplace_back("cut short", cut);

    FigureRecord f = makeFigure("F", 1, 2);
    f.states[0].connections.push_back(connectTo(7, 1, 0x1234));       // random with a high value
    f.states[0].connections.push_back(connectTo(0, 0, 0));
    f.states[0].connections[1].groups[2].push_back({"and", 9, 1.0f});  // default with conditions, odd operator
    f.states.push_back(StateData{4, 0x102, 5, "a b", 3, 0.25f, {}});   // set state with mode 258
    f.states.push_back(StateData{4, 7, 9, "", 0, -0.0f, {}});          // path motion to a missing path
    PathData p;
    p.points = {{1, 2, 9, 0.5f}, {3, 4, 0, 1.0f}};  // an unfinished segment
    f.paths.push_back(p);
    f.reserved = {1, 2, 3, 4};
    f.boxes.push_back(Box{-1, -2, 3, 4, 200});
    PlacedRecord pic;
    pic.name = "0creature";
    pic.creatureKind = 9;
    pic.mirror = 7;
    pic.textureSet = 3;
    pic.angle = -7.0f;
    WallsRecord walls;
    walls.walls = {{1, 2, 3, 4, 0}, {3, 4, 5, 6, 0}, {5, 6, 7, 8, 1}, {9, 9, 9, 9, 0}};
    TexturesRecord empty;
    // This set holds a single default-constructed frame, with -1 as its frame count override.
    empty.sets.push_back(TextureSetData{0, 0, 0, {Frame{}}, -1});
    TexturesRecord wrongCount = scenetest::texturesWithFrames(2);
    // An override of 5 disagrees with the two frames that are actually present, and it must be
    // kept as written.
    wrongCount.sets[0].frameCountOverride = 5;
    out.emplace_back("odd fields everywhere",
                     writePlain(scenetest::sceneOf({f, pic, walls, empty, SoundsRecord{}, ZonesRecord{}, wrongCount})));

    SceneFile noMagic;
    // A magic other than "VEK", together with a list that holds only a raw record and no end
    // record.
    noMagic.magic = "EXP";
    noMagic.records = {RawRecord{{1, 2, 3}}};
    out.emplace_back("wrong magic, no end record", writePlain(noMagic));
    out.emplace_back("empty file", std::vector<uint8_t>{});
    return out;
}

TEST(SceneRoundTrip, UnusualAndDamagedFilesComeBackByteForByte) {
    for (const auto& [what, bytes] : unusualFiles()) {
        // Each case gets its own folder, so asset files from one file cannot satisfy the
        // references of the next.
        TempFolder dir;
        std::string source;
        EXPECT_EQ(roundTrip(bytes, dir.path(), &source), bytes) << what << "\n" << source.substr(0, 4000);
    }
}

TEST(SceneRoundTrip, TheWriterFixtureCorpusComesBackByteForByte) {
    // The corpus is found through PIRKEL_SOURCE_DIR; without that variable the current directory
    // is used as the root.
    const std::string corpus = std::string(std::getenv("PIRKEL_SOURCE_DIR") ? std::getenv("PIRKEL_SOURCE_DIR") : ".") +
                               "/tests/scene/corpus";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        TempFolder dir;
        const std::vector<uint8_t> bytes = readBytes(entry.path().string());
        EXPECT_EQ(roundTrip(bytes, dir.path()), bytes) << entry.path();
        ++files;
    }
    // The count keeps a missing or empty corpus folder from letting the test pass with nothing
    // checked.
    EXPECT_GT(files, 0) << "no fixtures in " << corpus;
}

TEST(SceneRoundTrip, ADecompiledSourceReadsWell) {
    TempFolder dir;
    std::string source;
    // The recompiled bytes are ignored here; only the text of the source is inspected.
    roundTrip(writePlain(scenetest::sampleScene()), dir.path(), &source);
    // Names in UTF-8, conditions spelled out, frames as pictures beside the source.
    EXPECT_NE(source.find("scene \"Pálya 1\" 3200 1200"), std::string::npos) << source;
    EXPECT_NE(source.find("-> s1 when b_ugrás == 1 and x >= 0 or part > 3"), std::string::npos) << source;
    EXPECT_NE(source.find("frame 0 exact \"x.assets/set0-0.png\""), std::string::npos) << source;
    // The trailing newline checks that a whole-number float is written as 400, with nothing after
    // it on its line.
    EXPECT_NE(source.find("var x 400\n"), std::string::npos) << source;
}

// Every scene the build makes, through the program as a user runs it.
TEST(SceneRoundTrip, EveryBuiltSceneThroughTheProgram) {
    const std::string scenec = testing_support::binDir() + "/scenec";
    const char* level = std::getenv("PIRKEL_TEST_LEVEL");
    // The sample level made by the build is always checked; PIRKEL_TEST_LEVEL adds one more file
    // when it is set.
    std::vector<std::string> built = {dataDir() + "/pirkel.exp"};
    if (level) built.push_back(level);
    for (const std::string& path : built) {
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        TempFolder dir;
        const std::string source = dir.path() + "/back.scene";
        auto dec = testing_support::runTool(scenec + " --decompile " + path + " -o " + source);
        ASSERT_EQ(dec.status, 0) << dec.output;
        auto com = testing_support::runTool(scenec + " " + source + " " + dir.path() + "/again.exp");
        ASSERT_EQ(com.status, 0) << com.output;
        EXPECT_EQ(readBytes(dir.path() + "/again.exp"), readBytes(path)) << path;
    }
}

TEST(SceneRoundTrip, APackedFileNoLevelReproducesIsRefused) {
    std::vector<uint8_t> bytes = writePacked(scenetest::sampleScene());
    bytes[5] = 1;  // an unused header byte that packing never writes
    scenec::CompiledScene scene;
    std::string error;
    // Refusing to read is expected here, because no zlib level would reproduce the altered bytes.
    EXPECT_FALSE(scenec::readSceneBytes(bytes, scene, error));
    EXPECT_NE(error.find("no zlib level"), std::string::npos) << error;
}

}  // namespace
