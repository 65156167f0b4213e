// Reading a scene file back into the records of the scene writer and writing
// them as a source. Every record that the writer would not give back byte for
// byte (a reserved word of its own, bytes after a name's NUL, a count that
// disagrees with the data, a record the loader would not understand) is kept
// as a raw block, so compiling the source always gives the original bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scenec/scene_source.h"

namespace scenec {

// Reads plain or packed scene bytes. A packed file is only accepted when one of
// the zlib levels packs its contents to the same bytes again (false with
// `error` otherwise).
bool readSceneBytes(const std::vector<uint8_t>& bytes, CompiledScene& scene, std::string& error);

// A file the source refers to, written next to it.
struct Asset {
    std::string path;            // relative to the source's folder
    std::vector<uint8_t> bytes;  // file contents
};

// The source of `scene`; frames and sounds become files under `assetDir`
// (relative to the source) listed in `assets`. `origin` is named in the
// source's first comment.
std::string writeSource(const CompiledScene& scene, const std::string& assetDir, const std::string& origin,
                        std::vector<Asset>& assets);

}  // namespace scenec
