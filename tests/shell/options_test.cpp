/*
 * Checks the shell's command-line parser and its scripted key input. A helper puts a program name
 * in front of the given arguments and passes the resulting argv to parseRunOptions. The option
 * tests then either read the filled RunOptions or expect a refusal that comes with a non-empty
 * message. The key-script tests parse text into events, translate their scan codes through
 * Keyboard, and feed a script frame by frame into a keyboard device to count what arrives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/keyboard.h"
#include "game/shell/run_options.h"
#include "game/shell/script_input.h"

namespace {

bool parse(std::vector<std::string> args, RunOptions& options, std::string& error) {
    // The parser reads argv[0] as the program name, so a placeholder goes first and each test
    // lists only options.
    args.insert(args.begin(), "pirkel");
    std::vector<char*> argv;
    // The argv pointers point into the strings of args, so args is taken by value and outlives the
    // parseRunOptions call.
    for (std::string& a : args) argv.push_back(a.data());
    return parseRunOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(RunOptions, AcceptsEveryOption) {
    RunOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--data", "/d", "--frames", "120", "--dt", "0.016", "--input", "keys.txt", "--trace", "t.jsonl",
                       "--shot", "10:a.png", "--shot", "20:/tmp/b:c.png"},
                      o, error))
        << error;
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.frames, 120);
    EXPECT_FLOAT_EQ(o.fixedDt, 0.016f);
    EXPECT_EQ(o.inputFile, "keys.txt");
    EXPECT_EQ(o.traceFile, "t.jsonl");
    ASSERT_EQ(o.shots.size(), 2u);
    EXPECT_EQ(o.shots[1].frame, 20);
    EXPECT_EQ(o.shots[1].path, "/tmp/b:c.png") << "only the first colon separates the frame";
}

TEST(RunOptions, RefusesBadValues) {
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"}, {"--frames", "-1"}, {"--frames", "12x"}, {"--dt", "abc"}, {"--dt", "-0.1"},
        {"--dt", "nan"}, {"--shot", "12"}, {"--shot", "x:a.png"}, {"--shot", "5:"}, {"--bogus"},
    };
    for (const auto& args : bad) {
        RunOptions o;
        std::string error;
        // The streamed text names the refused option and its value, if it has one.
        EXPECT_FALSE(parse(args, o, error)) << args[0] << (args.size() > 1 ? " " + args[1] : "");
        EXPECT_FALSE(error.empty());
    }
}

TEST(KeyScript, ReadsNamesAndGameCodes) {
    KeyScript script;
    std::string error;
    // The text mixes a comment line, a blank line, a CRLF ending and two numeric key codes. Events
    // come back ordered by frame, so the frame-1 press and release come first and Left (frame 3)
    // is third.
    ASSERT_TRUE(script.parse("# comment\n3 down Left\n\n1 down a\r\n1 up a\n5 down 13\n5 down 43\n", error)) << error;
    const auto& e = script.events();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].frame, 1);
    EXPECT_TRUE(e[0].pressed);
    EXPECT_FALSE(e[1].pressed) << "events of one frame keep file order";
    EXPECT_EQ(Keyboard::translate(e[2].scanCode), 130);
    EXPECT_EQ(Keyboard::translate(e[3].scanCode), 13) << "a number is the game's key code";
    EXPECT_EQ(Keyboard::translate(e[4].scanCode), 43) << "43 is only the keypad plus";
}

TEST(KeyScript, RefusesMalformedLinesNamingThem) {
    const char* bad[] = {"x down a", "1 press a", "1 down", "1 down nosuchkey", "1 down a b", "1 down 999", "-1 down a"};
    for (const char* text : bad) {
        KeyScript script;
        std::string error;
        EXPECT_FALSE(script.parse(std::string("0 down a\n") + text + "\n", error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST(KeyScript, FeedsEachFrameOnce) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(script.parse("2 down a\n4 up a\n", error));
    platform::KeyboardDevice device;
    device.setBufferSize(10);
    ASSERT_TRUE(device.acquire());
    platform::KeyEvent events[10];
    int count = 0;
    // The script has events only at frames 2 and 4, so only those frames yield exactly one event.
    // Reading after each feed drains the device, so earlier events are not counted twice.
    for (int frame = 0; frame < 6; ++frame) {
        script.feed(frame, device);
        device.getDeviceData(events, 10, count);
        EXPECT_EQ(count, frame == 2 || frame == 4 ? 1 : 0) << "frame " << frame;
    }
}

}  // namespace
