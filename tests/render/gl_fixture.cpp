#include "tests/render/gl_fixture.h"

#include <GL/gl.h>

namespace fixtures {

namespace {

std::unique_ptr<Renderer>& shared() {
    static std::unique_ptr<Renderer> renderer;
    return renderer;
}

class GlEnvironment : public testing::Environment {
public:
    void TearDown() override {
        if (shared()) {
            shared()->shutdown();
            shared().reset();
        }
    }
};

const auto* g_environment = testing::AddGlobalTestEnvironment(new GlEnvironment);

void APIENTRY activeStub(GLenum) {}
void APIENTRY multiCoordStub(GLenum, GLfloat, GLfloat) {}
void APIENTRY clientActiveStub(GLenum) {}

}  // namespace

Renderer& glRenderer() {
    if (!shared()) {
        auto renderer = std::make_unique<Renderer>();
        // The window is made 800 x 600 from the start: the offscreen driver's
        // surface keeps the size it was created with (400 x 300 from
        // createWindow) even after the window is resized, and pixel checks
        // count on the whole 800 x 600 back buffer being the view.
        const bool ok = renderer->window.initVideo() && renderer->window.create("render tests", 800, 600, 32) &&
                        renderer->createWindow() && renderer->open(800, 600, 32, false);
        if (!ok) ADD_FAILURE() << "no headless OpenGL window (SDL_VIDEODRIVER=offscreen)";
        glViewport(0, 0, 800, 600);
        shared() = std::move(renderer);
    }
    return *shared();
}

std::array<int, 4> pixelAt(const std::vector<uint8_t>& frame, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * 800 + x) * 4;
    return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
}

void installMultitextureStubs(Renderer& renderer) {
    renderer.glActiveTextureARB = activeStub;
    renderer.glMultiTexCoord2fARB = multiCoordStub;
    renderer.glClientActiveTextureARB = clientActiveStub;
    renderer.multitexture = true;
}

}  // namespace fixtures
