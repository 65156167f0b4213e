/*
 * Wraps the fixed-function OpenGL calls used for drawing so that they can also be recorded. While
 * a Recorder is installed by ScopedRecording, each call appends a Call, updates the recorder's
 * mirror of the GL state (active unit, texturing and bound texture per unit, blending, blend
 * function, colour) and reaches OpenGL only when forwardToGl is set; with no recorder every call
 * goes straight to OpenGL. Quads are kept with their corners mapped to pixels and a copy of the
 * state at that moment, created textures with a copy of their pixels. readBackBuffer always reads
 * from OpenGL and is never recorded.
 */
#include "game/render/gl_draw.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

#include "game/shell/renderer.h"

namespace gfx {

namespace {

// The installed recorder, or null; set and restored only by ScopedRecording.
Recorder* g_recorder = nullptr;

// True with no recorder, so plain drawing reaches OpenGL; with a recorder its forwardToGl flag
// decides.
bool toGl() { return g_recorder == nullptr || g_recorder->forwardToGl; }

Call& record(CallKind kind) {
    g_recorder->calls.push_back(Call{kind});
    Call& call = g_recorder->calls.back();
    call.unit = g_recorder->state.activeUnit;
    return call;
}

size_t texelBytes(TexelFormat format) { return format == TexelFormat::Rgba ? 4 : 1; }

GLenum glFormat(TexelFormat format) {
    switch (format) {
        case TexelFormat::Rgba: return GL_RGBA;
        case TexelFormat::Luminance: return GL_LUMINANCE;
        case TexelFormat::Alpha: return GL_ALPHA;
    }
    return GL_RGBA;
}

void mapCorner(const Renderer& r, float x, float y, float& px, float& py) {
    // Maps scene coordinates to pixels by the renderer's scale and offset: with xScale 2 and
    // xOffset 10, x = 5 lands at pixel 20.
    px = x * r.xScale + r.xOffset;
    py = y * r.yScale + r.yOffset;
}

void recordQuad(const Renderer& r, const MultiVertex (&corners)[4], bool multi) {
    RecordedQuad quad;
    for (int i = 0; i < 4; ++i) {
        quad.corners[i] = corners[i];
        mapCorner(r, corners[i].x, corners[i].y, quad.pixelX[i], quad.pixelY[i]);
    }
    quad.multi = multi;
    // The state is copied, so later changes do not alter what this quad was drawn with.
    quad.state = g_recorder->state;
    g_recorder->quads.push_back(quad);
    // The call stores the quad's index in quads, which clearCalls empties together with calls.
    record(CallKind::Quad).quad = g_recorder->quads.size() - 1;
}

}  // namespace

void setTexturing(bool on) {
    if (g_recorder) {
        record(CallKind::Texturing).flag = on;
        // The mirror holds two units, chosen by the low bit of the active unit.
        g_recorder->state.texturing[g_recorder->state.activeUnit & 1] = on;
    }
    if (toGl()) {
        if (on) {
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
    }
}

void setBlending(bool on) {
    if (g_recorder) {
        record(CallKind::Blending).flag = on;
        g_recorder->state.blending = on;
    }
    if (toGl()) {
        if (on) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
    }
}

void setBlendFunc(BlendFactor source, BlendFactor destination) {
    if (g_recorder) {
        Call& call = record(CallKind::BlendFunc);
        call.source = source;
        call.destination = destination;
        g_recorder->state.blendSource = source;
        g_recorder->state.blendDestination = destination;
    }
    if (toGl()) glBlendFunc(source, destination);
}

void setColour(float r, float g, float b, float a) {
    if (g_recorder) {
        Call& call = record(CallKind::Colour);
        const float c[4] = {r, g, b, a};
        std::copy(c, c + 4, call.colour);
        std::copy(c, c + 4, g_recorder->state.colour);
    }
    if (toGl()) glColor4f(r, g, b, a);
}

void bindTexture(unsigned int texture) {
    if (g_recorder) {
        record(CallKind::BindTexture).texture = texture;
        g_recorder->state.boundTexture[g_recorder->state.activeUnit & 1] = texture;
    }
    if (toGl()) glBindTexture(GL_TEXTURE_2D, texture);
}

void activeTexture(const Renderer& renderer, int unit) {
    // Without the multitexture entry point nothing is done or recorded, and the active unit stays
    // as it was.
    if (renderer.glActiveTextureARB == nullptr) return;
    if (g_recorder) {
        // The unit is set before recording so the ActiveTexture call carries the new unit.
        g_recorder->state.activeUnit = unit;
        record(CallKind::ActiveTexture);
    }
    if (toGl()) renderer.glActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
}

void clear() {
    if (g_recorder) record(CallKind::Clear);
    if (toGl()) glClear(GL_COLOR_BUFFER_BIT);
}

void drawQuad(const Renderer& renderer, const Vertex (&corners)[4]) {
    if (g_recorder) {
        MultiVertex multi[4];
        for (int i = 0; i < 4; ++i) {
            // A plain quad is recorded as a multi-vertex quad with the same texture coordinates in
            // both sets, marked as not multi.
            multi[i] = {corners[i].x, corners[i].y, corners[i].u, corners[i].v, corners[i].u, corners[i].v};
        }
        recordQuad(renderer, multi, false);
    }
    if (!toGl()) return;
    glBegin(GL_QUADS);
    for (const Vertex& c : corners) {
        float px, py;
        mapCorner(renderer, c.x, c.y, px, py);
        glTexCoord2f(c.u, c.v);
        glVertex2f(px, py);
    }
    glEnd();
}

void drawMultiQuad(const Renderer& renderer, const MultiVertex (&corners)[4]) {
    if (renderer.glMultiTexCoord2fARB == nullptr) return;
    if (g_recorder) recordQuad(renderer, corners, true);
    if (!toGl()) return;
    glBegin(GL_QUADS);
    for (const MultiVertex& c : corners) {
        float px, py;
        mapCorner(renderer, c.x, c.y, px, py);
        renderer.glMultiTexCoord2fARB(GL_TEXTURE0_ARB, c.u0, c.v0);
        renderer.glMultiTexCoord2fARB(GL_TEXTURE1_ARB, c.u1, c.v1);
        glVertex2f(px, py);
    }
    glEnd();
}

void drawRect(const Renderer& renderer, float x0, float y0, float x1, float y1, float uLeft, float vTop, float uRight,
              float vBottom) {
    // Corners run (x0, y0), (x1, y0), (x1, y1), (x0, y1), pairing uLeft with x0 and vTop with y0.
    const Vertex corners[4] = {
        {x0, y0, uLeft, vTop}, {x1, y0, uRight, vTop}, {x1, y1, uRight, vBottom}, {x0, y1, uLeft, vBottom}};
    drawQuad(renderer, corners);
}

unsigned int createTexture(const TextureUpload& upload) {
    GLuint id = 0;
    if (toGl()) {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // Rows are unpadded, so single-byte alpha and luminance images whose width is not a
        // multiple of 4 are read as given.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const GLint wrap = upload.wrap == Wrap::Repeat ? GL_REPEAT : GL_CLAMP;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const GLenum format = glFormat(upload.format);
        if (upload.mipmaps) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(format), upload.width, upload.height, format,
                              GL_UNSIGNED_BYTE, upload.pixels);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), upload.width, upload.height, 0, format,
                         GL_UNSIGNED_BYTE, upload.pixels);
        }
    } else {
        // Recording without OpenGL gives ids from the recorder's own counter, so recorded calls
        // still name distinct textures.
        id = g_recorder->nextTexture++;
    }
    if (g_recorder) {
        RecordedTexture tex;
        tex.id = id;
        tex.width = upload.width;
        tex.height = upload.height;
        tex.format = upload.format;
        tex.wrap = upload.wrap;
        tex.mipmaps = upload.mipmaps;
        if (upload.pixels != nullptr) {
            // Copies width × height texels of 4 bytes for RGBA and 1 otherwise: a 64 × 32 alpha
            // texture keeps 2048 bytes.
            const size_t bytes = static_cast<size_t>(upload.width) * upload.height * texelBytes(upload.format);
            tex.pixels.assign(upload.pixels, upload.pixels + bytes);
        }
        g_recorder->textures.push_back(std::move(tex));
        record(CallKind::CreateTexture).texture = id;
        // Creating a texture binds it on the active unit, so the mirror follows.
        g_recorder->state.boundTexture[g_recorder->state.activeUnit & 1] = id;
    }
    return id;
}

void deleteTexture(unsigned int texture) {
    // Texture 0 is ignored, neither recorded nor passed to OpenGL.
    if (texture == 0) return;
    if (g_recorder) {
        record(CallKind::DeleteTexture).texture = texture;
        for (RecordedTexture& t : g_recorder->textures) {
            // Deleted records stay in the list, marked, so Recorder::texture still finds them.
            if (t.id == texture) t.deleted = true;
        }
        for (unsigned int& bound : g_recorder->state.boundTexture) {
            // Units that had the texture bound fall back to 0 in the mirror, as OpenGL does for a
            // deleted texture.
            if (bound == texture) bound = 0;
        }
    }
    if (toGl()) {
        const GLuint id = texture;
        glDeleteTextures(1, &id);
    }
}

std::vector<uint8_t> readBackBuffer(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * height);
    // Waits for drawing to finish, then reads the back buffer with unpadded rows.
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < height; ++row) {
        // OpenGL returns the bottom row first; rows are reversed so row 0 is the top: with height
        // 600, read row 0 becomes row 599.
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row) * rowBytes, rowBytes,
                    topDown.begin() + static_cast<std::ptrdiff_t>(height - 1 - row) * rowBytes);
    }
    return topDown;
}

const RecordedTexture* Recorder::texture(unsigned int id) const {
    // Searches from the newest record, so an id reused after deletion finds its latest texture.
    for (auto it = textures.rbegin(); it != textures.rend(); ++it) {
        if (it->id == id) return &*it;
    }
    return nullptr;
}

void Recorder::clearCalls() {
    calls.clear();
    quads.clear();
}

// Installs the recorder and keeps the one before, so nested scopes restore it in reverse order.
ScopedRecording::ScopedRecording(Recorder& recorder) : previous_(g_recorder) { g_recorder = &recorder; }

ScopedRecording::~ScopedRecording() { g_recorder = previous_; }

Recorder* activeRecorder() { return g_recorder; }

}  // namespace gfx
