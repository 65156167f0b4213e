/*
 * Compiles scene source text into a CompiledScene: the record list that the scene writer turns
 * into bytes, plus warnings and the source line of each wall. The Compiler tokenizes every line up
 * front, then topLevel takes one record keyword at a time and hands it to a reader that consumes
 * that record's block up to its "end" line and appends one record to out_.file.records, so records
 * keep their source order. Texture-set and sound labels come from the most recent textures and
 * sounds records before the line that uses them. State and path labels are resolved only after a
 * figure's block ends, so forward references work. Malformed input throws SourceError; values the
 * loader would misread only produce warnings.
 */
#include "tools/scenec/scene_source.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/scenec/picture_import.h"
#include "tools/scenec/source_syntax.h"

namespace scenec {

using namespace scenewriter;

// The message reads "file:line: what", and file and line are also kept as separate fields for
// callers.
SourceError::SourceError(const std::string& f, int l, const std::string& what)
    : std::runtime_error(f + ":" + std::to_string(l) + ": " + what), file(f), line(l) {}

namespace {

// Reads the whole file as bytes, with no newline translation. Returns false only when the file
// cannot be opened.
bool readWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Takes everything before the last '/', or "." when there is none. For example, "levels/a.scene"
// gives "levels" and "a.scene" gives ".". Only '/' counts as a separator.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A parsed line: its tokens and where it came from.
struct Line {
    // 1-based line in the source text. Blank lines are counted, so error messages point at the
    // real line.
    int number = 0;
    // Never empty for a stored line, because the constructor drops lines with no tokens.
    std::vector<Token> tokens;
};

// A reference written in a source: a label to look up, or a number used as is.
struct Ref {
    // A quoted token always becomes a label. An unquoted whole number becomes an index, which
    // resolve returns unchecked.
    std::string label;  // empty when `index` is used
    // Line used in the "undefined" error when the label fails to resolve.
    uint32_t index = 0;
    int line = 0;
};

// A connection's target may name a state defined later in the figure. The reference is kept here
// and written into states[state].connections[position] once the figure's block is done.
struct PendingConnection {
    size_t state;          // index of the state it leaves
    size_t position;       // index among that state's connections
    Ref target;
};

struct PendingState {
    size_t state;
    // Resolved against the figure's path labels after its block ends, and stored into that state's
    // b field.
    Ref path;              // kind 4 path motion / assignment path field
};

// Used once per source. The constructor tokenizes all lines, and run consumes them and moves out_
// out.
class Compiler {
public:
    // Search folders start with the source's own folder, then searchDirs in the given order, so a
    // file next to the source wins. A line that fails to tokenize throws at once with its line
    // number.
    Compiler(const std::string& text, const std::string& fileName, const std::vector<std::string>& searchDirs)
        : fileName_(fileName) {
        dirs_.push_back(directoryOf(fileName));
        for (const std::string& d : searchDirs) dirs_.push_back(d);
        std::istringstream in(text);
        std::string raw;
        int number = 0;
        while (std::getline(in, raw)) {
            ++number;
            Line line;
            line.number = number;
            std::string error;
            if (!tokenizeLine(raw, line.tokens, error)) fail(number, error);
            if (!line.tokens.empty()) lines_.push_back(std::move(line));
        }
        // The last line number, including trailing blank lines, used when the source ends inside a
        // block.
        lastLine_ = number;
    }

    CompiledScene run() {
        while (pos_ < lines_.size()) topLevel();
        // Appends the closing record unless an "endrecord none" line cleared out_.endRecord.
        if (out_.endRecord) out_.file.records.push_back(EndRecord{});
        return std::move(out_);
    }

private:
    std::string fileName_;
    std::vector<std::string> dirs_;
    std::vector<Line> lines_;
    size_t pos_ = 0;
    int lastLine_ = 0;
    CompiledScene out_;
    // Both maps are cleared when a new textures or sounds record starts. A reference therefore
    // always resolves against the latest such record above it.
    std::map<std::string, uint32_t> setLabels_, soundLabels_;  // label -> index in the last textures / sounds record
    // Indexed like the sets of the last textures record. Holds distinct slot numbers, so a slot
    // given twice counts once.
    std::vector<std::set<uint32_t>> setSlots_;  // filled slots of each texture set
    // Used only to warn about zones whose name is not a scene variable.
    std::set<std::string> sceneVariables_;       // names of the last header's variables

    // Data the compiler writes as asked but the game would misread: the limits
    // the loader trusts the data to keep. Warnings, not errors, so that any
    // existing file still compiles back from its decompiled source.
    void warn(int line, const std::string& what) {
        // Appends "file:line: warning: what" and lets compilation continue.
        out_.warnings.push_back(fileName_ + ":" + std::to_string(line) + ": warning: " + what);
    }

    [[noreturn]] void fail(int line, const std::string& what) const { throw SourceError(fileName_, line, what); }

    const Line& next() {
        // A block reader reaching the end of the token lines means some "end" is missing. The
        // error is reported at the last line of the text.
        if (pos_ >= lines_.size()) fail(lastLine_, "unexpected end of the source: a block is missing its \"end\"");
        return lines_[pos_++];
    }

    // Only an unquoted first token matches, so a quoted "end" or keyword is plain data.
    static bool is(const Line& l, const char* word) { return !l.tokens.empty() && !l.tokens[0].quoted && l.tokens[0].text == word; }

    // The next line of the block being read; null at its "end".
    const Line* inBlock() {
        // The line is consumed in both cases. Only its first token is checked, so "end" followed
        // by more tokens still closes the block.
        const Line& l = next();
        return is(l, "end") ? nullptr : &l;
    }
    // The same for a block that holds only `word` lines (`block` names it in the error).
    const Line* blockLine(const char* word, const char* block) {
        const Line* l = inBlock();
        if (l && !is(*l, word))
            fail(l->number, "unknown line \"" + l->tokens[0].text + "\" in " + block + " (expected " + word + " or end)");
        return l;
    }
    // A block's opening line, which takes no fields.
    void noFields(const Line& l) const {
        // Rejects any token after the block keyword, e.g. "walls 3".
        if (l.tokens.size() != 1) fail(l.number, "\"" + l.tokens[0].text + "\" takes no fields");
    }

    // --- fields -------------------------------------------------------------

    void needCount(const Line& l, size_t count, const char* form) const {
        // Checks only a lower bound. Surplus tokens are caught later, either by an exact size
        // check or by attributes().
        if (l.tokens.size() < count) fail(l.number, std::string("missing field: expected \"") + form + "\"");
    }

    int64_t integer(const Line& l, size_t i, int64_t lo, int64_t hi, const char* what) const {
        int64_t v;
        if (i >= l.tokens.size()) fail(l.number, std::string("missing field: ") + what);
        // Both bounds are inclusive. The error message repeats them so the user sees the allowed
        // range.
        if (!parseInteger(l.tokens[i].text, lo, hi, v))
            fail(l.number, std::string("bad ") + what + " \"" + l.tokens[i].text + "\": expected a whole number from " +
                               std::to_string(lo) + " to " + std::to_string(hi));
        return v;
    }
    uint32_t u32(const Line& l, size_t i, const char* what) const {
        // The range check above makes the narrowing cast exact.
        return static_cast<uint32_t>(integer(l, i, 0, 0xFFFFFFFFll, what));
    }
    int32_t i32(const Line& l, size_t i, const char* what) const {
        return static_cast<int32_t>(integer(l, i, INT32_MIN, INT32_MAX, what));
    }
    uint8_t u8(const Line& l, size_t i, const char* what) const {
        return static_cast<uint8_t>(integer(l, i, 0, 255, what));
    }
    float real(const Line& l, size_t i, const char* what) const {
        if (i >= l.tokens.size()) fail(l.number, std::string("missing field: ") + what);
        float v;
        if (!parseFloat(l.tokens[i].text, v)) fail(l.number, std::string("bad ") + what + " \"" + l.tokens[i].text + "\": expected a number");
        return v;
    }
    std::string name(const Line& l, size_t i, const char* what) const {
        if (i >= l.tokens.size()) fail(l.number, std::string("missing field: ") + what);
        return nameOf(l, l.tokens[i], what);
    }
    // The length limit applies to t.name, the encoded bytes, not to the source text. A 16-byte
    // name passes and a 17-byte name fails. Quoting a name lets it be a reserved word.
    std::string nameOf(const Line& l, const Token& t, const char* what) const {
        if (!t.valid) fail(l.number, std::string(what) + " \"" + t.text + "\" has a character that Windows-1250 cannot hold");
        if (t.name.size() > 16) fail(l.number, std::string(what) + " \"" + t.text + "\" is longer than 16 bytes");
        if (!t.quoted && isReservedWord(t.text)) fail(l.number, std::string(what) + " \"" + t.text + "\" is a reserved word; write it in quotes");
        return t.name;
    }
    Ref ref(const Line& l, const Token& t) const {
        Ref r;
        r.line = l.number;
        int64_t v;
        // A number outside 0 .. 0xFFFFFFFF is not an index, so it is looked up as a label. For
        // example, unquoted 3 gives index 3, and "3" in quotes gives the label 3.
        if (!t.quoted && parseInteger(t.text, 0, 0xFFFFFFFFll, v)) {
            r.index = static_cast<uint32_t>(v);
        } else {
            r.label = t.text;
        }
        return r;
    }
    uint32_t resolve(const Ref& r, const std::map<std::string, uint32_t>& labels, const char* what) const {
        // Numeric references skip the lookup. checkFigure and placed warn later when such an index
        // is out of range.
        if (r.label.empty()) return r.index;
        auto it = labels.find(r.label);
        if (it == labels.end()) fail(r.line, std::string("undefined ") + what + " \"" + r.label + "\"");
        return it->second;
    }

    // key=value attributes from token `from` on; each key may appear once.
    std::map<std::string, std::string> attributes(const Line& l, size_t from, std::initializer_list<const char*> allowed) const {
        std::map<std::string, std::string> out;
        for (size_t i = from; i < l.tokens.size(); ++i) {
            const std::string& t = l.tokens[i].text;
            // A quoted token is never taken as key=value, so it fails as unexpected.
            const size_t eq = l.tokens[i].quoted ? std::string::npos : t.find('=');
            if (eq == std::string::npos) fail(l.number, "unexpected \"" + t + "\": expected key=value");
            // Splits at the first '=', so "var=a=b" gives key "var" and value "a=b".
            const std::string key = t.substr(0, eq);
            bool known = false;
            for (const char* a : allowed) known = known || key == a;
            if (!known) fail(l.number, "unknown attribute \"" + key + "\"");
            if (out.count(key)) fail(l.number, "attribute \"" + key + "\" given twice");
            out[key] = t.substr(eq + 1);
        }
        return out;
    }
    int64_t attrInteger(const Line& l, const std::map<std::string, std::string>& a, const char* key, int64_t lo, int64_t hi,
                        int64_t fallback) const {
        auto it = a.find(key);
        // The fallback is returned as given, without the lo .. hi check.
        if (it == a.end()) return fallback;
        int64_t v;
        if (!parseInteger(it->second, lo, hi, v))
            fail(l.number, std::string("bad ") + key + " \"" + it->second + "\": expected a whole number from " +
                               std::to_string(lo) + " to " + std::to_string(hi));
        return v;
    }
    float attrReal(const Line& l, const std::map<std::string, std::string>& a, const char* key, float fallback) const {
        auto it = a.find(key);
        if (it == a.end()) return fallback;
        float v;
        if (!parseFloat(it->second, v)) fail(l.number, std::string("bad ") + key + " \"" + it->second + "\": expected a number");
        return v;
    }

    // Only regular files: a device or a folder named by mistake is never read.
    std::string findFile(const Line& l, const std::string& name) const {
        std::error_code ec;
        if (!name.empty() && name[0] == '/') {
            if (std::filesystem::is_regular_file(name, ec)) return name;
        } else {
            for (const std::string& d : dirs_) {
                const std::string p = d + "/" + name;
                if (std::filesystem::is_regular_file(p, ec)) return p;
            }
        }
        fail(l.number, "file \"" + name + "\" not found");
    }

    // --- records ------------------------------------------------------------

    void topLevel() {
        const Line& l = next();
        const std::string& w = l.tokens[0].text;
        // A quoted first token is never a record keyword.
        if (l.tokens[0].quoted) fail(l.number, "unknown record \"" + w + "\"");
        // format, magic, reserved and endrecord set fields of the file rather than adding records.
        // When one is repeated, the last one wins.
        if (w == "format") return format(l);
        if (w == "magic") return magic(l);
        if (w == "reserved") {
            needCount(l, 2, "reserved WORD");
            out_.file.reserved = u32(l, 1, "reserved word");
            return;
        }
        if (w == "endrecord") {
            if (l.tokens.size() != 2 || l.tokens[1].text != "none") fail(l.number, "expected \"endrecord none\"");
            out_.endRecord = false;
            return;
        }
        if (w == "scene") return header(l);
        if (w == "textures") return textures(l);
        if (w == "sounds") return sounds(l);
        if (w == "figure") return figure(l);
        if (w == "walls") return walls(l);
        if (w == "zones") return zones(l);
        if (w == "picture") return placed(l, false);
        if (w == "creature") return placed(l, true);
        if (w == "raw") return raw(l);
        fail(l.number, "unknown record \"" + w + "\"");
    }

    void format(const Line& l) {
        needCount(l, 2, "format plain | format packed [LEVEL]");
        // "plain" must stand alone. "packed" may add a zlib level from 0 to 9, and the level
        // defaults to 6 when none is given.
        if (l.tokens[1].text == "plain" && l.tokens.size() == 2) {
            out_.form.packed = false;
        } else if (l.tokens[1].text == "packed" && l.tokens.size() <= 3) {
            out_.form.packed = true;
            out_.form.level = l.tokens.size() == 3 ? static_cast<int>(integer(l, 2, 0, 9, "zlib level")) : 6;
        } else {
            fail(l.number, "expected \"format plain\" or \"format packed [LEVEL]\"");
        }
    }

    void magic(const Line& l) {
        needCount(l, 2, "magic BYTES");
        // All tokens after "magic" are joined into one byte string.
        out_.file.magic = hexBytes(l, 1);
    }

    // Each token must be an even number of hex digits, and each pair becomes one byte. For
    // example, "4d5a" gives 0x4d then 0x5a. Tokens are concatenated with no separator.
    std::string hexBytes(const Line& l, size_t from) const {
        std::string out;
        for (size_t i = from; i < l.tokens.size(); ++i) {
            const std::string& t = l.tokens[i].text;
            if (t.size() % 2) fail(l.number, "bad hexadecimal bytes \"" + t + "\"");
            for (size_t k = 0; k < t.size(); k += 2) {
                int64_t v;
                if (!parseInteger("0x" + t.substr(k, 2), 0, 255, v)) fail(l.number, "bad hexadecimal bytes \"" + t + "\"");
                out += static_cast<char>(v);
            }
        }
        return out;
    }

    void variableLine(const Line& l, std::vector<Variable>& vars) {
        // Exactly three tokens, so trailing attributes are not allowed on a variable line.
        if (l.tokens.size() != 3) fail(l.number, "missing field: expected \"var NAME VALUE\"");
        vars.push_back(Variable{name(l, 1, "variable name"), real(l, 2, "variable value")});
    }

    void header(const Line& l) {
        // Exactly four tokens, so the header takes no attributes.
        if (l.tokens.size() != 4) fail(l.number, "missing field: expected \"scene NAME WIDTH HEIGHT\"");
        HeaderRecord h;
        h.name = name(l, 1, "scene name");
        h.width = u32(l, 2, "scene width");
        h.height = u32(l, 3, "scene height");
        while (const Line* line = blockLine("var", "a scene header")) variableLine(*line, h.variables);
        // The zone check uses only the newest header's variable names.
        sceneVariables_.clear();
        for (const Variable& v : h.variables) sceneVariables_.insert(v.name);
        out_.file.records.push_back(std::move(h));
    }

    void textures(const Line& l) {
        noFields(l);
        TexturesRecord r;
        // Starting a new textures record drops the labels and slots of the previous one.
        setLabels_.clear();
        setSlots_.clear();
        while (const Line* line = blockLine("set", "textures")) {
            const Line& b = *line;
            needCount(b, 4, "set LABEL WIDTH HEIGHT");
            TextureSetData s;
            // A label is any token, with no name rules applied. An unquoted number-like label can
            // only be reached by quoting it, because ref reads an unquoted number as an index.
            const std::string label = b.tokens[1].text;
            s.width = u32(b, 2, "set width");
            s.height = u32(b, 3, "set height");
            const auto a = attributes(b, 4, {"reserved"});
            s.reserved = static_cast<uint32_t>(attrInteger(b, a, "reserved", 0, 0xFFFFFFFFll, 0));
            if (setLabels_.count(label)) fail(b.number, "texture set \"" + label + "\" defined twice");
            // Labels map to set indices in the order the sets are written: 0, 1, 2 ...
            setLabels_[label] = static_cast<uint32_t>(r.sets.size());
            while (const Line* frameLine = blockLine("frame", "a texture set")) {
                const Line& f = *frameLine;
                s.frames.push_back(frame(f, s.width, s.height));
                // Slots of 1000 or more are kept as written and only warned about.
                if (s.frames.back().slot >= 1000) warn(f.number, "slot " + std::to_string(s.frames.back().slot) + " is beyond the 1000 slots of a set");
            }
            std::set<uint32_t> slots;
            for (const Frame& fr : s.frames) slots.insert(fr.slot);
            setSlots_.push_back(std::move(slots));
            r.sets.push_back(std::move(s));
        }
        out_.file.records.push_back(std::move(r));
    }

    // frame SLOT [exact|indexed] "FILE" [reserved=N]
    Frame frame(const Line& l, uint32_t width, uint32_t height) {
        needCount(l, 3, "frame SLOT FILE");
        Frame f;
        f.slot = u32(l, 1, "slot");
        size_t i = 2;
        std::string mode = "picture";
        // The mode word is optional and counts only when unquoted, so a file literally named
        // "exact" can be given in quotes. Without a mode word, the file is imported as a picture.
        if (!l.tokens[2].quoted && (l.tokens[2].text == "exact" || l.tokens[2].text == "indexed")) {
            mode = l.tokens[2].text;
            ++i;
        }
        if (i >= l.tokens.size()) fail(l.number, "missing field: the frame's file");
        const std::string path = findFile(l, l.tokens[i].text);
        const auto a = attributes(l, i + 1, {"reserved"});
        f.reserved = static_cast<uint32_t>(attrInteger(l, a, "reserved", 0, 0xFFFFFFFFll, 0));
        std::string error;
        if (mode == "picture") {
            f.depth = 24;
            // The picture is imported at the set's width and height.
            if (!importPicture(path, width, height, f.pixels, error)) fail(l.number, "\"" + l.tokens[i].text + "\": " + error);
        } else if (mode == "exact") {
            f.depth = 24;
            if (!readExactFrame(path, width, height, f.pixels, error)) fail(l.number, error);
        } else {
            f.depth = 8;
            std::string bytes;
            if (!readWholeFile(path, bytes)) fail(l.number, "cannot read \"" + path + "\"");
            // The file must be exactly a 768-byte palette followed by one byte per pixel. For
            // example, a 32 by 16 set needs 768 + 512 = 1280 bytes.
            const size_t want = 768 + static_cast<size_t>(width) * height;
            if (bytes.size() != want)
                fail(l.number, "\"" + l.tokens[i].text + "\" holds " + std::to_string(bytes.size()) +
                                   " bytes; an indexed frame of this set needs 768 palette bytes and " +
                                   std::to_string(want - 768) + " pixels");
            // Splits at byte 768: the palette first, then the pixel bytes.
            f.palette.assign(bytes.begin(), bytes.begin() + 768);
            f.pixels.assign(bytes.begin() + 768, bytes.end());
        }
        return f;
    }

    void sounds(const Line& l) {
        noFields(l);
        SoundsRecord r;
        soundLabels_.clear();
        while (const Line* line = blockLine("sound", "sounds")) {
            const Line& b = *line;
            // Exactly three tokens, so attributes are not allowed.
            if (b.tokens.size() != 3) fail(b.number, "missing field: expected \"sound LABEL FILE\"");
            const std::string label = b.tokens[1].text;
            if (soundLabels_.count(label)) fail(b.number, "sound \"" + label + "\" defined twice");
            const std::string path = findFile(b, b.tokens[2].text);
            std::string bytes;
            if (!readWholeFile(path, bytes)) fail(b.number, "cannot read \"" + path + "\"");
            // Only the header is checked: at least 12 bytes, with "RIFF" at offset 0 and "WAVE" at
            // offset 8. The whole file is then stored unchanged.
            if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
                fail(b.number, "\"" + b.tokens[2].text + "\" is not a RIFF WAVE file");
            // Sound indices follow the order of the sound lines in this record.
            soundLabels_[label] = static_cast<uint32_t>(r.waves.size());
            r.waves.emplace_back(bytes.begin(), bytes.end());
        }
        out_.file.records.push_back(std::move(r));
    }

    // --- figures --------------------------------------------------------------

    PathData path() {
        PathData p;
        while (const Line* line = inBlock()) {
            const Line& l = *line;
            // The role of the next point comes from isAnchorPoint on the number of points read so
            // far. That role decides which of anchor or handle is accepted.
            const bool anchorRole = isAnchorPoint(p.points.size());
            PathPoint pt;
            if (is(l, "anchor")) {
                if (!anchorRole) fail(l.number, "expected a handle here: a path runs anchor, then handle, handle, anchor ...");
                if (l.tokens.size() != 5) fail(l.number, "missing field: expected \"anchor X Y TYPE VALUE\"");
                // The type is a word from kAnchorTypeWords or a plain number from 0 to 255.
                int type = wordCode(l.tokens[3].text, kAnchorTypeWords);
                if (type < 0) type = u8(l, 3, "anchor type (auto, straight, given, given3 or 0 .. 255)");
                pt.anchorType = static_cast<uint8_t>(type);
                pt.value = real(l, 4, "point value");
            } else if (is(l, "handle")) {
                if (anchorRole) fail(l.number, "expected an anchor here: a path runs anchor, then handle, handle, anchor ...");
                if (l.tokens.size() != 4) fail(l.number, "missing field: expected \"handle X Y VALUE\"");
                pt.value = real(l, 3, "point value");
            } else {
                fail(l.number, "unknown line \"" + l.tokens[0].text + "\" in a path (expected anchor, handle or end)");
            }
            // x and y come after the kind check, so an unknown line fails before its coordinates
            // are parsed.
            pt.x = u32(l, 1, "x");
            pt.y = u32(l, 2, "y");
            p.points.push_back(pt);
        }
        return p;
    }

    void figure(const Line& l) {
        // Exactly four tokens. The block lines after it may come in any order.
        if (l.tokens.size() != 4) fail(l.number, "missing field: expected \"figure NAME WIDTH HEIGHT\"");
        FigureRecord f;
        f.name = name(l, 1, "figure name");
        f.width = u32(l, 2, "figure width");
        f.height = u32(l, 3, "figure height");
        // Both label maps belong to this figure alone. Path labels index f.paths, and state labels
        // index f.states.
        std::map<std::string, uint32_t> pathLabels, stateLabels;
        std::vector<PendingConnection> pendingConnections;
        std::vector<PendingState> pendingStates;
        // Keeps each animation state's own line so that slot warnings point at it.
        std::vector<std::pair<size_t, int>> animationLines;  // state index, line of each animation state
        Ref initial;
        bool haveInitial = false;
        while (const Line* line = inBlock()) {
            const Line& b = *line;
            const std::string& w = b.tokens[0].text;
            if (b.tokens[0].quoted) fail(b.number, "unknown line \"" + w + "\" in a figure");
            if (w == "var") {
                variableLine(b, f.variables);
            } else if (w == "textures") {
                needCount(b, 2, "textures SET");
                // Resolved immediately against the textures record seen last.
                f.textureSet = resolve(ref(b, b.tokens[1]), setLabels_, "texture set");
            } else if (w == "layer") {
                needCount(b, 2, "layer N");
                f.layer = u32(b, 1, "layer");
            } else if (w == "reserved") {
                if (b.tokens.size() != 5) fail(b.number, "missing field: expected \"reserved B0 B1 B2 B3\"");
                // Exactly four bytes, each from 0 to 255, written into f.reserved in order.
                for (int i = 0; i < 4; ++i) f.reserved[i] = u8(b, 1 + i, "reserved byte");
            } else if (w == "path") {
                needCount(b, 2, "path LABEL");
                const std::string label = b.tokens[1].text;
                if (pathLabels.count(label)) fail(b.number, "path \"" + label + "\" defined twice");
                pathLabels[label] = static_cast<uint32_t>(f.paths.size());
                f.paths.push_back(path());
            } else if (w == "box") {
                if (b.tokens.size() < 5) fail(b.number, "missing field: expected \"box LEFT TOP RIGHT BOTTOM\"");
                Box box;
                box.left = i32(b, 1, "left");
                box.top = i32(b, 2, "top");
                box.right = i32(b, 3, "right");
                box.bottom = i32(b, 4, "bottom");
                const auto a = attributes(b, 5, {"unused"});
                box.unused = static_cast<uint8_t>(attrInteger(b, a, "unused", 0, 255, 0));
                f.boxes.push_back(box);
            } else if (w == "initial") {
                needCount(b, 2, "initial STATE");
                initial = ref(b, b.tokens[1]);
                haveInitial = true;
            } else if (w == "state") {
                state(b, f, stateLabels, pendingStates);
                // Kind 1 is the "animation" state, whose slots checkFigure verifies.
                if (f.states.back().kind == 1) animationLines.emplace_back(f.states.size() - 1, b.number);
            } else if (w == "->") {
                // A connection always belongs to the most recently defined state.
                if (f.states.empty()) fail(b.number, "a connection must follow the state it leaves");
                connection(b, f, pendingConnections);
            } else {
                fail(b.number, "unknown line \"" + w + "\" in a figure");
            }
        }
        // Reported at the figure's opening line, since the block itself is already consumed.
        if (f.states.empty()) fail(l.number, "figure \"" + l.tokens[1].text + "\" has no state");
        // Resolution waits until here so that move states and connections may name paths and
        // states defined further down the figure.
        for (const PendingState& p : pendingStates) {
            StateData& s = f.states[p.state];
            s.b = resolve(p.path, pathLabels, "path");
        }
        for (const PendingConnection& c : pendingConnections)
            f.states[c.state].connections[c.position].target = resolve(c.target, stateLabels, "state");
        // With no "initial" line, the figure starts in state 0.
        f.initialState = haveInitial ? resolve(initial, stateLabels, "state") : 0;
        checkFigure(l, f, animationLines);
        out_.file.records.push_back(std::move(f));
    }

    // Emits warnings only. Numeric references skip label checks, so indices can point past the
    // figure's lists and are checked here.
    void checkFigure(const Line& l, const FigureRecord& f, const std::vector<std::pair<size_t, int>>& animations) {
        for (const char* needed : {"x", "y", "collide"}) {
            bool found = false;
            for (const Variable& v : f.variables) found = found || v.name == needed;
            if (!found) warn(l.number, std::string("figure has no variable \"") + needed + "\"");
        }
        if (f.layer > 9) warn(l.number, "layer " + std::to_string(f.layer) + " is not one of the layers 0 .. 9");
        if (f.initialState >= f.states.size()) warn(l.number, "the initial state is not one of the figure's states");
        for (size_t i = 0; i < f.states.size(); ++i) {
            const StateData& s = f.states[i];
            for (const ConnectionData& c : s.connections)
                if (c.target >= f.states.size())
                    warn(l.number, "state " + std::to_string(i) + " connects to state " + std::to_string(c.target) + ", which does not exist");
            // Compared with the number of sounds in the latest sounds record, one label per sound.
            if (s.kind == 2 && s.a >= soundLabels_.size())  // one label per sound of the last record
                warn(l.number, "state " + std::to_string(i) + " plays sound " + std::to_string(s.a) + ", which does not exist");
            if (s.isPathMotion() && s.b >= f.paths.size())
                warn(l.number, "state " + std::to_string(i) + " follows path " + std::to_string(s.b) + ", which does not exist");
        }
        if (animations.empty()) return;
        if (f.textureSet >= setSlots_.size()) {
            warn(l.number, "texture set " + std::to_string(f.textureSet) + " does not exist, but the figure has animations");
            return;
        }
        const std::set<uint32_t>& slots = setSlots_[f.textureSet];
        for (const auto& [index, line] : animations) {
            const StateData& s = f.states[index];
            // Walks the inclusive slot range in either order. For example, a=5 and b=3 check slots
            // 3, 4 and 5. The walk stops at slot 999, and only the first missing slot is reported
            // for each animation.
            for (uint32_t k = std::min(s.a, s.b); k <= std::max(s.a, s.b) && k < 1000; ++k) {
                if (!slots.count(k)) {
                    warn(line, "slot " + std::to_string(k) + " of the animation has no frame in the figure's texture set");
                    break;
                }
            }
            // A range that reaches 1000 or beyond gets this separate warning.
            if (std::max(s.a, s.b) >= 1000) warn(line, "the animation runs past the 1000 slots of a set");
        }
    }

    void state(const Line& l, FigureRecord& f, std::map<std::string, uint32_t>& labels, std::vector<PendingState>& pending) {
        needCount(l, 3, "state LABEL KIND ...");
        const std::string label = l.tokens[1].text;
        if (labels.count(label)) fail(l.number, "state \"" + label + "\" defined twice");
        // The label maps to the index the state will have once it is pushed at the end.
        labels[label] = static_cast<uint32_t>(f.states.size());
        StateData s;
        const std::string kind = l.tokens[2].text;
        if (kind == "empty") {
            // Kinds map to codes: empty 0, animation 1, sound 2, pass 3, set and move both 4,
            // action 5.
            s.kind = 0;
            attributes(l, 3, {});
        } else if (kind == "animation") {
            if (l.tokens.size() < 5) fail(l.number, "missing field: expected \"state LABEL animation FIRST LAST\"");
            s.kind = 1;
            s.a = u32(l, 3, "first frame");
            s.b = u32(l, 4, "last frame");
            attributes(l, 5, {});
        } else if (kind == "sound") {
            if (l.tokens.size() < 4) fail(l.number, "missing field: expected \"state LABEL sound SOUND\"");
            s.kind = 2;
            s.a = resolve(ref(l, l.tokens[3]), soundLabels_, "sound");
            attributes(l, 4, {});
        } else if (kind == "pass") {
            s.kind = 3;
            const auto a = attributes(l, 3, {"word"});
            // The optional word defaults to 0.
            s.a = static_cast<uint32_t>(attrInteger(l, a, "word", 0, 0xFFFFFFFFll, 0));
        } else if (kind == "set") {
            if (l.tokens.size() < 5) fail(l.number, "missing field: expected \"state LABEL set VARIABLE VALUE\"");
            s.kind = 4;
            s.name = name(l, 3, "variable name");
            s.value = real(l, 4, "value");
            const auto a = attributes(l, 5, {"mode", "path", "unused"});
            // set and move share kind 4 and differ only by mode. The error message requires a
            // set's mode to have 2 in its low byte, and the default 2 satisfies that.
            s.a = static_cast<uint32_t>(attrInteger(l, a, "mode", 0, 0xFFFFFFFFll, 2));
            if (!s.isAssignment()) fail(l.number, "a set state's mode must have 2 in its low byte");
            // In a set state, the path is a plain number, not a resolved label.
            s.b = static_cast<uint32_t>(attrInteger(l, a, "path", 0, 0xFFFFFFFFll, 0));
            s.unused = static_cast<uint8_t>(attrInteger(l, a, "unused", 0, 255, 0));
        } else if (kind == "move") {
            if (l.tokens.size() < 4) fail(l.number, "missing field: expected \"state LABEL move PATH\"");
            s.kind = 4;
            PendingState p;
            // The index this state will get when it is pushed below.
            p.state = f.states.size();
            p.path = ref(l, l.tokens[3]);
            pending.push_back(p);
            const auto a = attributes(l, 4, {"mode", "var", "value", "unused"});
            s.a = static_cast<uint32_t>(attrInteger(l, a, "mode", 0, 0xFFFFFFFFll, 0));
            // The default mode 0 passes this check.
            if (s.isAssignment()) fail(l.number, "a move state's mode must not have 2 in its low byte (that is a set state)");
            if (a.count("var")) {
                std::vector<Token> toks;
                std::string err;
                // The value is tokenized again so a quoted name inside var= is read like any other
                // token. It must be exactly one token.
                if (!tokenizeLine(a.at("var"), toks, err) || toks.size() != 1) fail(l.number, "bad var attribute");
                s.name = nameOf(l, toks[0], "variable name");
            }
            s.value = attrReal(l, a, "value", 0.0f);
            s.unused = static_cast<uint8_t>(attrInteger(l, a, "unused", 0, 255, 0));
        } else if (kind == "action") {
            if (l.tokens.size() < 4) fail(l.number, "missing field: expected \"state LABEL action NAME\"");
            s.kind = 5;
            s.name = name(l, 3, "action name");
            attributes(l, 4, {});
        } else {
            fail(l.number, "unknown state kind \"" + kind + "\" (empty, animation, sound, pass, set, move or action)");
        }
        f.states.push_back(std::move(s));
    }

    // An operator's code: its word, or "?N" for a code without one.
    static int operatorCode(const std::string& t) {
        // Accepts an operator word, or "?N" with N from 0 to 255. For example, "?7" gives 7, while
        // "?" alone or "?300" gives -1.
        const int code = wordCode(t, kOperatorWords);
        if (code >= 0) return code;
        if (t.size() > 1 && t[0] == '?') {
            int64_t v;
            if (parseInteger(t.substr(1), 0, 255, v)) return static_cast<int>(v);
        }
        return -1;
    }

    // -> TARGET [kind=N] [value=N] [chance N] [when CONDITIONS | never]
    void connection(const Line& l, FigureRecord& f, std::vector<PendingConnection>& pending) {
        needCount(l, 2, "-> STATE");
        ConnectionData c;
        PendingConnection p;
        // Points at the current last state and the slot this connection will take in it.
        // Resolution later writes the target into exactly that slot.
        p.state = f.states.size() - 1;
        p.position = f.states.back().connections.size();
        p.target = ref(l, l.tokens[1]);
        size_t i = 2;
        std::map<std::string, std::string> attrs;
        // Leading key=value tokens are collected, except those that are operator words. Unlike
        // attributes(), a repeated key here keeps its last value.
        while (i < l.tokens.size() && !l.tokens[i].quoted && l.tokens[i].text.find('=') != std::string::npos &&
               operatorCode(l.tokens[i].text) < 0) {
            const std::string& t = l.tokens[i].text;
            const std::string key = t.substr(0, t.find('='));
            if (key != "kind" && key != "value") fail(l.number, "unknown attribute \"" + key + "\"");
            attrs[key] = t.substr(t.find('=') + 1);
            ++i;
        }
        int kind = 0;
        uint32_t value = 0;
        // Derived kind and value: "chance N" gives kind 1 and value N, a bare when or never gives
        // kind 2, and otherwise kind 0. For example, "-> idle chance 30 when x > 5" gives kind 1
        // and value 30 with one condition.
        if (i < l.tokens.size() && l.tokens[i].text == "chance" && !l.tokens[i].quoted) {
            kind = 1;
            value = static_cast<uint32_t>(integer(l, i + 1, 0, 255, "chance"));
            i += 2;
        }
        if (i < l.tokens.size() && !l.tokens[i].quoted && l.tokens[i].text == "never") {
            // "never" sets kind 2 with no conditions at all. It must be the last token.
            if (kind == 0) kind = 2;
            ++i;
            if (i != l.tokens.size()) fail(l.number, "nothing may follow \"never\"");
        } else if (i < l.tokens.size() && !l.tokens[i].quoted && l.tokens[i].text == "when") {
            if (kind == 0) kind = 2;
            conditions(l, i + 1, c);
            i = l.tokens.size();
        }
        if (i != l.tokens.size()) fail(l.number, "unexpected \"" + l.tokens[i].text + "\" in a connection");
        // An explicit kind= or value= overrides the derived number.
        c.kind = static_cast<uint8_t>(attrInteger(l, attrs, "kind", 0, 255, kind));
        c.value = static_cast<uint32_t>(attrInteger(l, attrs, "value", 0, 0xFFFFFFFFll, value));
        f.states.back().connections.push_back(c);
        pending.push_back(p);
    }

    void conditions(const Line& l, size_t from, ConnectionData& c) {
        // Each alternative is one group. For example, "when x > 5 and y < 2 or empty" fills group
        // 0 with two conditions and leaves group 1 empty.
        size_t group = 0;
        size_t i = from;
        if (i >= l.tokens.size()) fail(l.number, "bad condition: nothing after \"when\"");
        for (;;) {
            // Checked before each group, so a fifth alternative fails.
            if (group >= 4) fail(l.number, "bad condition: at most four alternatives joined by \"or\"");
            if (!l.tokens[i].quoted && l.tokens[i].text == "empty") {
                ++i;
            } else {
                for (;;) {
                    // Each condition takes exactly three tokens: variable name, operator and
                    // number.
                    if (i + 3 > l.tokens.size())
                        fail(l.number, "bad condition: expected \"VARIABLE OPERATOR VALUE\" after \"" +
                                           l.tokens[i - 1].text + "\"");
                    ConditionData cond;
                    cond.variable = nameOf(l, l.tokens[i], "variable name");
                    const int op = operatorCode(l.tokens[i + 1].text);
                    if (op < 0)
                        fail(l.number, "bad condition: unknown operator \"" + l.tokens[i + 1].text +
                                           "\" (==, !=, <, >, <=, >=)");
                    cond.op = static_cast<uint8_t>(op);
                    if (!parseFloat(l.tokens[i + 2].text, cond.operand))
                        fail(l.number, "bad condition: \"" + l.tokens[i + 2].text + "\" is not a number");
                    c.groups[group].push_back(cond);
                    i += 3;
                    if (i < l.tokens.size() && !l.tokens[i].quoted && l.tokens[i].text == "and") {
                        ++i;
                        if (i >= l.tokens.size()) fail(l.number, "bad condition: nothing after \"and\"");
                        continue;
                    }
                    break;
                }
            }
            ++group;
            // The line may end right after a group. Otherwise the next token must be "or".
            if (i >= l.tokens.size()) break;
            if (l.tokens[i].quoted || l.tokens[i].text != "or")
                fail(l.number, "bad condition: expected \"and\" or \"or\" before \"" + l.tokens[i].text + "\"");
            ++i;
            if (i >= l.tokens.size()) fail(l.number, "bad condition: nothing after \"or\"");
        }
    }

    // --- level geometry and placed things -------------------------------------

    void walls(const Line& l) {
        noFields(l);
        WallsRecord r;
        while (const Line* line = blockLine("wall", "walls")) {
            const Line& b = *line;
            size_t n = 1;
            while (n < b.tokens.size() && b.tokens[n].text.find('=') == std::string::npos) ++n;
            const size_t numbers = n - 1;
            // Needs at least two points and whole x,y pairs.
            if (numbers < 4 || numbers % 2) fail(b.number, "missing field: a wall is a polyline \"wall X1 Y1 X2 Y2 [X3 Y3 ...]\"");
            const auto a = attributes(b, n, {"unused"});
            const uint8_t unused = static_cast<uint8_t>(attrInteger(b, a, "unused", 0, 255, 0));
            // Consecutive points become segments sharing their ends. Six numbers, i.e. three
            // points, give two walls.
            for (size_t k = 1; k + 3 < n; k += 2) {
                Wall w;
                w.x1 = u32(b, k, "x");
                w.y1 = u32(b, k + 1, "y");
                w.x2 = u32(b, k + 2, "x");
                w.y2 = u32(b, k + 3, "y");
                w.unused = unused;
                r.walls.push_back(w);
                // One entry per wall, in the same order as all walls of all walls records, naming
                // the source line that produced it.
                out_.wallLines.push_back(fileName_ + ":" + std::to_string(b.number));
            }
        }
        out_.file.records.push_back(std::move(r));
    }

    void zones(const Line& l) {
        noFields(l);
        ZonesRecord r;
        while (const Line* line = blockLine("zone", "zones")) {
            const Line& b = *line;
            // Exactly six tokens, so attributes are not allowed.
            if (b.tokens.size() != 6) fail(b.number, "missing field: expected \"zone NAME LEFT TOP RIGHT BOTTOM\"");
            Zone z;
            z.name = name(b, 1, "zone name");
            z.left = i32(b, 2, "left");
            z.top = i32(b, 3, "top");
            z.right = i32(b, 4, "right");
            z.bottom = i32(b, 5, "bottom");
            // The check uses the encoded name against the newest header's variables. The message
            // shows the source text.
            if (!sceneVariables_.count(z.name)) warn(b.number, "zone \"" + b.tokens[1].text + "\" is not a scene variable, so nothing can count in it");
            r.zones.push_back(z);
        }
        out_.file.records.push_back(std::move(r));
    }

    // picture NAME X Y W H [attrs] / creature NAME KIND X Y W H [attrs]
    void placed(const Line& l, bool creature) {
        // Index of X: 2 for a picture, and 3 for a creature because of its extra kind field.
        const size_t base = creature ? 3 : 2;
        if (l.tokens.size() < base + 4)
            fail(l.number, creature ? "missing field: expected \"creature NAME KIND X Y WIDTH HEIGHT\""
                                    : "missing field: expected \"picture NAME X Y WIDTH HEIGHT\"");
        PlacedRecord p;
        p.name = name(l, 1, creature ? "creature name" : "picture name");
        p.creatureKind = creature ? u8(l, 2, "creature kind") : 0;
        // Kind 0 is reserved for pictures, so a creature line must give 1 .. 255.
        if (creature && p.creatureKind == 0) fail(l.number, "a creature's kind is 1 .. 255 (0 is a picture)");
        p.x = i32(l, base, "x");
        p.y = i32(l, base + 1, "y");
        p.width = i32(l, base + 2, "width");
        p.height = i32(l, base + 3, "height");
        const auto a = attributes(l, base + 4, {"angle", "layer", "tint", "textures", "mirror"});
        p.angle = attrReal(l, a, "angle", 0.0f);
        p.layer = static_cast<uint32_t>(attrInteger(l, a, "layer", 0, 0xFFFFFFFFll, 0));
        if (a.count("textures")) {
            Token t;
            t.text = a.at("textures");
            // A fresh unquoted token is used, so a number gives an index and anything else is
            // looked up as a set label.
            p.textureSet = resolve(ref(l, t), setLabels_, "texture set");
        }
        if (a.count("tint")) {
            std::istringstream s(a.at("tint"));
            std::string part;
            int64_t v[4];
            int n = 0;
            // Splits on commas and needs exactly four values from 0 to 255, e.g.
            // tint=255,128,0,255.
            while (std::getline(s, part, ',')) {
                if (n >= 4 || !parseInteger(part, 0, 255, v[n])) fail(l.number, "bad tint: expected R,G,B,A from 0 to 255");
                ++n;
            }
            if (n != 4) fail(l.number, "bad tint: expected R,G,B,A from 0 to 255");
            p.red = static_cast<uint8_t>(v[0]);
            p.green = static_cast<uint8_t>(v[1]);
            p.blue = static_cast<uint8_t>(v[2]);
            p.alpha = static_cast<uint8_t>(v[3]);
        }
        if (a.count("mirror")) {
            const int code = wordCode(a.at("mirror"), kMirrorWords);
            // A word from kMirrorWords, or otherwise a number from 0 to 255.
            p.mirror = static_cast<uint8_t>(code >= 0 ? code : attrInteger(l, a, "mirror", 0, 255, 0));
        }
        if (p.layer > 9) warn(l.number, "layer " + std::to_string(p.layer) + " is not one of the layers 0 .. 9");
        // At most one texture-set warning is emitted: missing set, more than 14 distinct slots for
        // a creature, or no slot 0 for a picture.
        if (p.textureSet >= setSlots_.size()) {
            warn(l.number, "texture set " + std::to_string(p.textureSet) + " does not exist");
        } else if (creature && setSlots_[p.textureSet].size() > 14) {
            warn(l.number, "a creature uses at most 14 frames; its texture set has " + std::to_string(setSlots_[p.textureSet].size()));
        } else if (!creature && !setSlots_[p.textureSet].count(0)) {
            warn(l.number, "the picture's texture set has no frame in slot 0");
        }
        if (creature && (p.name.empty() || p.name[0] < '0' || p.name[0] > '9'))
            warn(l.number, "a creature's name starts with the digit of its level part");
        out_.file.records.push_back(std::move(p));
    }

    void raw(const Line& l) {
        noFields(l);
        RawRecord r;
        // Every line up to "end" is hex, and all bytes go into a single record in source order.
        while (const Line* line = inBlock()) {
            const Line& b = *line;
            const std::string bytes = hexBytes(b, 0);
            r.bytes.insert(r.bytes.end(), bytes.begin(), bytes.end());
        }
        out_.file.records.push_back(std::move(r));
    }
};

}  // namespace

// fileName appears in every message, and its folder is searched first for frame and sound files.
CompiledScene compileSource(const std::string& text, const std::string& fileName, const std::vector<std::string>& searchDirs) {
    Compiler c(text, fileName, searchDirs);
    return c.run();
}

CompiledScene compileSourceFile(const std::string& path, const std::vector<std::string>& searchDirs) {
    std::string text;
    if (!readWholeFile(path, text)) throw SourceError(path, 0, "cannot read the source file");
    return compileSource(text, path, searchDirs);
}

std::vector<uint8_t> sceneBytes(const CompiledScene& scene) {
    // A packed scene uses the level from its format line, 6 when none was given.
    return scene.form.packed ? writePacked(scene.file, scene.form.level) : writePlain(scene.file);
}

}  // namespace scenec
