// scene-info: loads a scene file exactly as the game does (textures and
// sounds are counted, not uploaded) and prints what it holds as JSON.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/scene/scene.h"
#include "platform/text/codepage.h"

namespace {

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

class Json {
public:
    std::string out;

    void raw(const std::string& s) { out += s; }
    void str(const std::string& codePageText) {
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
    void num(double v) {
        if (!std::isfinite(v)) {
            out += "null";
            return;
        }
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%.9g", v);
        out += buf;
    }
    void integer(long long v) { out += std::to_string(v); }
    void key(const char* k) {
        out += '"';
        out += k;
        out += "\":";
    }
    void point(const game::Vec2& p) {
        out += '[';
        num(p.x);
        out += ',';
        num(p.y);
        out += ']';
    }
};

void variables(Json& j, const game::VariableTable& table) {
    j.raw("[");
    bool first = true;
    for (const auto* e : table.entriesInOrder()) {
        if (!first) j.raw(",");
        first = false;
        j.raw("{");
        j.key("name");
        j.str(e->name);
        j.raw(",");
        j.key("value");
        j.num(e->value);
        j.raw("}");
    }
    j.raw("]");
}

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
    return "unknown";
}

void state(Json& j, const game::FigureState& s) {
    j.raw("{");
    j.key("kind");
    j.str(kindName(s));
    j.raw(",");
    j.key("kindNumber");
    j.integer(static_cast<int>(s.kind()));
    switch (s.kind()) {
        case game::StateKind::Animation: {
            const auto& a = static_cast<const game::AnimationState&>(s);
            j.raw(",");
            j.key("firstFrame");
            j.integer(a.firstFrame);
            j.raw(",");
            j.key("lastFrame");
            j.integer(a.lastFrame);
            j.raw(",");
            j.key("frames");
            j.raw("[");
            for (size_t i = 0; i < a.frames.size(); ++i) {
                if (i) j.raw(",");
                j.integer(a.frames[i]);
            }
            j.raw("]");
            break;
        }
        case game::StateKind::Sound:
            j.raw(",");
            j.key("sound");
            j.integer(static_cast<const game::SoundState&>(s).soundIndex);
            break;
        case game::StateKind::PassThrough:
            j.raw(",");
            j.key("unused");
            j.integer(static_cast<const game::PassThroughState&>(s).unused);
            break;
        case game::StateKind::Motion: {
            const auto& m = static_cast<const game::MotionState&>(s);
            j.raw(",");
            j.key("mode");
            j.integer(m.mode);
            j.raw(",");
            j.key("path");
            j.integer(m.path);
            j.raw(",");
            j.key("variable");
            j.str(m.variable);
            j.raw(",");
            j.key("value");
            j.num(m.value);
            break;
        }
        case game::StateKind::ScriptAction: {
            const auto& a = static_cast<const game::ScriptActionState&>(s);
            j.raw(",");
            j.key("action");
            j.str(a.actionName);
            j.raw(",");
            j.key("bound");
            j.raw(a.action ? "true" : "false");
            break;
        }
        case game::StateKind::Empty: break;
    }
    j.raw(",");
    j.key("connections");
    j.raw("[");
    if (s.connections) {
        bool first = true;
        for (const auto& c : s.connections->connections) {
            if (!first) j.raw(",");
            first = false;
            j.raw("{");
            j.key("target");
            j.integer(c.target);
            j.raw(",");
            j.key("kind");
            j.integer(c.kind);
            j.raw(",");
            j.key("value");
            j.integer(c.value);
            j.raw(",");
            j.key("chance");
            j.integer(c.chance);
            j.raw(",");
            j.key("groups");
            j.raw("[");
            for (size_t g = 0; g < c.groups.size(); ++g) {
                if (g) j.raw(",");
                j.raw("[");
                for (size_t k = 0; k < c.groups[g].size(); ++k) {
                    const auto& cond = c.groups[g][k];
                    if (k) j.raw(",");
                    j.raw("{");
                    j.key("variable");
                    j.str(cond.variable);
                    j.raw(",");
                    j.key("op");
                    j.integer(cond.op);
                    j.raw(",");
                    j.key("operand");
                    j.num(cond.operand);
                    j.raw("}");
                }
                j.raw("]");
            }
            j.raw("]}");
        }
    }
    j.raw("]}");
}

void path(Json& j, const game::MotionPath& p) {
    j.raw("{");
    j.key("segments");
    j.raw("[");
    bool first = true;
    for (const auto& s : p.segments()) {
        if (!first) j.raw(",");
        first = false;
        j.raw("{");
        j.key("a");
        j.point(s.a);
        j.raw(",");
        j.key("c1");
        j.point(s.c1);
        j.raw(",");
        j.key("c2");
        j.point(s.c2);
        j.raw(",");
        j.key("b");
        j.point(s.b);
        j.raw(",");
        j.key("startType");
        j.integer(s.startType);
        j.raw(",");
        j.key("endType");
        j.integer(s.endType);
        j.raw(",");
        j.key("values");
        j.raw("[");
        j.num(s.v0);
        j.raw(",");
        j.num(s.v1);
        j.raw(",");
        j.num(s.v2);
        j.raw(",");
        j.num(s.v3);
        j.raw("]}");
    }
    j.raw("]}");
}

void figure(Json& j, const game::Figure& f) {
    j.raw("{");
    j.key("name");
    j.str(f.name);
    j.raw(",");
    j.key("width");
    j.integer(f.width);
    j.raw(",");
    j.key("height");
    j.integer(f.height);
    j.raw(",");
    j.key("layer");
    j.integer(f.layer);
    j.raw(",");
    j.key("textureSet");
    j.integer(f.textureSet);
    j.raw(",");
    j.key("opacity");
    j.num(f.opacity);
    j.raw(",");
    j.key("jumper");
    j.raw(f.jumper ? "true" : "false");
    j.raw(",");
    j.key("variables");
    variables(j, f.variables);
    j.raw(",");
    j.key("boxes");
    j.raw("[");
    for (size_t i = 0; i < f.localBoxes.size(); ++i) {
        if (i) j.raw(",");
        const auto& b = f.localBoxes[i];
        j.raw("{");
        j.key("left");
        j.num(b.first.x);
        j.raw(",");
        j.key("top");
        j.num(b.first.y);
        j.raw(",");
        j.key("right");
        j.num(b.second.x);
        j.raw(",");
        j.key("bottom");
        j.num(b.second.y);
        j.raw("}");
    }
    j.raw("],");
    j.key("initialState");
    j.integer(f.initialStateIndex);
    j.raw(",");
    j.key("states");
    j.raw("[");
    for (size_t i = 0; i < f.states.size(); ++i) {
        if (i) j.raw(",");
        state(j, *f.states[i]);
    }
    j.raw("],");
    j.key("paths");
    j.raw("[");
    for (size_t i = 0; i < f.paths.size(); ++i) {
        if (i) j.raw(",");
        path(j, f.paths[i]);
    }
    j.raw("]}");
}

void sceneJson(Json& j, const game::Scene& s, const game::CountingSceneResources& res) {
    j.raw("{");
    j.key("name");
    j.str(s.name);
    j.raw(",");
    j.key("width");
    j.integer(s.width);
    j.raw(",");
    j.key("height");
    j.integer(s.height);
    j.raw(",");
    j.key("variables");
    variables(j, s.variables);
    j.raw(",");
    j.key("textureSets");
    j.raw("[");
    for (size_t i = 0; i < s.textureSets().size(); ++i) {
        const auto& t = s.textureSets()[i];
        if (i) j.raw(",");
        j.raw("{");
        j.key("frameCount");
        j.integer(t.frameCount);
        j.raw(",");
        j.key("width");
        j.integer(t.width);
        j.raw(",");
        j.key("height");
        j.integer(t.height);
        j.raw(",");
        j.key("filledSlots");
        j.raw("[");
        bool first = true;
        for (size_t k = 0; k < t.slots.size(); ++k) {
            if (t.slots[k] < 0) continue;
            if (!first) j.raw(",");
            first = false;
            j.integer(static_cast<long long>(k));
        }
        j.raw("]}");
    }
    j.raw("],");
    j.key("textureCount");
    j.integer(res.texturesCreated());
    j.raw(",");
    j.key("soundCount");
    j.integer(static_cast<long long>(s.sounds().size()));
    j.raw(",");
    j.key("figures");
    j.raw("[");
    for (size_t i = 0; i < s.figures.size(); ++i) {
        if (i) j.raw(",");
        figure(j, *s.figures[i]);
    }
    j.raw("],");
    j.key("walls");
    j.raw("[");
    for (size_t i = 0; i < s.wallSegments.size(); ++i) {
        const auto& w = s.wallSegments[i];
        if (i) j.raw(",");
        j.raw("[");
        j.num(w.a.x);
        j.raw(",");
        j.num(w.a.y);
        j.raw(",");
        j.num(w.b.x);
        j.raw(",");
        j.num(w.b.y);
        j.raw("]");
    }
    j.raw("],");
    j.key("zones");
    j.raw("[");
    for (size_t i = 0; i < s.triggerZones.size(); ++i) {
        const auto& z = s.triggerZones[i];
        if (i) j.raw(",");
        j.raw("{");
        j.key("name");
        j.str(z.name);
        j.raw(",");
        j.key("left");
        j.integer(z.left);
        j.raw(",");
        j.key("top");
        j.integer(z.top);
        j.raw(",");
        j.key("right");
        j.integer(z.right);
        j.raw(",");
        j.key("bottom");
        j.integer(z.bottom);
        j.raw("}");
    }
    j.raw("],");
    j.key("pictures");
    j.raw("[");
    bool firstPicture = true;
    for (const auto& layer : s.pictureLayers) {
        for (const auto& p : layer) {
            if (!firstPicture) j.raw(",");
            firstPicture = false;
            j.raw("{");
            j.key("name");
            j.str(p.name);
            j.raw(",");
            j.key("layer");
            j.integer(p.layer);
            j.raw(",");
            j.key("corners");
            j.raw("[");
            for (int c = 0; c < 4; ++c) {
                if (c) j.raw(",");
                j.point(p.corners[c]);
            }
            j.raw("],");
            j.key("mirror");
            j.integer(p.mirror);
            j.raw(",");
            j.key("tint");
            j.raw("[");
            j.num(p.red);
            j.raw(",");
            j.num(p.green);
            j.raw(",");
            j.num(p.blue);
            j.raw(",");
            j.num(p.alpha);
            j.raw("],");
            j.key("textureSet");
            j.integer(p.textureSet);
            j.raw(",");
            j.key("texture");
            j.integer(p.texture);
            j.raw("}");
        }
    }
    j.raw("],");
    j.key("creatures");
    j.raw("[");
    for (size_t i = 0; i < s.creatures.size(); ++i) {
        const auto& c = *s.creatures[i];
        if (i) j.raw(",");
        j.raw("{");
        j.key("kind");
        j.integer(c.kind);
        j.raw(",");
        j.key("name");
        j.str(c.name);
        j.raw(",");
        j.key("part");
        j.integer(c.part);
        j.raw(",");
        j.key("x");
        j.num(c.x);
        j.raw(",");
        j.key("y");
        j.num(c.y);
        j.raw(",");
        j.key("width");
        j.integer(c.width);
        j.raw(",");
        j.key("height");
        j.integer(c.height);
        j.raw(",");
        j.key("angle");
        j.num(c.drawnAngle);
        j.raw(",");
        j.key("frameCount");
        j.integer(c.frameCount);
        j.raw("}");
    }
    j.raw("],");
    j.key("hero");
    if (s.hero) j.str(s.hero->name); else j.raw("null");
    j.raw(",");
    j.key("endFlag");
    if (s.endFlag) j.str(s.endFlag->name); else j.raw("null");
    j.raw(",");
    j.key("checkpoints");
    j.raw("[");
    for (size_t i = 0; i < s.checkpoints.size(); ++i) {
        if (i) j.raw(",");
        j.point(s.checkpoints[i]);
    }
    j.raw("],");
    j.key("items");
    j.raw("[");
    for (size_t i = 0; i < s.items.size(); ++i) {
        if (i) j.raw(",");
        j.str(s.items[i]->name);
    }
    j.raw("]");
}

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    std::string sample;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--sample" && i + 1 < argc) {
            sample = argv[++i];
        } else if (file.empty() && !arg.empty() && arg[0] != '-') {
            file = arg;
        } else {
            std::fputs(kHelp, stderr);
            return 2;
        }
    }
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
        const bool pathOk = !pathText.empty() && *end == '\0';
        sampleT = std::strtod(tText.c_str(), &end);
        if (!pathOk || tText.empty() || *end != '\0') {
            std::fputs("scene-info: --sample needs FIGURE:PATH:T\n", stderr);
            return 2;
        }
        sampleFigure = platform::utf8ToCodePage(sample.substr(0, midColon), 1250);
    }

    // A command-line tool must never wait on a box: failures go to stderr.
    setenv("PIRKEL_NONINTERACTIVE", "1", 1);
    game::CountingSceneResources resources;
    game::Scene scene;
    if (!scene.load(file, resources)) return 1;

    Json j;
    sceneJson(j, scene, resources);
    if (!sample.empty()) {
        auto fig = scene.findFigure(sampleFigure);
        if (!fig || samplePath >= fig->paths.size()) {
            std::fprintf(stderr, "scene-info: no path %lu in a figure of that name\n", samplePath);
            return 3;
        }
        game::MotionPath& p = fig->paths[samplePath];
        const float t = static_cast<float>(sampleT);
        const game::Vec2 at = p.position(t);
        const float speed = p.speed(t);
        j.raw(",");
        j.key("sample");
        j.raw("{");
        j.key("figure");
        j.str(fig->name);
        j.raw(",");
        j.key("path");
        j.integer(static_cast<long long>(samplePath));
        j.raw(",");
        j.key("t");
        j.num(t);
        j.raw(",");
        j.key("position");
        j.point(at);
        j.raw(",");
        j.key("speed");
        j.num(speed);
        j.raw("}");
    }
    j.raw("}\n");
    std::fputs(j.out.c_str(), stdout);
    return 0;
}
