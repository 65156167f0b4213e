// Program entry of the game: read the display settings, open the window and
// the display, load the font, create the Game and run the main loop. The
// pictures of the first frame are read while the display is set up, and what
// that frame does not need is started once it is on the screen, before the
// second frame.
#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "game/app/game.h"
#include "game/render/gl_draw.h"
#include "game/render/menu_textures.h"
#include "game/render/text.h"
#include "game/shell/data_folder.h"
#include "game/shell/renderer.h"
#include "game/shell/run_options.h"
#include "game/shell/screenshot.h"
#include "game/shell/script_input.h"
#include "game/shell/settings.h"
#include "platform/msgbox/msgbox.h"

namespace {

int runGame(const RunOptions& options) {
    KeyScript script;
    if (!options.inputFile.empty()) {
        std::string error;
        if (!script.load(options.inputFile, error)) {
            std::fprintf(stderr, "pirkel: %s\n", error.c_str());
            return 2;
        }
    }
    std::ofstream trace;
    if (!options.traceFile.empty()) {
        trace.open(options.traceFile, std::ios::binary | std::ios::trunc);
        if (!trace) {
            std::fprintf(stderr, "pirkel: cannot write trace file %s\n", options.traceFile.c_str());
            return 2;
        }
    }
    // Pictures land where the trace does: relative paths name the folder the
    // program was started in, not the data folder it works in.
    std::vector<ShotRequest> shots = options.shots;
    std::error_code ec;
    const std::filesystem::path startDir = std::filesystem::current_path(ec);
    for (ShotRequest& shot : shots) {
        if (!ec && std::filesystem::path(shot.path).is_relative()) shot.path = (startDir / shot.path).string();
    }
    // Without --data the game looks for its files beside itself, in the build
    // tree or in the shared data of a package (game/shell/data_folder.h); when
    // none holds them it stays in the current folder, and the files it misses
    // are reported as they are loaded.
    const std::string dataDir = options.dataDir.empty() ? gameDataFolder() : options.dataDir;
    if (!dataDir.empty() && chdir(dataDir.c_str()) != 0) {
        std::fprintf(stderr, "pirkel: cannot enter the data folder %s\n", dataDir.c_str());
        return 2;
    }

    const int32_t xres = ReadSetting("xres");
    const int32_t yres = ReadSetting("yres");
    const int32_t depth = ReadSetting("bitdepth");
    const int32_t full = ReadSetting("fullscreen");
    const int32_t width = xres == -1 ? 800 : xres;
    const int32_t height = yres == -1 ? 600 : yres;
    const uint32_t bitDepth = depth == -1 ? 32u : static_cast<uint32_t>(depth);
    const bool fullScreen = (full == -1 ? 1 : full) != 0;

    // The pictures of the first frame (the font and the menu background) are
    // read on a worker thread while the window and its OpenGL context are
    // made; only their textures wait for the context.
    struct FirstFramePictures {
        FontImages font;         // font 0
        MenuPicture background;  // menu texture slot 0
    };
    std::future<FirstFramePictures> firstFramePictures =
        std::async(std::launch::async | std::launch::deferred, [] {
            FirstFramePictures pictures;
            pictures.font = readFontImages("font");
            pictures.background = readMenuPicture(kMenuBackground);
            return pictures;
        });

    auto renderer = std::make_unique<Renderer>();
    if (!renderer->createWindow()) return 0;
    if (!renderer->open(width, height, bitDepth, fullScreen)) {
        platform::showMessage("ERROR", "Nem tudom be\xC3\xA1ll\xC3\xADtani a vide\xC3\xB3m\xC3\xB3" "dot",
                              platform::MsgIcon::Warning);
        renderer->shutdown();
        return -1;
    }
    platform::Window& window = renderer->window;
    const bool fixed = options.fixedDt >= 0.0f;
    window.useVirtualClock(fixed);

    auto game = std::make_unique<Game>();
    game->renderer = renderer.get();
    {
        const FirstFramePictures pictures = firstFramePictures.get();
        loadFont(*renderer, 0, pictures.font);
        game->startFirstFrame(window, pictures.background);
    }
    // What the first frame does not show waits until that frame is on the
    // screen (finishStart before the second frame, so a run of one frame ends
    // without it), except for a script that presses controller buttons: it
    // needs the controllers from its first frame on.
    if (script.usesPad()) game->finishStart(window);

    // Scripted keys arrive while the window is active.
    window.keyboard().setForeground(true);
    // A script that presses controller buttons plugs in a virtual controller.
    platform::VirtualPad pad;
    if (script.usesPad()) {
        const char* reason = "";
        if (!window.gamepads().started() || !pad.plug(reason)) {
            std::fprintf(stderr, "pirkel: cannot plug in a virtual gamepad for the input script: %s\n", reason);
            return 2;
        }
    }

    int64_t frame = 0;
    size_t shotIndex = 0;
    double virtualMs = 0.0;
    uint32_t t0 = window.ticks();
    while (!renderer->quit) {
        if (frame == 1) game->finishStart(window);
        script.feedPad(frame, pad);
        window.pumpEvents();
        script.feed(frame, window.keyboard());
        platform::WindowMessage message;
        if (window.takeMessage(message)) {
            window.dispatch(message);
            if (!window.exists()) {
                // The window was closed from outside: end without saving.
                renderer->quit = true;
                break;
            }
        }
        if (fixed) {
            // Keep the virtual tick counter in whole milliseconds without drifting.
            const double before = virtualMs;
            virtualMs += static_cast<double>(options.fixedDt) * 1000.0;
            window.advanceVirtualClock(static_cast<uint32_t>(virtualMs) - static_cast<uint32_t>(before));
        }
        const uint32_t t = window.ticks();
        const float dt = fixed ? options.fixedDt : static_cast<float>(t - t0) * 0.001f;
        t0 = t;

        renderer->clear();
        const bool done = game->frame(dt);
        gfx::setColour(1.0f, 1.0f, 1.0f, 1.0f);
        if (trace.is_open()) trace << game->traceLine(frame) << '\n';
        for (const ShotRequest& shot : shots) {
            if (shot.frame == frame) {
                ++shotIndex;
                if (!writeBackBufferPng(*renderer, shot.path)) {
                    std::fprintf(stderr, "pirkel: cannot take or write picture %s\n", shot.path.c_str());
                }
            }
        }
        renderer->swap();
        if (done) break;
        ++frame;
        if (options.frames >= 0 && frame >= options.frames) break;
    }
    pad.unplug();
    // The program ends here: the sound device is not drained and closed, which
    // would hold the exit for tens of milliseconds.
    if (game->sound && game->sound->device()) game->sound->device()->leaveOpenAtExit();
    game.reset();
    renderer->shutdown();
    renderer.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(runOptionsUsage(), stdout);
            return 0;
        }
    }
    if (!parseRunOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "pirkel: %s\n%s", error.c_str(), runOptionsUsage());
        return 2;
    }
    return runGame(options);
}
