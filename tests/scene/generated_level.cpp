/*
 * Builds a complete scene description from a LevelShape, deterministically. Every position, tint
 * and layer comes from the object's index through fmod and integer remainders, so the same shape
 * always gives the same file. Figures use texture set 1 and swap between two animation states.
 * Pictures alternate between sets 2 and 4, and creatures use the four-frame set 3. A ground line
 * of walls sits at three quarters of the height, and the two zones name header variables. The
 * records end with sceneOf, which appends the end record.
 */
#include "tests/scene/generated_level.h"

#include <cmath>
#include <string>

#include "tests/scene/fixtures.h"

namespace scenetest {

namespace {

using scenewriter::Frame;

// A 24-bit frame whose colour runs from `top` to `bottom` (B, G, R), with a
// darker rim of `rim` pixels (0: none).
Frame gradientFrame(uint32_t slot, uint32_t size, const uint8_t (&top)[3], const uint8_t (&bottom)[3], uint32_t rim) {
    Frame f;
    f.slot = slot;
    f.depth = 24;
    for (uint32_t row = 0; row < size; ++row) {
        // Rows are stored bottom first.
        const float t = static_cast<float>(row) / static_cast<float>(size - 1);
        for (uint32_t col = 0; col < size; ++col) {
            // With size 32 and rim 3, rows and columns 0..2 and 29..31 form the rim, and their
            // channels are halved.
            const bool edge = rim > 0 && (row < rim || col < rim || row >= size - rim || col >= size - rim);
            for (int c = 0; c < 3; ++c) {
                float v = static_cast<float>(bottom[c]) * (1.0f - t) + static_cast<float>(top[c]) * t;
                if (edge) v *= 0.5f;
                // Channels are pushed in the order the colour arrays hold them, pixel by pixel
                // along each row.
                f.pixels.push_back(static_cast<uint8_t>(v));
            }
        }
    }
    return f;
}

scenewriter::TextureSetData set(uint32_t size, std::vector<Frame> frames) {
    scenewriter::TextureSetData s;
    s.width = size;
    s.height = size;
    s.frames = std::move(frames);
    return s;
}

}  // namespace

scenewriter::SceneFile generatedLevel(const LevelShape& shape) {
    // Colours are in B, G, R order, so orange {40, 140, 250} has 250 in its red channel.
    const uint8_t sky[3] = {235, 200, 120}, grass[3] = {60, 150, 70};
    const uint8_t orange[3] = {40, 140, 250}, red[3] = {40, 40, 200};
    const uint8_t wood[3] = {60, 110, 160}, darkWood[3] = {30, 60, 100};
    const uint8_t leaf[3] = {80, 200, 90}, darkLeaf[3] = {40, 110, 40};
    const uint8_t stone[3] = {170, 170, 170}, darkStone[3] = {90, 90, 100};

    scenewriter::HeaderRecord header;
    header.name = "Generated";
    header.width = shape.width;
    header.height = shape.height;
    header.variables = {{"part", 0.0f}, {"ZONE_A", 0.0f}, {"ZONE_B", 0.0f}};

    scenewriter::TexturesRecord textures;
    // Set indices: 0 is the background, 1 is the two-frame figure set, 2 is wood, 3 holds the four
    // creature frames and 4 is leaf.
    textures.sets.push_back(set(128, {gradientFrame(0, 128, sky, grass, 0)}));
    textures.sets.push_back(set(32, {gradientFrame(0, 32, orange, red, 3), gradientFrame(1, 32, red, orange, 3)}));
    textures.sets.push_back(set(64, {gradientFrame(0, 64, wood, darkWood, 4)}));
    std::vector<Frame> crumbs;
    // The rim grows from 2 to 5 pixels across the four frames.
    for (uint32_t i = 0; i < 4; ++i) crumbs.push_back(gradientFrame(i, 32, stone, darkStone, 2 + i));
    textures.sets.push_back(set(32, crumbs));
    textures.sets.push_back(set(64, {gradientFrame(0, 64, leaf, darkLeaf, 6)}));

    std::vector<scenewriter::Record> records = {header, textures};
    // For the default height 1200, groundY is 900.
    const float groundY = static_cast<float>(shape.height) * 0.75f;
    const float span = static_cast<float>(shape.width);
    for (int i = 0; i < shape.figures; ++i) {
        // x stays within 100 .. width - 100. For width 4000 and i = 30: 3930 mod 3800 = 130, so x
        // = 230, and y = 900 - 40 - (1110 % 400) = 550.
        const float x = 100.0f + std::fmod(static_cast<float>(i) * 131.0f, span - 200.0f);
        const float y = groundY - 40.0f - static_cast<float>((i * 37) % 400);
        scenewriter::FigureRecord f = scenewriter::makeFigure("FIG" + std::to_string(i), x, y);
        f.textureSet = 1;
        f.layer = static_cast<uint32_t>(i % 10);
        f.width = 40;
        f.height = 40;
        // One box inset 4 units on every side of the 40 x 40 figure.
        f.boxes = {{4, 4, 36, 36, 0}};
        f.variables[2].value = static_cast<float>(i % 7) * 0.3f;  // "rotate"
        // Two animations that hand over to each other: the next one starts in
        // the walk where the previous one ends, so the figure shows in every frame.
        scenewriter::StateData forth;
        forth.kind = 1;
        forth.a = 0;
        forth.b = 1;
        forth.connections = {scenewriter::connectTo(1)};
        scenewriter::StateData back = forth;
        back.a = 1;
        back.b = 0;
        back.connections = {scenewriter::connectTo(0)};
        f.states = {forth, back};
        records.push_back(f);
    }
    for (int d = 0; d < 3; ++d) {
        // Three flags at x 400, 1600 and 2800, each 10 units above the ground.
        records.push_back(scenewriter::makeFigure("FLAG_" + std::to_string(d), 400.0f + 1200.0f * d, groundY - 10.0f));
    }

    scenewriter::WallsRecord walls;
    // Walls are 200 wide and none is partial. Width 4000 gives 20 walls ending exactly at 4000,
    // and 4100 gives the same 20.
    for (uint32_t x = 0; x + 200 <= shape.width; x += 200) {
        // Offsets cycle 0, 10, 20, and each wall ends at the height where the next one starts. For
        // example, x 0 runs 900→910, x 200 runs 910→920, x 400 runs 920→900, and x 600 runs
        // 900→910.
        const uint32_t y0 = static_cast<uint32_t>(groundY) + ((x / 200) % 3) * 10;
        const uint32_t y1 = static_cast<uint32_t>(groundY) + (((x / 200) + 1) % 3) * 10;
        walls.walls.push_back({x, y0, x + 200, y1, 0});
    }
    records.push_back(walls);
    scenewriter::ZonesRecord zones;
    // The zone names match the header variables ZONE_A and ZONE_B, and the zones reach 200 and 300
    // units up from the ground.
    zones.zones = {{300, static_cast<int32_t>(groundY) - 200, 700, static_cast<int32_t>(groundY), "ZONE_A"},
                   {1500, static_cast<int32_t>(groundY) - 300, 1900, static_cast<int32_t>(groundY), "ZONE_B"}};
    records.push_back(zones);

    for (int i = 0; i < shape.pictures; ++i) {
        scenewriter::PlacedRecord p;
        p.name = "PIC" + std::to_string(i);
        p.x = 60 + static_cast<int32_t>(std::fmod(static_cast<float>(i) * 97.0f, span - 120.0f));
        // y spreads from groundY + 60 up to 699 units above that.
        p.y = static_cast<int32_t>(groundY) + 60 - (i * 53) % 700;
        p.width = 48 + (i % 5) * 16;
        p.height = 48 + (i % 3) * 16;
        p.angle = static_cast<float>(i % 11) * 0.15f;
        p.layer = static_cast<uint32_t>(i % 10);
        // Even pictures use wood and odd pictures use leaf.
        p.textureSet = i % 2 == 0 ? 2 : 4;
        p.mirror = static_cast<uint8_t>(i % 4);
        // Alpha cycles 160, 190, 220, 250, and red cycles 200, 225, 250.
        p.alpha = static_cast<uint8_t>(160 + (i % 4) * 30);
        p.red = static_cast<uint8_t>(200 + (i % 3) * 25);
        records.push_back(p);
    }
    for (int i = 0; i < shape.creatures; ++i) {
        scenewriter::PlacedRecord c;
        // Names start with the digit i % 10, e.g. "3CR13" for i = 13.
        c.name = std::to_string(i % 10) + "CR" + std::to_string(i);
        c.x = 150 + static_cast<int32_t>(std::fmod(static_cast<float>(i) * 173.0f, span - 300.0f));
        // 24 units above the ground, half of the creature's 48 height.
        c.y = static_cast<int32_t>(groundY) - 24;
        c.width = 48;
        c.height = 48;
        c.textureSet = 3;
        // Kinds cycle 1..4.
        c.creatureKind = static_cast<uint8_t>(1 + i % 4);
        records.push_back(c);
    }
    return sceneOf(records);
}

}  // namespace scenetest
