/*
 * Describes the RGBA scene pixels as one clamped texture upload, with mipmaps only when the
 * Renderer asks, and returns the new texture's identifier.
 */
#include "game/render/scene_texture.h"

#include "game/render/gl_draw.h"
#include "game/shell/renderer.h"

unsigned int createSceneTexture(const Renderer& renderer, const uint8_t* rgba, int width, int height) {
    gfx::TextureUpload upload;
    upload.width = width;
    upload.height = height;
    upload.format = gfx::TexelFormat::Rgba;
    // Only the pointer is stored, so rgba must hold width × height × 4 bytes.
    upload.pixels = rgba;
    upload.wrap = gfx::Wrap::Clamp;
    upload.mipmaps = renderer.mipmap;
    return gfx::createTexture(upload);
}
