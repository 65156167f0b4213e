/*
 * Drives the game window through platform::Window and sets the OpenGL state the drawing code
 * relies on. createWindow makes the window; open then picks full screen or a fitted window,
 * followed by setSizes, placeAt, a fresh context, the viewport and resetProjection, in that order,
 * since the projection reads the size setSizes stores. switchMode repeats the full-screen part
 * with the stored bitDepth. applyZoom derives the scales and offsets from the base scales and
 * zoom, which zoomIn and zoomOut keep between 0.5 and 1.
 */
#include "game/shell/renderer.h"

#include <algorithm>
#include <cstdlib>

#include "game/render/gl_draw.h"
#include "platform/msgbox/msgbox.h"

namespace {

void errorBox(const char* text) { platform::showMessage("ERROR", text, platform::MsgIcon::Warning); }

}  // namespace

void shrinkToFit(int32_t& width, int32_t& height, int32_t maxWidth, int32_t maxHeight) {
    if (maxWidth > 0 && width > maxWidth) {
        // The product is taken in 64 bits so large sizes cannot overflow; 1920 x 1080 with
        // maxWidth 1280 gives height 1080 * 1280 / 1920 = 720.
        height = static_cast<int32_t>(std::max<int64_t>(1, static_cast<int64_t>(height) * maxWidth / width));
        width = maxWidth;
    }
    // Checked after the width step, so a height still too large after it is cut as well.
    if (maxHeight > 0 && height > maxHeight) {
        width = static_cast<int32_t>(std::max<int64_t>(1, static_cast<int64_t>(width) * maxHeight / height));
        height = maxHeight;
    }
}

Renderer::~Renderer() = default;

bool Renderer::createWindow() {
    if (window.exists()) return true;
    if (!window.initVideo()) {
        errorBox("Failed to register the window class.");
        return false;
    }
    if (!window.create("Pirkel (version 1.5)", 400, 300, 32)) {
        errorBox("Failed to open window.");
        return false;
    }
    window.raiseAndFocus();
    return true;
}

bool Renderer::open(int32_t w, int32_t h, uint32_t depth, bool fullScreen) {
    bitDepth = depth;
    if (!window.ensureBitDepth(static_cast<int>(depth))) return false;
    if (fullScreen) {
        if (!window.enterFullScreen(w, h, static_cast<int>(depth))) return false;
        window.setCursorVisible(false);
        fullScreenActive = true;
    } else {
        // The driver's largest viewport is known once a context exists; the
        // context moves with the window when placeAt makes it again.
        if (!window.createContext()) return false;
        fitWindow(w, h);
    }
    // In the windowed case w and h may already be shrunk by fitWindow, so the stored size matches
    // the window actually placed.
    setSizes(w, h);
    window.placeAt(w, h, fullScreen);
    if (!window.createContext()) return false;
    window.raiseAndFocus();
    // The viewport is the client area, except that a picture covering the
    // desktop fills all of it.
    if (!fullScreen) {
        glViewport(0, 0, w, h);
    } else if (window.desktopFullScreen()) {
        int viewWidth = 0;
        int viewHeight = 0;
        window.viewportSize(w, h, viewWidth, viewHeight);
        glViewport(0, 0, viewWidth, viewHeight);
    }
    resetProjection();
    // Setting PIRKEL_NO_MULTITEXTURE makes the entry points look missing, to try the plain text path.
    const char* noMulti = std::getenv("PIRKEL_NO_MULTITEXTURE");
    // Only an unset or empty variable, or one starting with '0', lets the lookup run; otherwise
    // the three pointers keep whatever they held before.
    if (noMulti == nullptr || noMulti[0] == '\0' || noMulti[0] == '0') {
        glActiveTextureARB = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(window.glProcAddress("glActiveTextureARB"));
        glMultiTexCoord2fARB =
            reinterpret_cast<PFNGLMULTITEXCOORD2FARBPROC>(window.glProcAddress("glMultiTexCoord2fARB"));
        glClientActiveTextureARB =
            reinterpret_cast<PFNGLCLIENTACTIVETEXTUREARBPROC>(window.glProcAddress("glClientActiveTextureARB"));
    }
    multitexture = glActiveTextureARB != nullptr && glMultiTexCoord2fARB != nullptr &&
                   glClientActiveTextureARB != nullptr;
    return true;
}

bool Renderer::switchMode(int32_t w, int32_t h) {
    // Uses the depth stored by the last open call.
    if (!window.enterFullScreen(w, h, static_cast<int>(bitDepth))) return false;
    window.setCursorVisible(false);
    fullScreenActive = true;
    if (!window.createContext()) return false;
    setSizes(w, h);
    window.placeAt(w, h, true);
    resetProjection();
    int viewWidth = 0;
    int viewHeight = 0;
    window.viewportSize(w, h, viewWidth, viewHeight);
    glViewport(0, 0, viewWidth, viewHeight);
    window.raiseAndFocus();
    return true;
}

void Renderer::shutdown() {
    if (!window.exists()) return;
    if (fullScreenActive) {
        window.leaveFullScreen();
        window.setCursorVisible(true);
    }
    window.deleteContext();
    window.destroy();
}

void Renderer::clear() { gfx::clear(); }

void Renderer::swap() { window.swap(); }

void Renderer::applyZoom(bool on) {
    if (on) {
        xScale = baseXScale * zoom;
        yScale = baseYScale * zoom;
        // The offsets keep the virtual centre fixed: with baseXScale 1 and zoom 0.5, xScale is 0.5
        // and xOffset is (1 - 0.5) * 400 = 200, so x = 400 still lands on 400 * 0.5 + 200 = 400.
        xOffset = (baseXScale - xScale) * 400.0f;
        yOffset = (baseYScale - yScale) * 300.0f;
    } else {
        xScale = baseXScale;
        yScale = baseYScale;
        xOffset = 0.0f;
        yOffset = 0.0f;
    }
}

void Renderer::zoomIn(float dt) {
    // The step may overshoot 1; the next call clamps.
    if (zoom >= 1.0f) {
        zoom = 1.0f;
    } else {
        zoom += dt;
    }
}

void Renderer::zoomOut(float dt) {
    if (zoom > 0.5f) {
        // Shrinks at a third of the rate zoomIn grows; zoom 0.6 with dt 0.5 drops to about 0.433,
        // and the next call sets 0.5.
        zoom -= dt * 0.33333334f;
    } else {
        zoom = 0.5f;
    }
}

// A window the display cannot show whole, or larger than the driver can draw
// into, is made smaller (a huge one would otherwise fail inside the driver).
void Renderer::fitWindow(int32_t& w, int32_t& h) {
    GLint viewport[2] = {0, 0};
    // Needs a current context, which is why open creates one before calling here.
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    shrinkToFit(w, h, viewport[0], viewport[1]);
    int usableW = 0;
    int usableH = 0;
    if (window.usableArea(usableW, usableH)) shrinkToFit(w, h, usableW, usableH);
}

void Renderer::setSizes(int32_t w, int32_t h) {
    width = w;
    height = h;
    baseXScale = static_cast<float>(w) * 0.00125f;
    // The factors are 1/800 and 1/600 of the virtual screen, so a 1024 x 768 window gives 1.28 for
    // both scales; the zoomed values are reset to these.
    baseYScale = static_cast<float>(h) * 0.0016666667f;
    xScale = baseXScale;
    yScale = baseYScale;
}

void Renderer::resetProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top is 0 and bottom is height, so y grows downward in pixels, matching the virtual screen.
    glOrtho(0.0, static_cast<double>(width), static_cast<double>(height), 0.0, -99999.0, 99999.0);
    glMatrixMode(GL_MODELVIEW);
}
