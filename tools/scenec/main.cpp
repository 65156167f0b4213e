// scenec: compiles a scene source to a scene file, or writes a scene file
// back as a source.
//
//   scenec SOURCE OUTPUT.exp [--plain | --packed[=LEVEL]] [-I DIR]... [--walls=warn|error|off]
//   scenec --decompile FILE.exp [-o SOURCE]
//   scenec --help
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/common/usage.h"
#include "tools/scenec/scene_decompile.h"
#include "tools/scenec/scene_source.h"
#include "tools/scenec/wall_check.h"

namespace {

const char kUsage[] =
    "usage: scenec SOURCE OUTPUT.exp [--plain | --packed[=LEVEL]] [-I DIR]... [--walls=warn|error|off]\n"
    "       scenec --decompile FILE.exp [-o SOURCE]\n"
    "       scenec --help\n";

// Binary mode and istreambuf_iterator copy every byte unchanged, with no newline translation and
// no skipped whitespace. An empty file gives an empty vector and true.
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Strips the extension of the last path part only. "dir/x.exp" gives "dir/x", while "a.b/c" is
// returned whole because its dot lies before the slash.
std::string stemOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// Parses the packed or plain bytes with readSceneBytes and, without -o, writes the source beside
// the input with ".scene". Asset files go under the output's folder at paths relative to it, and
// the source refers to them through stem + ".assets". Assets are written before the source, and
// the first failed write returns 1.
int decompile(const std::string& input, std::string output) {
    std::vector<uint8_t> bytes;
    if (!readFile(input, bytes)) {
        std::fprintf(stderr, "scenec: cannot read %s\n", input.c_str());
        return 1;
    }
    scenec::CompiledScene scene;
    std::string error;
    if (!scenec::readSceneBytes(bytes, scene, error)) {
        std::fprintf(stderr, "scenec: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    if (output.empty()) output = stemOf(input) + ".scene";
    const size_t slash = output.find_last_of('/');
    // For "out/lvl.scene", folder is "out" and stem is "lvl". Without a slash, folder is "." and
    // the whole name is used.
    const std::string folder = slash == std::string::npos ? std::string(".") : output.substr(0, slash);
    const std::string stem = stemOf(output.substr(slash == std::string::npos ? 0 : slash + 1));
    std::vector<scenec::Asset> assets;
    const std::string source = scenec::writeSource(scene, stem + ".assets", input, assets);
    for (const scenec::Asset& a : assets) {
        const std::string path = folder + "/" + a.path;
        std::error_code ignored;  // a folder that cannot be made shows as a file that cannot be written
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        if (!scenewriter::saveFile(path, a.bytes)) {
            std::fprintf(stderr, "scenec: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (!scenewriter::saveFile(output, std::vector<uint8_t>(source.begin(), source.end()))) {
        std::fprintf(stderr, "scenec: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

// Reports the fullest window of the level's walls; true when it may be written.
bool checkWalls(const scenec::CompiledScene& scene, const std::string& mode) {
    // "off" skips the check entirely, so every wall layout may be written.
    if (mode == "off") return true;
    std::vector<scenewriter::Wall> walls;
    for (const scenewriter::Record& r : scene.file.records)
        if (const auto* w = std::get_if<scenewriter::WallsRecord>(&r)) walls = w->walls;  // the last one counts
    const scenec::WallWindow window = scenec::fullestWallWindow(walls);
    // A window holding at most kWallWindowLimit segments passes in every mode.
    if (window.count <= scenec::kWallWindowLimit) return true;
    const bool error = mode == "error";
    // The segments of the last walls record are the ones named by wallLines' tail.
    const size_t offset = scene.wallLines.size() - walls.size();
    // window.segments indexes into the last walls record. Position kWallWindowLimit is the first
    // segment past the working set, and offset maps it to its source line. The message prints it
    // 1-based as kWallWindowLimit + 1.
    const std::string& where = scene.wallLines[offset + window.segments[scenec::kWallWindowLimit]];
    std::fprintf(stderr,
                 "%s: %s: %zu wall segments overlap the collision window around x = %lld (%lld .. %lld); the hero's "
                 "working set holds %zu, so segment %zu of that window (on this line) and the ones after it are not collided with\n",
                 where.c_str(), error ? "error" : "warning", window.count, static_cast<long long>(window.heroX),
                 static_cast<long long>(window.heroX - scenec::kWallWindowWidth / 2),
                 static_cast<long long>(window.heroX + scenec::kWallWindowWidth / 2), scenec::kWallWindowLimit,
                 scenec::kWallWindowLimit + 1);
    // In "warn" mode, the message is printed but writing still goes ahead.
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return tools::printUsage(kUsage, false);
    }
    if (args[0] == "--help" || args[0] == "-h") {
        tools::printUsage(kUsage, true);
        std::fputs("\n", stdout);
        std::fputs(scenec::kSourceFormatHelp, stdout);
        return 0;
    }
    if (args[0] == "--decompile") {
        if (args.size() == 2) return decompile(args[1], "");
        if (args.size() == 4 && args[2] == "-o") return decompile(args[1], args[3]);
        return tools::printUsage(kUsage, false);
    }
    std::vector<std::string> positional, searchDirs;
    std::string wallsMode = "warn";
    int packed = -1;  // -1: as the source says; 0: plain; 1: packed
    // -1 keeps the level the source gives.
    int level = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-I" && i + 1 < args.size()) {
            searchDirs.push_back(args[++i]);
        } else if (a == "--plain") {
            packed = 0;
        } else if (a == "--packed") {
            packed = 1;
        } else if (a.rfind("--packed=", 0) == 0 && a.size() == 10 && a[9] >= '0' && a[9] <= '9') {
            packed = 1;
            level = a[9] - '0';
        } else if (a == "--walls=warn" || a == "--walls=error" || a == "--walls=off") {
            // Drops the 8 characters of "--walls=", leaving warn, error or off.
            wallsMode = a.substr(8);
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "scenec: unknown option %s\n", a.c_str());
            return tools::printUsage(kUsage, false);
        } else {
            positional.push_back(a);
        }
    }
    // Exactly the source and the output must remain after the options are removed.
    if (positional.size() != 2) {
        return tools::printUsage(kUsage, false);
    }
    scenec::CompiledScene scene;
    try {
        scene = scenec::compileSourceFile(positional[0], searchDirs);
    } catch (const scenec::SourceError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Source warnings are printed before the wall check, so they appear even when the build fails
    // there.
    for (const std::string& w : scene.warnings) std::fprintf(stderr, "%s\n", w.c_str());
    // Command-line form options override the source's form before the bytes are produced.
    if (packed >= 0) scene.form.packed = packed == 1;
    if (level >= 0) scene.form.level = level;
    if (!checkWalls(scene, wallsMode)) return 1;
    const std::vector<uint8_t> bytes = scenec::sceneBytes(scene);
    // Written to a side file and renamed, so a failed build never leaves half a scene.
    const std::string temporary = positional[1] + ".part";
    // The output is replaced only after the whole file is written. If either the write or the
    // rename fails, the part file is removed.
    if (!scenewriter::saveFile(temporary, bytes) || std::rename(temporary.c_str(), positional[1].c_str()) != 0) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "scenec: cannot write %s\n", positional[1].c_str());
        return 1;
    }
    return 0;
}
