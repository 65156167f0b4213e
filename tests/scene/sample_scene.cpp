/*
 * Builds one in-memory scene with a header of three variables, a texture record of two sets, one
 * sound, a hero figure with six states of kinds 1 to 5 and one path, four more named figures,
 * walls, a zone and two placed records, closed by an end record. The scene_info tests write it
 * both plain and packed and look for values set here in the JSON the tool prints, so changing a
 * number, name or count here means changing the expected strings there.
 */
#include "tests/scene/sample_scene.h"

namespace scenetest {

scenewriter::SceneFile sampleScene() {
    using namespace scenewriter;
    SceneFile file;
    HeaderRecord h;
    h.name = "P\xE1lya 1";
    h.width = 3200;
    h.height = 1200;
    h.variables = {{"part", 0.0f}, {"b_ugr\xE1s", 0.0f}, {"ZONA", 0.0f}};
    file.records.push_back(h);

    TexturesRecord t;
    TextureSetData background;
    background.width = 8;
    background.height = 4;
    background.frames.push_back(solidFrame24(0, 8, 4, 200, 100, 50));
    t.sets.push_back(background);
    TextureSetData anim;
    anim.width = 4;
    anim.height = 4;
    // Three 24-bit frames in slots 0 to 2 differ only in their last colour byte; with the 8-bit
    // frame in slot 3 they give the frame count 4 and filled slots 0 to 3 that the tool test
    // expects, and five textures in all with the background frame.
    for (uint32_t i = 0; i < 3; ++i) anim.frames.push_back(solidFrame24(i, 4, 4, 255, 0, static_cast<uint8_t>(i)));
    Frame pal;
    pal.slot = 3;
    pal.depth = 8;
    // An 8-bit frame carries a 768-byte palette and one index byte for each of the 16 pixels of
    // the 4 x 4 set.
    pal.palette.assign(768, 7);
    pal.pixels.assign(16, 1);
    anim.frames.push_back(pal);
    t.sets.push_back(anim);
    file.records.push_back(t);

    SoundsRecord s;
    s.waves.push_back({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    file.records.push_back(s);

    FigureRecord hero = makeFigure("Pirkel", 400, 300);
    hero.textureSet = 1;
    hero.layer = 5;
    hero.boxes = {{0, 0, 32, 32, 0}};
    StateData walk;
    walk.kind = 1;
    walk.a = 0;
    walk.b = 2;
    ConnectionData jump = connectTo(1, 2);
    jump.groups[0] = {{"b_ugr\xE1s", 1, 1.0f}, {"x", 4, 0.0f}};
    jump.groups[1] = {{"part", 2, 3.0f}};
    walk.connections = {jump, connectTo(0, 1, 50), connectTo(0)};
    StateData sound;
    sound.kind = 2;
    sound.connections = {connectTo(2)};
    StateData move;
    move.kind = 4;
    move.a = 0;
    move.b = 0;
    move.connections = {connectTo(3)};
    StateData set;
    // Kind 4 with a = 2 is the assignment mode (the loader reads the low byte of a as the mode),
    // setting a header variable to 0; the tool reports it as assign.
    set.kind = 4;
    set.a = 2;
    set.name = "b_ugr\xE1s";
    set.value = 0.0f;
    set.connections = {connectTo(4)};
    StateData say;
    say.kind = 5;
    say.name = "s_pirkel_1";
    say.connections = {connectTo(5)};
    StateData pass;
    pass.kind = 3;
    pass.connections = {connectTo(0)};
    hero.states = {walk, sound, move, set, say, pass};
    PathData path;
    // The tool test samples path 0 at t = 3.0 and expects position [300,0], the x and y of the
    // last point here.
    path.points = {{0, 0, 0, 1.0f},   {10, 0, 0, 1.0f},  {20, 0, 0, 1.0f},  {100, 50, 0, 2.0f},
                   {0, 0, 0, 2.0f},   {0, 0, 0, 2.0f},   {200, 50, 2, 1.0f}, {0, 0, 0, 0.0f},
                   {0, 0, 0, 0.0f},   {300, 0, 0, 1.0f}};
    hero.paths.push_back(path);
    file.records.push_back(hero);

    file.records.push_back(makeFigure("ITEM_JOGAR", 900, 500));
    file.records.push_back(makeFigure("FLAG_END", 3000, 500));
    // A non-hero flag's checkpoint sits 50 above the figure, so FLAG_0 at (100, 550) appears as
    // [100,500] in the tool's output.
    file.records.push_back(makeFigure("FLAG_0", 100, 550));
    file.records.push_back(makeFigure("JUMPER", 700, 560));

    WallsRecord w;
    w.walls = {{0, 600, 3200, 600, 0}, {500, 600, 600, 500, 0}};
    file.records.push_back(w);
    ZonesRecord z;
    z.zones = {{100, 100, 400, 600, "ZONA"}};
    file.records.push_back(z);

    PlacedRecord pic;
    pic.name = "fa";
    pic.x = 640;
    pic.y = 420;
    pic.width = 128;
    pic.height = 256;
    pic.angle = 7.0f;
    pic.layer = 2;
    pic.alpha = 128;
    pic.mirror = 1;
    file.records.push_back(pic);
    PlacedRecord box;
    box.name = "1doboz";
    box.x = 1200;
    box.y = 520;
    box.width = 48;
    box.height = 48;
    box.textureSet = 1;
    box.creatureKind = 3;
    file.records.push_back(box);
    file.records.push_back(EndRecord{});
    return file;
}

}  // namespace scenetest
