// The Renderer: the game window, its OpenGL context and display mode, and the
// view values that map the virtual 800 x 600 screen (origin top left, y down)
// to pixels with a zoom. Drawing code turns a virtual point (x, y) into pixels
// as (x * xScale + xOffset, y * yScale + yOffset).
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "game/render/font.h"
#include "platform/window/window.h"

// Shrinks width x height, keeping its proportions, until it fits into
// maxWidth x maxHeight (limits of 0 or less are ignored); never below 1 x 1.
void shrinkToFit(int32_t& width, int32_t& height, int32_t maxWidth, int32_t maxHeight);

class Renderer {
public:
    Renderer() = default;
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates and shows the 400 x 300 window "Pirkel (version 1.5)"; true at
    // once when a window exists. Failures are reported in a message box.
    bool createWindow();
    // Sets up the display mode (full screen or window) and the OpenGL context.
    // A window larger than the display's usable area or the driver's largest
    // viewport is shrunk to fit; the virtual 800 x 600 view fills it all the same.
    bool open(int32_t width, int32_t height, uint32_t bitDepth, bool fullScreen);
    // Changes to full screen at a new resolution (the video mode screen).
    bool switchMode(int32_t width, int32_t height);
    // Restores the display mode, deletes the context and destroys the window.
    void shutdown();
    void clear();
    void swap();
    // Turns the zoom about the virtual centre (400, 300) on or off for the view values.
    void applyZoom(bool on);
    void zoomIn(float dt);
    void zoomOut(float dt);

    platform::Window& host() { return window; }

    platform::Window window;       // the game window; window.exists() is false once destroyed
    bool quit = false;             // set when the window is destroyed; ends the main loop
    int32_t width = 0;             // current size in pixels
    int32_t height = 0;
    bool fullScreenActive = false; // the display mode was changed and is restored at shutdown
    uint32_t bitDepth = 32;        // colour depth in use (16 or 32)
    bool multitexture = false;     // the three multitexture entry points were found
    bool mipmap = true;            // scene textures get mipmaps
    FontData font;                 // font textures, glyph table and character map
    float baseXScale = 1.0f;       // width * 0.00125: pixels per virtual unit at zoom 1
    float baseYScale = 1.0f;       // height * 0.0016666667
    float zoom = 1.0f;             // view zoom, 1.0 at start
    float xScale = 1.0f;           // pixels per virtual unit in use
    float yScale = 1.0f;
    float xOffset = 0.0f;          // pixel offsets in use
    float yOffset = 0.0f;

    // The multitexture entry points, looked up at run time; null when missing.
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
    PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;

private:
    void setSizes(int32_t w, int32_t h);
    void fitWindow(int32_t& w, int32_t& h);
    void resetProjection();
};
