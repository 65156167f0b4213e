/*
 * Loads hand-built scenes through the game's scene loader and checks what the resulting
 * game::Scene holds: header values, figures with named roles, state payloads and connection
 * tables, converted texture pixels, pictures, creatures, walls and zones. Each scene is made with
 * the scenewriter helpers, written plain or packed to a temporary file by scenetest::loadScene,
 * and loaded against CountingSceneResources, which counts the textures and sounds created and can
 * keep their pixels. Loaded captures stderr around each load because the loader reports errors as
 * message-box lines there. Later tests craft raw records byte by byte to check that oversized
 * counts are refused before allocation and that the heap a load keeps stays proportional to the
 * file.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <stdexcept>

#include "game/scene/scene.h"
#include "tests/scene/fixtures.h"

namespace {

using scenewriter::FigureRecord;
using scenewriter::PlacedRecord;
using scenewriter::Record;
using scenewriter::SceneFile;

// Members are destroyed in reverse order, so scene goes before the resources it was loaded
// against.
struct Loaded {
    game::CountingSceneResources res;
    game::Scene scene;
    bool ok = false;
    std::string messages;  // message-box lines written to stderr

    // mipmap is handed to the resources, whose lastMipmap the texture test reads back; keepPixels
    // must be set before the load so pixelsOf can return the converted bytes afterwards.
    explicit Loaded(const SceneFile& file, bool packed = false, bool mipmap = false) : res(mipmap) {
        res.keepPixels(true);
        // Capture starts before the load and ends right after it, so messages holds only what this
        // load printed.
        testing::internal::CaptureStderr();
        ok = scenetest::loadScene(scene, res, file, packed);
        messages = testing::internal::GetCapturedStderr();
    }
};

// A file holding only the end record loads without any message; health still starts at 4 and every
// checkpoint stays at the origin.
TEST(SceneLoader, EndRecordAloneGivesAnEmptyScene) {
    for (bool packed : {false, true}) {
        Loaded l(scenetest::sceneOf({}), packed);
        EXPECT_TRUE(l.ok);
        EXPECT_EQ(l.messages, "");
        EXPECT_TRUE(l.scene.figures.empty());
        EXPECT_EQ(l.scene.hero, nullptr);
        EXPECT_EQ(l.scene.health, 4);
        for (const auto& c : l.scene.checkpoints) EXPECT_EQ(c, game::Vec2(0, 0));
    }
}

TEST(SceneLoader, HeaderVariablesAndCounts) {
    scenewriter::HeaderRecord h;
    h.name = "P\xE1lya";
    h.width = 4000;
    h.height = 1200;
    // A repeated name is kept as a separate entry, so size() is 3, while lookup finds the first
    // one and returns 0, not 7.
    h.variables = {{"part", 0.0f}, {"b_ugr\xE1s", 1.5f}, {"part", 7.0f}};
    Loaded l(scenetest::sceneOf({h}));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.scene.name, "P\xE1lya");
    EXPECT_EQ(l.scene.width, 4000u);
    EXPECT_EQ(l.scene.height, 1200u);
    EXPECT_EQ(l.scene.variables.size(), 3u);
    EXPECT_EQ(*l.scene.variables.lookup("part"), 0.0f);
    EXPECT_EQ(*l.scene.variables.lookup("b_ugr\xE1s"), 1.5f);
}

TEST(SceneLoader, NamesWithAMeaning) {
    struct Case {
        const char* name;
        bool item;
        bool endFlag;
        bool hero;
        bool jumper;
        int checkpoint;  // -1: none
    };
    // Names match case-sensitively: an ITEM prefix makes an item, FLAG_END the end flag, FLAG_
    // followed by a digit that checkpoint, Pirkel the hero, which also sets checkpoint 0, and
    // JUMPER the jumper flag; shorter or other forms get no role.
    const Case cases[] = {
        {"ITEM", true, false, false, false, -1},       {"ITEM_JOGAR", true, false, false, false, -1},
        {"ITE", false, false, false, false, -1},       {"item_x", false, false, false, false, -1},
        {"FLAG_END", false, true, false, false, -1},   {"FLAG_3", false, false, false, false, 3},
        {"FLAG_0", false, false, false, false, 0},     {"FLAG_", false, false, false, false, -1},
        {"FLAGX3", false, false, false, false, -1},    {"Pirkel", false, false, true, false, 0},
        {"pirkel", false, false, false, false, -1},    {"JUMPER", false, false, false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l(scenetest::sceneOf({scenewriter::makeFigure(c.name, 120.0f, 300.0f)}));
        ASSERT_TRUE(l.ok);
        game::Figure* f = l.scene.figures.at(0).get();
        EXPECT_EQ(!l.scene.items.empty() && l.scene.items[0] == f, c.item);
        EXPECT_EQ(l.scene.endFlag == f, c.endFlag);
        EXPECT_EQ(l.scene.hero == f, c.hero);
        EXPECT_EQ(f->jumper, c.jumper);
        for (int i = 0; i < 10; ++i) {
            game::Vec2 want(0, 0);
            // A flag's checkpoint sits 50 above it, (120, 300) giving (120, 250), while the hero's
            // checkpoint is its own position.
            if (i == c.checkpoint) want = c.hero ? game::Vec2(120, 300) : game::Vec2(120, 250);
            EXPECT_EQ(l.scene.checkpoints[i], want) << "checkpoint " << i;
        }
        // Every figure starts with previousPosition at its start position, full opacity and no
        // current texture (-1).
        EXPECT_EQ(f->previousPosition, game::Vec2(120, 300));
        EXPECT_EQ(f->opacity, 1.0f);
        EXPECT_EQ(f->currentTexture, -1);
    }
}

TEST(SceneLoader, FigureFieldsBoxesAndStatePayloads) {
    scenewriter::SoundsRecord sounds;
    sounds.waves = {{1, 2, 3}, {4, 5, 6, 7}};
    FigureRecord f = scenewriter::makeFigure("BOX", 10, 20);
    f.width = 40;
    f.height = 30;
    f.layer = 9;
    f.boxes = {{0, 0, 40, 30, 0}, {5, -3, 15, 7, 1}};
    f.states.clear();
    scenewriter::StateData anim;
    anim.kind = 1;
    anim.a = 5;
    anim.b = 2;
    scenewriter::StateData sound;
    sound.kind = 2;
    sound.a = 1;
    scenewriter::StateData pass;
    pass.kind = 3;
    pass.a = 77;
    scenewriter::StateData move;
    move.kind = 4;
    move.a = 0x302;  // low byte 2: assignment; the path word is then not checked
    move.b = 99;
    move.name = "v";
    move.value = 4.5f;
    scenewriter::StateData act;
    act.kind = 5;
    act.name = "init text";
    scenewriter::ConnectionData c = scenewriter::connectTo(0, 0);
    c.groups[1] = {{"ignored", 1, 1.0f}};
    // The third argument 0x1FF comes back as chance 0xFF, so only its low byte is kept; the second
    // connection, with chance 0, is loaded as a default one.
    act.connections = {scenewriter::connectTo(4, 1, 0x1FF), c};
    f.states = {anim, sound, pass, move, act};
    f.initialState = 4;
    Loaded l(scenetest::sceneOf({scenetest::texturesWithFrames(6), sounds, f}));
    ASSERT_TRUE(l.ok) << l.messages;
    const game::Figure& fig = *l.scene.figures.at(0);
    EXPECT_EQ(fig.layer, 9u);
    ASSERT_EQ(fig.localBoxes.size(), 2u);
    // Boxes are shifted by half the figure size, so {0, 0, 40, 30} on a 40 x 30 figure spans (-20,
    // -15) to (20, 15), and {5, -3, ...} starts at (-15, -18).
    EXPECT_EQ(fig.localBoxes[0].first, game::Vec2(-20, -15));
    EXPECT_EQ(fig.localBoxes[0].second, game::Vec2(20, 15));
    EXPECT_EQ(fig.localBoxes[1].first, game::Vec2(-15, -18));
    // World boxes add the position (10, 20): (-15, -18) becomes (-5, 2).
    EXPECT_EQ(fig.worldBoxes[1].first, game::Vec2(-5, 2));

    // States keep file order, and each kind loads as the class cast to here: 1 animation, 2 sound,
    // 3 pass-through, 4 motion, 5 script action.
    const auto& a = static_cast<const game::AnimationState&>(*fig.states[0]);
    const auto& set = l.scene.textureSets()[0];
    // An animation from a = 5 to b = 2 lists the texture-set slots 5, 4, 3, 2, one frame for each
    // value in the range.
    EXPECT_EQ(scenetest::framesOf(a), (std::vector<int32_t>{set.slot(5), set.slot(4), set.slot(3), set.slot(2)}))
        << "counts down";
    const auto& s = static_cast<const game::SoundState&>(*fig.states[1]);
    // Sound state a = 1 points at the second wave of the sound record.
    EXPECT_EQ(s.sound, l.scene.sounds()[1].get());
    EXPECT_EQ(static_cast<const game::PassThroughState&>(*fig.states[2]).unused, 77u);
    const auto& m = static_cast<const game::MotionState&>(*fig.states[3]);
    EXPECT_EQ(m.mode, 2);
    EXPECT_EQ(m.variable, "v");
    EXPECT_EQ(m.value, 4.5f);
    const auto& act5 = static_cast<const game::ScriptActionState&>(*fig.states[4]);
    EXPECT_EQ(act5.actionName, "init text");
    // initialState 4 resolves to a pointer to the fifth state.
    EXPECT_EQ(fig.initialState, fig.states[4].get());
    EXPECT_EQ(fig.states[0]->connections, nullptr) << "no connections: no table";
    ASSERT_NE(act5.connections, nullptr);
    const auto& conns = act5.connections->connections;
    ASSERT_EQ(conns.size(), 2u);
    EXPECT_EQ(conns[0].chance, 0xFF);
    EXPECT_EQ(conns[1].chance, 0);
    EXPECT_TRUE(conns[1].groups[1].empty()) << "a default connection's groups are discarded";
    // The default connection's target, state 0, is listed in defaultTargets.
    EXPECT_EQ(std::vector<uint32_t>(act5.connections->defaultTargets.begin(), act5.connections->defaultTargets.end()),
              std::vector<uint32_t>{0});
    // soundsCreated counts both waves of the sound record, including the one no state uses.
    EXPECT_EQ(l.res.soundsCreated(), 2u);
}

// Colour keys, soft edges, palette frames and the mipmap choice.
TEST(SceneLoader, TextureFramesKeysAndSoftEdges) {
    scenewriter::TexturesRecord t;
    scenewriter::TextureSetData set;
    set.width = 3;
    set.height = 3;
    set.frames.push_back(scenewriter::solidFrame24(0, 3, 3, 255, 0, 0));  // all key
    scenewriter::Frame edge = scenewriter::solidFrame24(1, 3, 3, 30, 60, 90);
    for (int row = 0; row < 3; ++row) {  // left column is key
        // Frame bytes are three per pixel and nine per row of the 3 x 3 frame; 255, 0, 0 at the
        // start of each row matches the all-key frame's colour.
        edge.pixels[row * 9 + 0] = 255;
        edge.pixels[row * 9 + 1] = 0;
        edge.pixels[row * 9 + 2] = 0;
    }
    set.frames.push_back(edge);
    scenewriter::Frame pal;
    pal.slot = 7;
    pal.depth = 8;
    pal.palette.assign(768, 0);
    pal.palette[3] = 252;  // entry 1: the key (B 252, G 2, R 4)
    pal.palette[4] = 2;
    pal.palette[5] = 4;
    pal.palette[6] = 1;  // entry 2: B 1, G 2, R 3
    pal.palette[7] = 2;
    pal.palette[8] = 3;
    pal.pixels = {2, 2, 2, 2, 1, 2, 2, 2, 2};
    set.frames.push_back(pal);
    t.sets.push_back(set);
    for (bool mipmap : {false, true}) {
        Loaded l(scenetest::sceneOf({t}), false, mipmap);
        ASSERT_TRUE(l.ok) << l.messages;
        EXPECT_EQ(l.res.lastMipmap(), mipmap);
        const auto& loaded = l.scene.textureSets()[0];
        const auto* key = l.res.pixelsOf(static_cast<uint32_t>(loaded.slot(0)));
        ASSERT_NE(key, nullptr);
        for (uint8_t b : *key) ASSERT_EQ(b, 0) << "an all-key frame is fully transparent";

        const auto& px = *l.res.pixelsOf(static_cast<uint32_t>(loaded.slot(1)));
        // Pixels come out as four bytes each, the three colour bytes in the reverse of the frame's
        // order (30, 60, 90 reads back 90, 60, 30), then alpha.
        const uint8_t* centre = &px[(1 * 3 + 1) * 4];
        EXPECT_EQ(centre[0], 90);
        EXPECT_EQ(centre[1], 60);
        EXPECT_EQ(centre[2], 30);
        EXPECT_EQ(centre[3], 170) << "six opaque pixels around: 6 * 255 / 9";
        EXPECT_EQ(px[(0 * 3 + 2) * 4 + 3], 255) << "border pixels keep their own mask";
        EXPECT_EQ(px[(0 * 3 + 0) * 4 + 3], 0);

        const auto& pp = *l.res.pixelsOf(static_cast<uint32_t>(loaded.slot(7)));
        EXPECT_EQ(pp[0], 3);
        EXPECT_EQ(pp[1], 2);
        EXPECT_EQ(pp[2], 1);
        // Interior pixels take the mean key mask of their 3 x 3 neighbourhood with integer
        // division: 8 * 255 / 9 truncates to 226, so even a keyed pixel gains alpha from its
        // neighbours.
        EXPECT_EQ(pp[4 * 4 + 3], 226) << "the key pixel in the middle: 8 opaque neighbours";
        EXPECT_EQ(pp[4 * 4 + 0], 0) << "keyed pixels stay black";
        EXPECT_EQ(loaded.slot(2), -1) << "unfilled slot";
        // Only slots 0, 1 and 7 have frames, so three textures are created in both mipmap modes.
        EXPECT_EQ(l.res.texturesCreated(), 3u);
    }
}

TEST(SceneLoader, PicturesWithAngleNormalisationMirrorAndTint) {
    struct Case {
        float angle;
        float built;
    };
    // 7, beyond one turn, loses 2π; -7, 0.5 and π are kept as given.
    const Case cases[] = {{7.0f, 7.0f - 6.2831855f}, {-7.0f, -7.0f}, {0.5f, 0.5f}, {3.1415927f, 3.1415927f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        PlacedRecord p;
        p.name = "PIC";
        p.x = 100;
        p.y = 200;
        p.width = 41;  // half sizes 20 and 10 (integer division)
        p.height = 21;
        p.angle = c.angle;
        p.layer = 6;
        p.red = 255;
        p.green = 0;
        p.blue = 51;
        p.alpha = 102;
        p.mirror = 3;
        Loaded l(scenetest::sceneOf({scenetest::texturesWithFrames(1), p}));
        ASSERT_TRUE(l.ok) << l.messages;
        ASSERT_EQ(l.scene.pictureLayers[6].size(), 1u);
        const game::Picture& pic = l.scene.pictureLayers[6][0];
        EXPECT_NEAR(pic.angle, c.built, 1e-6f);
        // Corners are the half-size offsets rotated by the negated angle around the centre (100,
        // 200), in the order (+,+), (-,+), (-,-), (+,-).
        const float cs = std::cos(-c.built), sn = std::sin(-c.built);
        const float d[4][2] = {{20, 10}, {-20, 10}, {-20, -10}, {20, -10}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(pic.corners[i].x, 100 + d[i][0] * cs - d[i][1] * sn, 1e-3f) << "corner " << i;
            EXPECT_NEAR(pic.corners[i].y, 200 + d[i][0] * sn + d[i][1] * cs, 1e-3f) << "corner " << i;
        }
        EXPECT_EQ(pic.texture, l.scene.textureSets()[0].slot(0));
        EXPECT_EQ(pic.mirror, 3);
        // Colour bytes are scaled by 1/255: 255 gives 1, 51 gives 0.2 and alpha 102 gives 0.4.
        EXPECT_FLOAT_EQ(pic.red, 1.0f);
        EXPECT_FLOAT_EQ(pic.green, 0.0f);
        EXPECT_FLOAT_EQ(pic.blue, 0.2f);
        EXPECT_FLOAT_EQ(pic.alpha, 0.4f);
    }
}

TEST(SceneLoader, CreaturesByPartWallsAndZones) {
    PlacedRecord a;
    a.name = "3box";
    a.x = 10;
    a.y = 20;
    a.width = 48;
    a.height = 48;
    a.angle = 0.25f;
    a.creatureKind = 4;
    PlacedRecord b = a;
    b.name = "0stone";
    b.x = 30;
    b.creatureKind = 1;
    PlacedRecord c = a;
    c.x = 50;
    c.creatureKind = 2;
    scenewriter::WallsRecord w1;
    w1.walls = {{1, 2, 3, 4, 0}};
    scenewriter::WallsRecord w2;
    w2.walls = {{5, 6, 7, 8, 0}, {9, 10, 11, 12, 0}};
    scenewriter::ZonesRecord z1;
    z1.zones = {{-5, -6, 7, 8, "Z1"}};
    scenewriter::ZonesRecord z2;
    z2.zones = {{0, 0, 1, 1, "Z2"}};
    Loaded l(scenetest::sceneOf({scenetest::texturesWithFrames(14), a, b, w1, z1, c, w2, z2}));
    ASSERT_TRUE(l.ok) << l.messages;
    ASSERT_EQ(l.scene.creatures.size(), 3u);
    const game::Creature& first = *l.scene.creatures[0];
    // The part is the leading digit of the name: 3box gives 3, and c, copied from a, joins part 3
    // as its second creature.
    EXPECT_EQ(first.part, 3);
    // Kind 4 is fragile and sawable, kind 1 neither, kind 2 only fragile.
    EXPECT_TRUE(first.fragile && first.sawable);
    EXPECT_FALSE(l.scene.creatures[1]->fragile || l.scene.creatures[1]->sawable);
    EXPECT_TRUE(l.scene.creatures[2]->fragile && !l.scene.creatures[2]->sawable);
    // referenceHeight takes the start y, the drawn angle the record's angle, and the pivot is (0,
    // 24), half the 48-pixel height.
    EXPECT_EQ(first.referenceHeight, 20.0f);
    EXPECT_EQ(first.drawnAngle, 0.25f);
    EXPECT_EQ(first.velocity, game::Vec2(0.0f, 0.1f));
    EXPECT_EQ(first.pivot, game::Vec2(0.0f, 24.0f));
    EXPECT_TRUE(first.solid && first.moved && first.movedBefore);
    // A creature takes every frame of texture set 0, all 14, and frame 13 is that set's slot 13.
    EXPECT_EQ(first.frameCount, 14);
    EXPECT_EQ(first.frames[13], l.scene.textureSets()[0].slot(13));
    EXPECT_EQ(l.scene.creaturesByPart[3].size(), 2u);
    EXPECT_EQ(l.scene.creaturesByPart[3][1], l.scene.creatures[2].get());
    // creatureStartsByPart keeps each creature's start position at the same index, here c's (50,
    // 20).
    EXPECT_EQ(l.scene.creatureStartsByPart[3][1], game::Vec2(50, 20));
    EXPECT_EQ(l.scene.creaturesByPart[0].size(), 1u);
    ASSERT_EQ(l.scene.wallSegments.size(), 2u) << "a second wall record replaces the first";
    EXPECT_EQ(l.scene.wallSegments[1].b, game::Vec2(11, 12));
    ASSERT_EQ(l.scene.triggerZones.size(), 2u) << "zones accumulate";
    EXPECT_EQ(l.scene.triggerZones[0].left, -5);
    EXPECT_EQ(l.scene.triggerZones[1].name, "Z2");
}

// Every damaged file is refused with a message, and the scene keeps only the
// records completed before the damage.
// A name field without a NUL holds a name of all 16 bytes, in every record
// that has names; the writer writes such names and refuses longer ones.
TEST(SceneLoader, NamesOfSixteenBytesFillTheField) {
    const std::string sixteen = "ITEM_FOAGASKEREK";
    ASSERT_EQ(sixteen.size(), 16u);
    scenewriter::HeaderRecord h;
    h.name = "SCENE_NAME_16_CH";
    h.variables = {{sixteen, 0.0f}, {"ZONE_NAME_16_CHR", 0.0f}};
    FigureRecord item = scenewriter::makeFigure(sixteen, 10, 20);
    item.variables.push_back({"FIGURE_VAR_16_CH", 2.0f});
    scenewriter::StateData act;
    act.kind = 5;
    act.name = "ACTION_NAME_16_C";
    scenewriter::StateData set;
    set.kind = 4;
    set.a = 2;
    set.name = "ASSIGNED_VAR_16C";
    scenewriter::ConnectionData c = scenewriter::connectTo(1, 2);
    c.groups[0] = {{"CONDITION_VAR_16", 1, 0.0f}};
    act.connections = {c};
    item.states = {act, set};
    scenewriter::ZonesRecord zones;
    zones.zones = {{0, 0, 10, 10, "ZONE_NAME_16_CHR"}};
    PlacedRecord placed;
    // The creature name still begins with a digit, which gives its part.
    placed.name = "0_CREATURE_16_CH";
    placed.creatureKind = 1;
    Loaded l(scenetest::sceneOf({h, scenetest::texturesWithFrames(1), item, zones, placed}));
    ASSERT_TRUE(l.ok) << l.messages;
    EXPECT_EQ(l.scene.name, "SCENE_NAME_16_CH");
    EXPECT_NE(l.scene.variables.lookup(sixteen), nullptr);
    const game::Figure& f = *l.scene.figures.at(0);
    EXPECT_EQ(f.name, sixteen);
    ASSERT_EQ(l.scene.items.size(), 1u);
    EXPECT_EQ(l.scene.items[0], &f);
    EXPECT_EQ(f.value("FIGURE_VAR_16_CH"), 2.0f);
    EXPECT_EQ(static_cast<const game::ScriptActionState&>(*f.states[0]).actionName, "ACTION_NAME_16_C");
    EXPECT_EQ(f.states[0]->connections->connections.at(0).groups[0].at(0).variable, "CONDITION_VAR_16");
    EXPECT_EQ(static_cast<const game::MotionState&>(*f.states[1]).variable, "ASSIGNED_VAR_16C");
    EXPECT_EQ(l.scene.triggerZones.at(0).name, "ZONE_NAME_16_CHR");
    EXPECT_EQ(l.scene.creatures.at(0)->name, "0_CREATURE_16_CH");

    // A 16-byte name fills its field exactly: the file is as long as with a short name.
    scenewriter::HeaderRecord shortName = h;
    shortName.name = "S";
    EXPECT_EQ(scenewriter::writePlain(scenetest::sceneOf({h})).size(),
              scenewriter::writePlain(scenetest::sceneOf({shortName})).size());

    // One byte more than the field is refused when writing, plain or packed, with
    // std::length_error.
    h.name = sixteen + "X";
    EXPECT_THROW(scenewriter::writePlain(scenetest::sceneOf({h})), std::length_error);
    item.name = sixteen + "X";
    EXPECT_THROW(scenewriter::writePacked(scenetest::sceneOf({item})), std::length_error);
}

TEST(SceneLoader, DamagedFilesAreRefused) {
    // Every case starts from four valid records that load fully, so a case's message comes from
    // its one change and GOOD is the only figure that may survive.
    auto base = [] {
        return std::vector<Record>{scenewriter::HeaderRecord{}, scenetest::texturesWithFrames(2),
                                   scenewriter::SoundsRecord{}, scenewriter::makeFigure("GOOD", 1, 2)};
    };
    // withFigure and withPlaced append one record built from a default and changed by the lambda,
    // so the damage sits after every good record.
    auto withFigure = [&](auto change) {
        auto records = base();
        FigureRecord f = scenewriter::makeFigure("BAD", 0, 0);
        change(f);
        records.push_back(f);
        return scenetest::sceneOf(records);
    };
    auto withPlaced = [&](auto change) {
        auto records = base();
        PlacedRecord p;
        p.name = "0c";
        change(p);
        records.push_back(p);
        return scenetest::sceneOf(records);
    };
    auto anim = [](uint32_t first, uint32_t last) {
        scenewriter::StateData s;
        s.kind = 1;
        s.a = first;
        s.b = last;
        return s;
    };
    struct Case {
        const char* what;
        SceneFile file;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"slot 1000", [&] {
                         auto r = base();
                         std::get<scenewriter::TexturesRecord>(r[1]).sets[0].frames[0].slot = 1000;
                         return scenetest::sceneOf(r);
                     }(), "texture slot 1000"});
    cases.push_back({"depth 16", [&] {
                         auto r = base();
                         std::get<scenewriter::TexturesRecord>(r[1]).sets[0].frames[1].depth = 16;
                         return scenetest::sceneOf(r);
                     }(), "depth 16"});
    cases.push_back({"more frames than the file holds", [&] {
                         auto r = base();
                         std::get<scenewriter::TexturesRecord>(r[1]).sets[0].frameCountOverride = 0x7FFFFFFF;
                         return scenetest::sceneOf(r);
                     }(), ""});  // the following records are taken as frames: any damage
    cases.push_back({"huge frame size", [&] {
                         auto r = base();
                         std::get<scenewriter::TexturesRecord>(r[1]).sets[0].width = 0x10000000;
                         return scenetest::sceneOf(r);
                     }(), "unusable size"});
    cases.push_back({"second texture record", [&] {
                         auto r = base();
                         r.push_back(scenetest::texturesWithFrames(1));
                         return scenetest::sceneOf(r);
                     }(), "second texture"});
    cases.push_back({"no states", withFigure([](FigureRecord& f) { f.states.clear(); }), "no states"});
    // Index 1 is just past the single state the figure has, for the initial state as for a
    // connection target.
    cases.push_back({"initial state out of range", withFigure([](FigureRecord& f) { f.initialState = 1; }),
                     "initial state"});
    cases.push_back({"target out of range", withFigure([](FigureRecord& f) {
                         f.states[0].connections.push_back(scenewriter::connectTo(1));
                     }), "target"});
    cases.push_back({"sound out of range", withFigure([](FigureRecord& f) {
                         // Kind 2 with a = 0 names sound 0, but the sound record in base is empty.
                         f.states[0].kind = 2;
                         f.states[0].a = 0;
                     }), "sound"});
    cases.push_back({"texture set out of range", withFigure([&](FigureRecord& f) {
                         // base holds one texture set, so set 1 is past it.
                         f.textureSet = 1;
                         f.states[0] = anim(0, 1);
                     }), "texture set 1"});
    cases.push_back({"animation slot out of range", withFigure([&](FigureRecord& f) { f.states[0] = anim(0, 1000); }),
                     "frame slot"});
    cases.push_back({"layer 10", withFigure([](FigureRecord& f) { f.layer = 10; }), "layer"});
    cases.push_back({"state kind 6", withFigure([](FigureRecord& f) { f.states[0].kind = 6; }), "state kind 6"});
    cases.push_back({"motion path out of range", withFigure([](FigureRecord& f) {
                         // Kind 4 with a = 0 is motion along path b = 0, and this figure has no
                         // path 0.
                         f.states[0].kind = 4;
                         f.states[0].a = 0;
                         f.states[0].b = 0;
                     }), "motion path"});
    cases.push_back({"path without points", withFigure([](FigureRecord& f) { f.paths.push_back({}); }),
                     "without points"});
    cases.push_back({"path count beyond the data", withFigure([](FigureRecord& f) {
                         scenewriter::PathData p;
                         p.points = {{0, 0, 0, 0.0f}};
                         p.pointCountOverride = 0xFFFFFFFF;
                         f.paths.push_back(p);
                     }), "ends before"});
    // Erasing the second variable removes y, which the loader requires of each figure.
    cases.push_back({"figure without y", withFigure([](FigureRecord& f) { f.variables.erase(f.variables.begin() + 1); }),
                     "\"y\""});
    cases.push_back({"picture layer 10", withPlaced([](PlacedRecord& p) { p.layer = 10; }), "picture layer"});
    cases.push_back({"picture angle infinite", withPlaced([](PlacedRecord& p) { p.angle = INFINITY; }), "angle"});
    cases.push_back({"placed texture set out of range", withPlaced([](PlacedRecord& p) { p.textureSet = 5; }),
                     "texture set 5"});
    cases.push_back({"creature part digit", withPlaced([](PlacedRecord& p) {
                         p.name = "x";
                         p.creatureKind = 1;
                     }), "part digit"});
    cases.push_back({"creature kind 5", withPlaced([](PlacedRecord& p) { p.creatureKind = 5; }), "creature kind 5"});
    cases.push_back({"record type 6", [&] {
                         auto r = base();
                         r.push_back(scenewriter::RawRecord{{6, 0, 0, 0, 0}});
                         return scenetest::sceneOf(r);
                     }(), "record type 6"});
    cases.push_back({"record type 9", [&] {
                         auto r = base();
                         r.push_back(scenewriter::RawRecord{{9, 0, 0, 0, 0}});
                         return scenetest::sceneOf(r);
                     }(), "record type 9"});
    // Building the SceneFile directly leaves out the end record sceneOf appends.
    cases.push_back({"no end record", [&] {
                         SceneFile f;
                         f.records = base();
                         return f;
                     }(), "ends before"});
    cases.push_back({"cut inside the end record", [&] {
                         auto r = base();
                         // Three zero bytes start an end record but stop before it is complete,
                         // and nothing follows.
                         r.push_back(scenewriter::RawRecord{{0, 0, 0}});
                         SceneFile f;
                         f.records = r;
                         return f;
                     }(), "ends before"});

    for (const Case& c : cases) {
        for (bool packed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (packed ? " (packed)" : " (plain)"));
            // Held by pointer so reset destroys the half-loaded scene and its resources inside the
            // loop, where a crash would be traced to this case.
            auto l = std::make_unique<Loaded>(c.file, packed);
            EXPECT_FALSE(l->ok);
            EXPECT_NE(l->messages.find("[msgbox] ERROR: Damaged exp file!"), std::string::npos) << l->messages;
            EXPECT_NE(l->messages.find(c.message), std::string::npos) << l->messages;
            for (const auto& f : l->scene.figures) EXPECT_EQ(f->name, "GOOD") << "only whole records are kept";
            // Activating and stepping after a refused load must work on whatever whole records the
            // scene kept.
            l->scene.activateFigures();
            l->scene.stepStates(0.1f);
            l.reset();  // destroys safely
        }
    }
}

// Little-endian bytes of a crafted record.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    // Writes v low byte first: 0x01020304 gives 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A texture record of `sets` sets; each set holds `frames` 1 x 1 frames at
// slot 999 (none when 0), and `count` overrides the set count when not 0.
scenewriter::RawRecord textureSets(uint32_t sets, uint32_t frames, uint32_t count = 0, uint32_t side = 1) {
    // Record type 2 and four zero bytes, as in the other crafted records, then the set count.
    std::vector<uint8_t> b = {2, 0, 0, 0, 0};
    putU32(b, count ? count : sets);
    for (uint32_t s = 0; s < sets; ++s) {
        // Each set: a zero word, the frame count, then width and height, both 0 when the set has
        // no frames.
        putU32(b, 0);
        putU32(b, frames);
        putU32(b, frames ? side : 0);
        putU32(b, frames ? side : 0);
        for (uint32_t f = 0; f < frames; ++f) {
            // Each frame: slot 999, a zero word, depth 24, then three bytes of 0x40 per pixel.
            putU32(b, 999);
            putU32(b, 0);
            b.push_back(24);
            b.insert(b.end(), static_cast<size_t>(side) * side * 3, 0x40);
        }
    }
    return scenewriter::RawRecord{b};
}

// Bytes the heap holds now.
size_t heapInUse() { return mallinfo2().uordblks; }

// Counts are checked against the bytes that follow before anything is
// allocated for them, and frames the driver cannot take are refused.
TEST(SceneLoader, CountsAndFrameSizesAreCheckedAgainstTheFile) {
    struct Case {
        const char* what;
        SceneFile file;
        const char* message;
    };
    FigureRecord manyVariables = scenewriter::makeFigure("F", 0, 0);
    // The sound count reads little-endian as 0x7FFFFFFF and the wall count as 0x10000000, with no
    // data behind either; the 4097-pixel side is a frame the driver cannot take.
    const std::vector<Case> cases = {
        {"set count beyond the data", scenetest::sceneOf({textureSets(2, 0, 0xFFFFFFFF)}), "texture sets it announces"},
        {"sound count beyond the data", scenetest::sceneOf({scenewriter::RawRecord{{3, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}}}),
         "sounds it announces"},
        {"wall count beyond the data", scenetest::sceneOf({scenewriter::RawRecord{{5, 0, 0, 0, 0, 0, 0, 0, 0x10}}}),
         "walls it announces"},
        {"frame wider than the driver takes", scenetest::sceneOf({textureSets(1, 1, 0, 4097)}), "unusable size"},
    };
    for (const Case& c : cases) {
        for (bool packed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (packed ? " (packed)" : " (plain)"));
            Loaded l(c.file, packed);
            EXPECT_FALSE(l.ok);
            EXPECT_NE(l.messages.find(c.message), std::string::npos) << l.messages;
            // Every case fails before any texture is created, so nothing is uploaded for a count
            // or size that is refused.
            EXPECT_EQ(l.res.texturesCreated(), 0u);
        }
    }
}

// What a load keeps grows with the file: texture sets hold only the slots
// their frames filled, and animation states do not copy their frame ranges.
TEST(SceneLoader, MemoryFollowsTheSizeOfTheFile) {
    struct Case {
        const char* what;
        std::vector<Record> records;
    };
    scenewriter::StateData wholeRange;
    wholeRange.kind = 1;
    wholeRange.a = 0;
    wholeRange.b = 999;
    FigureRecord f = scenewriter::makeFigure("F", 0, 0);
    // 5,000 animations each over slots 0 to 999 stay small only if a state keeps its range rather
    // than a list of 1,000 slots.
    f.states.assign(5000, wholeRange);
    const std::vector<Case> cases = {
        {"20,000 empty texture sets", {textureSets(20000, 0)}},
        {"5,000 sets with a frame in slot 999", {textureSets(5000, 1)}},
        {"5,000 animations over slots 0 .. 999", {textureSets(1, 1), f}},
    };
    for (const Case& c : cases) {
        for (bool packed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (packed ? " (packed)" : " (plain)"));
            const SceneFile file = scenetest::sceneOf(c.records);
            const size_t fileBytes = scenewriter::writePlain(file).size();
            game::CountingSceneResources res;
            auto scene = std::make_unique<game::Scene>();
            // The Scene and resources exist before this reading, so only what the load allocates
            // is counted.
            const size_t before = heapInUse();
            ASSERT_TRUE(scenetest::loadScene(*scene, res, file, packed));
            const size_t kept = heapInUse() - before;
            // The bound is 16 heap bytes per byte of the plain file.
            EXPECT_LT(kept, 16 * fileBytes) << "the scene keeps " << kept << " bytes for a file of " << fileBytes;
        }
    }
}

TEST(SceneLoader, MissingFileAndWrongMagic) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // A packed file whose stream is not zlib, a magic with another fourth byte, and files too
    // short for the magic all give the same message.
    const Case cases[] = {
        {{'V', 'E', 'K', 1, 0, 0, 0, 0, 1, 2, 3}, "Not exp file!"},  // packed, stream not zlib
        {{'V', 'E', 'K', 2, 0}, "Not exp file!"},
        {{'V', 'E'}, "Not exp file!"},
        {{}, "Not exp file!"},
    };
    for (const Case& c : cases) {
        game::CountingSceneResources res;
        game::Scene scene;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(scene.load(scenetest::writeTemp(c.bytes), res));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("[msgbox] ERROR: ") + c.message), std::string::npos) << err;
    }
    game::CountingSceneResources res;
    game::Scene scene;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(scene.load(scenetest::tempPath("missing.exp"), res));
    // Here the whole stderr text is checked: the single missing-file line and nothing else.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[msgbox] ERROR: File not found\n");
}

}  // namespace
