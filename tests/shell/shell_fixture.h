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
