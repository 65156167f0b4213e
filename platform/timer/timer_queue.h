// Window timers delivered through the main loop's message dispatch.
//
// A timer fires by becoming a pending message: the main loop handles at most
// one message per frame, and a timer message is only taken when no other
// message waits (as the desktop's timer messages are generated only for an
// otherwise empty queue). Each timer has at most one pending firing; a timer
// that is late by several intervals fires once, and its next firing is one
// interval after the moment its message was taken.
//
// The clock is injected so that a replay with a fixed frame time runs its
// timers on the game's own time, and tests can step time by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace platform {

class TimerQueue {
public:
    using Clock = std::function<uint32_t()>;         // milliseconds, wrapping like a tick counter
    using Callback = std::function<void(int timerId)>;

    explicit TimerQueue(Clock clock);

    // Starts timer `timerId` (or restarts it: same id replaces the old timer)
    // to fire every `intervalMs` milliseconds from now.
    void set(int timerId, uint32_t intervalMs, Callback callback);

    // Stops the timer; a firing already taken but not yet dispatched is dropped.
    void kill(int timerId);

    bool isSet(int timerId) const;

    // Id of the earliest timer that is due now, or -1. Does not change anything.
    int dueTimer() const;

    // Takes the earliest due timer, re-arms it one interval from now and runs
    // its callback. Returns false when no timer was due.
    bool dispatchDue();

    uint32_t now() const { return clock_(); }

private:
    struct Timer {
        uint32_t intervalMs;  // period
        uint32_t dueAt;       // clock value of the next firing
        Callback callback;    // called with the timer id
    };

    Clock clock_;
    std::map<int, Timer> timers_;  // by id; iteration order breaks ties by id
};

}  // namespace platform
