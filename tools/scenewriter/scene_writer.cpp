/*
 * Turns a SceneFile into file bytes: its magic bytes, then every record in order, each written by
 * RecordWriter as a type byte, the file-wide reserved word and a type-specific payload. All
 * numbers go through Out in little-endian order, and names go into fixed 16-byte fields. pack
 * wraps a finished plain image in an 8-byte head and a zlib stream, and writePacked chains the
 * two. The small builders at the end fill in default pieces for callers that build scenes in code.
 */
#include "tools/scenewriter/scene_writer.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <zlib.h>

namespace scenewriter {

namespace {

// Append-only buffer; every field of the file is written through these methods.
class Out {
public:
    std::vector<uint8_t> bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    // Least significant byte first: 0x01020304 is written as 04 03 02 01.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    // Copies the bits, so NaN payloads and -0.0 are kept exactly.
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void raw(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    void raw(const std::vector<uint8_t>& v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
    // The name is zero-padded to 16 bytes; a name of exactly 16 bytes has no terminator. A longer
    // one throws, which abandons the whole writePlain call, because the buffer is local.
    void name(const Name& n) {
        uint8_t field[16] = {0};
        if (n.size() > sizeof field) throw std::length_error("name longer than 16 bytes: " + n);
        std::memcpy(field, n.data(), n.size());
        raw(field, sizeof field);
    }
    // Every record header is 5 bytes: the type, then the reserved word.
    void header(uint8_t type, uint32_t reserved) {
        u8(type);
        u32(reserved);
    }
};

// Each variable takes 20 bytes (16 for the name, 4 for the value); the count is written by the
// caller.
void writeVariables(Out& o, const std::vector<Variable>& vars) {
    for (const Variable& v : vars) {
        o.name(v.name);
        o.f32(v.value);
    }
}

// The first point is its 13 bytes of fields plus 4 unused bytes (17 in all).
void writePath(Out& o, const PathData& p) {
    // A non-negative override replaces only the count that is written; every point is still
    // written, so the two then differ.
    o.u32(p.pointCountOverride >= 0 ? static_cast<uint32_t>(p.pointCountOverride)
                                    : static_cast<uint32_t>(p.points.size()));
    for (size_t i = 0; i < p.points.size(); ++i) {
        const PathPoint& pt = p.points[i];
        o.u32(pt.x);
        o.u32(pt.y);
        // Only points for which isAnchorPoint(i) holds carry the type byte, so anchors take 13
        // bytes and the other points 12.
        if (isAnchorPoint(i)) o.u8(pt.anchorType);
        o.f32(pt.value);
        if (i == 0) o.u32(0);
    }
}

// After target, kind and value comes one block per entry of `groups`: a condition count, then 21
// bytes per condition (name, operator, operand). The number of groups itself is not written.
void writeConnection(Out& o, const ConnectionData& c) {
    o.u32(c.target);
    o.u8(c.kind);
    o.u32(c.value);
    for (const auto& group : c.groups) {
        o.u32(static_cast<uint32_t>(group.size()));
        for (const ConditionData& cond : group) {
            o.name(cond.variable);
            o.u8(cond.op);
            o.f32(cond.operand);
        }
    }
}

// The payload size depends on the kind: 0 bytes for kind 0, 8 for kind 1, 4 for kinds 2 and 3, 29
// for kind 4 and 16 for kind 5.
void writeState(Out& o, const StateData& s) {
    o.u8(s.kind);
    switch (s.kind) {
        case 0: break;
        case 1: o.u32(s.a); o.u32(s.b); break;
        case 2: o.u32(s.a); break;
        case 3: o.u32(s.a); break;
        case 4:
            o.u32(s.a);
            o.u32(s.b);
            o.name(s.name);
            o.u8(s.unused);
            o.f32(s.value);
            break;
        case 5: o.name(s.name); break;
        default: break;  // unknown kinds carry no payload here
    }
    // The connection count follows the payload for every kind, including unknown ones.
    o.u32(static_cast<uint32_t>(s.connections.size()));
    for (const ConnectionData& c : s.connections) writeConnection(o, c);
}

// The visitor used by std::visit; each overload writes its own type code. The codes used are 0 to
// 5, 7 and 8.
struct RecordWriter {
    Out& o;
    uint32_t reserved;

    void operator()(const EndRecord&) { o.header(0, reserved); }
    void operator()(const HeaderRecord& r) {
        o.header(1, reserved);
        o.name(r.name);
        o.u32(r.width);
        o.u32(r.height);
        // Signed here and unsigned in the figure record; both give the same bytes for any count
        // below 2^31.
        o.i32(static_cast<int32_t>(r.variables.size()));
        writeVariables(o, r.variables);
    }
    void operator()(const TexturesRecord& r) {
        o.header(2, reserved);
        o.u32(static_cast<uint32_t>(r.sets.size()));
        for (const TextureSetData& s : r.sets) {
            o.u32(s.reserved);
            // Like the path count, an override changes only the stored number, not how many frames
            // follow.
            o.u32(s.frameCountOverride >= 0 ? static_cast<uint32_t>(s.frameCountOverride)
                                            : static_cast<uint32_t>(s.frames.size()));
            o.u32(s.width);
            o.u32(s.height);
            for (const Frame& f : s.frames) {
                o.u32(f.slot);
                o.u32(f.reserved);
                o.u8(f.depth);
                // resize both pads a short palette with zeros and cuts a longer one, so exactly
                // 768 bytes are written. No length precedes `pixels`.
                if (f.depth == 8) {
                    std::vector<uint8_t> pal = f.palette;
                    pal.resize(768, 0);
                    o.raw(pal);
                }
                o.raw(f.pixels);
            }
        }
    }
    void operator()(const SoundsRecord& r) {
        o.header(3, reserved);
        o.u32(static_cast<uint32_t>(r.waves.size()));
        // Each wave is prefixed with its byte length.
        for (const auto& w : r.waves) {
            o.u32(static_cast<uint32_t>(w.size()));
            o.raw(w);
        }
    }
    void operator()(const FigureRecord& r) {
        o.header(4, reserved);
        o.name(r.name);
        o.u32(r.width);
        o.u32(r.height);
        o.u32(static_cast<uint32_t>(r.variables.size()));
        writeVariables(o, r.variables);
        o.u32(r.textureSet);
        o.u32(r.layer);
        // Exactly four bytes of `reserved` are copied, whatever its size.
        o.raw(r.reserved.data(), 4);
        o.u32(static_cast<uint32_t>(r.paths.size()));
        for (const PathData& p : r.paths) writePath(o, p);
        o.u32(static_cast<uint32_t>(r.boxes.size()));
        for (const Box& b : r.boxes) {
            o.i32(b.left);
            o.i32(b.top);
            o.i32(b.right);
            o.i32(b.bottom);
            o.u8(b.unused);
        }
        // The state count comes before the initial state index, and both come before the states
        // themselves.
        o.u32(static_cast<uint32_t>(r.states.size()));
        o.u32(r.initialState);
        for (const StateData& s : r.states) writeState(o, s);
    }
    void operator()(const WallsRecord& r) {
        o.header(5, reserved);
        o.u32(static_cast<uint32_t>(r.walls.size()));
        for (const Wall& w : r.walls) {
            o.u32(w.x1);
            o.u32(w.y1);
            o.u32(w.x2);
            o.u32(w.y2);
            o.u8(w.unused);
        }
    }
    void operator()(const ZonesRecord& r) {
        o.header(7, reserved);
        o.u32(static_cast<uint32_t>(r.zones.size()));
        for (const Zone& z : r.zones) {
            o.i32(z.left);
            o.i32(z.top);
            o.i32(z.right);
            o.i32(z.bottom);
            o.name(z.name);
        }
    }
    // Every placed record has the same 50-byte payload, including both `mirror` and
    // `creatureKind`.
    void operator()(const PlacedRecord& r) {
        o.header(8, reserved);
        o.name(r.name);
        o.i32(r.x);
        o.i32(r.y);
        o.i32(r.width);
        o.i32(r.height);
        o.f32(r.angle);
        o.u32(r.layer);
        o.u8(r.red);
        o.u8(r.green);
        o.u8(r.blue);
        o.u8(r.alpha);
        o.u32(r.textureSet);
        o.u8(r.mirror);
        o.u8(r.creatureKind);
    }
    // Raw records get no header, so the file's reserved word does not apply to them.
    void operator()(const RawRecord& r) { o.raw(r.bytes); }
};

}  // namespace

// Nothing is appended here; an end record is present only if `scene.records` holds one.
std::vector<uint8_t> writePlain(const SceneFile& scene) {
    Out o;
    o.raw(scene.magic.data(), scene.magic.size());
    RecordWriter w{o, scene.reserved};
    for (const Record& r : scene.records) std::visit(w, r);
    return std::move(o.bytes);
}

// The head is "VEK", 0x01 and four zero bytes, followed by compress2's zlib stream. The buffer is
// sized with compressBound and then cut to the real length. A level that zlib rejects makes
// compress2 fail, and that throws.
std::vector<uint8_t> pack(const std::vector<uint8_t>& plain, int level) {
    uLongf bound = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> out(8 + bound);
    const uint8_t head[8] = {'V', 'E', 'K', 0x01, 0, 0, 0, 0};
    std::memcpy(out.data(), head, 8);
    if (compress2(out.data() + 8, &bound, plain.data(), static_cast<uLong>(plain.size()), level) != Z_OK) {
        throw std::runtime_error("zlib compress failed");
    }
    out.resize(8 + bound);
    return out;
}

std::vector<uint8_t> writePacked(const SceneFile& scene, int level) { return pack(writePlain(scene), level); }

// Returns false when the file cannot be opened, when fewer bytes are written or when closing
// fails. The file is always closed once opened, and a partly written file is left in place.
bool saveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A 32 by 32 figure with the seven standard variables and one default-constructed state.
FigureRecord makeFigure(const Name& name, float x, float y) {
    FigureRecord f;
    f.name = name;
    f.width = 32;
    f.height = 32;
    f.variables = {{"x", x}, {"y", y}, {"rotate", 0.0f}, {"rotatex", 0.0f}, {"rotatey", 0.0f},
                   {"mirror", 0.0f}, {"collide", 0.0f}};
    f.states.push_back(StateData{});
    return f;
}

// Writes each pixel in B, G, R order, width × height × 3 bytes in all; `reserved` and the palette
// keep their defaults.
Frame solidFrame24(uint32_t slot, uint32_t width, uint32_t height, uint8_t b, uint8_t g, uint8_t r) {
    Frame f;
    f.slot = slot;
    f.depth = 24;
    f.pixels.reserve(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        f.pixels.push_back(b);
        f.pixels.push_back(g);
        f.pixels.push_back(r);
    }
    return f;
}

// The connection has no condition groups.
ConnectionData connectTo(uint32_t target, uint8_t kind, uint32_t value) {
    ConnectionData c;
    c.target = target;
    c.kind = kind;
    c.value = value;
    return c;
}

}  // namespace scenewriter
