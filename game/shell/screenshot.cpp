#include "game/shell/screenshot.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "game/shell/renderer.h"
#include "platform/png/png_file.h"

namespace {

constexpr int kStripRows = 64;  // rows read back per glReadPixels call

}  // namespace

bool writeBackBufferPng(const Renderer& renderer, const std::string& path) {
    // The whole picture: a window covering the desktop shows it scaled to the desktop.
    int width = 0;
    int height = 0;
    renderer.window.viewportSize(renderer.width, renderer.height, width, height);
    // Only what the surface holds can be read back.
    int drawableW = 0;
    int drawableH = 0;
    renderer.window.drawableSize(drawableW, drawableH);
    if (width <= 0 || height <= 0 || width > drawableW || height > drawableH) return false;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> strip;
    try {
        rgb.resize(rowBytes * static_cast<size_t>(height));
        strip.resize(rowBytes * kStripRows);
    } catch (const std::bad_alloc&) {
        return false;  // a picture this large cannot be taken; the run goes on
    }
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The back buffer's rows come bottom up; the picture's rows go top down.
    for (int bottom = 0; bottom < height; bottom += kStripRows) {
        const int rows = std::min(kStripRows, height - bottom);
        glReadPixels(0, bottom, width, rows, GL_RGB, GL_UNSIGNED_BYTE, strip.data());
        for (int r = 0; r < rows; ++r) {
            std::memcpy(rgb.data() + static_cast<size_t>(height - 1 - (bottom + r)) * rowBytes,
                        strip.data() + static_cast<size_t>(r) * rowBytes, rowBytes);
        }
    }
    return platform::writePngFile(path, rgb.data(), width, height, 3);
}
