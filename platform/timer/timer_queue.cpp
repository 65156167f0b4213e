#include "platform/timer/timer_queue.h"

#include <utility>

namespace platform {

namespace {

// Wrap-safe "a is at or after b" for a 32-bit millisecond counter.
bool reached(uint32_t now, uint32_t dueAt) { return static_cast<int32_t>(now - dueAt) >= 0; }

}  // namespace

TimerQueue::TimerQueue(Clock clock) : clock_(std::move(clock)) {}

void TimerQueue::set(int timerId, uint32_t intervalMs, Callback callback) {
    // A zero interval would fire on every frame; the desktop treats it as the minimum of 10 ms.
    if (intervalMs < 10) intervalMs = 10;
    timers_[timerId] = Timer{intervalMs, clock_() + intervalMs, std::move(callback)};
}

void TimerQueue::kill(int timerId) { timers_.erase(timerId); }

bool TimerQueue::isSet(int timerId) const { return timers_.count(timerId) != 0; }

int TimerQueue::dueTimer() const {
    const uint32_t now = clock_();
    int best = -1;
    uint32_t bestDue = 0;
    for (const auto& [id, timer] : timers_) {
        if (!reached(now, timer.dueAt)) continue;
        if (best < 0 || static_cast<int32_t>(timer.dueAt - bestDue) < 0) {
            best = id;
            bestDue = timer.dueAt;
        }
    }
    return best;
}

bool TimerQueue::dispatchDue() {
    const int id = dueTimer();
    if (id < 0) return false;
    Timer& timer = timers_.at(id);
    timer.dueAt = clock_() + timer.intervalMs;
    // The callback may kill or reset this very timer, so call a copy.
    Callback callback = timer.callback;
    if (callback) callback(id);
    return true;
}

}  // namespace platform
