// scene-view: looks at a scene file the way the game draws it, for content
// authors. It runs the scene's figure states, lets a person move the camera
// with the arrow keys and zoom with + and -, and on the O key lays the walls,
// trigger zones, figure boxes and checkpoints over the picture. Headless runs
// (SDL_VIDEODRIVER=offscreen) take --frames, --dt and --shot like the game.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/audio/sound_system.h"
#include "game/play/scene_services.h"
#include "game/render/gl_draw.h"
#include "game/render/menu_textures.h"
#include "game/render/text.h"
#include "game/scene/scene.h"
#include "game/shell/keyboard.h"
#include "game/shell/renderer.h"
#include "game/shell/screenshot.h"
#include "tools/common/usage.h"

namespace {

const char kUsage[] =
    "usage: scene-view FILE [--hero-scene FILE] [--data DIR] [--overlay] [--frames N] [--dt SECONDS]\n"
    "                  [--camera X,Y] [--shot FRAME:PATH]...\n"
    "Opens a scene file (plain or packed) in a window and runs its figures' states.\n"
    "  --hero-scene FILE  lend the figure \"Pirkel\" of FILE (e.g. pirkel.exp) to the scene,\n"
    "                     placed at checkpoint 0 when the scene has no hero of its own\n"
    "  --data DIR         folder with menu.dat: the font for texts and the HUD pictures\n"
    "  --overlay          start with the overlay shown\n"
    "  --frames N         end after N frames\n"
    "  --dt SECONDS       fixed frame time instead of the clock\n"
    "  --camera X,Y       camera's top-left corner at the start (default: the hero or\n"
    "                     checkpoint 0 in the middle of the screen)\n"
    "  --shot FRAME:PATH  write the picture of that frame as PNG (repeatable)\n"
    "Keys: arrows move the camera, + and - zoom, O shows or hides the overlay of walls\n"
    "(white), trigger zones (green), figure boxes (red) and checkpoints (yellow numbers'\n"
    "squares), Escape ends.\n";

// Filled by parseOptions and consumed by run, which makes the paths absolute before it may change
// into dataDir, so relative paths given on the command line are resolved against the folder the
// tool was started in.
struct ViewOptions {
    std::string scene;               // the scene file
    std::string heroScene;           // scene file whose "Pirkel" is lent; empty: none
    std::string dataDir;             // folder with menu.dat; empty: no font and no HUD
    bool overlay = false;            // overlay shown at the start
    long frames = -1;                // end after this many frames; -1: until closed
    float fixedDt = -1.0f;           // fixed frame time; negative: the clock
    bool cameraGiven = false;        // --camera was given
    // Read only when cameraGiven is true; otherwise run centres the view on the hero or checkpoint
    // 0.
    float cameraX = 0.0f, cameraY = 0.0f;
    std::vector<std::pair<long, std::string>> shots;  // frame, PNG path
};

// Walks argv once and returns false with a message in error on the first bad argument. An option
// that needs a value matches only when another argument follows; otherwise it falls through to the
// unknown-or-incomplete branch. The first argument not starting with '-' becomes the scene, and
// any later one is rejected. --help and -h are handled in main before this runs.
bool parseOptions(int argc, char** argv, ViewOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Advances i, so the consumed value is not looked at again as an argument of its own.
        auto value = [&]() -> std::string { return argv[++i]; };
        if (arg == "--hero-scene" && hasValue) {
            o.heroScene = value();
        } else if (arg == "--data" && hasValue) {
            o.dataDir = value();
        } else if (arg == "--overlay") {
            o.overlay = true;
        } else if (arg == "--frames" && hasValue) {
            const std::string v = value();
            char* end = nullptr;
            o.frames = std::strtol(v.c_str(), &end, 10);
            // strtol leaves end on the first character it could not use, so "10x" is rejected by
            // *end. An empty string leaves end on its terminating '\0', which is why emptiness is
            // tested on its own. Negative counts are refused, but 0 is accepted.
            if (v.empty() || *end != '\0' || o.frames < 0) {
                error = "--frames needs a whole number, not '" + v + "'";
                return false;
            }
        } else if (arg == "--dt" && hasValue) {
            const std::string v = value();
            char* end = nullptr;
            o.fixedDt = std::strtof(v.c_str(), &end);
            // The range test is written negated so that a NaN, which strtof accepts from "nan",
            // also fails, because every comparison with NaN is false. A value of 0 is allowed and
            // keeps the clock standing still.
            if (v.empty() || *end != '\0' || !(o.fixedDt >= 0.0f && o.fixedDt <= 10.0f)) {
                error = "--dt needs seconds between 0 and 10, not '" + v + "'";
                return false;
            }
        } else if (arg == "--camera" && hasValue) {
            const std::string v = value();
            // sscanf returns the number of fields it converted, so "120,80" gives 2 and "120"
            // gives 1 and is refused.
            if (std::sscanf(v.c_str(), "%f,%f", &o.cameraX, &o.cameraY) != 2) {
                error = "--camera needs X,Y, not '" + v + "'";
                return false;
            }
            o.cameraGiven = true;
        } else if (arg == "--shot" && hasValue) {
            const std::string v = value();
            const size_t colon = v.find(':');
            char* end = nullptr;
            // end is set only when a colon exists. The test below checks for npos first, so the
            // null end is never dereferenced. find takes the first colon, so "3:c:/shot.png" gives
            // frame 3 and the path "c:/shot.png".
            const long frame = colon == std::string::npos ? -1 : std::strtol(v.substr(0, colon).c_str(), &end, 10);
            // Refuses a missing colon, an empty frame (":a.png"), a frame with other text
            // ("x:a.png"), a negative frame, and an empty path ("12:").
            if (colon == std::string::npos || colon == 0 || *end != '\0' || frame < 0 || colon + 1 == v.size()) {
                error = "--shot needs FRAME:PATH, not '" + v + "'";
                return false;
            }
            o.shots.push_back({frame, v.substr(colon + 1)});
        } else if (!arg.empty() && arg[0] != '-' && o.scene.empty()) {
            o.scene = arg;
        } else {
            error = "unknown or incomplete option '" + arg + "'";
            return false;
        }
    }
    if (o.scene.empty()) {
        error = "no scene file given";
        return false;
    }
    return true;
}

// ---- overlay ----

// A line of `width` units as a quad (texturing off).
void drawLine(const Renderer& r, game::Vec2 a, game::Vec2 b, float width) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A zero-length line would divide by zero below; the negated test also skips NaN lengths.
    if (!(length > 0.0f)) return;
    // (nx, ny) is the unit direction turned a quarter and scaled to half the width. For a=(0,0),
    // b=(10,0) and width 4 it is (0,2), giving the corners (0,2), (10,2), (10,-2) and (0,-2).
    const float nx = -dy / length * width * 0.5f, ny = dx / length * width * 0.5f;
    const gfx::Vertex corners[4] = {{a.x + nx, a.y + ny, 0, 0},
                                    {b.x + nx, b.y + ny, 0, 0},
                                    {b.x - nx, b.y - ny, 0, 0},
                                    {a.x - nx, a.y - ny, 0, 0}};
    gfx::drawQuad(r, corners);
}

// p0 and p2 are opposite corners. The other two are built by swapping their coordinates, so either
// diagonal order gives the same box.
void drawOutline(const Renderer& r, game::Vec2 p0, game::Vec2 p2, float width) {
    const game::Vec2 p1(p2.x, p0.y), p3(p0.x, p2.y);
    drawLine(r, p0, p1, width);
    drawLine(r, p1, p2, width);
    drawLine(r, p2, p3, width);
    drawLine(r, p3, p0, width);
}

// Shifts world positions by the negated camera corner and draws with the zoom applied. It switches
// zoom off and texturing back on before returning. Blending and colour are left as set here; the
// frame loop resets them before the next scene draw.
void drawOverlay(const game::Scene& scene, float cameraX, float cameraY, Renderer& renderer) {
    const game::Vec2 off(-cameraX, -cameraY);
    renderer.applyZoom(true);
    gfx::setTexturing(false);
    gfx::setBlending(true);
    gfx::setBlendFunc(gfx::kSrcAlpha, gfx::kOneMinusSrcAlpha);
    gfx::setColour(0.4f, 1.0f, 0.4f, 0.8f);
    // Zone edges are whole numbers and are converted to floats for the Vec2 corners.
    for (const game::TriggerZone& z : scene.triggerZones) {
        drawOutline(renderer, game::Vec2(static_cast<float>(z.left), static_cast<float>(z.top)) + off,
                    game::Vec2(static_cast<float>(z.right), static_cast<float>(z.bottom)) + off, 3.0f);
    }
    gfx::setColour(1.0f, 1.0f, 1.0f, 0.9f);
    for (const game::WallSegment& w : scene.wallSegments) drawLine(renderer, w.a + off, w.b + off, 3.0f);
    gfx::setColour(1.0f, 0.3f, 0.3f, 0.9f);
    for (const auto& f : scene.figures) {
        if (!f->drawnOnce) continue;  // boxes exist only once a figure has been drawn
        for (const game::CollisionBox& b : f->worldBoxes) drawOutline(renderer, b.first + off, b.second + off, 2.0f);
    }
    gfx::setColour(1.0f, 1.0f, 0.2f, 0.9f);
    for (const game::Vec2& c : scene.checkpoints) {
        // A checkpoint at exactly (0,0) is skipped and gets no square.
        if (c == game::Vec2(0, 0)) continue;
        // A 20-unit square centred on the checkpoint.
        drawOutline(renderer, c + off + game::Vec2(-10, -10), c + off + game::Vec2(10, 10), 4.0f);
    }
    renderer.applyZoom(false);
    gfx::setTexturing(true);
}

// An empty path stays empty, so an unset heroScene keeps meaning "none" after the conversion.
std::string absolute(const std::string& path) {
    return path.empty() ? path : std::filesystem::absolute(path).string();
}

// Returns 1 when the window cannot open, when a load fails or when a picture cannot be written,
// and 2 when dataDir cannot be entered. The scene objects live in an inner block, so they are
// destroyed before renderer.shutdown runs.
int run(ViewOptions o) {
    o.scene = absolute(o.scene);
    o.heroScene = absolute(o.heroScene);
    for (auto& shot : o.shots) shot.second = absolute(shot.second);

    Renderer renderer;
    if (!renderer.createWindow() || !renderer.open(800, 600, 32, false)) {
        std::fprintf(stderr, "scene-view: cannot open the window\n");
        return 1;
    }
    platform::Window& window = renderer.window;
    const bool fixed = o.fixedDt >= 0.0f;
    // With --dt, the window uses a virtual clock, which the loop advances by fixedDt each frame.
    window.useVirtualClock(fixed);
    Keyboard keys;
    keys.setUp(&window.keyboard());
    window.keyboard().setForeground(true);
    game::SoundSystem sound;
    sound.setUp(window.timers());

    MenuTextures menu;
    bool haveHud = false;
    if (!o.dataDir.empty()) {
        // The relative names "font" and the HUD pictures are resolved in dataDir from here on. The
        // scene paths were made absolute above so that they still work after this change.
        if (chdir(o.dataDir.c_str()) != 0) {
            std::fprintf(stderr, "scene-view: cannot enter %s\n", o.dataDir.c_str());
            // The window is already open, so it is shut down before the early return.
            renderer.shutdown();
            return 2;
        }
        loadFont(renderer, 0, "font");
        loadLevelOverlays(menu);
        haveHud = true;
    }

    int status = 0;
    {
        game::DialogueState dialogue;
        game::GameSceneResources resources(renderer, sound, &dialogue);
        // Declared before scene, so it is destroyed after it. The lent hero's source scene
        // therefore outlives the scene that adopts it.
        game::Scene heroScene;
        game::Scene scene;
        if (!scene.load(o.scene, resources)) status = 1;  // the box names the fault; what loaded is shown
        if (!o.heroScene.empty()) {
            if (!heroScene.load(o.heroScene, resources)) status = 1;
            std::shared_ptr<game::Figure> hero = heroScene.findFigure("Pirkel");
            // A scene that already has a hero keeps it, and the lent figure is then not added.
            if (hero && scene.hero == nullptr) {
                hero->variables.set("x", scene.checkpoints[0].x);
                hero->variables.set("y", scene.checkpoints[0].y);
                scene.adoptFigure(hero);
                scene.hero = hero.get();
            } else if (!hero) {
                std::fprintf(stderr, "scene-view: %s has no figure \"Pirkel\"\n", o.heroScene.c_str());
            }
        }
        scene.dialogue = &dialogue;
        scene.hudTextures = haveHud ? &menu : nullptr;
        // Called after the hero is adopted and the dialogue and HUD are attached, so it runs with
        // the full scene in place.
        scene.activateFigures();

        float cameraX = o.cameraX, cameraY = o.cameraY;
        if (!o.cameraGiven) {
            const game::Vec2 centre =
                scene.hero ? game::Vec2(scene.hero->value("x"), scene.hero->value("y")) : scene.checkpoints[0];
            // The camera position is the top-left corner, so half of the 800×600 window is
            // subtracted. For a hero at (1000,500), the camera starts at (600,200).
            cameraX = centre.x - 400.0f;
            cameraY = centre.y - 300.0f;
        }
        bool overlay = o.overlay;
        bool overlayKeyHeld = false;
        long frame = 0;
        uint32_t t0 = window.ticks();
        while (!renderer.quit) {
            window.pumpEvents();
            platform::WindowMessage message;
            // Takes at most one message per pass. If dispatching it destroyed the window, the loop
            // ends.
            if (window.takeMessage(message)) {
                window.dispatch(message);
                if (!window.exists()) break;
            }
            if (fixed) window.advanceVirtualClock(static_cast<uint32_t>(o.fixedDt * 1000.0f));
            const uint32_t t = window.ticks();
            // Clock mode turns the millisecond difference into seconds, for example 1016 − 1000
            // gives 0.016. Unsigned subtraction keeps the difference right when ticks wrap around.
            const float dt = fixed ? o.fixedDt : static_cast<float>(t - t0) * 0.001f;
            t0 = t;

            keys.poll();
            if (keys.isDown(kKeyEscape)) break;
            // 600 units per second divided by the zoom, so at zoom 2 the camera moves 300 world
            // units per second.
            const float step = 600.0f * dt / renderer.zoom;
            if (keys.isDown(kKeyLeft)) cameraX -= step;
            if (keys.isDown(kKeyRight)) cameraX += step;
            if (keys.isDown(kKeyUp)) cameraY -= step;
            if (keys.isDown(kKeyDown)) cameraY += step;
            // Each frame multiplies the zoom by (1 + dt) up to 4, and '-' divides by it down to
            // 0.05. At dt = 0.016, zoom 1 becomes 1.016.
            if (keys.isDown(kKeyPadPlus) || keys.isDown('=')) renderer.zoom = std::fmin(4.0f, renderer.zoom * (1.0f + dt));
            if (keys.isDown('-')) renderer.zoom = std::fmax(0.05f, renderer.zoom / (1.0f + dt));
            const bool overlayKey = keys.isDown('o') != 0;
            // Toggles only on the frame the key goes down, so holding O does not make the overlay
            // flicker every frame.
            if (overlayKey && !overlayKeyHeld) overlay = !overlay;
            overlayKeyHeld = overlayKey;

            renderer.clear();
            // Resets the blending and colour that drawOverlay left on the previous frame.
            gfx::setBlending(false);
            gfx::setColour(1.0f, 1.0f, 1.0f, 1.0f);
            scene.draw(dt, cameraX, cameraY, 1.0f, renderer);
            if (overlay) drawOverlay(scene, cameraX, cameraY, renderer);
            // Runs after the overlay and before swap, so the PNG is the back buffer of this frame
            // with the overlay if shown. Several shots for one frame are all written.
            for (const auto& shot : o.shots) {
                if (shot.first == frame && !writeBackBufferPng(renderer, shot.second)) {
                    std::fprintf(stderr, "scene-view: cannot write picture %s\n", shot.second.c_str());
                    status = 1;
                }
            }
            renderer.swap();
            ++frame;
            // frame is counted after drawing, so --frames N draws N frames, and --frames 0 still
            // draws one.
            if (o.frames >= 0 && frame >= o.frames) break;
        }
    }
    renderer.shutdown();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // --help is looked for before parsing, so it wins even when other arguments would be rejected.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            return tools::printUsage(kUsage, true);
        }
    }
    ViewOptions options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "scene-view: %s\n", error.c_str());
        return tools::printUsage(kUsage, false);
    }
    return run(options);
}
