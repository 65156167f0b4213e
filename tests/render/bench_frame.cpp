// Frame benchmark (prints figures; not a test). A generated level of 200
// figures, 300 pictures and 50 creatures is drawn headless for 600 frames.
// It prints the CPU time per frame of Scene::frame and of a minimal loop that
// issues the same OpenGL calls (recorded once from the game's drawing, then
// replayed raw), their ratio (goal: at most 1.2), and the heap allocations
// made per frame while drawing (goal: none).
//
// CPU time is the drawing thread's own (CLOCK_THREAD_CPUTIME_ID), so the
// rasteriser's worker threads are left out of both figures alike; the swap
// is outside the timed part. The generated figures animate without a gap, so
// every frame draws as many quads as the recorded one.
#include <GL/gl.h>
#include <time.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/audio/sound_system.h"
#include "game/play/scene_services.h"
#include "game/render/gl_draw.h"
#include "game/render/menu_textures.h"
#include "game/scene/scene.h"
#include "game/shell/renderer.h"
#include "tests/common/allocation_count.h"
#include "tests/common/test_support.h"
#include "tests/scene/generated_level.h"
#include "tools/scenewriter/scene_writer.h"

namespace {

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One OpenGL call of the recorded frame, in the form the raw loop issues it.
struct RawCall {
    gfx::CallKind kind;
    bool flag;
    unsigned int value;   // texture, or blend source
    unsigned int value2;  // blend destination
    float f[4];           // colour
    size_t quad;          // index into the quads
};

struct RawQuad {
    float u[4], v[4], x[4], y[4];
};

void replay(const std::vector<RawCall>& calls, const std::vector<RawQuad>& quads) {
    for (const RawCall& c : calls) {
        switch (c.kind) {
            case gfx::CallKind::Texturing: c.flag ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D); break;
            case gfx::CallKind::Blending: c.flag ? glEnable(GL_BLEND) : glDisable(GL_BLEND); break;
            case gfx::CallKind::BlendFunc: glBlendFunc(c.value, c.value2); break;
            case gfx::CallKind::Colour: glColor4f(c.f[0], c.f[1], c.f[2], c.f[3]); break;
            case gfx::CallKind::BindTexture: glBindTexture(GL_TEXTURE_2D, c.value); break;
            case gfx::CallKind::Clear: glClear(GL_COLOR_BUFFER_BIT); break;
            case gfx::CallKind::Quad: {
                const RawQuad& q = quads[c.quad];
                glBegin(GL_QUADS);
                for (int i = 0; i < 4; ++i) {
                    glTexCoord2f(q.u[i], q.v[i]);
                    glVertex2f(q.x[i], q.y[i]);
                }
                glEnd();
                break;
            }
            default: break;
        }
    }
}

}  // namespace

int main() {
    constexpr int kFrames = 600;
    constexpr float kDt = 1.0f / 60.0f;
    testing_support::TempFolder folder("bench-frame");
    const scenetest::LevelShape shape;  // 200 figures, 300 pictures, 50 creatures
    const std::string path = folder.path() + "/level.exp";
    if (!scenewriter::saveFile(path, scenewriter::writePacked(scenetest::generatedLevel(shape)))) {
        std::fprintf(stderr, "bench_frame: cannot write %s\n", path.c_str());
        return 1;
    }

    Renderer renderer;
    if (!renderer.createWindow() || !renderer.open(800, 600, 32, false)) {
        std::fprintf(stderr, "bench_frame: no OpenGL window (use SDL_VIDEODRIVER=offscreen)\n");
        return 1;
    }
    renderer.window.useVirtualClock(true);
    game::SoundSystem sound;
    sound.setUp(renderer.window.timers());
    int status = 0;
    {
        game::DialogueState dialogue;
        game::GameSceneResources resources(renderer, sound, &dialogue);
        game::Scene scene;
        if (!scene.load(path, resources)) {
            std::fprintf(stderr, "bench_frame: the generated level did not load\n");
            return 1;
        }
        // The camera follows a figure in the middle of the level; the HUD and the panel are shown.
        scene.hero = scene.figures[shape.figures / 2].get();
        scene.health = 7;
        scene.reserve = 3;
        MenuTextures hud;
        scene.hudTextures = &hud;
        scene.dialogue = &dialogue;
        dialogue.keyItems = {true, false, true};
        dialogue.overlayFade = 0.5f;
        scene.activateFigures();

        auto frame = [&] {
            renderer.clear();
            scene.frame(kDt, 1.0f, renderer);
        };
        for (int i = 0; i < 30; ++i) {  // settle: every figure drawn once, boxes sized
            frame();
            renderer.swap();
        }

        // Record one frame of the game's drawing.
        gfx::Recorder recorder(true);
        {
            gfx::ScopedRecording recording(recorder);
            frame();
        }
        renderer.swap();
        std::vector<RawCall> calls;
        std::vector<RawQuad> quads;
        for (const gfx::Call& c : recorder.calls) {
            RawCall r{c.kind, c.flag, c.texture, 0, {c.colour[0], c.colour[1], c.colour[2], c.colour[3]}, c.quad};
            if (c.kind == gfx::CallKind::BlendFunc) {
                r.value = c.source;
                r.value2 = c.destination;
            }
            calls.push_back(r);
        }
        for (const gfx::RecordedQuad& q : recorder.quads) {
            RawQuad r{};
            for (int i = 0; i < 4; ++i) {
                r.u[i] = q.corners[i].u0;
                r.v[i] = q.corners[i].v0;
                r.x[i] = q.pixelX[i];
                r.y[i] = q.pixelY[i];
            }
            quads.push_back(r);
        }

        // Game and raw frames alternate in blocks, so a change in the machine's
        // load falls on both figures alike.
        constexpr int kBlock = 30;
        double gameSeconds = 0.0;
        double rawSeconds = 0.0;
        long allocations = 0;
        for (int done = 0; done < kFrames; done += kBlock) {
            const long allocationsBefore = testing_support::allocationCount();
            for (int i = 0; i < kBlock; ++i) {
                const double a = threadSeconds();
                frame();
                gameSeconds += threadSeconds() - a;
                renderer.swap();
            }
            allocations += testing_support::allocationCount() - allocationsBefore;
            for (int i = 0; i < kBlock; ++i) {
                const double a = threadSeconds();
                glClear(GL_COLOR_BUFFER_BIT);
                replay(calls, quads);
                rawSeconds += threadSeconds() - a;
                renderer.swap();
            }
        }

        const double gameMs = gameSeconds * 1000.0 / kFrames;
        const double rawMs = rawSeconds * 1000.0 / kFrames;
        std::printf("bench_frame: %d figures, %d pictures, %d creatures; %d frames; %zu calls, %zu quads a frame\n",
                    shape.figures, shape.pictures, shape.creatures, kFrames, calls.size(), quads.size());
        std::printf("  Scene::frame            %8.3f ms CPU per frame\n", gameMs);
        std::printf("  raw replay, same calls  %8.3f ms CPU per frame\n", rawMs);
        std::printf("  ratio                   %8.3f (goal <= 1.2)\n", rawMs > 0.0 ? gameMs / rawMs : 0.0);
        std::printf("  heap allocations        %8.3f per frame while drawing (goal 0)\n",
                    static_cast<double>(allocations) / kFrames);
    }
    renderer.shutdown();
    return status;
}
