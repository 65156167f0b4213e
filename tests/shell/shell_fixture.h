// A headless game for tests: a fresh system root in a temporary folder, the
// Renderer on an offscreen 800 x 600 window, and a Game started on it.
// Keys are pressed through the same keyboard device the host feeds.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "game/app/game.h"
#include "game/shell/renderer.h"
#include "platform/keys/keyboard_device.h"
#include "tests/common/test_support.h"

using testing_support::TempSystemRoot;

class HeadlessGame : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = std::make_unique<Renderer>();
        ASSERT_TRUE(renderer->createWindow());
        ASSERT_TRUE(renderer->open(800, 600, 32, false));
        renderer->window.useVirtualClock(true);
        game = std::make_unique<Game>();
        game->renderer = renderer.get();
        game->init(renderer->window);
        renderer->window.keyboard().setForeground(true);
    }

    void TearDown() override {
        game.reset();
        if (renderer) renderer->shutdown();
        renderer.reset();
    }

    platform::KeyboardDevice& device() { return renderer->window.keyboard(); }

    void press(const char* key) { device().pushKey(platform::scanCodeFromName(key), true); }
    void release(const char* key) { device().pushKey(platform::scanCodeFromName(key), false); }

    // Sends the window a focus change as the host would, and lets the window
    // layer turn it into its message and dispatch it, as the main loop does.
    void changeFocus(bool gained) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        platform::Window& window = renderer->window;
        window.pumpEvents();
        platform::WindowMessage message;
        while (window.takeMessage(message)) window.dispatch(message);
    }

    // Runs `count` frames of `dt` seconds; true when the game asked to end.
    bool run(int count, float dt) {
        for (int i = 0; i < count; ++i) {
            renderer->clear();
            if (game->frame(dt)) return true;
        }
        return false;
    }

    TempSystemRoot root;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Game> game;
};

// A temporary data folder in which a level can start: every file of the
// bundled data but its levels (PIRKEL_DATA_DIR, with the hero scene
// "pirkel.exp") linked in,
// and, when asked, the scene compiler's test level (PIRKEL_TEST_LEVEL) as
// "level1.exp" to "level3.exp". Tests write their own levels beside them.
class LevelDataFolder : public testing_support::TempFolder {
public:
    explicit LevelDataFolder(bool withTestLevels = false) : TempFolder("pirkel-levels") {
        namespace fs = std::filesystem;
        const char* bundled = std::getenv("PIRKEL_DATA_DIR");
        const char* level = std::getenv("PIRKEL_TEST_LEVEL");
        if (bundled == nullptr || (withTestLevels && level == nullptr)) return;
        for (const auto& entry : fs::directory_iterator(bundled)) {
            // The bundled levels stay out: the tests choose their own.
            const std::string name = entry.path().filename().string();
            if (name == "level1.exp" || name == "level2.exp" || name == "level3.exp") continue;
            fs::create_symlink(entry.path(), fs::path(path()) / name);
        }
        if (withTestLevels) {
            for (const char* name : {"level1.exp", "level2.exp", "level3.exp"}) {
                fs::create_symlink(level, fs::path(path()) / name);
            }
        }
        ok_ = true;
    }
    // False when the environment lacks the data (the test was not run by ctest).
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Makes a folder the working folder (where the game reads its data files)
// while the object lives.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingFolder() { std::filesystem::current_path(previous_); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// The headless game started in a level data folder (a LevelDataFolder or a
// class built on it), which is the working folder from before the game starts
// until after it has ended; the first frame has run when a test begins.
template <class Folder>
class HeadlessGameInData : public HeadlessGame {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.ok()) << "PIRKEL_DATA_DIR (or PIRKEL_TEST_LEVEL) is not set: run through ctest";
        inData = std::make_unique<ScopedWorkingFolder>(data.path());
        HeadlessGame::SetUp();
        run(1, 0.0f);
    }
    void TearDown() override {
        HeadlessGame::TearDown();
        inData.reset();
    }

    Folder data;                                  // the level data folder
    std::unique_ptr<ScopedWorkingFolder> inData;  // the data folder as working folder while the game lives
};
