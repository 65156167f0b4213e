// The state walk of the figure engine.
//
// Each frame every figure gets dt as its time budget and the walk visits the
// active list from its head. A state that finishes hands its place in the list
// to the states its connections select, and the walk goes on with the first of
// them, so states reached during the walk run in the same frame; a state that
// finishes early leaves the rest of its figure's budget to the states after it.
//
// The list stays well-formed when data activates a state that is already
// running: a target that is already linked is not linked a second time (it
// keeps its place). A state that comes back within one walk (a connection to
// itself, or a cycle through other states) is stepped again, so a looping
// animation that passes a state taking no time starts its next round in the
// same frame. Only when its figure's budget and its own progress are exactly
// what they were at its previous step in this walk does it wait for the next
// frame: stepping it again could change nothing, and a cycle of states that
// take no time (empty, sound, assignment, pass-through) would never end.
#include "game/scene/scene.h"

#include <algorithm>
#include <cstdio>

namespace game {

namespace {
// The first filled slot numbered `index` or higher.
template <class Slots>
auto firstSlotFrom(Slots& filled, uint32_t index) {
    return std::lower_bound(filled.begin(), filled.end(), index,
                            [](const TextureSlot& s, uint32_t i) { return s.slot < i; });
}
}  // namespace

int32_t TextureSet::slot(uint32_t index) const {
    const auto at = firstSlotFrom(filled, index);
    return at != filled.end() && at->slot == index ? at->texture : -1;
}

void TextureSet::fill(uint32_t index, int32_t texture) {
    // Frames usually arrive in slot order: appending is the common case.
    const auto at = firstSlotFrom(filled, index);
    if (at != filled.end() && at->slot == index) {
        at->texture = texture;
        return;
    }
    filled.insert(at, TextureSlot{index, texture});
}

SceneAssets::~SceneAssets() {
    if (resources) {
        for (uint32_t id : createdTextures) resources->deleteTexture(id);
    }
}

Scene::Scene() : assets(std::make_shared<SceneAssets>(nullptr)) {}

Scene::~Scene() {
    // Unlink first: a lent figure may outlive this scene, and its states must
    // not keep links into a list that is gone.
    activeStates.clear();
}

void Scene::adoptFigure(std::shared_ptr<Figure> figure) {
    if (figure) figures.push_back(std::move(figure));
}

std::shared_ptr<Figure> Scene::findFigure(const std::string& figureName) const {
    for (const auto& f : figures) {
        if (f->name == figureName) return f;
    }
    return nullptr;
}

void Scene::activateFigures() {
    random.seed(0);
    for (const auto& f : figures) {
        if (f->initialState) activeStates.pushBack(f->initialState);
    }
}

namespace {

// Equal values, a NaN counting as equal to a NaN: a state whose figure's
// budget is NaN must still end the walk.
bool sameValue(float a, float b) { return a == b || (a != a && b != b); }

// Value of a condition's variable: the figure's own first, then the scene's;
// a missing one is reported, created in the scene with 0 and compared as 0.
float conditionValue(std::string_view varName, Figure& figure, VariableTable& sceneVariables) {
    if (const float* v = figure.variables.lookup(varName)) return *v;
    if (const float* v = sceneVariables.lookup(varName)) return *v;
    std::printf("Connection : Variable not found: %.*s\n", static_cast<int>(varName.size()), varName.data());
    sceneVariables.create(varName, 0.0f);
    return 0.0f;
}

bool connectionFires(const Connection& c, Figure& figure, VariableTable& sceneVariables,
                     CrtRandom& random) {
    if (c.chance != 0) {
        const int r = random.next() % 100;
        return r <= c.chance;
    }
    std::fflush(stdout);
    for (const auto& group : c.groups) {
        // An empty group ends the test: later groups are not looked at.
        if (group.empty()) return false;
        bool all = true;
        for (const Condition& cond : group) {
            if (!cond.passes(conditionValue(cond.variable, figure, sceneVariables))) {
                all = false;
                break;
            }
        }
        if (all) return true;
    }
    return false;
}

}  // namespace

void Scene::stepStates(float dt) {
    ++walkCount;
    if (walkCount == 0) walkCount = 1;  // 0 marks "never stepped"
    for (const auto& f : figures) f->timeBudget = dt;
    FigureState* cursor = activeStates.head();
    while (cursor) stepOne(cursor);
}

// Steps the state at `cursor` and moves `cursor` to the next state to visit.
void Scene::stepOne(FigureState*& cursor) {
    FigureState* state = cursor;
    Figure& figure = *state->owner;
    if (!figure.active) {
        cursor = state->next;
        return;
    }
    const float progress = state->progress();
    if (state->lastWalk == walkCount && sameValue(figure.timeBudget, state->budgetAtLastStep) &&
        sameValue(progress, state->progressAtLastStep)) {
        cursor = state->next;  // nothing changed since its previous step: waits for the next frame
        return;
    }
    state->lastWalk = walkCount;
    state->budgetAtLastStep = figure.timeBudget;
    state->progressAtLastStep = progress;
    if (state->update(variables, figure.variables)) {
        cursor = state->next;
        return;
    }
    if (!state->connections) {
        cursor = state->next;
        activeStates.remove(state);
        return;
    }
    std::vector<FigureState*>& targets = stepTargets_;
    targets.clear();
    const ConnectionTable& table = *state->connections;
    for (const Connection& c : table.connections) {
        if (connectionFires(c, figure, variables, random) && c.target < figure.states.size()) {
            targets.push_back(figure.states[c.target].get());
        }
    }
    if (targets.empty()) {
        for (uint32_t t : table.defaultTargets) {
            if (t < figure.states.size()) targets.push_back(figure.states[t].get());
        }
    }
    if (targets.empty()) {
        // Nothing selected: the state stays and is updated again next step.
        cursor = state->next;
        return;
    }
    FigureState* following = state->next;
    activeStates.remove(state);
    FigureState* first = nullptr;
    for (FigureState* t : targets) {
        if (activeStates.insertBefore(following, t) && !first) first = t;
    }
    cursor = first ? first : following;
}

}  // namespace game
