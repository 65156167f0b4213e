// Textures for scene pictures: the scene loader converts its frames to RGBA
// and hands them here.
#pragma once

#include <cstdint>

class Renderer;

// Creates a texture from width × height RGBA pixels (rows as stored, bottom row
// first): wrapping clamped in both directions; with the Renderer's mipmap flag
// all levels are built (minification linear-mipmap-linear, magnification
// linear), without it a single linear-filtered level. Returns its identifier.
unsigned int createSceneTexture(const Renderer& renderer, const uint8_t* rgba, int width, int height);
