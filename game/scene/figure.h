// Figures: every animated thing of a level that is not a creature. A figure
// has no behaviour in code; its behaviour is data: named float variables,
// states of six kinds, and connections whose conditions test variables. The
// scene steps the running states each frame (scene.h, stepStates).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/arena.h"
#include "game/scene/motion_path.h"
#include "game/scene/scene_resources.h"
#include "game/scene/variable_table.h"
#include "game/scene/vec2.h"

namespace game {

class Scene;
class Figure;
struct SceneAssets;
struct TextureSet;

// A collision box: two corners as stored in the file (left-top, right-bottom).
struct CollisionBox {
    Vec2 first;   // left-top corner
    Vec2 second;  // right-bottom corner
};

// Comparison operators of a condition; any other byte always passes.
enum ConditionOp : uint8_t {
    kOpEqual = 1,
    kOpGreater = 2,
    kOpLess = 3,
    kOpGreaterEqual = 4,
    kOpLessEqual = 5,
    kOpNotEqual = 6,
};

struct Condition {
    std::string_view variable;  // variable name (code-page bytes), kept in the scene's arena
    uint8_t op = 0;        // ConditionOp
    float operand = 0.0f;  // value compared against

    bool passes(float value) const;
};

// The four condition groups of a connection. Their conditions lie in one run,
// group after group, so that a connection holds one pointer and four counts.
class ConditionGroups {
public:
    static constexpr size_t kGroupCount = 4;

    // Walks the groups in order, keeping the offset of the current one.
    class Iterator {
    public:
        Iterator(const ConditionGroups& groups, size_t index) : groups_(&groups), index_(index) {}
        ItemRun<Condition> operator*() const {
            return ItemRun<Condition>(groups_->conditions_ + first_, groups_->sizes_[index_]);
        }
        Iterator& operator++() {
            first_ += groups_->sizes_[index_];
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        const ConditionGroups* groups_;
        size_t index_;       // current group
        size_t first_ = 0;   // its first condition in the run
    };

    ConditionGroups() = default;
    // `conditions` holds the groups' conditions one group after another.
    ConditionGroups(const Condition* conditions, const std::array<uint32_t, kGroupCount>& sizes)
        : conditions_(conditions), sizes_(sizes) {}

    size_t size() const { return kGroupCount; }
    ItemRun<Condition> operator[](size_t group) const {
        size_t first = 0;
        for (size_t g = 0; g < group; ++g) first += sizes_[g];
        return ItemRun<Condition>(conditions_ + first, sizes_[group]);
    }
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, kGroupCount); }

private:
    const Condition* conditions_ = nullptr;           // every group's conditions in a row
    std::array<uint32_t, kGroupCount> sizes_ = {};   // conditions of each group
};

// Connection kinds of the file.
enum ConnectionKind : uint8_t { kConnectionDefault = 0, kConnectionRandom = 1 };  // others: conditional

struct Connection {
    uint32_t target = 0;   // index of the target among the figure's states
    uint8_t kind = 0;      // 0 default, 1 random, other: conditional (as read)
    uint32_t value = 0;    // the value field as read (kind 1: low byte is the chance)
    uint8_t chance = 0;    // 0 .. 255; non-zero: fires on rand() % 100 <= chance
    ConditionGroups groups;  // alternatives; all of a group must hold
};

// A state's connections, kept with their conditions in the scene's arena.
struct ConnectionTable {
    ItemRun<Connection> connections;   // in file order
    ItemRun<uint32_t> defaultTargets;  // targets of the kind-0 connections, in order
};

enum class StateKind : uint8_t {
    Empty = 0,
    Animation = 1,
    Sound = 2,
    PassThrough = 3,
    Motion = 4,
    ScriptAction = 5,
};

// Base of the six state kinds. A state is running while it is linked into
// its scene's ActiveStateList (next/previous below).
class FigureState {
public:
    virtual ~FigureState() = default;
    virtual StateKind kind() const = 0;
    // One step. True: keeps running; false: finished for this step.
    virtual bool update(VariableTable& sceneVariables, VariableTable& figureVariables) = 0;
    // The state's own progress (elapsed time, path parameter); 0 for kinds without one.
    virtual float progress() const { return 0.0f; }

    Figure* owner = nullptr;                        // figure the state belongs to
    const ConnectionTable* connections = nullptr;   // in the scene's arena; absent when the file gives none

    // Links of the ActiveStateList (owned by the list; see active_state_list.h).
    FigureState* next = nullptr;
    FigureState* previous = nullptr;
    bool linked = false;

    // Bookkeeping of the state walk (scene.cpp): the walk in which the state
    // was last stepped, and its figure's budget and its progress before that step.
    uint32_t lastWalk = 0;
    float budgetAtLastStep = 0.0f;
    float progressAtLastStep = 0.0f;
};

// Kind 0: finishes at once.
class EmptyState : public FigureState {
public:
    StateKind kind() const override { return StateKind::Empty; }
    bool update(VariableTable&, VariableTable&) override { return false; }
};

// Kind 1: texture animation at 15 frames per second. Its frames are the slots
// firstFrame .. lastFrame of the owner's texture set, read from the set (which
// does not change once loaded) rather than copied, so that a state costs the
// same memory whatever range the file gives it.
class AnimationState : public FigureState {
public:
    static constexpr float kFrameTime = 0.06666667f;  // seconds per frame

    StateKind kind() const override { return StateKind::Animation; }
    bool update(VariableTable& sceneVariables, VariableTable& figureVariables) override;
    float progress() const override { return t; }

    // Frames of the animation: lastFrame - firstFrame + 1, or the other way round.
    size_t frameCount() const { return (lastFrame < firstFrame ? firstFrame - lastFrame : lastFrame - firstFrame) + 1u; }
    // Texture identifier of frame `i` (< frameCount()); -1 for an empty slot.
    int32_t frame(size_t i) const;

    float t = 0.0f;                      // elapsed time in the current run
    uint32_t firstFrame = 0;             // first slot as read
    uint32_t lastFrame = 0;              // last slot as read (counts down when smaller)
    const TextureSet* textures = nullptr;  // the owner's texture set, in the loading scene's assets
};

// Kind 2: starts a sound once unless it is already playing.
class SoundState : public FigureState {
public:
    StateKind kind() const override { return StateKind::Sound; }
    bool update(VariableTable& sceneVariables, VariableTable& figureVariables) override;

    uint32_t soundIndex = 0;       // number in the loading scene's sound table
    SceneSound* sound = nullptr;   // looked up at load; null when the device made none
};

// Kind 3: pass-through. Its accumulator starts 0 and stays 0, so it finishes
// at the first step with a positive budget.
class PassThroughState : public FigureState {
public:
    StateKind kind() const override { return StateKind::PassThrough; }
    bool update(VariableTable& sceneVariables, VariableTable& figureVariables) override;
    float progress() const override { return t; }

    float t = 0.0f;           // accumulator
    uint32_t unused = 0;      // payload word as read
};

// Kind 4: mode 2 assigns a variable; any other mode follows a motion path.
class MotionState : public FigureState {
public:
    static constexpr uint8_t kModeAssign = 2;

    StateKind kind() const override { return StateKind::Motion; }
    bool update(VariableTable& sceneVariables, VariableTable& figureVariables) override;
    float progress() const override { return t; }

    float t = 0.0f;            // progress along the path
    uint8_t mode = 0;          // low byte of the mode word
    uint32_t path = 0;         // index among the owner's paths
    std::string variable;      // assigned variable (mode 2)
    float value = 0.0f;        // assigned value (mode 2)
};

// Kind 5: a scripted action bound by name at load.
class ScriptActionState : public FigureState {
public:
    StateKind kind() const override { return StateKind::ScriptAction; }
    bool update(VariableTable& sceneVariables, VariableTable& figureVariables) override;

    std::string actionName;    // as read
    ScriptActionFn action;     // empty when the name has no action: finishes at once
};

// Ends a state. A loaded state sits in its scene's arena: its destructor
// runs and the memory stays with the arena. A state made apart on the heap
// (std::make_unique, as tests do) is deleted.
struct StateDestroyer {
    StateDestroyer() = default;
    template <class T>
    StateDestroyer(const std::default_delete<T>&) : onHeap(true) {}

    void operator()(FigureState* state) const {
        if (onHeap) {
            delete state;
        } else {
            state->~FigureState();
        }
    }

    bool onHeap = false;  // made with new rather than in an arena
};
using StatePtr = std::unique_ptr<FigureState, StateDestroyer>;

class Figure {
public:
    // Value of a figure variable, or `fallback` when it does not exist.
    float value(std::string_view name, float fallback = 0.0f) const;

    // Textures, sounds and the arena holding the states of the loading scene
    // stay alive while the figure lives, also after the figure is lent to
    // another scene. Declared first so that it is released last, after the
    // states placed in its arena are destroyed.
    std::shared_ptr<SceneAssets> assets;
    std::string name;                 // from the file (code-page bytes)
    Scene* owner = nullptr;           // the scene that loaded it (not valid after that scene is gone)
    VariableTable variables;          // its own variables; "x" and "y" always exist
    FigureState* initialState = nullptr;  // seeds the active list at level start
    uint32_t initialStateIndex = 0;   // index of initialState
    int32_t currentTexture = -1;      // texture to draw this frame; negative: nothing
    Vec2 previousPosition;            // "x", "y" before the latest motion step
    std::vector<StatePtr> states;     // by index from the file, placed in the assets' arena
    uint32_t width = 0;               // width of the drawn quad
    uint32_t height = 0;              // height of the drawn quad
    std::vector<MotionPath> paths;    // motion paths, completed at load
    std::vector<uint32_t> segmentCounts;  // segments of each path
    uint32_t textureSet = 0;          // texture set of the loading scene used by its animations
    float timeBudget = 0.0f;          // seconds left to spend in this frame
    std::vector<CollisionBox> localBoxes;  // centre-relative, from the file
    // World boxes: the local boxes turned with the figure about its centre and
    // placed at its position, refreshed each time the figure is drawn (a figure
    // not drawn keeps its last ones). Collision and contact tests must ignore
    // them until `drawnOnce` is set: a figure never drawn has none yet.
    std::vector<CollisionBox> worldBoxes;  // rotated and placed; refreshed by drawing
    bool drawnOnce = false;           // drawn at least once: worldBoxes are valid
    uint32_t layer = 0;               // drawing layer 0 .. 9
    float opacity = 1.0f;             // multiplies the drawing alpha
    float fadeRate = 0.0f;            // opacity change per second; 0 when not fading
    bool active = true;               // false: its states are skipped and it is not drawn
    bool jumper = false;              // the figure named "JUMPER"
};

}  // namespace game
