// Our own copy of the classic C runtime generator, so that random connections
// fire the same way on every platform and in every replay: state = state *
// 214013 + 2531011, result = bits 16 .. 30 of the state (0 .. 32767).
#pragma once

#include <cstdint>

namespace game {

class CrtRandom {
public:
    void seed(uint32_t value) { state_ = value; }
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

private:
    uint32_t state_ = 1;  // the C library's state before any seeding
};

}  // namespace game
