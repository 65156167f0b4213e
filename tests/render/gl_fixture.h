// One headless window with an 800 × 600 OpenGL context for the tests of a
// program (SDL_VIDEODRIVER=offscreen), plus helpers to read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/render/gl_draw.h"
#include "game/shell/renderer.h"

namespace fixtures {

// The shared Renderer, opened once on first use and shut down at exit.
Renderer& glRenderer();

// RGBA of the back-buffer pixel at (x, y), y counted from the top.
std::array<int, 4> pixelAt(const std::vector<uint8_t>& frame, int x, int y);

// Multitexture entry points that do nothing, for recordings made without
// OpenGL (the recorder never calls them).
void installMultitextureStubs(Renderer& renderer);

}  // namespace fixtures
