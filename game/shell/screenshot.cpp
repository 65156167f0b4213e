#include "game/shell/screenshot.h"

#include "game/render/gl_draw.h"
#include "game/shell/renderer.h"
#include "platform/png/png_file.h"

bool writeBackBufferPng(const Renderer& renderer, const std::string& path) {
    // The whole picture: a window covering the desktop shows it scaled to the desktop.
    int width = 0;
    int height = 0;
    renderer.window.viewportSize(renderer.width, renderer.height, width, height);
    const std::vector<uint8_t> rgba = gfx::readBackBuffer(width, height);
    std::vector<uint8_t> rgb(rgba.size() / 4 * 3);
    for (size_t i = 0, j = 0; i + 3 < rgba.size(); i += 4, j += 3) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
    }
    return platform::writePngFile(path, rgb.data(), width, height, 3);
}
