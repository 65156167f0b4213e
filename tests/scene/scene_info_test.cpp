/*
 * Runs the scene-info command-line tool as a child process on scenes written to temporary files
 * and checks its exit status and the JSON it prints. Plain and packed writes of the same sample
 * scene must give byte-identical output, a --sample option reports a position on a figure's path,
 * and damaged files, missing files and bad arguments map to distinct exit codes.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "tests/scene/fixtures.h"
#include "tests/scene/sample_scene.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun sceneInfo(const std::string& args) {
    const char* bin = std::getenv("PIRKEL_BIN_DIR");
    // The tool is looked up in the directory named by PIRKEL_BIN_DIR, else the working directory;
    // stderr is discarded so only the JSON on stdout is compared.
    const std::string cmd = std::string(bin ? bin : ".") + "/scene-info " + args + " 2>/dev/null";
    ToolRun r;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    // A failed popen or a child ended by a signal leaves status -1, which no expected code
    // matches.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(SceneInfo, PackedAndPlainFilesGiveIdenticalJson) {
    const auto file = scenetest::sampleScene();
    const std::string plain = scenetest::writeTemp(scenewriter::writePlain(file), "plain.exp");
    const std::string packed = scenetest::writeTemp(scenewriter::writePacked(file), "packed.exp");
    const ToolRun a = sceneInfo(plain);
    const ToolRun b = sceneInfo(packed);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(a.out, b.out);
    for (const char* part : {"\"name\":\"P\xC3\xA1lya 1\"", "\"hero\":\"Pirkel\"", "\"endFlag\":\"FLAG_END\"",
                             "\"items\":[\"ITEM_JOGAR\"]", "\"kind\":\"assign\"", "\"action\":\"s_pirkel_1\"",
                             "\"soundCount\":1", "\"textureCount\":5", "\"frameCount\":4",
                             "\"filledSlots\":[0,1,2,3]", "[100,500]", "\"jumper\":true"}) {
        EXPECT_NE(a.out.find(part), std::string::npos) << "missing " << part << " in " << a.out;
    }
}

TEST(SceneInfo, SampleAndFailures) {
    const std::string plain = scenetest::writeTemp(scenewriter::writePlain(scenetest::sampleScene()));
    const ToolRun s = sceneInfo(plain + " --sample Pirkel:0:3.0");
    ASSERT_EQ(s.status, 0);
    EXPECT_NE(s.out.find("\"sample\":{\"figure\":\"Pirkel\",\"path\":0,\"t\":3,\"position\":[300,0]"),
              std::string::npos)
        << s.out;

    struct Case {
        std::string args;
        int status;
    };
    std::vector<uint8_t> cut = scenewriter::writePlain(scenetest::sampleScene());
    // Dropping the last three bytes cuts into the final record, so the file no longer loads.
    cut.resize(cut.size() - 3);
    // Status 1 is a file that fails to load or is absent, 2 a missing or incomplete argument, 3 a
    // sample naming no such figure or path (the hero has only path 0), and --help exits 0.
    const Case cases[] = {
        {scenetest::writeTemp(cut), 1},
        {scenetest::tempPath("absent.exp"), 1},
        {"", 2},
        {plain + " --sample Pirkel:0", 2},
        {plain + " --sample Nobody:0:1", 3},
        {plain + " --sample Pirkel:4:1", 3},
        {"--help", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sceneInfo(c.args).status, c.status) << c.args;
}

}  // namespace
