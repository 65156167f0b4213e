// Fuzz entry for scenec: the input is taken both as scene file bytes and as
// source text. A file that reads must come back byte for byte from its records
// and, when it needs no picture or sound files, from its written source; a
// source must compile or fail with a SourceError, never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/scenec/scene_decompile.h"
#include "tools/scenec/scene_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    scenec::CompiledScene scene;
    std::string error;
    if (scenec::readSceneBytes(bytes, scene, error)) {
        scenec::CompiledScene records = scene;
        if (records.endRecord) records.file.records.push_back(scenewriter::EndRecord{});
        if (scenec::sceneBytes(records) != bytes) std::abort();
        std::vector<scenec::Asset> assets;
        const std::string source = scenec::writeSource(scene, "a", "fuzz", assets);
        if (assets.empty() && scenec::sceneBytes(scenec::compileSource(source, "fuzz.scene")) != bytes) std::abort();
    }
    try {
        scenec::compileSource(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent/fuzz.scene");
    } catch (const scenec::SourceError&) {
    }
    return 0;
}
