/*
 * Exercises the figure state engine of game::Scene. Each test builds records with scenewriter and
 * loads them through CountingSceneResources. It then calls activateFigures to link each figure's
 * initial state into the active list, and advances with stepStates(budget). The checks cover shown
 * textures, the active list, variables, sounds, motion along paths and texture release. Script
 * actions named probe0 to probe3 append their index and the budget they received to the fixture's
 * log, which shows which states ran in a step and how much time reached them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "game/scene/scene.h"
#include "tests/scene/fixtures.h"

namespace {

using scenewriter::ConditionData;
using scenewriter::ConnectionData;
using scenewriter::FigureRecord;
using scenewriter::StateData;

// Kind 1 shows frames first to last of the figure's texture set; three frames make a 0.2 s cycle
// in these tests.
StateData animation(uint32_t first, uint32_t last) {
    StateData s;
    s.kind = 1;
    s.a = first;
    s.b = last;
    return s;
}

// Kind 5 runs the script action registered under name.
StateData action(const std::string& name) {
    StateData s;
    s.kind = 5;
    s.name = name;
    return s;
}

StateData emptyState() { return StateData{}; }

// Kind 4 with a = 2 assigns value to var. It looks first among the figure's variables, then the
// scene's, and creates a scene variable when neither has it.
StateData assign(const std::string& var, float value) {
    StateData s;
    s.kind = 4;
    s.a = 2;
    s.name = var;
    s.value = value;
    return s;
}

// Kind 2, the default here, fires when a condition group passes. Kind 1 is a chance connection,
// compared through the low byte of value with a random draw. Kind 0 fires without testing
// conditions. The groups given here replace whatever connectTo set.
ConnectionData when(uint32_t target, std::array<std::vector<ConditionData>, 4> groups, uint8_t kind = 2,
                    uint32_t value = 0) {
    ConnectionData c = scenewriter::connectTo(target, kind, value);
    c.groups = std::move(groups);
    return c;
}

// A scene with one texture set of `frames` frames, scene variables and figures;
// script actions named "probe<N>" record (N, budget) into `log`.
struct Fixture {
    // res is declared before scene, so the scene is destroyed first and releases its textures
    // while res can still count them.
    game::CountingSceneResources res;
    game::Scene scene;
    std::vector<std::pair<int, float>> log;

    Fixture() {
        for (int i = 0; i < 4; ++i) {
            // Each probe logs its index with the budget it was handed.
            res.addScriptAction("probe" + std::to_string(i), [this, i](float budget) {
                log.emplace_back(i, budget);
                return true;
            });
        }
    }

    // Three frames by default. ASSERT_TRUE in this void helper only returns from load; the calling
    // test goes on after a failed load.
    void load(std::vector<FigureRecord> figures, std::vector<scenewriter::Variable> sceneVars = {},
              uint32_t frames = 3) {
        scenewriter::HeaderRecord h;
        h.name = "TEST";
        h.variables = std::move(sceneVars);
        std::vector<scenewriter::Record> records = {h, scenetest::texturesWithFrames(frames)};
        for (auto& f : figures) records.push_back(f);
        ASSERT_TRUE(scenetest::loadScene(scene, res, scenetest::sceneOf(records)));
        scene.activateFigures();
    }

    game::Figure& figure(size_t i = 0) { return *scene.figures.at(i); }
    game::FigureState* state(size_t figureIndex, size_t i) { return figure(figureIndex).states.at(i).get(); }
    // A state counts as active while it is linked into scene.activeStates.
    bool isActive(size_t figureIndex, size_t i) { return state(figureIndex, i)->linked; }
};

FigureRecord figureWith(std::vector<StateData> states, uint32_t initial = 0) {
    // makeFigure places the figure at (100, 100), which the motion test reads back as
    // previousPosition.
    FigureRecord f = scenewriter::makeFigure("F", 100, 100);
    f.states = std::move(states);
    f.initialState = initial;
    return f;
}

TEST(FigureEngine, AnimationOfThreeFramesAtSixHundredthsOfASecond) {
    Fixture fx;
    fx.load({figureWith({animation(0, 2)})});
    const std::vector<int32_t> frames = scenetest::framesOf(*fx.state(0, 0));
    ASSERT_EQ(frames.size(), 3u);
    struct Step {
        int32_t frame;  // index shown, -1: finished
    };
    const Step steps[] = {{0}, {1}, {2}, {-1}};
    for (size_t i = 0; i < 4; ++i) {
        // Resetting to -1 before each step makes a step that shows no frame visible as -1.
        fx.figure().currentTexture = -1;
        // With 0.06 s steps the animation is at t = 0.06, 0.12 and 0.18 in the first three steps,
        // showing frames 0, 1 and 2. It passes its 0.2 s end in the fourth.
        fx.scene.stepStates(0.06f);
        const int32_t want = steps[i].frame < 0 ? -1 : frames[steps[i].frame];
        EXPECT_EQ(fx.figure().currentTexture, want) << "step " << i + 1;
    }
    EXPECT_EQ(static_cast<game::AnimationState*>(fx.state(0, 0))->t, 0.0f) << "t is reset when finished";
    EXPECT_TRUE(fx.scene.activeStates.empty()) << "a state without connections leaves the list";
}

TEST(FigureEngine, AnimationThatFitsLeavesTheRestOfTheBudget) {
    Fixture fx;
    StateData anim = animation(0, 2);
    anim.connections.push_back(scenewriter::connectTo(1));
    fx.load({figureWith({anim, action("probe0")})});
    // The 0.2 s animation fits into 0.5 s, so probe0 receives 0.5 - 0.2 = 0.3 in the same step.
    fx.scene.stepStates(0.5f);
    ASSERT_EQ(fx.log.size(), 1u) << "following state runs in the same frame";
    EXPECT_NEAR(fx.log[0].second, 0.3f, 1e-5f);
    EXPECT_EQ(fx.figure().currentTexture, -1) << "no frame shown by an animation that fits";
}

TEST(FigureEngine, TwoFiringConnectionsBothStepInTheSameFrame) {
    Fixture fx;
    StateData start = emptyState();
    start.connections.push_back(when(1, {{{{"go", 1, 1.0f}}}}));
    start.connections.push_back(when(2, {{{{"go", 4, 1.0f}}}}));
    // With go = 0, neither op 1 nor op 4 against 1.0 passes. Once go is set to 1, both pass, so
    // both targets run and state 0 leaves the list.
    fx.load({figureWith({start, action("probe0"), action("probe1")})}, {{"go", 0.0f}});
    fx.scene.stepStates(0.1f);
    EXPECT_TRUE(fx.log.empty());
    EXPECT_TRUE(fx.isActive(0, 0)) << "nothing fired and no default: the state stays";
    fx.scene.variables.set("go", 1.0f);
    fx.scene.stepStates(0.1f);
    ASSERT_EQ(fx.log.size(), 2u);
    EXPECT_EQ(fx.log[0].first, 0);
    EXPECT_EQ(fx.log[1].first, 1);
    EXPECT_FALSE(fx.isActive(0, 0));
    EXPECT_EQ(fx.scene.activeStates.size(), 2u);
    EXPECT_EQ(fx.scene.activeStates.head(), fx.state(0, 1)) << "targets take the place in connection order";
}

// Whether a single connection from state 0 to state 1 fires in the first step
// after activation (seeded generator: the first draw is 38).
TEST(FigureEngine, ChanceAndConditionGroups) {
    using G = std::array<std::vector<ConditionData>, 4>;
    const ConditionData pass{"v", 1, 5.0f};
    const ConditionData fail{"v", 1, 6.0f};
    struct Case {
        const char* what;
        ConnectionData c;
        bool fires;
    };
    // 0x163 has low byte 0x63 = 99, which is not below the draw of 38. A group passes only when
    // all its conditions pass, and the connection fires when any group passes. An empty first
    // group stops the connection from firing at all, even when a later group would pass.
    const Case cases[] = {
        {"chance 38 fires on a draw of 38", when(1, G{}, 1, 38), true},
        {"chance 37 does not", when(1, G{}, 1, 37), false},
        {"chance is the low byte", when(1, G{}, 1, 0x163), true},
        {"chance ignores failing conditions", when(1, G{{{fail}}}, 1, 99), true},
        {"chance 0 is conditional: passes", when(1, G{{{pass}}}, 1, 0), true},
        {"chance 0 is conditional: empty", when(1, G{}, 1, 0), false},
        {"empty first group never fires", when(1, G{{{}, {pass}}}), false},
        {"second group passes", when(1, G{{{fail}, {pass}}}), true},
        {"all conditions of a group", when(1, G{{{pass, fail}, {fail, pass}}}), false},
        {"fourth group passes", when(1, G{{{fail}, {fail}, {fail}, {pass, pass}}}), true},
        {"default does not test conditions", when(1, G{{{pass}}}, 0), true},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case means each case's draw is the first draw of the seeded
        // generator.
        Fixture fx;
        StateData start = emptyState();
        start.connections.push_back(c.c);
        fx.load({figureWith({start, action("probe0")})}, {{"v", 5.0f}});
        fx.scene.stepStates(0.1f);
        // probe0 runs only if the connection to state 1 fired.
        EXPECT_EQ(fx.log.size() == 1, c.fires) << c.what;
    }
}

TEST(FigureEngine, ConditionOperators) {
    struct Case {
        uint8_t op;
        float operand;  // against v = 5
        bool passes;
    };
    // Each operand is compared against v = 5. Op 0 and op 7 pass whatever the operand.
    const Case cases[] = {{1, 5, true}, {1, 4, false}, {2, 4, true}, {2, 5, false}, {3, 6, true},
                          {3, 5, false}, {4, 5, true}, {4, 6, false}, {5, 5, true}, {5, 4, false},
                          {6, 4, true},  {6, 5, false}, {0, 0, true},  {7, 99, true}};
    for (const Case& c : cases) {
        game::Condition cond{"v", c.op, c.operand};
        EXPECT_EQ(cond.passes(5.0f), c.passes) << "op " << int(c.op) << " operand " << c.operand;
    }
}

TEST(FigureEngine, MissingVariablesAreReportedOnceAndCreated) {
    Fixture fx;
    StateData start = emptyState();
    // The connection points back at state 0, so the state stays in the list and is tested in both
    // steps. The message still appears only once.
    start.connections.push_back(when(0, {{{{"nope", 1, 1.0f}}}}));
    fx.load({figureWith({start})});
    testing::internal::CaptureStdout();
    fx.scene.stepStates(0.1f);
    fx.scene.stepStates(0.1f);
    // Flushing stdout before reading the capture gets any buffered message into it.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Connection : Variable not found: nope\n");
    ASSERT_NE(fx.scene.variables.lookup("nope"), nullptr);
    EXPECT_EQ(*fx.scene.variables.lookup("nope"), 0.0f);
}

TEST(FigureEngine, AssignmentPrefersFigureThenSceneThenCreates) {
    Fixture fx;
    StateData s0 = assign("own", 1.0f);
    s0.connections.push_back(scenewriter::connectTo(1));
    StateData s1 = assign("shared", 2.0f);
    s1.connections.push_back(scenewriter::connectTo(2));
    StateData s2 = assign("new\xE9", 3.0f);
    FigureRecord f = figureWith({s0, s1, s2});
    f.variables.push_back({"own", 0.0f});
    fx.load({f}, {{"own", 0.0f}, {"shared", 0.0f}});
    testing::internal::CaptureStdout();
    // The three assignments are joined by connections, so all of them run in this one step.
    fx.scene.stepStates(0.1f);
    std::fflush(stdout);
    // The message for a created variable ends without a newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Variable not found: new\xE9");
    EXPECT_EQ(fx.figure().value("own"), 1.0f);
    EXPECT_EQ(*fx.scene.variables.lookup("own"), 0.0f) << "the figure's own variable comes first";
    EXPECT_EQ(*fx.scene.variables.lookup("shared"), 2.0f);
    ASSERT_NE(fx.scene.variables.lookup("new\xE9"), nullptr);
    EXPECT_EQ(*fx.scene.variables.lookup("new\xE9"), 3.0f);
}

// Data that activates running states keeps the list well-formed, and a cycle
// of states that take no time ends the walk.
TEST(FigureEngine, ReactivationKeepsTheListWellFormed) {
    {
        SCOPED_TRACE("self loop of an empty state");
        Fixture fx;
        StateData s = emptyState();
        s.connections.push_back(scenewriter::connectTo(0));
        fx.load({figureWith({s})});
        fx.scene.stepStates(0.1f);
        EXPECT_EQ(fx.scene.activeStates.size(), 1u);
        EXPECT_TRUE(fx.isActive(0, 0));
    }
    {
        SCOPED_TRACE("cycle through two empty states");
        Fixture fx;
        StateData a = emptyState(), b = emptyState();
        a.connections.push_back(scenewriter::connectTo(1));
        b.connections.push_back(scenewriter::connectTo(0));
        fx.load({figureWith({a, b})});
        fx.scene.stepStates(0.1f);
        fx.scene.stepStates(0.1f);
        EXPECT_EQ(fx.scene.activeStates.size(), 1u);
    }
    {
        SCOPED_TRACE("two connections to one target, and a target that already runs");
        Fixture fx;
        StateData a = emptyState();
        a.connections.push_back(scenewriter::connectTo(1));
        a.connections.push_back(scenewriter::connectTo(1));
        StateData other = emptyState();
        other.connections.push_back(scenewriter::connectTo(1));
        fx.load({figureWith({a, action("probe0")}), figureWith({other, action("probe1")})});
        // state(0, 1) is pushed before stepping, so a's two connections to it must not link it
        // again.
        fx.scene.activeStates.pushBack(fx.state(0, 1));  // already running
        fx.scene.stepStates(0.1f);
        // Figure 0's state 1 and figure 1's state 1 remain; a and other have left the list.
        EXPECT_EQ(fx.scene.activeStates.size(), 2u);
        int count = 0;
        for (auto* s = fx.scene.activeStates.head(); s; s = s->next) count += s == fx.state(0, 1);
        EXPECT_EQ(count, 1);
        fx.scene.activateFigures();  // initial states are not linked twice either
    }
    {
        SCOPED_TRACE("an animation looping on itself repeats while the budget shrinks");
        Fixture fx;
        StateData a = animation(0, 2);  // cycle 0.2 s
        a.connections.push_back(scenewriter::connectTo(0));
        fx.load({figureWith({a})});
        fx.scene.stepStates(0.5f);  // 0.5 -> 0.3 -> 0.1, then shows frame 1 (t = 0.1)
        const std::vector<int32_t> frames = scenetest::framesOf(*fx.state(0, 0));
        EXPECT_EQ(fx.figure().currentTexture, frames[1]);
        EXPECT_EQ(fx.scene.activeStates.size(), 1u);
    }
}

// A looping animation that passes a state taking no time starts its next round
// in the frame in which it finished: it never holds its last frame twice.
TEST(FigureEngine, AnimationReenteredThroughACycleStepsAgainInTheSameFrame) {
    const struct {
        const char* between;  // the state between the animation's rounds
        StateData state;
    } cases[] = {{"assignment", assign("v", 1.0f)}, {"empty", emptyState()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.between);
        Fixture fx;
        StateData a = animation(0, 2);
        a.connections.push_back(scenewriter::connectTo(1));
        StateData b = c.state;
        b.connections.push_back(scenewriter::connectTo(0));
        fx.load({figureWith({a, b})}, {{"v", 0.0f}});
        const std::vector<int32_t> frames = scenetest::framesOf(*fx.state(0, 0));
        std::vector<int32_t> shown, want;
        // The fourth step reaches t = 0.24 and ends the 0.2 s round. It passes through b at no
        // cost and starts the next round with the 0.04 s left, showing frame 0 again instead of
        // holding frame 2.
        for (int i = 0; i < 9; ++i) {
            fx.scene.stepStates(0.06f);
            shown.push_back(fx.figure().currentTexture);
            want.push_back(frames[i % 3]);
        }
        EXPECT_EQ(shown, want) << "each round shows its three frames once";
        EXPECT_EQ(fx.scene.activeStates.size(), 1u);
    }
    {
        SCOPED_TRACE("a NaN budget still ends the walk");
        Fixture fx;
        StateData a = emptyState(), b = emptyState();
        a.connections.push_back(scenewriter::connectTo(1));
        b.connections.push_back(scenewriter::connectTo(0));
        fx.load({figureWith({a, b})});
        // NaN compares false with every value, so this checks that the walk through the two empty
        // states still stops within the step.
        fx.scene.stepStates(std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(fx.scene.activeStates.size(), 1u);
    }
}

TEST(FigureEngine, SoundStateRestartsOnlyWhenSilent) {
    Fixture fx;
    scenewriter::SoundsRecord sounds;
    sounds.waves.push_back({'R', 'I', 'F', 'F'});
    StateData s;
    s.kind = 2;
    // Kind 2 with a = 0 plays the first wave of the sounds record.
    s.a = 0;
    s.connections.push_back(when(0, {{{{"never", 1, 1.0f}}}}));  // never fires: the state stays
    scenewriter::HeaderRecord h;
    h.variables = {{"never", 0.0f}};
    ASSERT_TRUE(scenetest::loadScene(fx.scene, fx.res, scenetest::sceneOf({h, sounds, figureWith({s})})));
    fx.scene.activateFigures();
    // The counting sound exposes a play count and a settable playing flag, so the test can make it
    // look as if the sound is still playing.
    auto* sound = static_cast<game::CountingSceneResources::CountingSound*>(fx.scene.sounds().at(0).get());
    fx.scene.stepStates(0.1f);
    EXPECT_EQ(sound->plays, 1);
    sound->playing = true;
    fx.scene.stepStates(0.1f);
    EXPECT_EQ(sound->plays, 1) << "not restarted while playing";
    sound->playing = false;
    fx.scene.stepStates(0.1f);
    EXPECT_EQ(sound->plays, 2) << "restarted once it stopped";
}

TEST(FigureEngine, MotionFollowsThePathAtItsSpeed) {
    Fixture fx;
    FigureRecord f = figureWith({});
    scenewriter::PathData path;  // one straight segment (0,0) -> (100,0), speed 1
    path.points = {{0, 0, 1, 1.0f}, {0, 0, 0, 1.0f}, {0, 0, 0, 1.0f}, {100, 0, 1, 1.0f}};
    f.paths.push_back(path);
    scenewriter::PathData empty;
    empty.points = {{5, 5, 1, 1.0f}};
    f.paths.push_back(empty);
    StateData move;
    move.kind = 4;
    move.a = 0x100;  // mode 0 in the low byte: path motion
    move.b = 0;
    move.connections.push_back(scenewriter::connectTo(1));
    StateData still;
    still.kind = 4;
    still.a = 1;
    still.b = 1;  // path without segments
    still.connections.push_back(scenewriter::connectTo(2));
    f.states = {move, still, action("probe0")};
    fx.load({f});
    // At speed 1 the 100-unit segment takes 1 s, so 0.25 s puts x at 25.
    fx.scene.stepStates(0.25f);
    EXPECT_NEAR(fx.figure().value("x"), 25.0f, 1e-4f);
    // previousPosition holds the position from before the step, here the starting (100, 100).
    EXPECT_EQ(fx.figure().previousPosition, game::Vec2(100, 100));
    fx.scene.stepStates(0.5f);
    EXPECT_NEAR(fx.figure().value("x"), 75.0f, 1e-4f);
    EXPECT_NEAR(fx.figure().previousPosition.x, 25.0f, 1e-4f);
    fx.scene.stepStates(0.5f);  // t = 1.25: past the end, finishes where it was
    EXPECT_NEAR(fx.figure().value("x"), 75.0f, 1e-4f);
    // The second motion has a path without segments, so it finished with no time spent and passed
    // control on to probe0 in the same step.
    ASSERT_EQ(fx.log.size(), 1u) << "the path-less motion finished at once and handed over";
    // The finished motion's t is reset to zero.
    EXPECT_EQ(static_cast<game::MotionState*>(fx.state(0, 0))->t, 0.0f);
}

TEST(FigureEngine, InactiveFiguresAreSkipped) {
    Fixture fx;
    fx.load({figureWith({action("probe0")}), figureWith({action("probe1")})});
    // Figure 0 is switched off, so its probe0 must not run even though its state is linked.
    fx.figure(0).active = false;
    fx.scene.stepStates(0.1f);
    ASSERT_EQ(fx.log.size(), 1u);
    EXPECT_EQ(fx.log[0].first, 1);
    EXPECT_TRUE(fx.isActive(0, 0)) << "inactive figures keep their states in the list";
}

// The hero is lent to the level scene: its states use the level's variables,
// and it outlives the hero scene.
TEST(FigureEngine, LentHeroUsesTheLevelSceneAndOutlivesItsOwnScene) {
    game::CountingSceneResources res;
    auto heroScene = std::make_unique<game::Scene>();
    // The hero's one-frame animation hands over to an assignment of b_flag. Because only the level
    // scene declares b_flag, the assignment must reach the level's variable.
    FigureRecord hero = figureWith({animation(0, 0), assign("b_flag", 1.0f)});
    hero.name = "Pirkel";
    hero.states[0].connections.push_back(scenewriter::connectTo(1));
    scenewriter::HeaderRecord h;
    h.name = "Pirkel";
    ASSERT_TRUE(scenetest::loadScene(*heroScene, res, scenetest::sceneOf({h, scenetest::texturesWithFrames(1), hero})));
    const uint32_t heroTextures = res.texturesCreated();

    auto levelScene = std::make_unique<game::Scene>();
    game::Scene& level = *levelScene;
    scenewriter::HeaderRecord lh;
    lh.name = "LEVEL";
    lh.variables = {{"b_flag", 0.0f}};
    ASSERT_TRUE(scenetest::loadScene(level, res, scenetest::sceneOf({lh, scenetest::texturesWithFrames(2)})));
    level.hero = heroScene->hero;
    // After adoption the figure lives on in the level, even though heroScene is destroyed on the
    // next line.
    level.adoptFigure(heroScene->findFigure("Pirkel"));
    heroScene.reset();
    EXPECT_EQ(res.texturesDeleted(), 0u) << "the lent hero keeps its textures";

    level.activateFigures();
    level.stepStates(1.0f);
    EXPECT_EQ(*level.variables.lookup("b_flag"), 1.0f);
    // The hero scene created one texture and the level two, so the level's destruction deletes 2 +
    // 1 = 3.
    EXPECT_EQ(heroTextures, 1u);
    levelScene.reset();
    EXPECT_EQ(res.texturesDeleted(), 3u) << "the level scene releases the hero it received";
}

// A hero scene whose hero was never lent still releases it.
TEST(FigureEngine, HeroSceneWithoutLevelReleasesItsHero) {
    game::CountingSceneResources res;
    // A weak_ptr does not keep the figure alive, so its expiry shows the scene released the hero.
    std::weak_ptr<game::Figure> hero;
    {
        game::Scene heroScene;
        scenewriter::HeaderRecord h;
        h.name = "Pirkel";
        FigureRecord f = figureWith({emptyState()});
        f.name = "Pirkel";
        ASSERT_TRUE(scenetest::loadScene(heroScene, res, scenetest::sceneOf({h, scenetest::texturesWithFrames(1), f})));
        hero = heroScene.findFigure("Pirkel");
        ASSERT_FALSE(hero.expired());
    }
    EXPECT_TRUE(hero.expired());
    EXPECT_EQ(res.texturesDeleted(), 1u);
}

TEST(FigureEngine, DestroyingScenesReleasesEveryTextureOnce) {
    game::CountingSceneResources res;
    {
        game::Scene scene;
        ASSERT_TRUE(scenetest::loadScene(scene, res, scenetest::sceneOf({scenetest::texturesWithFrames(5)})));
    }
    // Five frames create five textures, and destroying the scene deletes each of them once.
    EXPECT_EQ(res.texturesCreated(), 5u);
    EXPECT_EQ(res.texturesDeleted(), 5u);
}

}  // namespace
