// Fuzz entry for the packed reader and the scene loader: the input is a whole
// scene file, plain or packed, loaded from memory as the game loads a file.
// Message boxes and "Variable not found" lines are printed; run libFuzzer with
// -close_fd_mask=3 to silence them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game/scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    // fmemopen refuses a zero-sized buffer; an empty file is a one-byte-less copy.
    static const uint8_t kEmpty[1] = {0};
    std::FILE* f = fmemopen(const_cast<uint8_t*>(size ? data : kEmpty), size ? size : 1, "rb");
    if (!f) return 0;
    if (!size) {
        std::fclose(f);
        f = std::tmpfile();
        if (!f) return 0;
    }
    game::CountingSceneResources resources;
    game::Scene scene;
    if (scene.loadStream(f, resources)) {
        // A loaded scene must also run: a few frames of the figure engine.
        scene.activateFigures();
        for (int i = 0; i < 3; ++i) scene.stepStates(0.05f);
        for (auto& fig : scene.figures) {
            for (auto& p : fig->paths) (void)p.position(0.5f);
        }
    }
    return 0;
}
