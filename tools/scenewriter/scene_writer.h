// Writes scene files from a description in memory, plain or packed, byte for
// byte in the scene file format. The description mirrors the file's records
// one to one (order, counts, reserved words), so a writer can build valid
// files as well as damaged ones (RawRecord, counts that disagree with the
// data) for tests of the loader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace scenewriter {

// A name field: written into 16 bytes, NUL padded; a name of exactly 16 bytes
// fills the field without a NUL. Longer names are refused (std::length_error).
using Name = std::string;

struct Variable {
    Name name;           // variable name (Windows-1250 bytes)
    float value = 0.0f;  // initial value
};

struct HeaderRecord {
    Name name;                         // scene name
    uint32_t width = 0;                // scene extent
    uint32_t height = 0;
    std::vector<Variable> variables;   // scene variables
};

struct Frame {
    uint32_t slot = 0;                 // slot of the set receiving the frame
    uint32_t reserved = 0;             // written as is
    uint8_t depth = 24;                // 8 or 24 (others for damaged files)
    std::vector<uint8_t> palette;      // 768 bytes B G R (depth 8 only)
    std::vector<uint8_t> pixels;       // bottom row first; index or B G R per pixel
};

struct TextureSetData {
    uint32_t reserved = 0;             // written as is
    uint32_t width = 0;                // pixels of every frame
    uint32_t height = 0;
    std::vector<Frame> frames;         // written with their count
    int64_t frameCountOverride = -1;   // >= 0: written instead of frames.size()
};

struct TexturesRecord {
    std::vector<TextureSetData> sets;
};

struct SoundsRecord {
    std::vector<std::vector<uint8_t>> waves;  // complete RIFF WAVE images
};

struct PathPoint {
    uint32_t x = 0;          // unsigned in the file
    uint32_t y = 0;
    uint8_t anchorType = 0;  // written for the first point and every anchor
    float value = 0.0f;      // speed value at the point
};

// Points in file order: first anchor, then (handle, handle, anchor) repeated;
// a trailing incomplete group is written as given.
struct PathData {
    std::vector<PathPoint> points;
    int64_t pointCountOverride = -1;  // >= 0: written instead of points.size()
};

// True for the points of a path that are anchors (and carry an anchor type):
// the first one and the last of every (handle, handle, anchor) group.
inline bool isAnchorPoint(size_t index) { return index == 0 || (index - 1) % 3 == 2; }

struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // relative to the quad's top-left
    uint8_t unused = 0;
};

struct ConditionData {
    Name variable;
    uint8_t op = 1;          // 1 .. 6
    float operand = 0.0f;
};

struct ConnectionData {
    uint32_t target = 0;     // state index
    uint8_t kind = 0;        // 0 default, 1 random, other conditional
    uint32_t value = 0;      // chance in the low byte for kind 1
    std::array<std::vector<ConditionData>, 4> groups;  // always four groups
};

struct StateData {
    uint8_t kind = 0;        // 0 .. 5
    uint32_t a = 0;          // kind 1: first frame; 2: sound; 3: unused word; 4: mode
    uint32_t b = 0;          // kind 1: last frame; 4: path
    Name name;               // kind 4: variable; kind 5: action
    uint8_t unused = 0;      // kind 4: the byte after the name
    float value = 0.0f;      // kind 4: value
    std::vector<ConnectionData> connections;

    // Kind 4 assigns `value` to a variable when the mode's low byte is 2 and
    // moves the figure along path `b` otherwise.
    bool isAssignment() const { return kind == 4 && (a & 0xFF) == 2; }
    bool isPathMotion() const { return kind == 4 && (a & 0xFF) != 2; }
};

struct FigureRecord {
    Name name;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Variable> variables;
    uint32_t textureSet = 0;
    uint32_t layer = 0;
    std::array<uint8_t, 4> reserved{};
    std::vector<PathData> paths;
    std::vector<Box> boxes;
    std::vector<StateData> states;
    uint32_t initialState = 0;
};

struct Wall {
    uint32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint8_t unused = 0;
};

struct WallsRecord {
    std::vector<Wall> walls;
};

struct Zone {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Name name;
};

struct ZonesRecord {
    std::vector<Zone> zones;
};

// A picture (creatureKind 0) or a creature (1 .. 4).
struct PlacedRecord {
    Name name;
    int32_t x = 0, y = 0, width = 0, height = 0;
    float angle = 0.0f;
    uint32_t layer = 0;
    uint8_t red = 255, green = 255, blue = 255, alpha = 255;
    uint32_t textureSet = 0;
    uint8_t mirror = 0;
    uint8_t creatureKind = 0;
};

struct EndRecord {};

// Bytes written as they are, in place of a record (for damaged files).
struct RawRecord {
    std::vector<uint8_t> bytes;
};

using Record = std::variant<EndRecord, HeaderRecord, TexturesRecord, SoundsRecord, FigureRecord,
                            WallsRecord, ZonesRecord, PlacedRecord, RawRecord>;

struct SceneFile {
    std::string magic = std::string("VEK\0", 4);  // written as is
    std::vector<Record> records;                   // in file order; add the EndRecord yourself
    uint32_t reserved = 0;                         // reserved word of every record header
};

// The plain file.
std::vector<uint8_t> writePlain(const SceneFile& scene);
// The packed file: "VEK" 0x01, four zero bytes, then the plain file as one zlib stream.
std::vector<uint8_t> writePacked(const SceneFile& scene, int level = 6);
// Packs any plain bytes the same way.
std::vector<uint8_t> pack(const std::vector<uint8_t>& plain, int level = 6);
// Writes bytes to a file; false on failure.
bool saveFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Helpers for building descriptions.
// A figure at (x, y) with the variables a drawn figure needs and one empty state.
FigureRecord makeFigure(const Name& name, float x, float y);
// A frame of `width` x `height` 24-bit pixels all of one colour (B, G, R).
Frame solidFrame24(uint32_t slot, uint32_t width, uint32_t height, uint8_t b, uint8_t g, uint8_t r);
// A connection of the given kind to `target` with no conditions.
ConnectionData connectTo(uint32_t target, uint8_t kind = 0, uint32_t value = 0);

}  // namespace scenewriter
