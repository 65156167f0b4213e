// The scene viewer run headless on scenes written by the scene writer, with
// the hero lent from a hero scene and the bundled menu pictures for the HUD.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/scene/fixtures.h"
#include "tests/scene/generated_level.h"
#include "tests/scene/sample_scene.h"
#include "tools/scenewriter/scene_writer.h"

namespace {

using testing_support::runTool;

// Writes scenes into the fixture's temporary folder and runs the scene-view program on them as a
// child process, judging it only by exit status, printed output and the screenshot files it
// leaves. write saves a scene packed or plain and returns its path, heroScene builds a one-figure
// scene passed through --hero-scene, and isPng checks the screenshots. Tests cover the help text,
// headless runs that must leave a PNG, and faulty arguments or files that must be reported with a
// set status.
class SceneView : public ::testing::Test {
protected:
    std::string viewer() const { return testing_support::binDir() + "/scene-view"; }
    std::string write(const std::string& name, const scenewriter::SceneFile& file, bool packed) {
        const std::string path = folder.path() + "/" + name;
        // EXPECT_TRUE, not ASSERT, so a failed save marks the test failed but still returns the
        // path, and the viewer run on it then fails too.
        EXPECT_TRUE(scenewriter::saveFile(path, packed ? scenewriter::writePacked(file) : scenewriter::writePlain(file)));
        return path;
    }
    // A hero scene: its own name "Pirkel" and an animated figure "Pirkel".
    scenewriter::SceneFile heroScene() {
        scenewriter::HeaderRecord h;
        h.name = "Pirkel";
        scenewriter::TexturesRecord t;
        scenewriter::TextureSetData set;
        set.width = 16;
        set.height = 16;
        // Two 16 x 16 solid frames, slots 0 and 1, drawn on a 48 x 48 figure.
        set.frames = {scenewriter::solidFrame24(0, 16, 16, 0, 0, 255), scenewriter::solidFrame24(1, 16, 16, 0, 128, 255)};
        t.sets = {set};
        scenewriter::FigureRecord hero = scenewriter::makeFigure("Pirkel", 0, 0);
        hero.width = 48;
        hero.height = 48;
        scenewriter::StateData anim;
        anim.kind = 1;
        anim.b = 1;
        anim.connections = {scenewriter::connectTo(0)};
        hero.states = {anim};
        return scenetest::sceneOf({h, t, hero});
    }
    static bool isPng(const std::string& path) {
        const std::string bytes = testing_support::readFileText(path);
        // Needs more than 1000 bytes and the standard eight-byte PNG signature at the start, so an
        // empty or truncated file fails.
        return bytes.size() > 1000 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
    }

    testing_support::TempFolder folder{"scene-view-test"};
};

TEST_F(SceneView, HelpDescribesTheViewer) {
    const auto run = runTool(viewer() + " --help");
    EXPECT_EQ(run.status, 0);
    for (const char* text : {"usage: scene-view FILE", "--hero-scene", "--shot", "arrows", "overlay"}) {
        EXPECT_NE(run.output.find(text), std::string::npos) << text;
    }
}

TEST_F(SceneView, WrittenScenesOpenHeadlessAndGiveScreenshots) {
    const std::string level = write("generated.exp", scenetest::generatedLevel(), true);
    const std::string sample = write("sample.exp", scenetest::sampleScene(), false);
    const std::string hero = write("pirkel.exp", heroScene(), false);
    // Without PIRKEL_DATA_DIR only the three written-scene cases run.
    const char* data = std::getenv("PIRKEL_DATA_DIR");
    struct Case {
        std::string scene;
        std::string extra;
    };
    std::vector<Case> cases = {
        {level, " --hero-scene " + hero + " --overlay"},
        {level, " --camera 1200,300"},
        {sample, ""},
    };
    if (data != nullptr) {
        // The bundled hero scene on its own and lent to a level, with the bundled HUD pictures.
        const std::string bundledHero = std::string(data) + "/pirkel.exp";
        cases.push_back({bundledHero, ""});
        cases.push_back({level, " --hero-scene " + bundledHero + " --data " + data + " --overlay"});
    }
    int n = 0;
    for (const Case& c : cases) {
        // n numbers the runs, so each case writes its own shot0.png, shot1.png and so on.
        const std::string shot = folder.path() + "/shot" + std::to_string(n++) + ".png";
        // Each run steps 12 frames of 0.05 and asks for frame 11 to be saved to the shot path.
        const auto run = runTool(viewer() + " " + c.scene + c.extra + " --frames 12 --dt 0.05 --shot 11:" + shot);
        EXPECT_EQ(run.status, 0) << c.extra << "\n" << run.output;
        // A "[msgbox]" line means the viewer reported an error, even when it exits with status 0.
        EXPECT_EQ(run.output.find("[msgbox]"), std::string::npos) << run.output;
        EXPECT_TRUE(isPng(shot)) << shot;
    }
}

TEST_F(SceneView, FaultsAreReported) {
    struct Case {
        std::string args;
        int status;
        const char* text;
    };
    // Status 1 for a scene that cannot be loaded, 2 for a bad command line; the a.exp cases expect
    // 2 although no such file exists, so the arguments must be rejected before any loading.
    const Case cases[] = {
        {folder.path() + "/missing.exp --frames 1", 1, "[msgbox] ERROR"},
        {"", 2, "no scene file"},
        {"a.exp --frames x", 2, "--frames"},
        {"a.exp --shot 3", 2, "--shot"},
        {"a.exp --camera 1", 2, "--camera"},
        {"a.exp --bogus", 2, "--bogus"},
    };
    for (const Case& c : cases) {
        const auto run = runTool(viewer() + " " + c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.text), std::string::npos) << c.args << "\n" << run.output;
    }
}

}  // namespace
