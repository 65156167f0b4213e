/*
 * Manual-reset flags share one mutex and one condition variable. set raises a flag under the lock
 * and wakes every waiter after releasing it; waitAny blocks until some flag is up and returns the
 * lowest set index without clearing it. Indices outside the set are ignored.
 */
#include "platform/sound/event_set.h"

#include <chrono>

namespace platform {

// A count of zero or less gives an empty set, which waitAny can never return from.
EventSet::EventSet(int count) : flags_(count > 0 ? count : 0, false) {}

void EventSet::set(int index) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (index < 0 || index >= count()) return;
        flags_[index] = true;
    }
    // Notifying after the lock is released lets the woken waiters take the mutex at once.
    changed_.notify_all();
}

void EventSet::reset(int index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= count()) return;
    flags_[index] = false;
}

bool EventSet::isSet(int index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index >= 0 && index < count() && flags_[index];
}

int EventSet::waitAny() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return firstSetLocked() >= 0; });
    return firstSetLocked();
}

int EventSet::waitAny(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With a predicate, wait_for returns false only when no flag was set at the time-out.
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return firstSetLocked() >= 0; })) {
        return -1;
    }
    return firstSetLocked();
}

int EventSet::firstSetLocked() const {
    for (int i = 0; i < count(); ++i) {
        if (flags_[i]) return i;
    }
    return -1;
}

}  // namespace platform
