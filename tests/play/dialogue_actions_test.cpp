// Dialogue actions: the panel's fade, speech lines and their durations, key
// items taken, and speech chains run by the state walk of a loaded scene.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/play/dialogue_actions.h"
#include "game/scene/scene.h"
#include "tests/scene/fixtures.h"
#include "tools/scenewriter/scene_writer.h"

namespace {

using game::DialogueState;

// Counting resources that bind script actions to the dialogue actions.
class DialogueResources : public game::CountingSceneResources {
public:
    explicit DialogueResources(DialogueState& state) : state_(state) {}
    game::ScriptActionFn bindScriptAction(const std::string& name) override {
        return game::bindDialogueAction(name, state_);
    }

private:
    DialogueState& state_;
};

// Steps the action until it finishes; the number of the finishing step (0: never within `limit`).
int stepsUntilFinished(const game::ScriptActionFn& action, DialogueState& state, float budget, int limit,
                       std::vector<std::string>* shown = nullptr) {
    for (int step = 1; step <= limit; ++step) {
        state.overlayMessage = " ";  // as the frame's drawing does before the states run
        const bool running = action(budget);
        if (shown) shown->push_back(state.overlayMessage);
        if (!running) return step;
    }
    return 0;
}

TEST(DialogueActions, NamesBindByExactComparison) {
    DialogueState state;
    struct Case {
        const char* name;
        bool bound;
    };
    const Case cases[] = {{"init text", true},     {"delete text", true},   {"delete_item 1", true},
                          {"delete_item 3", true}, {"s_ocs_1", true},       {"s_ocs_8", true},
                          {"s_pirkel_7", true},    {"s_prk3_4", true},      {"s_hc_6", true},
                          {"Init text", false},    {"init text ", false},   {"s_ocs_9", false},
                          {"delete_item 0", false}, {"s_hc_", false},       {"", false}};
    for (const Case& c : cases) EXPECT_EQ(static_cast<bool>(game::bindDialogueAction(c.name, state)), c.bound) << c.name;
    // Every line of the table is bound to its own action name.
    for (int k = 0; k < game::kSpeechLineCount; ++k) {
        DialogueState s;
        const game::ScriptActionFn say = game::bindDialogueAction(game::speechLine(k).actionName, s);
        ASSERT_TRUE(say);
        say(0.1f);
        EXPECT_STREQ(s.overlayMessage, game::speechLine(k).text) << "line " << k;
    }
    EXPECT_EQ(std::string(game::speechLine(0).text).back(), ' ') << "the trailing space belongs to line 0";
    EXPECT_STREQ(game::speechLine(3).text, "- HOL A CSAL\xE1" "DOM?");
}

TEST(DialogueActions, SayLineAtTenthsOfASecondFinishesInThe71stStepShowingABlankLine) {
    DialogueState state;
    std::vector<std::string> shown;
    EXPECT_EQ(stepsUntilFinished(game::bindDialogueAction("s_ocs_1", state), state, 0.1f, 200, &shown), 71);
    EXPECT_EQ(shown[69], game::speechLine(0).text);
    EXPECT_EQ(shown[70], " ") << "the finishing step shows a blank line";
    EXPECT_EQ(state.dialogueTimer, 0.0f);
}

TEST(DialogueActions, LinesLastTheirDurationsAndTheNextStartsFromZero) {
    struct Case {
        const char* action;
        int line;
        float seconds;
    };
    const Case cases[] = {{"s_prk3_2", 17, 9.0f}, {"s_hc_4", 21, 9.0f}, {"s_hc_2", 18, 7.0f}, {"s_ocs_5", 8, 7.0f}};
    DialogueState state;
    for (const Case& c : cases) {
        EXPECT_EQ(game::speechLine(c.line).duration, c.seconds) << c.action;
        // Half-second steps: shown for duration / 0.5 steps, finished in the next.
        const int steps = stepsUntilFinished(game::bindDialogueAction(c.action, state), state, 0.5f, 100);
        EXPECT_EQ(steps, static_cast<int>(c.seconds / 0.5f) + 1) << c.action;
        EXPECT_EQ(state.dialogueTimer, 0.0f) << "the following line starts from 0";
    }
}

TEST(DialogueActions, PanelFadesInAndOutOverOneSecond) {
    DialogueState state;
    const game::ScriptActionFn open = game::bindDialogueAction("init text", state);
    EXPECT_TRUE(open(0.6f));
    EXPECT_FLOAT_EQ(state.overlayFade, 0.6f);
    EXPECT_FALSE(open(0.6f)) << "finishes in its second step";
    EXPECT_EQ(state.overlayFade, 1.0f) << "exactly 1";

    const game::ScriptActionFn close = game::bindDialogueAction("delete text", state);
    EXPECT_TRUE(close(0.5f));
    EXPECT_TRUE(close(0.5f)) << "exactly 0 still runs";
    EXPECT_EQ(state.overlayFade, 0.0f);
    EXPECT_FALSE(close(0.01f));
    EXPECT_EQ(state.overlayFade, 0.0f);
}

TEST(DialogueActions, TakingAKeyItemNeverFinishesAndKeyItemZeroStays) {
    struct Case {
        const char* action;
        bool keys[3];
    };
    const Case cases[] = {{"delete_item 1", {true, false, true}},
                          {"delete_item 2", {true, true, false}},
                          {"delete_item 3", {true, true, true}}};
    for (const Case& c : cases) {
        DialogueState state;
        state.keyItems = {true, true, true};
        state.overlayFade = 0.5f;
        const game::ScriptActionFn take = game::bindDialogueAction(c.action, state);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(take(0.1f)) << c.action << " runs on";
        for (int k = 0; k < 3; ++k) EXPECT_EQ(state.keyItems[k], c.keys[k]) << c.action << " key " << k;
        EXPECT_EQ(state.overlayFade, 0.5f) << c.action << " changes nothing else";
        EXPECT_EQ(state.dialogueTimer, 0.0f);
    }
}

// A conversation as level data builds it, loaded from a scene file: the panel
// opens, line 17 and line 18 follow each other through default connections.
TEST(DialogueActions, ChainedLinesInOneWalkFollowWithoutABlankFrame) {
    scenewriter::FigureRecord f = scenewriter::makeFigure("Pirkel", 0, 0);
    f.states.clear();
    for (const char* action : {"init text", "s_prk3_2", "s_hc_2", "delete text"}) {
        scenewriter::StateData s;
        s.kind = 5;
        s.name = action;
        f.states.push_back(s);
    }
    for (uint32_t i = 0; i + 1 < f.states.size(); ++i) f.states[i].connections = {scenewriter::connectTo(i + 1)};
    DialogueState state;
    DialogueResources resources(state);
    game::Scene scene;
    ASSERT_TRUE(scenetest::loadScene(scene, resources, scenetest::sceneOf({f})));
    scene.activateFigures();

    std::vector<std::string> shown;
    for (int frame = 0; frame < 40; ++frame) {
        state.overlayMessage = " ";
        scene.stepStates(0.5f);
        shown.push_back(state.overlayMessage);
    }
    const std::string line17 = game::speechLine(17).text;
    const std::string line18 = game::speechLine(18).text;
    // Frames 0 and 1: the panel reaches 0.5, then exactly 1 (not above it: still
    // running); frame 2 it finishes and line 17 starts in the same walk.
    EXPECT_EQ(shown[0], " ");
    EXPECT_EQ(shown[1], " ");
    for (int i = 2; i <= 19; ++i) EXPECT_EQ(shown[i], line17) << "frame " << i;
    // Line 17 finishes in frame 20; line 18 is stepped in the same frame and shows at once.
    for (int i = 20; i <= 33; ++i) EXPECT_EQ(shown[i], line18) << "frame " << i;
    EXPECT_EQ(shown[34], " ") << "line 18 lasted 7 s counted from its first frame";
    EXPECT_LT(state.overlayFade, 1.0f) << "the panel closes after the last line";
}

}  // namespace
