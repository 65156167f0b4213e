// The drawing layer: read-back orientation, the view mapping, scene textures
// with and without mipmaps, and what a recording keeps.
#include <gtest/gtest.h>

#include "game/render/gl_draw.h"
#include "game/render/scene_texture.h"
#include "tests/render/fixtures.h"
#include "tests/render/gl_fixture.h"

using fixtures::Bytes;

namespace {

TEST(GlDraw, QuadsLandWhereTheViewPutsThemTopRowFirst) {
    Renderer& r = fixtures::glRenderer();
    // Unzoomed view, in which the virtual 800 × 600 screen fills the 800 × 600 back buffer.
    r.applyZoom(false);
    gfx::clear();
    gfx::setTexturing(false);
    gfx::setBlending(false);
    gfx::setColour(1, 0, 0, 1);
    gfx::drawRect(r, 0, 0, 100, 50, 0, 0, 0, 0);  // top-left corner of the virtual screen
    r.zoom = 0.5f;
    r.applyZoom(true);  // half size about (400, 300): virtual (400, 300) stays, (800, 600) goes to (600, 450)
    gfx::setColour(0, 1, 0, 1);
    // At half size the corner square 780–800 × 580–600 maps to 590–600 × 440–450, which the green
    // check at (595, 445) expects.
    gfx::drawRect(r, 780, 580, 800, 600, 0, 0, 0, 0);
    r.zoom = 1.0f;
    r.applyZoom(false);
    // Rows come back top row first, so (5, 5) being red shows the first drawn rectangle sits at
    // the top left.
    const auto frame = gfx::readBackBuffer(800, 600);
    EXPECT_EQ(fixtures::pixelAt(frame, 5, 5), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(fixtures::pixelAt(frame, 99, 49), (std::array<int, 4>{255, 0, 0, 255}));
    // Just outside the red rectangle the cleared colour remains: black with full alpha.
    EXPECT_EQ(fixtures::pixelAt(frame, 101, 51), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(fixtures::pixelAt(frame, 595, 445), (std::array<int, 4>{0, 255, 0, 255}));
    // Nothing was drawn at full scale in the bottom-right corner, so it stays clear.
    EXPECT_EQ(fixtures::pixelAt(frame, 795, 595), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST(GlDraw, SceneTexturesDrawWithAndWithoutMipmaps) {
    Renderer& r = fixtures::glRenderer();
    Bytes rgba;
    // A uniform 8 × 8 texture, so every mipmap level has the same colour and only a missing level
    // can change the result.
    for (int i = 0; i < 8 * 8; ++i) rgba.insert(rgba.end(), {200, 100, 50, 255});
    for (bool mipmap : {false, true}) {
        // r.mipmap is shared by every test through the shared renderer, so it is set back to true
        // at the end.
        r.mipmap = mipmap;
        gfx::Recorder recorder;  // records and still draws
        gfx::ScopedRecording recording(recorder);
        const unsigned int id = createSceneTexture(r, rgba.data(), 8, 8);
        ASSERT_NE(id, 0u);
        ASSERT_EQ(recorder.textures.size(), 1u);
        EXPECT_EQ(recorder.textures[0].mipmaps, mipmap);
        // Scene textures clamp at their edges, while menu textures repeat (see the menu texture
        // tests).
        EXPECT_EQ(recorder.textures[0].wrap, gfx::Wrap::Clamp);

        gfx::clear();
        gfx::setTexturing(true);
        gfx::setBlending(false);
        gfx::setColour(1, 1, 1, 1);
        gfx::bindTexture(id);
        gfx::drawRect(r, 0, 0, 50, 50, 0, 1, 1, 0);  // minified well below the texture size
        gfx::drawRect(r, 100, 100, 500, 500, 0, 1, 1, 0);
        const auto frame = gfx::readBackBuffer(800, 600);
        // An incomplete texture (missing mipmap levels) would draw white.
        EXPECT_EQ(fixtures::pixelAt(frame, 300, 300), (std::array<int, 4>{200, 100, 50, 255})) << mipmap;
        const auto small = fixtures::pixelAt(frame, 25, 25);
        // Filtering may shift a channel slightly, hence a tolerance of 2.
        EXPECT_NEAR(small[0], 200, 2) << "mipmap " << mipmap;
        EXPECT_NEAR(small[1], 100, 2) << "mipmap " << mipmap;
        gfx::deleteTexture(id);
        // Deleting the texture is recorded against the same entry.
        EXPECT_TRUE(recorder.textures[0].deleted);
    }
    r.mipmap = true;
}

TEST(GlDraw, RecordingKeepsCallsInOrderAndStatePerQuad) {
    Renderer renderer;
    // This renderer is never opened, so the multitexture entry points are stubs; the recorder made
    // with false never calls OpenGL.
    fixtures::installMultitextureStubs(renderer);
    gfx::Recorder recorder(false);
    {
        gfx::ScopedRecording recording(recorder);
        gfx::setBlending(true);
        gfx::setBlendFunc(gfx::kZero, gfx::kSrcColour);
        gfx::setColour(0.5f, 0.25f, 1, 0.75f);
        gfx::setTexturing(true);
        gfx::bindTexture(7);
        // The bind after switching to unit 1 lands on unit 1, and the next switch back makes unit
        // 0 current for the quad.
        gfx::activeTexture(renderer, 1);
        gfx::bindTexture(8);
        gfx::activeTexture(renderer, 0);
        gfx::drawRect(renderer, 1, 2, 3, 4, 0, 1, 1, 0);
        gfx::setBlending(false);
    }
    EXPECT_EQ(gfx::activeRecorder(), nullptr) << "the recording ends with its scope";
    const std::vector<gfx::CallKind> kinds = {
        gfx::CallKind::Blending,    gfx::CallKind::BlendFunc,     gfx::CallKind::Colour,
        gfx::CallKind::Texturing,   gfx::CallKind::BindTexture,   gfx::CallKind::ActiveTexture,
        gfx::CallKind::BindTexture, gfx::CallKind::ActiveTexture, gfx::CallKind::Quad,
        gfx::CallKind::Blending};
    ASSERT_EQ(recorder.calls.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(recorder.calls[i].kind, kinds[i]) << "call " << i;
    ASSERT_EQ(recorder.quads.size(), 1u);
    const gfx::DrawState& s = recorder.quads[0].state;
    EXPECT_TRUE(s.blending);
    EXPECT_EQ(s.blendSource, gfx::kZero);
    EXPECT_EQ(s.blendDestination, gfx::kSrcColour);
    EXPECT_FLOAT_EQ(s.colour[1], 0.25f);
    EXPECT_EQ(s.boundTexture[0], 7u);
    EXPECT_EQ(s.boundTexture[1], 8u);
    // Texturing was turned on while unit 0 was current, so unit 1 stays off.
    EXPECT_FALSE(s.texturing[1]);
    const gfx::RecordedQuad& q = recorder.quads[0];
    // corners[0] is the first corner given and corners[2] the opposite one; the texture arguments
    // 0, 1, 1, 0 give (0, 1) and (1, 0).
    EXPECT_EQ((std::array<float, 4>{q.corners[0].x, q.corners[0].y, q.corners[2].x, q.corners[2].y}),
              (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ((std::array<float, 4>{q.corners[0].u0, q.corners[0].v0, q.corners[2].u0, q.corners[2].v0}),
              (std::array<float, 4>{0, 1, 1, 0}));
    // recorder.state follows the last call, which turned blending off after the quad.
    EXPECT_FALSE(recorder.state.blending);
}

}  // namespace
