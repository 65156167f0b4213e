// The readable scene source format and its compiler. A source lists the
// records of a scene file in file order; every field of the file has a place
// in it, so any scene file can be written back as a source (see
// scene_decompile.h) and compiled to the same bytes. The format itself is
// described by kSourceFormatHelp (printed by "scenec --help").
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/scenewriter/scene_writer.h"

namespace scenec {

// How a compiled scene is stored.
struct OutputForm {
    bool packed = false;  // zlib-packed file instead of the plain one
    int level = 6;        // zlib level of a packed file (0 .. 9)
};

// Everything a source compiles to.
struct CompiledScene {
    scenewriter::SceneFile file;   // the records, ending with the end record unless `endRecord` is false
    OutputForm form;               // from the source's "format" line (plain when absent)
    bool endRecord = true;         // false after "endrecord none"
    std::vector<std::string> wallLines;  // source position "file:line" of each wall segment, in order
    std::vector<std::string> warnings;   // "file:line: warning: ..." for data the game cannot use as meant
};

// A mistake in a source, with the file and line where it was found.
class SourceError : public std::runtime_error {
public:
    SourceError(const std::string& file, int line, const std::string& what);
    const std::string file;  // source file name as given
    const int line;          // 1-based line number
};

// Compiles the source text `text` read from `fileName`. Relative picture,
// sound and frame file names are looked up next to the source first, then in
// `searchDirs` in order. Throws SourceError on the first mistake.
CompiledScene compileSource(const std::string& text, const std::string& fileName,
                            const std::vector<std::string>& searchDirs = {});

// Reads and compiles a source file (SourceError also when it cannot be read).
CompiledScene compileSourceFile(const std::string& path, const std::vector<std::string>& searchDirs = {});

// The file bytes of a compiled scene in its output form.
std::vector<uint8_t> sceneBytes(const CompiledScene& scene);

// Description of the source format with a short example.
extern const char kSourceFormatHelp[];

}  // namespace scenec
