/*
 * Reads a compiled scene file and writes it as scene source text plus asset files. readSceneBytes
 * accepts the file plain or zlib-packed; packed input is inflated and accepted only when some zlib
 * level repacks it byte for byte. readPlain splits the bytes into records with the bounds-checked
 * Reader. A record is kept as structured data only when the source can spell it and the writer
 * gives its exact bytes back; anything else stays a raw byte record. SourceWriter then turns the
 * scene into text, collecting textures and sounds as Assets whose paths the text names.
 */
#include "tools/scenec/scene_decompile.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include <zlib.h>

#include "tools/scenec/picture_import.h"
#include "tools/scenec/source_syntax.h"

namespace scenec {

using namespace scenewriter;

namespace {

// Little-endian fields from a byte range; every read checks the bounds.
class Reader {
public:
    Reader(const uint8_t* data, size_t size, size_t pos) : data_(data), size_(size), pos_(pos) {}
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    // The check uses size_ - pos_ so that a huge n cannot wrap around. Failure is sticky: every
    // later read returns zero or empty, and ok() reports the failure.
    bool need(size_t n) {
        if (!ok_ || size_ - pos_ < n) ok_ = false;
        return ok_;
    }
    uint8_t u8() {
        if (!need(1)) return 0;
        return data_[pos_++];
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        const uint32_t b = u32();
        float v;
        std::memcpy(&v, &b, 4);
        return v;
    }
    // A name is a fixed 16-byte field cut at the first zero byte; a name filling all 16 bytes
    // keeps all of them.
    std::string name() {
        if (!need(16)) return {};
        size_t n = 0;
        while (n < 16 && data_[pos_ + n] != 0) ++n;
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += 16;
        return s;
    }
    std::vector<uint8_t> bytes(size_t n) {
        if (!need(n)) return {};
        std::vector<uint8_t> v(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return v;
    }
    // A count of items of at least `itemSize` bytes that the rest can hold.
    bool plausible(uint64_t count, size_t itemSize) {
        // With 100 bytes left and 20-byte items, at most 5 fit, so a count of 6 fails; an itemSize
        // of 0 counts as 1. This stops a bogus count from looping over more items than the data
        // could hold.
        if (!ok_ || count > (size_ - pos_) / (itemSize ? itemSize : 1)) ok_ = false;
        return ok_;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_;
    bool ok_ = true;
};

// Reads `count` items of at least `itemSize` bytes each into `out` with
// `readItem` (false from it stops the list); false when the rest of the bytes
// cannot hold that many or an item fails.
template <typename T, typename ReadItem>
bool readItems(Reader& r, uint64_t count, size_t itemSize, std::vector<T>& out, ReadItem readItem) {
    // The closing r.ok() catches reads past the end inside readItem, since those return zeros
    // rather than false.
    if (!r.plausible(count, itemSize)) return false;
    for (uint64_t i = 0; i < count; ++i) {
        T item;
        if (!readItem(item)) return false;
        out.push_back(std::move(item));
    }
    return r.ok();
}

// A count of zero or below gives an empty list: the header passes a signed count, the figure an
// unsigned one. A failed read is not returned here; it leaves the reader failed, which the
// caller's later ok check sees.
std::vector<Variable> readVariables(Reader& r, int64_t count) {
    std::vector<Variable> v;
    if (count > 0) readItems(r, static_cast<uint64_t>(count), 20, v, [&](Variable& var) {
        // Braced initialisation evaluates left to right, so the 16-byte name is read before the
        // float, as in the bytes.
        var = Variable{r.name(), r.f32()};
        return true;
    });
    return v;
}

bool readState(Reader& r, StateData& s) {
    // Payload by kind: 0 has nothing; 1 has two words; 2 and 3 have one word; 4 has two words, a
    // name, a byte and a float; 5 has a name. Any other kind fails the record.
    s.kind = r.u8();
    switch (s.kind) {
        case 0: break;
        case 1: s.a = r.u32(); s.b = r.u32(); break;
        case 2:
        case 3: s.a = r.u32(); break;
        case 4:
            s.a = r.u32();
            s.b = r.u32();
            s.name = r.name();
            s.unused = r.u8();
            s.value = r.f32();
            break;
        case 5: s.name = r.name(); break;
        default: return false;
    }
    // A connection is at least 9 bytes (target, kind byte, value word), plus a 4-byte count for
    // each of its four condition groups, hence 9 + 16.
    return readItems(r, r.u32(), 9 + 16, s.connections, [&](ConnectionData& c) {
        c.target = r.u32();
        c.kind = r.u8();
        c.value = r.u32();
        for (auto& g : c.groups) {
            const bool ok = readItems(r, r.u32(), 21, g, [&](ConditionData& cond) {
                // Each condition is a name, an operator byte and a float operand, 21 bytes in all.
                cond = ConditionData{r.name(), r.u8(), r.f32()};
                return true;
            });
            if (!ok) return false;
        }
        return true;
    });
}

bool readFigure(Reader& r, FigureRecord& f) {
    f.name = r.name();
    f.width = r.u32();
    f.height = r.u32();
    f.variables = readVariables(r, r.u32());
    f.textureSet = r.u32();
    f.layer = r.u32();
    for (auto& b : f.reserved) b = r.u8();
    // A path is at least its 4-byte point count, and a point is at least x, y and value, 12 bytes.
    const bool pathsRead = readItems(r, r.u32(), 4, f.paths, [&](PathData& path) {
        return readItems(r, r.u32(), 12, path.points, [&](PathPoint& pt) {
            // readItems pushes a point only after this lambda returns, so size() is the index of
            // the point being read. isAnchorPoint decides from that index whether the anchor-type
            // byte is present.
            const size_t i = path.points.size();
            pt.x = r.u32();
            pt.y = r.u32();
            if (isAnchorPoint(i)) pt.anchorType = r.u8();
            pt.value = r.f32();
            if (i == 0) r.u32();  // unused word; a record where it is not 0 stays raw
            return true;
        });
    });
    if (!pathsRead) return false;
    const bool boxesRead = readItems(r, r.u32(), 17, f.boxes, [&](Box& b) {
        b.left = r.i32();
        b.top = r.i32();
        b.right = r.i32();
        b.bottom = r.i32();
        b.unused = r.u8();
        return true;
    });
    if (!boxesRead) return false;
    // In the bytes, the state count comes before the initial state, but it is used only after the
    // initial state is read.
    const uint32_t states = r.u32();
    f.initialState = r.u32();
    // A state is at least its kind byte and its connection count, 5 bytes.
    return readItems(r, states, 5, f.states, [&](StateData& s) { return readState(r, s); });
}

bool readTextures(Reader& r, TexturesRecord& t) {
    return readItems(r, r.u32(), 16, t.sets, [&](TextureSetData& set) {
        set.reserved = r.u32();
        const uint32_t frames = r.u32();
        set.width = r.u32();
        set.height = r.u32();
        // Two 32-bit sizes multiply without overflow in 64 bits. plausible(area, 3) runs before
        // area * 3 is formed, so that product stays within the bytes left.
        const uint64_t area = static_cast<uint64_t>(set.width) * set.height;
        return readItems(r, frames, 9, set.frames, [&](Frame& f) {
            f.slot = r.u32();
            f.reserved = r.u32();
            f.depth = r.u8();
            // An 8-bit frame is a 768-byte palette, then one index per pixel. A 24-bit frame is
            // three bytes per pixel. Any other depth fails.
            if (f.depth == 8) {
                f.palette = r.bytes(768);
                if (!r.plausible(area, 1)) return false;
                f.pixels = r.bytes(static_cast<size_t>(area));
            } else if (f.depth == 24) {
                if (!r.plausible(area, 3)) return false;
                f.pixels = r.bytes(static_cast<size_t>(area * 3));
            } else {
                return false;
            }
            return true;
        });
    });
}

// Reads one record of `type` at the reader's position (after its header).
bool readRecord(Reader& r, uint8_t type, Record& out) {
    // Types 1 to 5, 7 and 8 are known; any other type fails, which makes readPlain keep the rest
    // of the file raw. The closing r.ok() also fails fixed-size records, such as type 8, that run
    // past the end.
    switch (type) {
        case 1: {
            HeaderRecord h;
            h.name = r.name();
            h.width = r.u32();
            h.height = r.u32();
            h.variables = readVariables(r, r.i32());
            out = std::move(h);
            break;
        }
        case 2: {
            TexturesRecord t;
            if (!readTextures(r, t)) return false;
            out = std::move(t);
            break;
        }
        case 3: {
            SoundsRecord s;
            const bool read = readItems(r, r.u32(), 4, s.waves, [&](std::vector<uint8_t>& wave) {
                const uint32_t length = r.u32();
                if (!r.plausible(length, 1)) return false;
                wave = r.bytes(length);
                return true;
            });
            if (!read) return false;
            out = std::move(s);
            break;
        }
        case 4: {
            FigureRecord f;
            if (!readFigure(r, f)) return false;
            out = std::move(f);
            break;
        }
        case 5: {
            WallsRecord w;
            const bool read = readItems(r, r.u32(), 17, w.walls, [&](Wall& s) {
                s.x1 = r.u32();
                s.y1 = r.u32();
                s.x2 = r.u32();
                s.y2 = r.u32();
                s.unused = r.u8();
                return true;
            });
            if (!read) return false;
            out = std::move(w);
            break;
        }
        case 7: {
            ZonesRecord z;
            const bool read = readItems(r, r.u32(), 32, z.zones, [&](Zone& zone) {
                zone.left = r.i32();
                zone.top = r.i32();
                zone.right = r.i32();
                zone.bottom = r.i32();
                zone.name = r.name();
                return true;
            });
            if (!read) return false;
            out = std::move(z);
            break;
        }
        case 8: {
            PlacedRecord p;
            p.name = r.name();
            p.x = r.i32();
            p.y = r.i32();
            p.width = r.i32();
            p.height = r.i32();
            p.angle = r.f32();
            p.layer = r.u32();
            p.red = r.u8();
            p.green = r.u8();
            p.blue = r.u8();
            p.alpha = r.u8();
            p.textureSet = r.u32();
            p.mirror = r.u8();
            p.creatureKind = r.u8();
            out = std::move(p);
            break;
        }
        default: return false;
    }
    return r.ok();
}

// Records the source cannot spell even though the writer gives their bytes back:
// frames of an empty picture (no PNG holds them), a path motion's variable
// name with a space (attributes end at spaces) and a figure without states
// (the compiler refuses one). They stay raw.
bool spellable(const Record& record) {
    if (const auto* t = std::get_if<TexturesRecord>(&record)) {
        for (const TextureSetData& s : t->sets)
            if ((s.width == 0 || s.height == 0) && !s.frames.empty()) return false;
    }
    if (const auto* f = std::get_if<FigureRecord>(&record)) {
        if (f->states.empty()) return false;
        for (const StateData& s : f->states)
            if (s.isPathMotion() && s.name.find_first_of(" \t") != std::string::npos) return false;
    }
    return true;
}

// The bytes the writer gives for one record with the given reserved word.
std::vector<uint8_t> encodeRecord(const Record& record, uint32_t reserved) {
    SceneFile one;
    // The magic is emptied so the result can be compared with the record's own slice of the file
    // in readPlain, which holds no magic.
    one.magic.clear();
    one.reserved = reserved;
    one.records.push_back(record);
    return writePlain(one);
}

// Inflates through a 64 KiB buffer until the stream ends; any other result, including input that
// runs out first, frees the inflater and fails. Bytes after the stream end are not read here; the
// repack comparison in readSceneBytes rejects them.
bool inflateAll(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    uint8_t buf[65536];
    int rc;
    do {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            return false;
        }
        out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    } while (rc != Z_STREAM_END);
    inflateEnd(&z);
    return true;
}

void readPlain(const std::vector<uint8_t>& plain, CompiledScene& scene) {
    SceneFile& file = scene.file;
    file.records.clear();
    // Up to four bytes form the magic; a file shorter than that is all magic and has no records.
    const size_t magicSize = plain.size() < 4 ? plain.size() : 4;
    file.magic.assign(reinterpret_cast<const char*>(plain.data()), magicSize);
    size_t pos = magicSize;
    bool reservedKnown = false;
    scene.endRecord = false;
    while (pos < plain.size()) {
        // Each record gets a fresh Reader that starts at pos but is bounded by the whole buffer.
        Reader r(plain.data(), plain.size(), pos);
        const uint8_t type = r.u8();
        const uint32_t reserved = r.u32();
        Record record;
        // Each record starts with a type byte and a reserved word; type 0 is the end record and
        // has no body.
        bool parsed = r.ok() && (type == 0 || readRecord(r, type, record));
        if (type == 0 && r.ok()) record = EndRecord{};
        if (!parsed) {  // the rest cannot be read as records: kept as it is
            file.records.push_back(RawRecord{std::vector<uint8_t>(plain.begin() + pos, plain.end())});
            return;
        }
        // The first record's reserved word becomes the file's. A later record with a different
        // word fails the re-encode comparison below and stays raw.
        if (!reservedKnown) {
            file.reserved = reserved;
            reservedKnown = true;
        }
        const std::vector<uint8_t> slice(plain.begin() + pos, plain.begin() + r.pos());
        if (type == 0) {
            // An end record counts as the closing one only when it ends the file and carries the
            // file's reserved word; then the source leaves out "endrecord none".
            if (r.pos() == plain.size() && reserved == file.reserved) {
                scene.endRecord = true;
            } else {  // bytes after the end record, or an end record of its own reserved word
                file.records.push_back(RawRecord{std::vector<uint8_t>(plain.begin() + pos, plain.end())});
            }
            return;
        }
        // A structured record stands only for bytes that re-encoding with the file's reserved word
        // gives back exactly; otherwise its slice is kept raw.
        if (spellable(record) && encodeRecord(record, file.reserved) == slice) file.records.push_back(std::move(record));
        else file.records.push_back(RawRecord{slice});
        pos = r.pos();
    }
}

}  // namespace

bool readSceneBytes(const std::vector<uint8_t>& bytes, CompiledScene& scene, std::string& error) {
    scene = CompiledScene{};
    // A packed file begins with 'V', 'E', 'K' and the byte 1; the zlib stream starts at offset 8.
    const bool packed = bytes.size() >= 4 && bytes[0] == 'V' && bytes[1] == 'E' && bytes[2] == 'K' && bytes[3] == 1;
    if (!packed) {
        scene.form.packed = false;
        readPlain(bytes, scene);
        return true;
    }
    std::vector<uint8_t> plain;
    if (bytes.size() < 8 || !inflateAll(bytes.data() + 8, bytes.size() - 8, plain)) {
        error = "the packed stream cannot be inflated";
        return false;
    }
    // Levels are tried with zlib's default 6 first, then 9 and 1. The first level whose full
    // output equals the file is stored in scene.form and written as "format packed N". Inflating
    // alone would not tell which level made the file.
    for (int level : {6, 9, 1, 2, 3, 4, 5, 7, 8, 0}) {
        if (pack(plain, level) == bytes) {
            scene.form.packed = true;
            scene.form.level = level;
            readPlain(plain, scene);
            return true;
        }
    }
    error = "the file is packed in a way that no zlib level gives again (unused header bytes, trailing data or "
            "another packer); decompile its inflated contents instead";
    return false;
}

namespace {

// Writes one scene as source text into o_, and its frames and sounds into assets_. The latest
// textures and sounds records set setCount_ and soundCount_. Those counts decide whether a set or
// sound index is written as a label like set2 or as a bare number, so references resolve against
// the record written most recently before them.
class SourceWriter {
public:
    SourceWriter(const std::string& assetDir, std::vector<Asset>& assets) : dir_(assetDir), assets_(assets) {}

    // The header lines note only what differs from the usual: packing, a magic other than "VEK"
    // plus a zero byte, a non-zero reserved word, or a missing closing end record. std::visit then
    // sends each record to the write overload for its type.
    std::string run(const CompiledScene& scene, const std::string& origin) {
        reserved_ = scene.file.reserved;
        o_ << "# Scene source written by scenec --decompile from " << origin << "\n";
        if (scene.form.packed) o_ << "format packed " << scene.form.level << "\n";
        if (scene.file.magic != std::string("VEK\0", 4)) o_ << "magic \"" << hex(scene.file.magic) << "\"\n";
        if (scene.file.reserved) o_ << "reserved " << scene.file.reserved << "\n";
        if (!scene.endRecord) o_ << "endrecord none\n";
        for (const Record& r : scene.file.records) {
            o_ << "\n";
            std::visit([this](const auto& rec) { write(rec); }, r);
        }
        return o_.str();
    }

private:
    std::string dir_;
    std::vector<Asset>& assets_;
    std::ostringstream o_;
    size_t setCount_ = 0, soundCount_ = 0;
    uint32_t reserved_ = 0;
    // These count the textures and sounds records written so far; the second and later ones add
    // "-r" and their number to asset names.
    int texturesRecords_ = 0, soundsRecords_ = 0;

    template <typename Bytes>
    static std::string hex(const Bytes& bytes) {
        // Two uppercase hex digits per byte, high nibble first: the byte 0x0A gives "0A".
        static const char* digits = "0123456789ABCDEF";
        std::string s;
        for (auto b : bytes) {
            const uint8_t v = static_cast<uint8_t>(b);
            s += digits[v >> 4];
            s += digits[v & 15];
        }
        return s;
    }
    // Asset names carry the record's number when a file has more than one such record.
    static std::string assetBase(const std::string& label, int record) {
        // set0 is "set0" in the first textures record and "set0-r2" in the second.
        return record <= 1 ? label : label + "-r" + std::to_string(record);
    }
    std::string setRef(uint32_t i) const { return ref("set", i, setCount_); }
    std::string soundRef(uint32_t i) const { return ref("sound", i, soundCount_); }
    static std::string ref(const char* base, uint32_t i, size_t count) {
        // ref("s", 3, 5) is "s3", while ref("s", 7, 5) is "7", so an index outside the list stays
        // a bare number.
        return i < count ? std::string(base) + std::to_string(i) : std::to_string(i);
    }
    static bool nonZero(float v) {
        // This compares bits rather than values, so -0.0 counts as non-zero and is written out
        // with its sign.
        uint32_t b;
        std::memcpy(&b, &v, 4);
        return b != 0;
    }

    void variables(const std::vector<Variable>& vars) {
        for (const Variable& v : vars) o_ << "  var " << formatName(v.name) << " " << formatFloat(v.value) << "\n";
    }

    // An end record inside the list (not the closing one) is written as its bytes.
    void write(const EndRecord& e) { write(RawRecord{encodeRecord(e, reserved_)}); }
    void write(const HeaderRecord& h) {
        o_ << "scene " << formatName(h.name) << " " << h.width << " " << h.height << "\n";
        variables(h.variables);
        o_ << "end\n";
    }
    void write(const TexturesRecord& t) {
        ++texturesRecords_;
        // Set labels in later records resolve against this record's set count.
        setCount_ = t.sets.size();
        o_ << "textures\n";
        for (size_t s = 0; s < t.sets.size(); ++s) {
            const TextureSetData& set = t.sets[s];
            o_ << "  set " << setRef(static_cast<uint32_t>(s)) << " " << set.width << " " << set.height;
            if (set.reserved) o_ << " reserved=" << set.reserved;
            o_ << "\n";
            for (size_t i = 0; i < set.frames.size(); ++i) {
                const Frame& f = set.frames[i];
                const std::string base =
                    dir_ + "/" + assetBase(setRef(static_cast<uint32_t>(s)), texturesRecords_) + "-" + std::to_string(i);
                Asset a;
                // 24-bit frames become exact PNGs. 8-bit frames, the only other depth the reader
                // accepts, become .pal8 files holding the 768-byte palette followed by the
                // indices.
                if (f.depth == 24) {
                    a.path = base + ".png";
                    a.bytes = exactFramePng(f.pixels, set.width, set.height);
                    o_ << "    frame " << f.slot << " exact " << formatPath(a.path);
                } else {
                    a.path = base + ".pal8";
                    a.bytes = f.palette;
                    a.bytes.insert(a.bytes.end(), f.pixels.begin(), f.pixels.end());
                    o_ << "    frame " << f.slot << " indexed " << formatPath(a.path);
                }
                if (f.reserved) o_ << " reserved=" << f.reserved;
                o_ << "\n";
                assets_.push_back(std::move(a));
            }
            o_ << "  end\n";
        }
        o_ << "end\n";
    }
    void write(const SoundsRecord& s) {
        ++soundsRecords_;
        soundCount_ = s.waves.size();
        o_ << "sounds\n";
        for (size_t i = 0; i < s.waves.size(); ++i) {
            Asset a;
            // The wave bytes go into the asset as they are, named after the sound's label.
            a.path = dir_ + "/" + assetBase(soundRef(static_cast<uint32_t>(i)), soundsRecords_) + ".wav";
            a.bytes = s.waves[i];
            o_ << "  sound " << soundRef(static_cast<uint32_t>(i)) << " " << formatPath(a.path) << "\n";
            assets_.push_back(std::move(a));
        }
        o_ << "end\n";
    }
    void write(const FigureRecord& f) {
        o_ << "figure " << formatName(f.name) << " " << f.width << " " << f.height << "\n";
        variables(f.variables);
        o_ << "  textures " << setRef(f.textureSet) << "\n";
        o_ << "  layer " << f.layer << "\n";
        // The four reserved bytes are written only when any of them is non-zero.
        if (f.reserved[0] || f.reserved[1] || f.reserved[2] || f.reserved[3])
            o_ << "  reserved " << int(f.reserved[0]) << " " << int(f.reserved[1]) << " " << int(f.reserved[2]) << " "
               << int(f.reserved[3]) << "\n";
        for (size_t p = 0; p < f.paths.size(); ++p) {
            // Paths are labelled p0, p1 and so on by position; move states name them through
            // ref("p", ...).
            o_ << "  path p" << p << "\n";
            const auto& pts = f.paths[p].points;
            for (size_t i = 0; i < pts.size(); ++i) {
                if (isAnchorPoint(i)) {
                    o_ << "    anchor " << pts[i].x << " " << pts[i].y << " " << codeWord(pts[i].anchorType, kAnchorTypeWords)
                       << " " << formatFloat(pts[i].value) << "\n";
                } else {
                    o_ << "    handle " << pts[i].x << " " << pts[i].y << " " << formatFloat(pts[i].value) << "\n";
                }
            }
            o_ << "  end\n";
        }
        for (const Box& b : f.boxes) {
            o_ << "  box " << b.left << " " << b.top << " " << b.right << " " << b.bottom;
            if (b.unused) o_ << " unused=" << int(b.unused);
            o_ << "\n";
        }
        // An initial state of 0 is left out; any other value becomes its state label, or a bare
        // number when it is out of range.
        if (f.initialState != 0) o_ << "  initial " << ref("s", f.initialState, f.states.size()) << "\n";
        for (size_t i = 0; i < f.states.size(); ++i) state(f, i);
        o_ << "end\n";
    }
    void state(const FigureRecord& f, size_t index) {
        const StateData& s = f.states[index];
        o_ << "  state s" << index << " ";
        switch (s.kind) {
            case 0: o_ << "empty"; break;
            case 1: o_ << "animation " << s.a << " " << s.b; break;
            case 2: o_ << "sound " << soundRef(s.a); break;
            case 3:
                o_ << "pass";
                if (s.a) o_ << " word=" << s.a;
                break;
            case 4:
                // isAssignment picks a set line or a move line. Each leaves out its mode at the
                // usual value, 2 for set and 0 for move, and leaves out other fields when they are
                // zero or empty.
                if (s.isAssignment()) {
                    o_ << "set " << formatName(s.name) << " " << formatFloat(s.value);
                    if (s.a != 2) o_ << " mode=" << s.a;
                    if (s.b) o_ << " path=" << s.b;
                } else {
                    o_ << "move " << ref("p", s.b, f.paths.size());
                    if (s.a) o_ << " mode=" << s.a;
                    if (!s.name.empty()) o_ << " var=" << formatName(s.name);
                    if (nonZero(s.value)) o_ << " value=" << formatFloat(s.value);
                }
                if (s.unused) o_ << " unused=" << int(s.unused);
                break;
            case 5: o_ << "action " << formatName(s.name); break;
        }
        o_ << "\n";
        for (const ConnectionData& c : s.connections) {
            o_ << "    -> " << ref("s", c.target, f.states.size());
            bool anyCondition = false;
            for (const auto& g : c.groups) anyCondition = anyCondition || !g.empty();
            // For kind 1, the chance is the value's low byte, and value= is added only when higher
            // bits are set: value 336 (0x150) gives " value=336 chance 80".
            if (c.kind == 1) {
                if (c.value > 255) o_ << " value=" << c.value;
                o_ << " chance " << (c.value & 0xFF);
            } else {
                // Only kind 0 with conditions, and kinds above 2, are spelled out. A bare kind 0
                // and kind 2 are told apart by "when", or by "never" when there are no conditions.
                if (c.kind == 0 && anyCondition) o_ << " kind=0";
                if (c.kind > 2) o_ << " kind=" << int(c.kind);
                if (c.value) o_ << " value=" << c.value;
            }
            if (anyCondition) o_ << " when " << conditions(c);
            else if (c.kind > 1) o_ << " never";
            o_ << "\n";
        }
    }
    static std::string conditions(const ConnectionData& c) {
        // Groups are written up to the last non-empty one and joined by "or". An empty group
        // before it is written as "empty" so that later groups keep their places: groups 0 and 2
        // filled give "A or empty or B".
        size_t last = 0;
        for (size_t g = 0; g < 4; ++g)
            if (!c.groups[g].empty()) last = g;
        std::string out;
        for (size_t g = 0; g <= last; ++g) {
            if (g) out += " or ";
            if (c.groups[g].empty()) {
                out += "empty";
                continue;
            }
            for (size_t k = 0; k < c.groups[g].size(); ++k) {
                const ConditionData& cond = c.groups[g][k];
                if (k) out += " and ";
                out += formatName(cond.variable) + " ";
                out += codeWord(cond.op, kOperatorWords, "?");
                out += " " + formatFloat(cond.operand);
            }
        }
        return out;
    }
    void write(const WallsRecord& w) {
        o_ << "walls\n";
        size_t i = 0;
        // Segments (0,0)-(10,0) and (10,0)-(10,5) become "wall 0 0 10 0 10 5". A gap, or a
        // different unused byte, starts a new wall line.
        while (i < w.walls.size()) {
            const Wall& first = w.walls[i];
            o_ << "  wall " << first.x1 << " " << first.y1 << " " << first.x2 << " " << first.y2;
            size_t j = i + 1;
            // Segments that continue the previous one join its polyline.
            while (j < w.walls.size() && w.walls[j].x1 == w.walls[j - 1].x2 && w.walls[j].y1 == w.walls[j - 1].y2 &&
                   w.walls[j].unused == first.unused) {
                o_ << " " << w.walls[j].x2 << " " << w.walls[j].y2;
                ++j;
            }
            if (first.unused) o_ << " unused=" << int(first.unused);
            o_ << "\n";
            i = j;
        }
        o_ << "end\n";
    }
    void write(const ZonesRecord& z) {
        o_ << "zones\n";
        for (const Zone& zone : z.zones)
            o_ << "  zone " << formatName(zone.name) << " " << zone.left << " " << zone.top << " " << zone.right << " "
               << zone.bottom << "\n";
        o_ << "end\n";
    }
    void write(const PlacedRecord& p) {
        // Creature kind 0 is written as a picture line; any other kind as a creature line with its
        // number.
        if (p.creatureKind == 0) o_ << "picture " << formatName(p.name);
        else o_ << "creature " << formatName(p.name) << " " << int(p.creatureKind);
        o_ << " " << p.x << " " << p.y << " " << p.width << " " << p.height;
        if (nonZero(p.angle)) o_ << " angle=" << formatFloat(p.angle);
        if (p.layer) o_ << " layer=" << p.layer;
        // The tint is left out when all four channels are 255, and the textures field when it is
        // 0.
        if (p.red != 255 || p.green != 255 || p.blue != 255 || p.alpha != 255)
            o_ << " tint=" << int(p.red) << "," << int(p.green) << "," << int(p.blue) << "," << int(p.alpha);
        if (p.textureSet) o_ << " textures=" << setRef(p.textureSet);
        if (p.mirror) o_ << " mirror=" << codeWord(p.mirror, kMirrorWords);
        o_ << "\n";
    }
    void write(const RawRecord& r) {
        o_ << "raw\n";
        // Raw bytes are written 32 per line as 64 hex digits; the last line holds what remains.
        for (size_t i = 0; i < r.bytes.size(); i += 32) {
            const size_t n = r.bytes.size() - i < 32 ? r.bytes.size() - i : 32;
            o_ << "  " << hex(std::vector<uint8_t>(r.bytes.begin() + i, r.bytes.begin() + i + n)) << "\n";
        }
        o_ << "end\n";
    }
};

}  // namespace

// Assets are appended to `assets` for the caller to store; the returned text names them by their
// paths under assetDir.
std::string writeSource(const CompiledScene& scene, const std::string& assetDir, const std::string& origin,
                        std::vector<Asset>& assets) {
    SourceWriter w(assetDir, assets);
    return w.run(scene, origin);
}

}  // namespace scenec
