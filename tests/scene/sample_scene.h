// A scene that uses every record type and state kind, for the inspector, the
// seed corpus and the benchmark's shape.
#pragma once

#include "tools/scenewriter/scene_writer.h"

namespace scenetest {

scenewriter::SceneFile sampleScene();

}  // namespace scenetest
