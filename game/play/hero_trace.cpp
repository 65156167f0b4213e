/*
 * Builds the hero's and the creatures' parts of a per-frame JSON trace by appending "name":value
 * members to a string. Small writers format numbers, booleans, escaped strings and nullable names,
 * and all of them go through one appender that places the commas. heroTraceFields reads the
 * controller's public state, then each protocol variable looked up in the scene under its
 * Windows-1250 name and traced under its UTF-8 name. creatureTraceFields wraps one object per
 * creature in an array. Both only read the controller and the scene.
 */
#include "game/play/hero_trace.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "game/play/hero_controller.h"
#include "game/play/hero_variables.h"
#include "game/scene/creature.h"
#include "game/scene/figure.h"
#include "game/scene/scene.h"
#include "platform/text/codepage.h"

namespace game {

namespace {

// The protocol variables, each traced under its scene name in UTF-8.
const char* const kTracedVariables[] = {
    herovar::kJump,    herovar::kRun,     herovar::kMoving,  herovar::kSliding,   herovar::kCarrying,
    herovar::kSwitching, herovar::kSawing, herovar::kBored,   herovar::kDying,     herovar::kTurnLock,
    herovar::kTakeOff, herovar::kJumpEnd, herovar::kGrasp,   herovar::kRelease,   herovar::kSawBite,
    herovar::kHurt,    herovar::kKill,    herovar::kStride,  herovar::kKeyLock,   herovar::kRunJump,
};

// A scene variable's name (Windows-1250) as the trace gives it.
std::string traceName(const char* sceneName) { return platform::codePageToUtf8(sceneName, 1250); }

void addRaw(std::string& out, const char* name, const char* value) {
    // A comma goes in only when out already holds a member, so the first member has none; value is
    // pasted as given, so callers pass it already quoted or formatted.
    if (!out.empty()) out += ',';
    out += '"';
    out += name;
    out += "\":";
    out += value;
}

void addNumber(std::string& out, const char* name, float value) {
    // NaN and the infinities have no JSON form, so they are written as null.
    if (!std::isfinite(value)) {
        addRaw(out, name, "null");
        return;
    }
    char buffer[32];
    // Nine significant digits read back as the same float; whole values print without a point,
    // e.g. 120.0f gives 120.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    addRaw(out, name, buffer);
}

void addBool(std::string& out, const char* name, bool value) { addRaw(out, name, value ? "true" : "false"); }

void addString(std::string& out, const char* name, const std::string& value) {
    // Figure names are plain ASCII in practice; anything else is escaped byte-wise.
    std::string quoted = "\"";
    for (unsigned char ch : value) {
        if (ch == '"' || ch == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(ch);
        } else if (ch < 0x20 || ch >= 0x80) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", ch);
            quoted += buffer;
        } else {
            quoted += static_cast<char>(ch);
        }
    }
    quoted += '"';
    addRaw(out, name, quoted.c_str());
}

// The name of a figure or creature the hero touches, or null when there is none.
template <typename Named>
void addNameOrNull(std::string& out, const char* name, const Named* thing) {
    if (thing != nullptr) {
        addString(out, name, thing->name);
    } else {
        addRaw(out, name, "null");
    }
}

}  // namespace

std::string heroTraceFields(const HeroController& hero) {
    std::string out;
    addNumber(out, "heroX", hero.position.x);
    addNumber(out, "heroY", hero.position.y);
    addBool(out, "airborne", hero.airborne);
    addNumber(out, "verticalSpeed", hero.verticalSpeed);
    addNumber(out, "groundAngle", hero.groundAngle);
    addNumber(out, "shownAngle", hero.shownAngle);
    addNumber(out, "sliding", hero.sliding);
    addNameOrNull(out, "standingFigure", hero.standingFigure);
    addBool(out, "facingLeft", hero.facingLeft);
    addBool(out, "dying", hero.dying);
    addNameOrNull(out, "carried", hero.carried);
    addBool(out, "pickPhase", hero.pickPhase);
    addBool(out, "movePhase", hero.movePhase);
    // Without a scene the protocol variables are left out altogether rather than written as null.
    if (hero.scene != nullptr) {
        for (const char* name : kTracedVariables) {
            const float* value = hero.scene->variables.lookup(name);
            // A variable missing from the scene still gets its member, with the value null.
            const std::string traced = traceName(name);
            if (value != nullptr) {
                addNumber(out, traced.c_str(), *value);
            } else {
                addRaw(out, traced.c_str(), "null");
            }
        }
    }
    // The signals found raised when the controller's frame began; the values
    // above are after it, so a signal raised and consumed in one frame shows
    // here and as 0 there.
    std::string raised = "[";
    for (size_t i = 0; i < std::size(herovar::kRaisedSignals); ++i) {
        // Bit i stands for herovar::kRaisedSignals[i], so the names come out in table order, e.g.
        // bits 0 and 5 give ["b_ugorhat","b_sebez"].
        if ((hero.raisedSignals & (1u << i)) == 0) continue;
        // Anything longer than the opening bracket means a name is already in, so a comma comes
        // first.
        if (raised.size() > 1) raised += ',';
        raised += '"';
        raised += traceName(herovar::kRaisedSignals[i]);
        raised += '"';
    }
    addRaw(out, "raised", (raised + "]").c_str());
    return out;
}

std::string creatureTraceFields(const HeroController& hero) {
    std::string items;
    if (hero.scene != nullptr) {
        for (const auto& creature : hero.scene->creatures) {
            std::string one;
            addString(one, "name", creature->name);
            addNumber(one, "x", creature->x);
            addNumber(one, "y", creature->y);
            addNumber(one, "verticalSpeed", creature->velocity.y);
            addNumber(one, "groundAngle", creature->groundAngle);
            addBool(one, "sliding", creature->sliding);
            addBool(one, "solid", creature->solid);
            addBool(one, "breaking", creature->breaking);
            addBool(one, "moved", creature->moved);
            // Objects are joined by commas here, since each creature's members are built in their
            // own string.
            if (!items.empty()) items += ',';
            items += "{" + one + "}";
        }
    }
    // With no scene or no creatures this gives "creatures":[].
    return "\"creatures\":[" + items + "]";
}

}  // namespace game
