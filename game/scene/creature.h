// A creature: a loose S x S thing of a level (record 8 with a non-zero kind)
// that the hero can push, stand on, carry, saw and break. The scene loader
// creates it and the scene owns it; the creature controller moves it and the
// scene drawing draws it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/scene/vec2.h"

namespace game {

class Figure;

struct Creature {
    static constexpr int kMaxFrames = 14;

    virtual ~Creature() = default;

    std::string name;                 // from the file; first character is the part digit
    uint8_t kind = 1;                 // 1 plain, 2 fragile, 3 sawable, 4 fragile and sawable
    int part = 0;                     // level part 0 .. 9 (digit of the name)
    float drawnAngle = 0.0f;          // rotation used for drawing and for the corners
    Vec2 pivot{0.0f, 24.0f};          // drawing pivot offset
    Figure* riddenFigure = nullptr;   // figure whose box it rests on
    Creature* supporterA = nullptr;   // creature it rests on (first ground probe)
    Creature* supporterB = nullptr;   // creature it rests on (second ground probe)
    bool sliding = false;             // sliding down a slope
    float groundAngle = 0.0f;         // surface angle under it
    float referenceHeight = 0.0f;     // y at the start of its current fall
    float x = 0.0f;                   // centre x
    float y = 0.0f;                   // centre y; the bottom is at y + S/2
    int32_t width = 0;                // drawn width from the file
    int32_t height = 0;               // drawn height from the file
    Vec2 velocity{0.0f, 0.1f};        // only y is used: upward speed (0 at rest, -0.1 unsettled)
    std::array<int32_t, kMaxFrames> frames{};  // break animation texture identifiers
    int32_t frameCount = 0;           // frames used
    uint32_t textureSet = 0;          // texture set the frames came from
    bool fragile = false;             // kinds 2 and 4
    bool sawable = false;             // kinds 3 and 4
    bool breaking = false;            // the break animation is playing
    float breakFrame = 0.0f;          // position in the break animation
    float fade = 0.0f;                // fade-out after breaking, 0 .. 1
    float fadeRate = 0.0f;            // fade change per second
    bool solid = true;                // takes part in collision and the controllers
    bool moved = true;                // moved, turned or rode this frame
    bool movedBefore = true;          // moved of the previous frame
    bool counted = true;              // was inside a trigger zone at the previous count
    std::array<Vec2, 4> corners{};    // bottom-right, top-right, top-left, bottom-left
};

}  // namespace game
