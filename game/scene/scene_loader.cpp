// Scene::load: reads a scene file record by record into the Scene.
//
// The file is not trusted. Every field is read through FieldReader, which
// stops the load on an early end of the stream; every count, index, slot,
// layer, part digit, name and depth is checked before it is used, and a bad
// one stops the load as a damaged file. Each record is built completely
// before it enters the scene, so a load that stops leaves only whole records
// behind and a scene that destroys safely.
//
// Memory follows the file: the fields come out of a buffer that holds only
// bytes the file has delivered, and before a count allocates anything, the
// bytes its items need at least must be there (read ahead into the buffer,
// which grows only as the unpacked data really arrives). A bogus count or size
// therefore fails at the end of the data instead of allocating what the file
// does not hold, and frames larger than the driver can upload are refused.
#include <algorithm>
#include <cmath>
#include <new>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/scene/packed_reader.h"
#include "game/scene/scene.h"
#include "game/scene/texture_convert.h"
#include "platform/msgbox/msgbox.h"

namespace game {

namespace {

struct DamagedFile {
    std::string reason;  // what was wrong, for the message box
};

[[noreturn]] void damaged(const std::string& reason) { throw DamagedFile{reason}; }

// Little-endian fields copied out of a buffer that the packed reader fills in
// large pieces (one inflate call per piece, not per field).
class FieldReader {
public:
    explicit FieldReader(PackedReader& reader) : reader_(reader) {}

    void bytes(void* destination, size_t size) {
        if (!tryBytes(destination, size)) damaged("the file ends before its end record");
    }
    bool tryBytes(void* destination, size_t size) {
        if (size == 0) return true;
        if (!ensure(size)) return false;
        std::memcpy(destination, buffer_.data() + begin_, size);
        begin_ += size;
        return true;
    }
    // The next `size` bytes in place, valid until the next read; stops the
    // load when the file holds fewer.
    const uint8_t* view(size_t size) {
        if (!ensure(size)) damaged("the file ends before its end record");
        const uint8_t* at = buffer_.data() + begin_;
        begin_ += size;
        return at;
    }
    // Stops the load unless `count` items of at least `itemBytes` bytes each
    // still follow in the file. Reads them ahead, so nothing is allocated for
    // items the file does not hold.
    void expect(uint64_t count, uint64_t itemBytes, const char* what) {
        if (count == 0 || itemBytes == 0) return;
        if (count > UINT64_MAX / itemBytes || !ensure(count * itemBytes)) {
            damaged("the file ends before the " + std::to_string(count) + " " + what + "s it announces");
        }
    }
    uint8_t u8() {
        uint8_t v;
        bytes(&v, 1);
        return v;
    }
    uint32_t u32() {
        uint8_t b[4];
        bytes(b, 4);
        return u32In(b);
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        uint8_t b[4];
        bytes(b, 4);
        return f32In(b);
    }
    // A 16-byte name field: the name ends at the first NUL, and a field
    // without one holds a name of all 16 bytes ("ITEM_FOAGASKEREK" needs them).
    std::string name() { return std::string(nameIn(view(16))); }

    // Fields of a record taken whole with view(): the name field at `at`
    // (valid as long as the view), and a float at `at`.
    static std::string_view nameIn(const uint8_t* at) {
        const char* field = reinterpret_cast<const char*>(at);
        const void* nul = std::memchr(field, 0, 16);
        const size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : 16u;
        return std::string_view(field, length);
    }
    static uint32_t u32In(const uint8_t* at) {
        return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
               (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
    }
    static float f32In(const uint8_t* at) {
        const uint32_t bits = u32In(at);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }

private:
    static constexpr size_t kPiece = 64u << 10;  // bytes asked of the reader at a time

    // Makes `size` unread bytes available; false when the file ends first.
    // The buffer grows only by what the reader has delivered. The test for
    // bytes at hand is inlined into every field read; refilling is not.
    bool ensure(uint64_t size) { return end_ - begin_ >= size || refill(size); }
    [[gnu::noinline]] bool refill(uint64_t size) {
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        while (end_ < size) {
            if (atEnd_) return false;
            if (buffer_.size() - end_ < kPiece) {
                const uint64_t wanted = std::max<uint64_t>(end_ + kPiece, std::min<uint64_t>(size, 2 * buffer_.size()));
                buffer_.resize(static_cast<size_t>(wanted));
            }
            const size_t room = std::min(buffer_.size() - end_, static_cast<size_t>(std::max<uint64_t>(kPiece, size - end_)));
            const size_t got = reader_.read(buffer_.data() + end_, 1, room);
            end_ += got;
            if (got < room) atEnd_ = true;
        }
        return true;
    }

    PackedReader& reader_;
    std::vector<uint8_t> buffer_;  // bytes read from the file; [begin_, end_) not yet consumed
    size_t begin_ = 0;             // first unread byte
    size_t end_ = 0;               // end of the bytes read
    bool atEnd_ = false;           // the reader delivered fewer bytes than asked: no more follow
};

constexpr uint32_t kMaxAnimationFrames = TextureSet::kSlotCount;

// Smallest encodings of the counted items, for the checks against the file.
constexpr uint64_t kVariableBytes = 20;     // name, value
constexpr uint64_t kSetBytes = 16;          // reserved, frame count, width, height
constexpr uint64_t kFrameHeaderBytes = 9;   // slot, reserved, depth
constexpr uint64_t kSoundBytes = 4;         // length
constexpr uint64_t kPathBytes = 4 + 17;     // point count, first point
constexpr uint64_t kPointBytes = 12;        // x, y, speed
constexpr uint64_t kBoxBytes = 17;          // four corners, flag
constexpr uint64_t kStateBytes = 5;         // kind, connection count
constexpr uint64_t kConnectionBytes = 25;   // target, kind, value, four group counts
constexpr uint64_t kConditionBytes = 21;    // name, operator, operand
constexpr uint64_t kWallBytes = 17;         // two ends, flag
constexpr uint64_t kZoneBytes = 32;         // four edges, name

class SceneLoader {
public:
    SceneLoader(Scene& scene, SceneResources& resources, FieldReader& in)
        : scene_(scene), resources_(resources), in_(in) {}

    void run() {
        // A file too short for its magic is not a scene file either.
        char magic[4] = {0, 0, 0, 0};
        if (!in_.tryBytes(magic, 4) || std::memcmp(magic, "VEK\0", 4) != 0) throw WrongMagic{};
        // Loading starts from an empty creature list.
        clearCreatures();
        for (;;) {
            const uint8_t type = in_.u8();
            (void)in_.u32();  // reserved
            switch (type) {
                case 0: return;
                case 1: readHeader(); break;
                case 2: readTextureSets(); break;
                case 3: readSounds(); break;
                case 4: readFigure(); break;
                case 5: readWalls(); break;
                case 7: readZones(); break;
                case 8: readPlaced(); break;
                default: damaged("unknown record type " + std::to_string(type));
            }
        }
    }

    struct WrongMagic {};

private:
    void clearCreatures() {
        scene_.creatures.clear();
        for (auto& list : scene_.creaturesByPart) list.clear();
        for (auto& list : scene_.creatureStartsByPart) list.clear();
    }

    void readHeader() {
        std::string sceneName = in_.name();
        const uint32_t w = in_.u32();
        const uint32_t h = in_.u32();
        const int32_t count = in_.i32();
        if (count > 0) in_.expect(static_cast<uint64_t>(count), kVariableBytes, "scene variable");
        std::vector<std::pair<std::string, float>> vars;
        vars.reserve(static_cast<size_t>(std::max(count, 0)));
        for (int32_t i = 0; i < count; ++i) {
            std::string n = in_.name();
            const float v = in_.f32();
            vars.emplace_back(std::move(n), v);
        }
        scene_.name = std::move(sceneName);
        scene_.width = w;
        scene_.height = h;
        scene_.variables.reserve(scene_.variables.size() + vars.size());
        for (auto& [n, v] : vars) scene_.variables.create(n, v);
    }

    void readTextureSets() {
        SceneAssets& assets = *scene_.assets;
        if (texturesRead_) damaged("a second texture record");
        texturesRead_ = true;
        const uint32_t setCount = in_.u32();
        in_.expect(setCount, kSetBytes, "texture set");
        std::vector<uint8_t> rgba;
        uint8_t palette[768];
        const uint32_t maxSide = resources_.maxTextureSide();
        for (uint32_t s = 0; s < setCount; ++s) {
            TextureSet set;
            (void)in_.u32();  // reserved
            set.frameCount = in_.u32();
            set.width = in_.u32();
            set.height = in_.u32();
            if (set.frameCount > 0 &&
                (set.width == 0 || set.height == 0 || set.width > maxSide || set.height > maxSide)) {
                damaged("texture set " + std::to_string(s) + " has an unusable size");
            }
            const size_t count = static_cast<size_t>(set.width) * set.height;
            // Only the frames' headers are read ahead: each frame's pixels are
            // checked when it comes, so a large set is never held whole.
            in_.expect(set.frameCount, kFrameHeaderBytes, "texture frame");
            // The set joins the scene before its frames, so every texture made
            // is released even when a later frame is damaged.
            assets.textureSets.push_back(set);
            for (uint32_t f = 0; f < set.frameCount; ++f) {
                const uint32_t slot = in_.u32();
                (void)in_.u32();  // reserved
                const uint8_t depth = in_.u8();
                if (slot >= TextureSet::kSlotCount) damaged("texture slot " + std::to_string(slot) + " out of range");
                if (depth != 8 && depth != 24) damaged("texture depth " + std::to_string(depth) + " not supported");
                if (depth == 8) in_.bytes(palette, sizeof(palette));
                const uint8_t* pixels = in_.view(depth == 8 ? count : count * 3);
                convertSceneFrame(set.width, set.height, depth, palette, pixels, rgba);
                TextureImage image;
                image.width = set.width;
                image.height = set.height;
                image.rgba = rgba.data();
                image.mipmap = resources_.mipmapEnabled();
                const uint32_t id = resources_.createTexture(image);
                assets.createdTextures.push_back(id);
                assets.textureSets.back().fill(slot, static_cast<int32_t>(id));
            }
        }
    }

    void readSounds() {
        SceneAssets& assets = *scene_.assets;
        if (soundsRead_) damaged("a second sound record");
        soundsRead_ = true;
        const uint32_t count = in_.u32();
        in_.expect(count, kSoundBytes, "sound");
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t length = in_.u32();
            const uint8_t* wave = in_.view(length);
            assets.sounds.push_back(resources_.createSound(wave, length));
        }
    }

    const TextureSet& textureSet(uint32_t index) {
        const auto& sets = scene_.assets->textureSets;
        if (index >= sets.size()) damaged("texture set " + std::to_string(index) + " out of range");
        return sets[index];
    }

    void readFigure() {
        auto figure = std::make_shared<Figure>();
        Figure& fig = *figure;
        fig.owner = &scene_;
        fig.assets = scene_.assets;
        fig.name = in_.name();
        fig.width = in_.u32();
        fig.height = in_.u32();
        const uint32_t varCount = in_.u32();
        in_.expect(varCount, kVariableBytes, "figure variable");
        // Counts checked against the file may size what they fill.
        fig.variables.reserve(varCount);
        for (uint32_t i = 0; i < varCount; ++i) {
            // Name and value, taken in place: the name is copied only into the table.
            const uint8_t* field = in_.view(kVariableBytes);
            // Duplicates are kept; lookups find the first.
            fig.variables.create(FieldReader::nameIn(field), FieldReader::f32In(field + 16));
        }
        const float* x = fig.variables.lookup("x");
        const float* y = fig.variables.lookup("y");
        if (!x || !y) damaged("figure \"" + fig.name + "\" has no \"x\" or \"y\"");
        fig.previousPosition = Vec2(*x, *y);
        fig.textureSet = in_.u32();
        fig.layer = in_.u32();
        if (fig.layer >= static_cast<uint32_t>(Scene::kLayerCount)) damaged("figure layer out of range");
        uint8_t reserved[4];
        in_.bytes(reserved, 4);

        const uint32_t pathCount = in_.u32();
        in_.expect(pathCount, kPathBytes, "motion path");
        fig.paths.reserve(pathCount);
        fig.segmentCounts.reserve(pathCount);
        for (uint32_t i = 0; i < pathCount; ++i) readPath(fig);

        const uint32_t boxCount = in_.u32();
        in_.expect(boxCount, kBoxBytes, "collision box");
        fig.localBoxes.reserve(boxCount);
        fig.worldBoxes.reserve(boxCount);
        const float halfW = static_cast<float>(fig.width) * 0.5f;
        const float halfH = static_cast<float>(fig.height) * 0.5f;
        for (uint32_t i = 0; i < boxCount; ++i) {
            const int32_t l = in_.i32(), t = in_.i32(), r = in_.i32(), b = in_.i32();
            (void)in_.u8();
            CollisionBox box;
            box.first = Vec2(static_cast<float>(l) - halfW, static_cast<float>(t) - halfH);
            box.second = Vec2(static_cast<float>(r) - halfW, static_cast<float>(b) - halfH);
            fig.localBoxes.push_back(box);
            // Until the first draw places them, the world boxes sit unrotated
            // at the figure's position rather than at the origin.
            fig.worldBoxes.push_back(CollisionBox{box.first + fig.previousPosition,
                                                  box.second + fig.previousPosition});
        }

        const uint32_t stateCount = in_.u32();
        const uint32_t initial = in_.u32();
        if (stateCount == 0) damaged("figure \"" + fig.name + "\" has no states");
        if (initial >= stateCount) damaged("initial state out of range");
        in_.expect(stateCount, kStateBytes, "state");
        fig.states.reserve(stateCount);
        for (uint32_t i = 0; i < stateCount; ++i) fig.states.push_back(readState(fig, stateCount));
        fig.initialStateIndex = initial;
        fig.initialState = fig.states[initial].get();
        fig.opacity = 1.0f;

        applyNames(figure);
        scene_.figures.push_back(std::move(figure));
    }

    // Names with a meaning; applied once the figure is complete.
    void applyNames(const std::shared_ptr<Figure>& figure) {
        Figure& fig = *figure;
        const std::string& n = fig.name;
        if (n.compare(0, 4, "ITEM") == 0) scene_.items.push_back(&fig);
        if (n == "FLAG_END") scene_.endFlag = &fig;
        if (n == "JUMPER") fig.jumper = true;
        const Vec2 at = fig.previousPosition;
        if (n == "Pirkel") {
            scene_.hero = &fig;
            scene_.checkpoints[0] = at;
        }
        if (n.size() >= 6 && n.compare(0, 5, "FLAG_") == 0 && n[5] >= '0' && n[5] <= '9') {
            scene_.checkpoints[n[5] - '0'] = Vec2(at.x, at.y - 50.0f);
        }
    }

    // The first point is 13 bytes of fields followed by 4 unused bytes, which
    // makes up the 17 bytes the format gives it.
    void readPath(Figure& fig) {
        const uint32_t pointCount = in_.u32();
        if (pointCount == 0) damaged("a motion path without points");
        in_.expect(pointCount - 1, kPointBytes, "path point");
        MotionPath path;
        path.reserve((pointCount - 1) / 3);  // three points per segment after the first
        PathSegment seg;
        // x before y: two reads in one argument list may run in either order.
        const float firstX = static_cast<float>(in_.u32());
        const float firstY = static_cast<float>(in_.u32());
        seg.a = Vec2(firstX, firstY);
        seg.startType = in_.u8();
        seg.v0 = in_.f32();
        uint8_t unused[4];
        in_.bytes(unused, 4);
        for (uint32_t i = 1; i < pointCount; ++i) {
            const float px = static_cast<float>(in_.u32());
            const float py = static_cast<float>(in_.u32());
            switch ((i - 1) % 3) {
                case 0:
                    seg.c1 = Vec2(px, py);
                    seg.v1 = in_.f32();
                    break;
                case 1:
                    seg.c2 = Vec2(px, py);
                    seg.v2 = in_.f32();
                    break;
                default: {
                    seg.b = Vec2(px, py);
                    seg.endType = in_.u8();
                    seg.v3 = in_.f32();
                    path.append(seg);
                    PathSegment nextSeg;
                    nextSeg.a = seg.b;
                    nextSeg.startType = seg.endType;
                    nextSeg.v0 = seg.v3;
                    seg = nextSeg;
                    break;
                }
            }
        }
        // A segment that was started but never completed is discarded.
        path.complete();
        fig.segmentCounts.push_back(path.segmentCount());
        fig.paths.push_back(std::move(path));
    }

    // The state and its connections are placed in the scene's arena.
    StatePtr readState(Figure& fig, uint32_t stateCount) {
        const uint8_t kind = in_.u8();
        StatePtr state;
        switch (kind) {
            case 0: makeState<EmptyState>(state); break;
            case 1: {
                const uint32_t firstFrame = in_.u32();
                const uint32_t lastFrame = in_.u32();
                if (firstFrame >= kMaxAnimationFrames || lastFrame >= kMaxAnimationFrames) {
                    damaged("animation frame slot out of range");
                }
                const TextureSet* textures = &textureSet(fig.textureSet);
                auto* s = makeState<AnimationState>(state);
                s->firstFrame = firstFrame;
                s->lastFrame = lastFrame;
                s->textures = textures;
                break;
            }
            case 2: {
                const uint32_t soundIndex = in_.u32();
                if (soundIndex >= scene_.assets->sounds.size()) damaged("sound number out of range");
                auto* s = makeState<SoundState>(state);
                s->soundIndex = soundIndex;
                s->sound = scene_.assets->sounds[soundIndex].get();
                break;
            }
            case 3: makeState<PassThroughState>(state)->unused = in_.u32(); break;
            case 4: {
                auto* s = makeState<MotionState>(state);
                s->mode = static_cast<uint8_t>(in_.u32() & 0xFFu);
                s->path = in_.u32();
                s->variable = in_.name();
                (void)in_.u8();
                s->value = in_.f32();
                if (s->mode != MotionState::kModeAssign && s->path >= fig.paths.size()) {
                    damaged("motion path number out of range");
                }
                break;
            }
            case 5: {
                auto* s = makeState<ScriptActionState>(state);
                s->actionName = in_.name();
                s->action = resources_.bindScriptAction(s->actionName);
                break;
            }
            default: damaged("state kind " + std::to_string(kind) + " unknown");
        }
        state->owner = &fig;
        const uint32_t connectionCount = in_.u32();
        // A state without connections has no table: it leaves the list when it finishes.
        if (connectionCount > 0) state->connections = readConnections(connectionCount, stateCount);
        return state;
    }

    // A new T in the arena, owned by `state` from here on (so that a damaged
    // field read after it still destroys it).
    template <class T>
    T* makeState(StatePtr& state) {
        T* made = scene_.assets->arena.make<T>();
        state.reset(made);
        return made;
    }

    // A table of `count` connections with their conditions, all in the arena.
    // A default connection's groups are read and discarded.
    const ConnectionTable* readConnections(uint32_t count, uint32_t stateCount) {
        Arena& arena = scene_.assets->arena;
        in_.expect(count, kConnectionBytes, "connection");
        Connection* connections = arena.makeArray<Connection>(count);
        uint32_t defaults = 0;
        for (uint32_t i = 0; i < count; ++i) {
            Connection& c = connections[i];
            c.target = in_.u32();
            if (c.target >= stateCount) damaged("connection target out of range");
            c.kind = in_.u8();
            c.value = in_.u32();
            c.chance = c.kind == kConnectionRandom ? static_cast<uint8_t>(c.value & 0xFFu) : 0;
            if (c.kind == kConnectionDefault) ++defaults;
            // The groups' counts come first in the file, each before its conditions,
            // so the conditions are gathered into one run as the groups arrive.
            std::array<uint32_t, ConditionGroups::kGroupCount> sizes = {};
            Condition* conditions = nullptr;
            size_t held = 0;  // conditions gathered so far
            for (uint32_t& size : sizes) {
                const uint32_t n = in_.u32();
                in_.expect(n, kConditionBytes, "condition");
                if (c.kind == kConnectionDefault) {
                    for (uint32_t k = 0; k < n; ++k) (void)in_.view(kConditionBytes);
                    continue;
                }
                conditions = growConditions(conditions, held, n);
                for (uint32_t k = 0; k < n; ++k) {
                    // Name, operator and operand, taken in place.
                    const uint8_t* field = in_.view(kConditionBytes);
                    Condition& cond = conditions[held + k];
                    cond.variable = arena.copy(FieldReader::nameIn(field));
                    cond.op = field[16];
                    cond.operand = FieldReader::f32In(field + 17);
                }
                held += n;
                size = n;
            }
            c.groups = ConditionGroups(conditions, sizes);
        }
        // The default targets, in order.
        uint32_t* targets = arena.makeArray<uint32_t>(defaults);
        for (uint32_t i = 0, d = 0; i < count; ++i) {
            if (connections[i].kind == kConnectionDefault) targets[d++] = connections[i].target;
        }
        return arena.make<ConnectionTable>(ConnectionTable{ItemRun<Connection>(connections, count),
                                                           ItemRun<uint32_t>(targets, defaults)});
    }

    // Room for `more` conditions after the `held` ones of `conditions`, in the
    // arena. Usually only one group has conditions, so the run is rarely copied.
    Condition* growConditions(Condition* conditions, size_t held, uint32_t more) {
        if (more == 0) return conditions;
        Condition* grown = scene_.assets->arena.makeArray<Condition>(held + more);
        std::copy(conditions, conditions + held, grown);
        return grown;
    }

    void readWalls() {
        const uint32_t count = in_.u32();
        in_.expect(count, kWallBytes, "wall");
        std::vector<WallSegment> walls;
        walls.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            WallSegment w;
            w.a.x = static_cast<float>(in_.u32());
            w.a.y = static_cast<float>(in_.u32());
            w.b.x = static_cast<float>(in_.u32());
            w.b.y = static_cast<float>(in_.u32());
            (void)in_.u8();
            walls.push_back(w);
        }
        // A second wall record replaces the first.
        scene_.wallSegments = std::move(walls);
    }

    void readZones() {
        const uint32_t count = in_.u32();
        in_.expect(count, kZoneBytes, "zone");
        std::vector<TriggerZone> zones;
        zones.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            TriggerZone z;
            z.left = in_.i32();
            z.top = in_.i32();
            z.right = in_.i32();
            z.bottom = in_.i32();
            z.name = in_.name();
            zones.push_back(std::move(z));
        }
        for (auto& z : zones) scene_.triggerZones.push_back(std::move(z));
    }

    void readPlaced() {
        const std::string placedName = in_.name();
        const int32_t x = in_.i32();
        const int32_t y = in_.i32();
        const int32_t w = in_.i32();
        const int32_t h = in_.i32();
        float angle = in_.f32();
        const uint32_t layer = in_.u32();
        uint8_t tint[4];
        in_.bytes(tint, 4);
        const uint32_t setIndex = in_.u32();
        const uint8_t mirror = in_.u8();
        const uint8_t kind = in_.u8();
        const TextureSet& set = textureSet(setIndex);
        if (kind == 0) {
            if (layer >= static_cast<uint32_t>(Scene::kLayerCount)) damaged("picture layer out of range");
            if (!std::isfinite(angle)) damaged("picture angle out of range");
            // Only angles above pi are brought back; angles below -pi are kept
            // as they are (intended). Huge angles are reduced in one step, since
            // subtracting 2 pi from them no longer changes a float.
            if (angle > 1.0e6f) angle = std::fmod(angle, 6.2831855f);
            while (angle > 3.1415927f) angle -= 6.2831855f;
            Picture p;
            p.name = placedName;
            p.angle = angle;
            p.layer = layer;
            const int32_t hw = w / 2;
            const int32_t hh = h / 2;
            const float c = std::cos(-angle);
            const float s = std::sin(-angle);
            const float offsets[4][2] = {{static_cast<float>(hw), static_cast<float>(hh)},
                                         {static_cast<float>(-hw), static_cast<float>(hh)},
                                         {static_cast<float>(-hw), static_cast<float>(-hh)},
                                         {static_cast<float>(hw), static_cast<float>(-hh)}};
            for (int i = 0; i < 4; ++i) {
                const float dx = offsets[i][0], dy = offsets[i][1];
                p.corners[i] = Vec2(static_cast<float>(x) + dx * c - dy * s,
                                    static_cast<float>(y) + dx * s + dy * c);
            }
            p.texture = set.slot(0);
            p.textureSet = setIndex;
            p.mirror = mirror;
            const float k = 0.003921569f;
            p.red = tint[0] * k;
            p.green = tint[1] * k;
            p.blue = tint[2] * k;
            p.alpha = tint[3] * k;
            scene_.pictureLayers[layer].push_back(std::move(p));
            return;
        }
        if (kind > 4) damaged("creature kind " + std::to_string(kind) + " unknown");
        if (placedName.empty() || placedName[0] < '0' || placedName[0] > '9') {
            damaged("creature \"" + placedName + "\" does not start with its part digit");
        }
        if (set.frameCount > static_cast<uint32_t>(Creature::kMaxFrames)) {
            damaged("creature texture set has more than 14 frames");
        }
        auto creature = std::make_unique<Creature>();
        Creature& cr = *creature;
        cr.name = placedName;
        cr.kind = kind;
        cr.part = placedName[0] - '0';
        cr.x = static_cast<float>(x);
        cr.y = static_cast<float>(y);
        cr.referenceHeight = cr.y;
        cr.drawnAngle = angle;
        cr.width = w;
        cr.height = h;
        cr.velocity = Vec2(0.0f, 0.1f);
        cr.pivot = Vec2(0.0f, 24.0f);
        cr.solid = cr.moved = cr.movedBefore = cr.counted = true;
        cr.fragile = kind == 2 || kind == 4;
        cr.sawable = kind == 3 || kind == 4;
        cr.textureSet = setIndex;
        cr.frameCount = static_cast<int32_t>(set.frameCount);
        for (int32_t i = 0; i < cr.frameCount; ++i) cr.frames[i] = set.slot(static_cast<uint32_t>(i));
        scene_.creaturesByPart[cr.part].push_back(&cr);
        scene_.creatureStartsByPart[cr.part].push_back(Vec2(cr.x, cr.y));
        scene_.creatures.push_back(std::move(creature));
    }

    Scene& scene_;
    SceneResources& resources_;
    FieldReader& in_;
    bool texturesRead_ = false;
    bool soundsRead_ = false;
};

void warn(const std::string& text) { platform::showMessage("ERROR", text, platform::MsgIcon::Warning); }

}  // namespace

bool Scene::load(const std::string& path, SceneResources& resources) {
    PackedReader reader;
    if (!reader.open(path)) {
        reader.close();
        warn("File not found");
        return false;
    }
    // A large packed file is inflated on a worker while its records are read
    // here; a small one is not worth starting a thread for.
    constexpr uintmax_t kReadAheadBytes = 64u << 10;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size >= kReadAheadBytes) reader.startReadAhead();
    return loadFrom(reader, resources);
}

bool Scene::loadStream(std::FILE* stream, SceneResources& resources) {
    PackedReader reader;
    if (!reader.openStream(stream)) {
        reader.close();
        warn("File not found");
        return false;
    }
    return loadFrom(reader, resources);
}

bool Scene::loadFrom(PackedReader& reader, SceneResources& resources) {
    if (!assets->resources) assets->resources = &resources;
    FieldReader in(reader);
    SceneLoader loader(*this, resources, in);
    bool ok = false;
    try {
        loader.run();
        ok = true;
    } catch (const SceneLoader::WrongMagic&) {
        reader.close();
        warn("Not exp file!");
        return false;
    } catch (const DamagedFile& d) {
        reader.close();
        warn("Damaged exp file!\n" + d.reason);
        return false;
    } catch (const std::bad_alloc&) {
        reader.close();
        warn("Damaged exp file!\nnot enough memory for its contents");
        return false;
    }
    reader.close();
    return ok;
}

}  // namespace game
