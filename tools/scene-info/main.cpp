// scene-info: loads a scene file exactly as the game does (textures and
// sounds are counted, not uploaded) and prints what it holds as JSON.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/scene/scene.h"
#include "platform/text/codepage.h"

namespace {

// The exit statuses listed here are the ones main returns: 0 after printing, 1 when the scene load
// refuses the file, 2 for argument errors, and 3 for a missing sample figure or path.
const char* kHelp =
    "usage: scene-info FILE [--sample FIGURE:PATH:T]\n"
    "\n"
    "Loads a scene file (plain or packed) as the game does, counting textures and\n"
    "sounds instead of creating them, and prints one JSON object on standard output.\n"
    "Exit status: 0 when the file loads, 1 when it is refused (the reason goes to\n"
    "standard error as a \"[msgbox] ERROR: ...\" line), 2 for bad arguments, 3 when\n"
    "the figure or path of --sample does not exist.\n"
    "\n"
    "--sample FIGURE:PATH:T  also prints the position and speed of path number PATH\n"
    "                        of the first figure named FIGURE at parameter T.\n"
    "\n"
    "JSON members (names are UTF-8; numbers that are not finite print as null):\n"
    "  name, width, height       scene header\n"
    "  variables                 [{name, value}] scene variables in creation order\n"
    "  textureSets               [{frameCount, width, height, filledSlots: [slot]}]\n"
    "  textureCount, soundCount  textures created, sounds created\n"
    "  figures                   [{name, width, height, layer, textureSet, opacity,\n"
    "                              jumper, variables: [{name, value}],\n"
    "                              boxes: [{left, top, right, bottom}] (centre-relative),\n"
    "                              initialState, states: [state], paths: [path]}]\n"
    "    state                   {kind: \"empty\"|\"animation\"|\"sound\"|\"pass\"|\"motion\"|\n"
    "                              \"assign\"|\"action\", kindNumber, payload by kind:\n"
    "                              animation {firstFrame, lastFrame, frames: [id]},\n"
    "                              sound {sound}, pass {unused},\n"
    "                              motion/assign {mode, path, variable, value},\n"
    "                              action {action, bound}; connections: [connection]}\n"
    "    connection              {target, kind, value, chance, groups: [[{variable, op,\n"
    "                              operand}] x 4]}\n"
    "    path                    {segments: [{a, c1, c2, b: [x, y], startType, endType,\n"
    "                              values: [v0, v1, v2, v3]}]} with completed control points\n"
    "  walls                     [[x1, y1, x2, y2]]\n"
    "  zones                     [{name, left, top, right, bottom}]\n"
    "  pictures                  [{name, layer, corners: [[x, y] x 4], mirror,\n"
    "                              tint: [r, g, b, a], textureSet, texture}] by layer\n"
    "  creatures                 [{kind, name, part, x, y, width, height, angle,\n"
    "                              frameCount}] in load order\n"
    "  hero, endFlag             figure name or null\n"
    "  checkpoints               [[x, y] x 10]\n"
    "  items                     [figure name] in load order\n"
    "  sample                    (with --sample) {figure, path, t, position: [x, y], speed}\n";

// A JSON writer that places the commas itself: every value or key after the
// first one inside an object or array is preceded by one.
class Json {
public:
    // The whole document is built here and printed only at the end of main, so an early exit
    // leaves standard output empty.
    std::string out;

    // The separator comes before the bracket, so a nested object or array counts as one value of
    // its parent; the pushed true marks the new level as having no member yet.
    void open(char bracket) {
        separator();
        out += bracket;
        first_.push_back(true);
    }
    // No separator goes before a closing bracket; popping returns to the parent level, whose flag
    // is already false because the opening wrote into it.
    void close(char bracket) {
        out += bracket;
        if (!first_.empty()) first_.pop_back();
    }
    // The key text is copied without escaping, which holds for the literal names this file passes.
    void key(const char* k) {
        separator();
        out += '"';
        out += k;
        out += "\":";
        // Makes the next value's separator write nothing, so no comma falls between a key and its
        // value.
        afterKey_ = true;
    }
    void str(const std::string& codePageText) {
        separator();
        // Scene texts are held in Windows-1250 and become UTF-8 first, so the escaping below works
        // on UTF-8 bytes; bytes of 0x80 and above pass through unchanged.
        const std::string utf8 = platform::codePageToUtf8(codePageText, 1250);
        out += '"';
        for (unsigned char c : utf8) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        char buf[8];
                        std::snprintf(buf, sizeof(buf), "\\u%04x", c);
                        out += buf;
                    } else {
                        out += static_cast<char>(c);
                    }
            }
        }
        out += '"';
    }
    // Numbers go through appendNumber, so NaN and infinities print as null.
    void num(double v) {
        separator();
        appendNumber(v);
    }
    void integer(long long v) {
        separator();
        out += std::to_string(v);
    }
    void boolean(bool v) {
        separator();
        out += v ? "true" : "false";
    }
    void null() {
        separator();
        out += "null";
    }
    // Writes [x,y] as a single value without opening a level of its own; either coordinate may
    // still print as null.
    void point(const game::Vec2& p) {
        separator();
        out += '[';
        appendNumber(p.x);
        out += ',';
        appendNumber(p.y);
        out += ']';
    }

private:
    // Three cases: right after a key nothing is written; at top level, with no open container,
    // nothing either; otherwise a comma precedes every value but the first of its container. For
    // {"a":1,"b":2}, key a finds first true and writes none, 1 follows the key, and key b finds
    // false and writes the comma.
    void separator() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty()) return;
        if (!first_.back()) out += ',';
        first_.back() = false;
    }
    void appendNumber(double v) {
        if (!std::isfinite(v)) {
            out += "null";
            return;
        }
        char buf[32];
        // %.9g gives nine significant digits, enough to read a float back exactly: 0.1f, held as
        // about 0.10000000149, prints as 0.100000001, while 0.5 prints as 0.5.
        std::snprintf(buf, sizeof(buf), "%.9g", v);
        out += buf;
    }

    std::vector<bool> first_;  // per open object or array: nothing written in it yet
    bool afterKey_ = false;    // the next value belongs to the key just written
};

// Writes the table as an array of {name, value} in the order entriesInOrder gives, which the help
// text calls creation order.
void variables(Json& j, const game::VariableTable& table) {
    j.open('[');
    for (const auto* e : table.entriesInOrder()) {
        j.open('{');
        j.key("name");
        j.str(e->name);
        j.key("value");
        j.num(e->value);
        j.close('}');
    }
    j.close(']');
}

// Motion states have two names: the assign mode is reported as "assign" and any other mode as
// "motion", while kindNumber still shows the shared kind value.
const char* kindName(const game::FigureState& s) {
    switch (s.kind()) {
        case game::StateKind::Empty: return "empty";
        case game::StateKind::Animation: return "animation";
        case game::StateKind::Sound: return "sound";
        case game::StateKind::PassThrough: return "pass";
        case game::StateKind::Motion:
            return static_cast<const game::MotionState&>(s).mode == game::MotionState::kModeAssign ? "assign"
                                                                                                  : "motion";
        case game::StateKind::ScriptAction: return "action";
    }
    // Reached only for a kind value outside the listed enumerators.
    return "unknown";
}

// Every state object has kind and kindNumber, then the members of its kind, then connections; an
// Empty state has only the shared members.
void state(Json& j, const game::FigureState& s) {
    j.open('{');
    j.key("kind");
    j.str(kindName(s));
    j.key("kindNumber");
    j.integer(static_cast<int>(s.kind()));
    switch (s.kind()) {
        case game::StateKind::Animation: {
            const auto& a = static_cast<const game::AnimationState&>(s);
            j.key("firstFrame");
            j.integer(a.firstFrame);
            j.key("lastFrame");
            j.integer(a.lastFrame);
            j.key("frames");
            j.open('[');
            for (size_t i = 0; i < a.frameCount(); ++i) {
                j.integer(a.frame(i));
            }
            j.close(']');
            break;
        }
        case game::StateKind::Sound:
            j.key("sound");
            j.integer(static_cast<const game::SoundState&>(s).soundIndex);
            break;
        case game::StateKind::PassThrough:
            j.key("unused");
            j.integer(static_cast<const game::PassThroughState&>(s).unused);
            break;
        case game::StateKind::Motion: {
            const auto& m = static_cast<const game::MotionState&>(s);
            j.key("mode");
            j.integer(m.mode);
            j.key("path");
            j.integer(m.path);
            j.key("variable");
            j.str(m.variable);
            j.key("value");
            j.num(m.value);
            break;
        }
        case game::StateKind::ScriptAction: {
            const auto& a = static_cast<const game::ScriptActionState&>(s);
            j.key("action");
            j.str(a.actionName);
            j.key("bound");
            // bound tells whether an action is attached, tested through the member's conversion to
            // bool.
            j.boolean(static_cast<bool>(a.action));
            break;
        }
        case game::StateKind::Empty: break;
    }
    j.key("connections");
    j.open('[');
    // A state without a connection list still gets an empty connections array.
    if (s.connections) {
        for (const auto& c : s.connections->connections) {
            j.open('{');
            j.key("target");
            j.integer(c.target);
            j.key("kind");
            j.integer(c.kind);
            j.key("value");
            j.integer(c.value);
            j.key("chance");
            j.integer(c.chance);
            j.key("groups");
            j.open('[');
            // groups is an array of arrays: one inner array per group, each holding its conditions
            // as {variable, op, operand}.
            for (size_t g = 0; g < c.groups.size(); ++g) {
                j.open('[');
                for (size_t k = 0; k < c.groups[g].size(); ++k) {
                    const auto& cond = c.groups[g][k];
                    j.open('{');
                    j.key("variable");
                    j.str(std::string(cond.variable));
                    j.key("op");
                    j.integer(cond.op);
                    j.key("operand");
                    j.num(cond.operand);
                    j.close('}');
                }
                j.close(']');
            }
            j.close(']');
            j.close('}');
        }
    }
    j.close(']');
    j.close('}');
}

// Each segment prints its endpoints a and b, its two control points, its start and end types, and
// its four values v0 to v3 in order.
void path(Json& j, const game::MotionPath& p) {
    j.open('{');
    j.key("segments");
    j.open('[');
    for (const auto& s : p.segments()) {
        j.open('{');
        j.key("a");
        j.point(s.a);
        j.key("c1");
        j.point(s.c1);
        j.key("c2");
        j.point(s.c2);
        j.key("b");
        j.point(s.b);
        j.key("startType");
        j.integer(s.startType);
        j.key("endType");
        j.integer(s.endType);
        j.key("values");
        j.open('[');
        j.num(s.v0);
        j.num(s.v1);
        j.num(s.v2);
        j.num(s.v3);
        j.close(']');
        j.close('}');
    }
    j.close(']');
    j.close('}');
}

// The figure's own fields come first, then its variables, boxes, initial state index, states and
// paths, each state and path written through the functions above.
void figure(Json& j, const game::Figure& f) {
    j.open('{');
    j.key("name");
    j.str(f.name);
    j.key("width");
    j.integer(f.width);
    j.key("height");
    j.integer(f.height);
    j.key("layer");
    j.integer(f.layer);
    j.key("textureSet");
    j.integer(f.textureSet);
    j.key("opacity");
    j.num(f.opacity);
    j.key("jumper");
    j.boolean(f.jumper);
    j.key("variables");
    variables(j, f.variables);
    j.key("boxes");
    j.open('[');
    // Each box is a pair of points, first the left-top and second the right-bottom corner,
    // relative to the figure's centre as the help text states.
    for (size_t i = 0; i < f.localBoxes.size(); ++i) {
        const auto& b = f.localBoxes[i];
        j.open('{');
        j.key("left");
        j.num(b.first.x);
        j.key("top");
        j.num(b.first.y);
        j.key("right");
        j.num(b.second.x);
        j.key("bottom");
        j.num(b.second.y);
        j.close('}');
    }
    j.close(']');
    j.key("initialState");
    j.integer(f.initialStateIndex);
    j.key("states");
    j.open('[');
    for (size_t i = 0; i < f.states.size(); ++i) {
        state(j, *f.states[i]);
    }
    j.close(']');
    j.key("paths");
    j.open('[');
    for (size_t i = 0; i < f.paths.size(); ++i) {
        path(j, f.paths[i]);
    }
    j.close(']');
    j.close('}');
}

// Leaves the outermost object open: main may add the sample member and then writes the closing
// brace, so the two must stay paired.
void sceneJson(Json& j, const game::Scene& s, const game::CountingSceneResources& res) {
    j.open('{');
    j.key("name");
    j.str(s.name);
    j.key("width");
    j.integer(s.width);
    j.key("height");
    j.integer(s.height);
    j.key("variables");
    variables(j, s.variables);
    j.key("textureSets");
    j.open('[');
    // filledSlots lists only the slots present in t.filled, not every frame of the set.
    for (size_t i = 0; i < s.textureSets().size(); ++i) {
        const auto& t = s.textureSets()[i];
        j.open('{');
        j.key("frameCount");
        j.integer(t.frameCount);
        j.key("width");
        j.integer(t.width);
        j.key("height");
        j.integer(t.height);
        j.key("filledSlots");
        j.open('[');
        for (const game::TextureSlot& filled : t.filled) j.integer(static_cast<long long>(filled.slot));
        j.close(']');
        j.close('}');
    }
    j.close(']');
    // textureCount comes from the counting resources, while soundCount comes from the scene's own
    // list of sounds.
    j.key("textureCount");
    j.integer(res.texturesCreated());
    j.key("soundCount");
    j.integer(static_cast<long long>(s.sounds().size()));
    j.key("figures");
    j.open('[');
    for (size_t i = 0; i < s.figures.size(); ++i) {
        figure(j, *s.figures[i]);
    }
    j.close(']');
    j.key("walls");
    j.open('[');
    for (size_t i = 0; i < s.wallSegments.size(); ++i) {
        const auto& w = s.wallSegments[i];
        j.open('[');
        j.num(w.a.x);
        j.num(w.a.y);
        j.num(w.b.x);
        j.num(w.b.y);
        j.close(']');
    }
    j.close(']');
    j.key("zones");
    j.open('[');
    for (size_t i = 0; i < s.triggerZones.size(); ++i) {
        const auto& z = s.triggerZones[i];
        j.open('{');
        j.key("name");
        j.str(z.name);
        j.key("left");
        j.integer(z.left);
        j.key("top");
        j.integer(z.top);
        j.key("right");
        j.integer(z.right);
        j.key("bottom");
        j.integer(z.bottom);
        j.close('}');
    }
    j.close(']');
    j.key("pictures");
    j.open('[');
    // Pictures are flattened into one array, layer by layer in the order pictureLayers holds them.
    for (const auto& layer : s.pictureLayers) {
        for (const auto& p : layer) {
            j.open('{');
            j.key("name");
            j.str(p.name);
            j.key("layer");
            j.integer(p.layer);
            j.key("corners");
            j.open('[');
            for (int c = 0; c < 4; ++c) {
                j.point(p.corners[c]);
            }
            j.close(']');
            j.key("mirror");
            j.integer(p.mirror);
            j.key("tint");
            j.open('[');
            j.num(p.red);
            j.num(p.green);
            j.num(p.blue);
            j.num(p.alpha);
            j.close(']');
            j.key("textureSet");
            j.integer(p.textureSet);
            j.key("texture");
            j.integer(p.texture);
            j.close('}');
        }
    }
    j.close(']');
    j.key("creatures");
    j.open('[');
    for (size_t i = 0; i < s.creatures.size(); ++i) {
        const auto& c = *s.creatures[i];
        j.open('{');
        j.key("kind");
        j.integer(c.kind);
        j.key("name");
        j.str(c.name);
        j.key("part");
        j.integer(c.part);
        j.key("x");
        j.num(c.x);
        j.key("y");
        j.num(c.y);
        j.key("width");
        j.integer(c.width);
        j.key("height");
        j.integer(c.height);
        j.key("angle");
        j.num(c.drawnAngle);
        j.key("frameCount");
        j.integer(c.frameCount);
        j.close('}');
    }
    j.close(']');
    j.key("hero");
    // hero and endFlag print a figure name, or null when the scene has none.
    if (s.hero) j.str(s.hero->name); else j.null();
    j.key("endFlag");
    if (s.endFlag) j.str(s.endFlag->name); else j.null();
    j.key("checkpoints");
    j.open('[');
    for (size_t i = 0; i < s.checkpoints.size(); ++i) {
        j.point(s.checkpoints[i]);
    }
    j.close(']');
    j.key("items");
    j.open('[');
    for (size_t i = 0; i < s.items.size(); ++i) {
        j.str(s.items[i]->name);
    }
    j.close(']');
}

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    std::string sample;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A help flag anywhere prints help on standard output and exits 0, even after other
        // arguments.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        // A trailing --sample with no value falls to the last branch, because it starts with '-',
        // and exits 2.
        if (arg == "--sample" && i + 1 < argc) {
            sample = argv[++i];
        } else if (file.empty() && !arg.empty() && arg[0] != '-') {
            file = arg;
        } else {
            // A second file name, an empty argument or an unknown option is refused with exit 2.
            std::fputs(kHelp, stderr);
            return 2;
        }
    }
    // Giving only --sample, with no file, is also an argument error.
    if (file.empty()) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    std::string sampleFigure;
    unsigned long samplePath = 0;
    double sampleT = 0.0;
    if (!sample.empty()) {
        // FIGURE may itself contain ':'; PATH and T are the last two fields.
        const size_t lastColon = sample.rfind(':');
        // A colon at position 0 leaves no room for another colon before it; testing for it also
        // keeps lastColon - 1 from wrapping. For "Door:A:2:0.5", midColon is the colon before 2,
        // so the figure is "Door:A", the path 2 and t 0.5.
        const size_t midColon = lastColon == std::string::npos || lastColon == 0
                                    ? std::string::npos
                                    : sample.rfind(':', lastColon - 1);
        char* end = nullptr;
        if (midColon == std::string::npos) {
            std::fputs("scene-info: --sample needs FIGURE:PATH:T\n", stderr);
            return 2;
        }
        const std::string pathText = sample.substr(midColon + 1, lastColon - midColon - 1);
        const std::string tText = sample.substr(lastColon + 1);
        samplePath = std::strtoul(pathText.c_str(), &end, 10);
        // The whole path text must be consumed, so "2x" or an empty field is refused.
        const bool pathOk = !pathText.empty() && *end == '\0';
        sampleT = std::strtod(tText.c_str(), &end);
        if (!pathOk || tText.empty() || *end != '\0') {
            std::fputs("scene-info: --sample needs FIGURE:PATH:T\n", stderr);
            return 2;
        }
        // The figure name is converted from the UTF-8 command line to Windows-1250 so that it
        // compares with scene names as they are stored; str converts it back on output.
        sampleFigure = platform::utf8ToCodePage(sample.substr(0, midColon), 1250);
    }

    // A command-line tool must never wait on a box: failures go to stderr.
    setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    game::CountingSceneResources resources;
    game::Scene scene;
    // Exit status 1 is the refused case from the help text, whose reason the loader reports on
    // standard error.
    if (!scene.load(file, resources)) return 1;

    Json j;
    sceneJson(j, scene, resources);
    if (!sample.empty()) {
        // findFigure yields the first figure of that name or nothing; the check covers both an
        // unknown name and a path number past the figure's list.
        auto fig = scene.findFigure(sampleFigure);
        if (!fig || samplePath >= fig->paths.size()) {
            // The message leaves out the figure name, and exit 3 comes before anything reaches
            // standard output.
            std::fprintf(stderr, "scene-info: no path %lu in a figure of that name\n", samplePath);
            return 3;
        }
        game::MotionPath& p = fig->paths[samplePath];
        // T is narrowed to float before sampling, and the printed t is that float: 0.1 appears as
        // 0.100000001.
        const float t = static_cast<float>(sampleT);
        const game::Vec2 at = p.position(t);
        const float speed = p.speed(t);
        // The sample member is added to the still-open top-level object after items.
        j.key("sample");
        j.open('{');
        j.key("figure");
        j.str(fig->name);
        j.key("path");
        j.integer(static_cast<long long>(samplePath));
        j.key("t");
        j.num(t);
        j.key("position");
        j.point(at);
        j.key("speed");
        j.num(speed);
        j.close('}');
    }
    // Closes the object that sceneJson opened, with or without a sample.
    j.close('}');
    j.out += '\n';
    std::fputs(j.out.c_str(), stdout);
    return 0;
}
