#include "game/scene/figure.h"

#include "game/scene/scene.h"

#include <cmath>
#include <cstdio>

namespace game {

bool Condition::passes(float v) const {
    switch (op) {
        case kOpEqual: return v == operand;
        case kOpGreater: return v > operand;
        case kOpLess: return v < operand;
        case kOpGreaterEqual: return v >= operand;
        case kOpLessEqual: return v <= operand;
        case kOpNotEqual: return v != operand;
        default: return true;
    }
}

float Figure::value(std::string_view varName, float fallback) const {
    const float* v = variables.lookup(varName);
    return v ? *v : fallback;
}

int32_t AnimationState::frame(size_t i) const {
    if (!textures) return -1;
    const uint32_t slot = lastFrame < firstFrame ? firstFrame - static_cast<uint32_t>(i)
                                                 : firstFrame + static_cast<uint32_t>(i);
    return textures->slot(slot);
}

bool AnimationState::update(VariableTable&, VariableTable&) {
    const size_t n = frameCount();
    const float cycle = static_cast<float>(n) * kFrameTime;
    const float budget = owner->timeBudget;
    // The whole animation fits into this step's budget: no frame is shown.
    if (budget > cycle) {
        owner->timeBudget = budget - cycle;
        return false;
    }
    t += budget;
    const double frame = std::floor(static_cast<double>(t) * 15.0f);
    if (!(frame < static_cast<double>(n))) {
        // Finished; the budget is not reduced (intended: the step that ends the
        // run spends nothing).
        t = 0.0f;
        return false;
    }
    owner->currentTexture = this->frame(frame < 0.0 ? 0 : static_cast<size_t>(frame));
    return true;
}

bool SoundState::update(VariableTable&, VariableTable&) {
    if (sound && !sound->isPlaying()) sound->play();
    return false;
}

bool PassThroughState::update(VariableTable&, VariableTable&) {
    if (owner->timeBudget > t) {
        owner->timeBudget -= t;
        return false;
    }
    t += owner->timeBudget;
    return true;
}

bool MotionState::update(VariableTable& sceneVariables, VariableTable& figureVariables) {
    if (mode == kModeAssign) {
        if (figureVariables.lookup(variable)) {
            figureVariables.set(variable, value);
        } else if (sceneVariables.lookup(variable)) {
            sceneVariables.set(variable, value);
        } else {
            // No line break after the name (intended: the game prints it this way).
            std::printf("Variable not found: %s", variable.c_str());
            sceneVariables.create(variable, value);
        }
        return false;
    }
    const Vec2 here(owner->value("x"), owner->value("y"));
    // A path without segments (or none at all) finishes at once.
    if (path >= owner->paths.size() || owner->paths[path].segmentCount() == 0) {
        t = 0.0f;
        owner->previousPosition = here;
        return false;
    }
    MotionPath& p = owner->paths[path];
    const float advanced = t + p.speed(t) * owner->timeBudget;
    t = advanced;
    if (advanced < static_cast<float>(p.segmentCount())) {
        owner->previousPosition = here;
        const Vec2 at = p.position(advanced);
        figureVariables.set("x", at.x);
        figureVariables.set("y", at.y);
        return true;
    }
    // The end is reached: the figure stays where the last step put it.
    t = 0.0f;
    owner->previousPosition = here;
    return false;
}

bool ScriptActionState::update(VariableTable&, VariableTable&) {
    return action ? action(owner->timeBudget) : false;
}

}  // namespace game
