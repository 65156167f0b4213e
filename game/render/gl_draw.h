// The drawing layer: every piece of game drawing reaches OpenGL through these
// functions and nothing else, so that a frame can be checked in two ways:
//
//  * Pixels: draw into the headless context (SDL_VIDEODRIVER=offscreen) and
//    read the back buffer with readBackBuffer().
//  * Recording: install a gfx::Recorder with gfx::ScopedRecording. Every call
//    is then logged in order (state changes, texture uploads, quads) and each
//    quad carries a snapshot of the state it was drawn with (colour, blending,
//    texturing and the bound texture of both units, vertices in virtual and
//    pixel coordinates). By default the calls still reach OpenGL, so a test
//    can record and read pixels of the same frame; a recorder made with
//    forwardToGl = false makes no OpenGL call at all and hands out texture
//    identifiers 1, 2, 3, ... itself, so drawing code can be tested without a
//    window.
//
// Quads take virtual coordinates (800 × 600, origin top left, y down) and map
// them through the Renderer's view values: pixel = (x · xScale + xOffset,
// y · yScale + yOffset). Each quad is one glBegin(GL_QUADS)/glEnd pair, with
// its vertices in the order given. Texture coordinates follow OpenGL: t = 0 is
// the first stored row of an image (the bottom of a bottom-left-origin Targa).
//
// The recorder is the one process-wide hook of the layer: a test instrument,
// installed and removed by ScopedRecording on the drawing thread. OpenGL calls
// made outside this layer are invisible to it, and its tracked state then
// differs from the context's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Renderer;

namespace gfx {

// Blend factors as OpenGL numbers them (GL_ZERO, GL_ONE, GL_SRC_ALPHA, ...).
using BlendFactor = unsigned int;
constexpr BlendFactor kZero = 0;                    // GL_ZERO
constexpr BlendFactor kOne = 1;                     // GL_ONE
constexpr BlendFactor kSrcColour = 0x0300;          // GL_SRC_COLOR
constexpr BlendFactor kSrcAlpha = 0x0302;           // GL_SRC_ALPHA
constexpr BlendFactor kOneMinusSrcAlpha = 0x0303;   // GL_ONE_MINUS_SRC_ALPHA

// ---- state ----

// Texturing (GL_TEXTURE_2D) on the active texture unit.
void setTexturing(bool on);
// Blending, and the blend factors used while it is on.
void setBlending(bool on);
void setBlendFunc(BlendFactor source, BlendFactor destination);
// The current colour; glyphs and textured quads are modulated by it.
void setColour(float r, float g, float b, float a);
// Binds a 2D texture on the active unit (0 unbinds).
void bindTexture(unsigned int texture);
// Makes texture unit `unit` (0 or 1) active through the Renderer's
// glActiveTextureARB; does nothing when the entry point is missing.
void activeTexture(const Renderer& renderer, int unit);
// Clears the colour buffer to black.
void clear();

// ---- quads ----

struct Vertex {
    float x, y;  // virtual position
    float u, v;  // texture coordinates
};

struct MultiVertex {
    float x, y;    // virtual position
    float u0, v0;  // texture coordinates on unit 0
    float u1, v1;  // texture coordinates on unit 1
};

// One quad with one set of texture coordinates (ignored while texturing is off).
void drawQuad(const Renderer& renderer, const Vertex (&corners)[4]);
// One quad with coordinates for texture units 0 and 1, sent through the
// Renderer's glMultiTexCoord2fARB; draws nothing when the entry point is missing.
void drawMultiQuad(const Renderer& renderer, const MultiVertex (&corners)[4]);
// An axis-aligned quad from (x0, y0) to (x1, y1), corners in the order top left,
// top right, bottom right, bottom left, with (uLeft, vTop) at the top left and
// (uRight, vBottom) at the bottom right.
void drawRect(const Renderer& renderer, float x0, float y0, float x1, float y1, float uLeft, float vTop, float uRight,
              float vBottom);

// ---- textures ----

enum class TexelFormat { Rgba, Luminance, Alpha };
enum class Wrap { Repeat, Clamp };

struct TextureUpload {
    int width = 0;                          // pixels per row
    int height = 0;                         // rows
    TexelFormat format = TexelFormat::Rgba; // internal and data format (4 bytes or 1 byte per texel)
    const uint8_t* pixels = nullptr;        // rows in stored order, unsigned bytes
    Wrap wrap = Wrap::Repeat;               // both directions
    bool mipmaps = false;                   // all levels with gluBuild2DMipmaps, linear-mipmap-linear minification
};

// Generates a texture identifier, binds it on the active unit and uploads the
// pixels with unpack alignment 1 and linear filtering (minification
// linear-mipmap-linear with mipmaps). The texture stays bound.
unsigned int createTexture(const TextureUpload& upload);
// Deletes a texture; 0 is ignored.
void deleteTexture(unsigned int texture);

// ---- read-back ----

// The back buffer as RGBA bytes, top row first.
std::vector<uint8_t> readBackBuffer(int width, int height);

// ---- recording ----

enum class CallKind {
    Texturing,      // flag: on/off, unit: the active unit
    Blending,       // flag
    BlendFunc,      // source, destination
    Colour,         // colour
    BindTexture,    // texture, unit
    ActiveTexture,  // unit
    Clear,
    Quad,           // quad: index into Recorder::quads
    CreateTexture,  // texture: its identifier (details in Recorder::textures)
    DeleteTexture,  // texture
};

struct Call {
    CallKind kind;                  // what was called
    bool flag = false;              // Texturing, Blending: on or off
    int unit = 0;                   // active texture unit at the call
    unsigned int texture = 0;       // BindTexture, CreateTexture, DeleteTexture
    BlendFactor source = 0;         // BlendFunc
    BlendFactor destination = 0;    // BlendFunc
    float colour[4] = {0, 0, 0, 0}; // Colour
    size_t quad = 0;                // Quad: index into Recorder::quads
};

// The state a quad was drawn with.
struct DrawState {
    float colour[4] = {1, 1, 1, 1};         // current colour
    bool blending = false;                  // blending enabled
    BlendFactor blendSource = kOne;         // blend factors
    BlendFactor blendDestination = kZero;
    bool texturing[2] = {false, false};     // texturing enabled on units 0 and 1
    unsigned int boundTexture[2] = {0, 0};  // texture bound on units 0 and 1
    int activeUnit = 0;                     // active texture unit
};

struct RecordedQuad {
    MultiVertex corners[4];  // virtual positions and texture coordinates (unit 1 = unit 0 for plain quads)
    float pixelX[4];         // positions sent to OpenGL
    float pixelY[4];
    bool multi = false;      // drawn with coordinates for both units
    DrawState state;         // state at the time of drawing
};

struct RecordedTexture {
    unsigned int id = 0;          // texture identifier
    int width = 0;
    int height = 0;
    TexelFormat format = TexelFormat::Rgba;
    Wrap wrap = Wrap::Repeat;
    bool mipmaps = false;
    std::vector<uint8_t> pixels;  // the uploaded bytes
    bool deleted = false;         // deleteTexture was called for it
};

class Recorder {
public:
    // forwardToGl false: nothing reaches OpenGL (no context needed).
    explicit Recorder(bool forwardToGl = true) : forwardToGl(forwardToGl) {}

    // The texture created with identifier `id`, or null.
    const RecordedTexture* texture(unsigned int id) const;
    // Forgets the calls and quads (textures and state are kept).
    void clearCalls();

    const bool forwardToGl;               // calls also go to OpenGL
    std::vector<Call> calls;              // every call, in order
    std::vector<RecordedQuad> quads;      // every quad, in order
    std::vector<RecordedTexture> textures;  // every texture created, in order
    DrawState state;                      // state tracked from the calls
    unsigned int nextTexture = 1;         // next identifier when not forwarding
};

// Installs a recorder for the lifetime of this object (the previous one is
// restored afterwards).
class ScopedRecording {
public:
    explicit ScopedRecording(Recorder& recorder);
    ~ScopedRecording();
    ScopedRecording(const ScopedRecording&) = delete;
    ScopedRecording& operator=(const ScopedRecording&) = delete;

private:
    Recorder* previous_;
};

// The installed recorder, or null.
Recorder* activeRecorder();

}  // namespace gfx
