// A generated level with a given number of figures, pictures and creatures,
// written with the scene writer: a gradient background, animated figures on
// every layer with a collision box each, tinted and turned pictures, resting
// creatures, a ground line of walls, trigger zones and checkpoints. Used by
// the frame benchmark and by the scene viewer's tests.
#pragma once

#include "tools/scenewriter/scene_writer.h"

namespace scenetest {

struct LevelShape {
    int figures = 200;    // animated figures, spread over the ten layers
    int pictures = 300;   // placed pictures
    int creatures = 50;   // placed creatures
    uint32_t width = 4000;   // scene extent
    uint32_t height = 1200;
};

scenewriter::SceneFile generatedLevel(const LevelShape& shape = LevelShape());

}  // namespace scenetest
