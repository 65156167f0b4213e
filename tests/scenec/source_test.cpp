// The scene source compiler: what each line of a source becomes in the file,
// the errors of bad sources, the colour-keyed pictures and the wall window.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>

#include "game/scene/texture_convert.h"
#include "tests/common/test_support.h"
#include "tools/scenec/picture_import.h"
#include "tools/scenec/scene_source.h"
#include "tools/scenec/wall_check.h"

namespace {

using namespace scenewriter;
using testing_support::TempFolder;
using testing_support::writeFileText;

// std::get throws if record i holds another type, and .at throws past the end, so a record in the
// wrong place fails the test with an exception.
template <typename T>
const T& recordAt(const scenec::CompiledScene& s, size_t i) {
    return std::get<T>(s.file.records.at(i));
}

// States are numbered in definition order: start 0, idle 1, jump 2, ride 3, idle2 4, talk 5,
// nothing 6. Connections and "initial" name their target states, and they compile to these
// indexes.
const char kFigure[] = R"(
figure Pirkel 192 96
  var x 400
  var "ü b" 1.5
  textures 1
  layer 5
  path lift
    anchor 10 20 auto 1
    handle 30 20 0.5
    handle 50 20 0.5
    anchor 70 20 given 2
  end
  box 81 0 111 96
  initial idle
  state start set b_sebesség 2.4
    -> idle
  state idle animation 0 3
    -> jump when b_ugrás == 1
    -> ride when ZONE_A >= 1 and Kapcsolás == 1 or x < 0 or empty or y != -2
    -> idle2 chance 50
    -> start
  state jump move lift
    -> idle kind=0 when b_ugrás <= 0
  state ride move 0 mode=1 var=v value=3 unused=7
    -> idle never
  state idle2 pass word=9
  state talk action "init text"
  state nothing empty
    -> nothing kind=5 value=300 when a > 1 and b >= 2 and c ?9 3
end
)";

TEST(SceneSource, FigureLinesBecomeTheFieldsOfTheRecord) {
    const scenec::CompiledScene s = scenec::compileSource(kFigure, "fig.scene");
    ASSERT_EQ(s.file.records.size(), 2u);  // the figure and the end record
    EXPECT_TRUE(std::holds_alternative<EndRecord>(s.file.records[1]));
    const FigureRecord& f = recordAt<FigureRecord>(s, 0);
    EXPECT_EQ(f.name, "Pirkel");
    EXPECT_EQ(f.width, 192u);
    ASSERT_EQ(f.variables.size(), 2u);
    EXPECT_EQ(f.variables[1].name, "\xFC b");  // UTF-8 in the source, Windows-1250 in the file
    EXPECT_EQ(f.variables[1].value, 1.5f);
    EXPECT_EQ(f.textureSet, 1u);
    EXPECT_EQ(f.layer, 5u);
    ASSERT_EQ(f.paths.size(), 1u);
    ASSERT_EQ(f.paths[0].points.size(), 4u);
    EXPECT_EQ(f.paths[0].points[3].anchorType, 2);
    EXPECT_EQ(f.paths[0].points[1].value, 0.5f);
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].right, 111);
    // "initial idle" names the second state defined, so it compiles to index 1.
    EXPECT_EQ(f.initialState, 1u);
    ASSERT_EQ(f.states.size(), 7u);

    const StateData& start = f.states[0];
    // Both "set" and "move" compile to kind 4, and they differ in a. It is 2 for this set, 0 for
    // jump's path move and 1 for ride's mode=1.
    EXPECT_EQ(start.kind, 4);
    EXPECT_EQ(start.a, 2u);
    EXPECT_EQ(start.name, "b_sebess\xE9g");
    EXPECT_EQ(start.value, 2.4f);

    const StateData& idle = f.states[1];
    EXPECT_EQ(idle.kind, 1);
    EXPECT_EQ(idle.a, 0u);
    EXPECT_EQ(idle.b, 3u);
    ASSERT_EQ(idle.connections.size(), 4u);
    const ConnectionData& toJump = idle.connections[0];
    EXPECT_EQ(toJump.target, 2u);
    // A connection with "when" becomes kind 2, and its first alternative goes into group 0. The
    // operator == is stored as 1.
    EXPECT_EQ(toJump.kind, 2);
    ASSERT_EQ(toJump.groups[0].size(), 1u);
    EXPECT_EQ(toJump.groups[0][0].variable, "b_ugr\xE1s");
    EXPECT_EQ(toJump.groups[0][0].op, 1);
    EXPECT_EQ(toJump.groups[0][0].operand, 1.0f);
    EXPECT_TRUE(toJump.groups[1].empty());

    const ConnectionData& toRide = idle.connections[1];
    // "and" adds a condition to the current group and "or" starts the next one. There are four
    // groups, which is why a fifth alternative is an error in kBadSources.
    ASSERT_EQ(toRide.groups[0].size(), 2u);
    EXPECT_EQ(toRide.groups[0][0].variable, "ZONE_A");
    // In these cases >= is stored as 4, < as 3 and != as 6.
    EXPECT_EQ(toRide.groups[0][0].op, 4);
    EXPECT_EQ(toRide.groups[0][1].variable, "Kapcsol\xE1s");
    ASSERT_EQ(toRide.groups[1].size(), 1u);
    EXPECT_EQ(toRide.groups[1][0].op, 3);
    EXPECT_TRUE(toRide.groups[2].empty());  // "empty" keeps an alternative open
    ASSERT_EQ(toRide.groups[3].size(), 1u);
    EXPECT_EQ(toRide.groups[3][0].op, 6);
    EXPECT_EQ(toRide.groups[3][0].operand, -2.0f);

    // "chance 50" becomes kind 1 with value 50; its target idle2 is state 4.
    EXPECT_EQ(idle.connections[2].kind, 1);
    EXPECT_EQ(idle.connections[2].value, 50u);
    EXPECT_EQ(idle.connections[2].target, 4u);
    // A connection with neither "when" nor "chance" becomes kind 0.
    EXPECT_EQ(idle.connections[3].kind, 0);

    const StateData& jump = f.states[2];
    EXPECT_EQ(jump.kind, 4);
    EXPECT_EQ(jump.a, 0u);
    EXPECT_EQ(jump.b, 0u);
    EXPECT_EQ(jump.connections[0].kind, 0);  // a default connection that still carries conditions
    // The operator <= is stored as 5.
    EXPECT_EQ(jump.connections[0].groups[0][0].op, 5);

    const StateData& ride = f.states[3];
    EXPECT_EQ(ride.a, 1u);
    EXPECT_EQ(ride.name, "v");
    EXPECT_EQ(ride.value, 3.0f);
    // The attributes var=, value= and unused= fill the name, value and unused fields of the state
    // directly.
    EXPECT_EQ(ride.unused, 7);
    EXPECT_EQ(ride.connections[0].kind, 2);
    // "never" is kind 2 with no conditions at all.
    EXPECT_TRUE(ride.connections[0].groups[0].empty());

    // "pass" becomes kind 3, and word=9 lands in a; "action" becomes kind 5, with its quoted text
    // in name.
    EXPECT_EQ(f.states[4].kind, 3);
    EXPECT_EQ(f.states[4].a, 9u);
    EXPECT_EQ(f.states[5].kind, 5);
    EXPECT_EQ(f.states[5].name, "init text");
    const ConnectionData& odd = f.states[6].connections[0];
    EXPECT_EQ(odd.kind, 5);
    EXPECT_EQ(odd.value, 300u);
    // "?9" writes operator number 9 as given, for operators without a spelled form.
    EXPECT_EQ(odd.groups[0][2].op, 9);
}

TEST(SceneSource, LevelRecordsAndFileSettings) {
    const char* text = R"(
format packed 9
reserved 7
scene "Pálya 1" 3200 1200
  var part 0
end
walls
  wall 0 900 1400 900 1800 1100
  wall 5 5 6 6 unused=3
end
zones
  zone ZONE_A 10 -20 30 40
end
picture sign 100 -50 64 32 angle=0.5 layer=2 tint=1,2,3,4 mirror=both
creature 0log 3 1100 876 48 48
raw
  0102 03
end
)";
    const scenec::CompiledScene s = scenec::compileSource(text, "level.scene");
    // "format packed 9" sets both packing and the zlib level, and "reserved 7" sets the file's
    // reserved word.
    EXPECT_TRUE(s.form.packed);
    EXPECT_EQ(s.form.level, 9);
    EXPECT_EQ(s.file.reserved, 7u);
    const HeaderRecord& h = recordAt<HeaderRecord>(s, 0);
    EXPECT_EQ(h.name, "P\xE1lya 1");
    EXPECT_EQ(h.height, 1200u);
    const WallsRecord& w = recordAt<WallsRecord>(s, 1);
    ASSERT_EQ(w.walls.size(), 3u);  // a polyline of three points is two segments
    EXPECT_EQ(w.walls[1].x1, 1400u);
    EXPECT_EQ(w.walls[1].y2, 1100u);
    EXPECT_EQ(w.walls[2].unused, 3);
    EXPECT_EQ(s.wallLines[0], "level.scene:8");
    EXPECT_EQ(s.wallLines[2], "level.scene:9");
    const ZonesRecord& z = recordAt<ZonesRecord>(s, 2);
    EXPECT_EQ(z.zones[0].top, -20);
    const PlacedRecord& p = recordAt<PlacedRecord>(s, 3);
    // A "picture" is a placed record with creature kind 0. mirror=both is stored as 3, and the
    // fourth tint value is alpha.
    EXPECT_EQ(p.creatureKind, 0);
    EXPECT_EQ(p.y, -50);
    EXPECT_EQ(p.angle, 0.5f);
    EXPECT_EQ(p.layer, 2u);
    EXPECT_EQ(p.alpha, 4);
    EXPECT_EQ(p.mirror, 3);
    const PlacedRecord& c = recordAt<PlacedRecord>(s, 4);
    EXPECT_EQ(c.creatureKind, 3);
    // A creature written without tint gets a red of 255.
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(recordAt<RawRecord>(s, 5).bytes, (std::vector<uint8_t>{1, 2, 3}));
    const std::vector<uint8_t> bytes = scenec::sceneBytes(s);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[3], 1) << "a packed file starts with VEK 0x01";
}

TEST(SceneSource, EndRecordCanBeLeftOut) {
    // "endrecord none" leaves out the end record. The output is "VEK", the plain format byte 0,
    // then the raw record's single byte.
    const scenec::CompiledScene s = scenec::compileSource("endrecord none\nraw\n  00\nend\n", "x.scene");
    ASSERT_EQ(s.file.records.size(), 1u);
    EXPECT_EQ(scenec::sceneBytes(s), (std::vector<uint8_t>{'V', 'E', 'K', 0, 0}));
}

struct BadSource {
    // The cases of kBadSources each name one mistake, its source text, the line the error must
    // report and a part of its message.
    const char* what;      // the mistake
    const char* text;      // the source
    int line;              // line the error must name
    const char* message;   // part of the message
};

// Lines count from 1. A figure without states reports the figure's first line, and a missing "end"
// reports the last line read.
const BadSource kBadSources[] = {
    {"unknown record", "scene A 1 1\nend\n\nfigur B 1 1\n", 4, "unknown record \"figur\""},
    {"missing field of a header", "scene A 800\n", 1, "missing field"},
    {"missing field of a zone", "zones\n  zone Z 1 2 3\nend\n", 2, "missing field"},
    {"missing field of a state", "figure F 1 1\n  state s animation 0\nend\n", 2, "missing field"},
    {"undefined texture set", "textures\n  set a 2 2\n  end\nend\nfigure F 1 1\n  textures hero\n  state s empty\nend\n", 6,
     "undefined texture set \"hero\""},
    {"undefined texture set of a picture", "picture P 0 0 1 1 textures=sky\n", 1, "undefined texture set \"sky\""},
    {"undefined state", "figure F 1 1\n  state a empty\n    -> b\nend\n", 3, "undefined state \"b\""},
    {"undefined sound", "figure F 1 1\n  state a sound boom\nend\n", 2, "undefined sound \"boom\""},
    {"bad condition: operator", "figure F 1 1\n  state a empty\n    -> a when b_ugrás = 1\nend\n", 3,
     "bad condition: unknown operator \"=\""},
    {"bad condition: value", "figure F 1 1\n  state a empty\n    -> a when x == one\nend\n", 3,
     "bad condition: \"one\" is not a number"},
    {"bad condition: dangling and", "figure F 1 1\n  state a empty\n    -> a when x == 1 and\nend\n", 3,
     "bad condition: nothing after \"and\""},
    {"bad condition: missing joiner", "figure F 1 1\n  state a empty\n    -> a when x == 1 y == 2\nend\n", 3,
     "bad condition: expected \"and\" or \"or\""},
    {"bad condition: five alternatives", "figure F 1 1\n  state a empty\n    -> a when a == 1 or b == 1 or c == 1 or d == 1 or e == 1\nend\n",
     3, "at most four"},
    {"bad condition: too short", "figure F 1 1\n  state a empty\n    -> a when x ==\nend\n", 3, "bad condition"},
    {"name too long", "scene ABCDEFGHIJKLMNOPQ 1 1\nend\n", 1, "longer than 16 bytes"},
    {"name outside the code page", "scene \"日本\" 1 1\nend\n", 1, "Windows-1250"},
    {"unclosed quote", "\n\nscene \"A 1 1\n", 3, "not closed"},
    {"bad number", "walls\n  wall 0 0 10 x\nend\n", 2, "bad y \"x\""},
    {"negative unsigned", "walls\n  wall 0 0 10 -1\nend\n", 2, "bad y"},
    {"odd polyline", "walls\n  wall 0 0 10\nend\n", 2, "missing field"},
    {"missing end", "scene A 1 1\n  var a 1\n", 2, "missing its \"end\""},
    {"connection before any state", "figure F 1 1\n  -> a\nend\n", 2, "must follow the state"},
    {"figure without states", "figure F 1 1\n  layer 2\nend\n", 1, "has no state"},
    {"unknown state kind", "figure F 1 1\n  state a dance\nend\n", 2, "unknown state kind \"dance\""},
    {"handle where an anchor belongs", "figure F 1 1\n  path p\n    handle 1 1 1\n  end\n  state a empty\nend\n", 3,
     "expected an anchor"},
    {"unknown attribute", "picture P 0 0 1 1 colour=red\n", 1, "unknown attribute \"colour\""},
    {"reserved word as a name", "scene and 1 1\nend\n", 1, "reserved word"},
    {"missing picture file", "textures\n  set a 2 2\n    frame 0 \"nowhere.png\"\n  end\nend\n", 3,
     "file \"nowhere.png\" not found"},
    {"state defined twice", "figure F 1 1\n  state a empty\n  state a empty\nend\n", 3, "defined twice"},
};

TEST(SceneSource, BadSourcesNameFileLineAndMistake) {
    for (const BadSource& c : kBadSources) {
        try {
            scenec::compileSource(c.text, "bad.scene");
            ADD_FAILURE() << c.what << ": compiled without an error";
        } catch (const scenec::SourceError& e) {
            EXPECT_EQ(e.file, "bad.scene") << c.what;
            EXPECT_EQ(e.line, c.line) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            // rfind with position 0 checks that the message begins with "bad.scene:LINE: ", the
            // prefix the program prints.
            EXPECT_EQ(std::string(e.what()).rfind("bad.scene:" + std::to_string(c.line) + ": ", 0), 0u) << e.what();
        }
    }
}

// These sources compile, but each problem adds a warning to s.warnings in order. Checks over a
// whole figure report its first line, 24.
TEST(SceneSource, DataTheGameWouldMisreadIsCompiledWithAWarning) {
    TempFolder dir;
    writeFileText(dir.path() + "/f.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'/>");
    std::string frames;
    // Slots 0 to 14 get frames and slot 1000 one more, so 16 frames in all. A set has slots 0 to
    // 999, so 1000 is out of range. "animation 10 20" reaches slot 15, the first empty one, and a
    // creature would use at most 14 of the 16 frames.
    for (int i = 0; i < 15; ++i) frames += "    frame " + std::to_string(i) + " \"f.svg\"\n";
    const std::string text = "scene S 1 1\n  var ZONE_A 0\nend\n"                          // 1-3
                             "textures\n  set a 2 2\n" + frames + "    frame 1000 \"f.svg\"\n  end\nend\n"  // 4-23
                             "figure F 1 1\n"                                                // 24
                             "  textures a\n  layer 12\n"                                   // 25-26
                             "  state s animation 10 20\n    -> 9\n  state t sound 2\n  state u move 4\nend\n"  // 27-31
                             "zones\n  zone ZONE_A 0 0 1 1\n  zone ZONE_B 0 0 1 1\nend\n"  // 32-35
                             "creature box 1 0 0 48 48 textures=a\n"                         // 36
                             "picture p 0 0 1 1 textures=4\n";                               // 37
    // The source is given a path in dir so that "f.svg" resolves beside it.
    const scenec::CompiledScene s = scenec::compileSource(text, dir.path() + "/w.scene");
    const std::string w = dir.path() + "/w.scene:";
    const std::vector<std::string> expected = {
        w + "21: warning: slot 1000 is beyond the 1000 slots of a set",
        w + "24: warning: figure has no variable \"x\"",
        w + "24: warning: figure has no variable \"y\"",
        w + "24: warning: figure has no variable \"collide\"",
        w + "24: warning: layer 12 is not one of the layers 0 .. 9",
        w + "24: warning: state 0 connects to state 9, which does not exist",
        w + "24: warning: state 1 plays sound 2, which does not exist",
        w + "24: warning: state 2 follows path 4, which does not exist",
        w + "27: warning: slot 15 of the animation has no frame in the figure's texture set",
        w + "34: warning: zone \"ZONE_B\" is not a scene variable, so nothing can count in it",
        w + "36: warning: a creature uses at most 14 frames; its texture set has 16",
        w + "36: warning: a creature's name starts with the digit of its level part",
        w + "37: warning: texture set 4 does not exist",
    };
    EXPECT_EQ(s.warnings, expected);
}

// A red disc with soft edges on a transparent picture, as SVG and as PNG.
const char kDiscSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32'>"
    "<circle cx='16' cy='16' r='10' fill='#ff0000'/></svg>";

// The loader's view of a frame: RGBA after keying and the 3 x 3 softening.
std::vector<uint8_t> asLoaded(const std::vector<uint8_t>& pixels, uint32_t w, uint32_t h) {
    std::vector<uint8_t> rgba;
    game::convertSceneFrame(w, h, 24, nullptr, pixels.data(), rgba);
    return rgba;
}

TEST(SceneSource, PicturesAreKeyedSoThatTheirEdgesStayClean) {
    TempFolder dir;
    writeFileText(dir.path() + "/disc.svg", kDiscSvg);
    // The same disc as a PNG with an alpha channel, drawn by cairo.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* cr = cairo_create(surface);
    // The arc runs through 2π, so it draws a full circle the same size as the SVG disc.
    cairo_arc(cr, 16, 16, 10, 0, 6.2831853);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, (dir.path() + "/disc.png").c_str());
    cairo_surface_destroy(surface);

    for (const char* name : {"disc.svg", "disc.png"}) {
        // Both pictures go into slot 4 of a 32 x 32 set, and the file name is resolved relative to
        // x.scene in the same folder.
        const std::string source = std::string("textures\n  set s 32 32\n    frame 4 \"") + name + "\"\n  end\nend\n";
        const scenec::CompiledScene s = scenec::compileSource(source, dir.path() + "/x.scene");
        const Frame& f = recordAt<TexturesRecord>(s, 0).sets[0].frames[0];
        EXPECT_EQ(f.slot, 4u);
        EXPECT_EQ(f.depth, 24);
        // A 24-bit frame has three bytes per pixel and no alpha, so transparency can only come
        // from pixels of the key colour.
        ASSERT_EQ(f.pixels.size(), 32u * 32u * 3u) << name;
        const std::vector<uint8_t> rgba = asLoaded(f.pixels, 32, 32);
        int visible = 0, solid = 0;
        for (size_t i = 0; i < 32 * 32; ++i) {
            const uint8_t* p = &rgba[i * 4];
            // No visible pixel may carry the key's blue or any colour but the
            // disc's red and the loader's dark fringe.
            if (p[3] > 0) {
                EXPECT_EQ(p[2], 0) << name << ": blue shows at pixel " << i;
                EXPECT_EQ(p[1], 0) << name << ": green shows at pixel " << i;
                EXPECT_TRUE(p[0] == 255 || p[0] == 0) << name << ": red " << int(p[0]) << " at pixel " << i;
                ++visible;
            }
            if (p[3] == 255) ++solid;
        }
        // A disc of radius 10 covers about 314 pixels: the solid part lies inside
        // it and the softened fringe only a pixel or two outside.
        EXPECT_GT(solid, 220) << name;
        EXPECT_LT(solid, 314) << name;
        EXPECT_GT(visible, 314) << name;
        // The upper bound allows a fringe of about two pixels: π · 11.8² is about 437.
        EXPECT_LT(visible, 440) << name;
        // Rows are stored bottom first: the corner pixels are keyed out.
        EXPECT_EQ(f.pixels[0], scenec::kKeyBlue);
        EXPECT_EQ(f.pixels[2], scenec::kKeyRed);
    }
}

TEST(SceneSource, AVisiblePixelOfTheKeyColourIsNudgedOffIt) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 1);  // pure blue: the key
    cairo_paint(cr);
    cairo_destroy(cr);
    // A 2 x 1 opaque surface of pure blue yields 6 bytes, three for each pixel.
    const std::vector<uint8_t> px = scenec::keyFrame(surface);
    cairo_surface_destroy(surface);
    ASSERT_EQ(px.size(), 6u);
    // Blue 255 is lowered to 254 so that an opaque pixel is not mistaken for the key and dropped.
    EXPECT_EQ(px[0], 254);  // blue 254, green 0, red 0 stays visible
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
}

// segmentAt builds a horizontal segment at y = 100 running from x1 to x2.
Wall segmentAt(uint32_t x1, uint32_t x2) {
    Wall w;
    w.x1 = x1;
    w.x2 = x2;
    w.y1 = w.y2 = 100;
    return w;
}

TEST(WallWindow, CountsTheSegmentsOfTheFullestWindow) {
    struct Case {
        const char* what;
        std::vector<Wall> walls;
        size_t count;
    };
    std::vector<Wall> hundredOne, spread, touching;
    for (uint32_t i = 0; i < 101; ++i) hundredOne.push_back(segmentAt(1000 + i, 1001 + i));
    for (uint32_t i = 0; i < 101; ++i) spread.push_back(segmentAt(i * 900, i * 900 + 10));
    // Two points 798 units apart fit one window; 799 apart they do not (a
    // segment on the window's edge does not qualify, and edges are whole).
    touching = {segmentAt(0, 0), segmentAt(798, 798), segmentAt(2000, 2000), segmentAt(2799, 2799)};
    const Case cases[] = {
        {"no walls", {}, 0},
        {"101 segments side by side", hundredOne, 101},
        {"segments 900 apart", spread, 1},
        {"798 apart share a window, 799 apart do not", touching, 2},
        {"one long segment", {segmentAt(0, 100000)}, 1},
    };
    for (const Case& c : cases) {
        // Both the count and the list of segments in the window must agree with the expected
        // number.
        const scenec::WallWindow w = scenec::fullestWallWindow(c.walls);
        EXPECT_EQ(w.count, c.count) << c.what;
        EXPECT_EQ(w.segments.size(), c.count) << c.what;
    }
}

TEST(WallWindow, TheCompilerWarnsOrRefusesALevelTooDenseForTheWorkingSet) {
    TempFolder dir;
    std::string source = "# a dense level\nwalls\n";
    // Each line is a polyline of three points, so it gives two segments; 60 lines make 120. They
    // span only 300 units, so all of them fall into one window.
    for (int i = 0; i < 60; ++i) source += "  wall " + std::to_string(i * 5) + " 0 " + std::to_string(i * 5 + 5) + " 0 " + std::to_string(i * 5 + 5) + " 5\n";
    source += "end\n";
    writeFileText(dir.path() + "/dense.scene", source);
    const std::string scenec = testing_support::binDir() + "/scenec";
    const std::string in = dir.path() + "/dense.scene", out = dir.path() + "/dense.exp";

    // By default a level that is too dense is still written, and the warning goes to the output.
    auto warn = testing_support::runTool(scenec + " " + in + " " + out);
    EXPECT_EQ(warn.status, 0) << warn.output;
    EXPECT_NE(warn.output.find("warning: 120 wall segments"), std::string::npos) << warn.output;
    // Segment 101 of the window is the first one of line 53 (two per line from line 3).
    EXPECT_NE(warn.output.find("dense.scene:53:"), std::string::npos) << warn.output;
    EXPECT_TRUE(std::filesystem::exists(out));

    std::filesystem::remove(out);
    // With --walls=error, the same level exits with status 1 and no file is written.
    auto error = testing_support::runTool(scenec + " " + in + " " + out + " --walls=error");
    EXPECT_EQ(error.status, 1);
    EXPECT_NE(error.output.find("error: 120 wall segments"), std::string::npos) << error.output;
    EXPECT_FALSE(std::filesystem::exists(out)) << "a refused level must not be written";

    // With --walls=off, the check is skipped entirely and nothing is printed.
    auto off = testing_support::runTool(scenec + " " + in + " " + out + " --walls=off");
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(off.output, "");
}

TEST(SceneCompilerProgram, HelpDescribesTheFormatAndErrorsGoToStandardError) {
    const std::string scenec = testing_support::binDir() + "/scenec";
    auto help = testing_support::runTool(scenec + " --help");
    EXPECT_EQ(help.status, 0);
    // The help must explain the source format itself, including a condition example and the level
    // records.
    for (const char* part : {"SCENE SOURCE FORMAT", "figure NAME WIDTH HEIGHT", "b_ugrás == 1", "walls", "zones",
                             "creature NAME KIND", "Example:"})
        EXPECT_NE(help.output.find(part), std::string::npos) << part;

    TempFolder dir;
    writeFileText(dir.path() + "/bad.scene", "scene A 1 1\nend\nbogus\n");
    auto bad = testing_support::runTool(scenec + " " + dir.path() + "/bad.scene " + dir.path() + "/bad.exp");
    EXPECT_EQ(bad.status, 1);
    // The whole error output is exactly one line: path, line number and message.
    EXPECT_EQ(bad.output, dir.path() + "/bad.scene:3: unknown record \"bogus\"\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/bad.exp"));
    // Nothing of it on standard output.
    auto badOut = testing_support::runTool(scenec + " " + dir.path() + "/bad.scene " + dir.path() + "/bad.exp", false);
    EXPECT_EQ(badOut.status, 1);
    EXPECT_EQ(badOut.output, "");
}

}  // namespace
