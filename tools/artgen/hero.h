// The frames of the hero Pirkel for the hero scene: a friendly ant seen from
// the side, facing right (the game mirrors it), drawn in the pictures' style.
// Every frame shows the figure's quad of 192 x 96 units on a 256 x 128 texture
// with a transparent background; the feet stand on the quad's bottom edge,
// under its centre, where the figure's pivot is.
#pragma once

#include <string>
#include <vector>

#include "tools/artgen/draw.h"

namespace artgen {

constexpr int kHeroTextureWidth = 256, kHeroTextureHeight = 128;  // pixels
constexpr double kHeroWidth = 192, kHeroHeight = 96;              // units of the figure's quad

// One drawn frame: the ant's look and how its whole body is placed.
struct HeroFrame {
    std::string name;     // file name without extension, e.g. "walk3"
    AntLook look;         // legs, arms, face
    double lean = 0;      // radians about the feet; positive bends forward
    double squash = 1;    // height factor about the ground (crouch < 1 < stretch)
    double lift = 0;      // units above the ground
    double shift = 0;     // units to the right (negative: back, to make room for a load in front)
    double sawShift = 0;  // a hand saw in front, moved by this many units (NaN: no saw)
    int sleepZs = 0;      // "z" marks rising from a sleeping head
    int dizzyStars = 0;   // stars circling the head
};

// Every frame in slot order: idle, walk, run, jump, pick-up, carry, put-down,
// saw, switch, slide, bored and death.
std::vector<HeroFrame> heroFrames();

// Draws one frame into a cairo context whose units are the quad's units.
void drawHeroFrame(cairo_t* cr, const HeroFrame& frame);

// Writes every frame as "<dir>/<name>.png" (RGBA); false on failure.
bool writeHeroFrames(const std::string& dir);

}  // namespace artgen
