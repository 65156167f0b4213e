// Manual-reset events that one thread can wait on together.
//
// A music stream's worker waits for "first half due", "second half due" or
// "stop" at once; the mixer signals the first two from the audio thread when
// playback crosses a position, the main thread signals the third. An event
// stays signalled until it is reset. Setting an event takes the set's lock only
// for the moment needed to raise the flag, so the audio thread never waits on a
// thread that is doing real work.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

class EventSet {
public:
    // `count` events, none signalled.
    explicit EventSet(int count);

    void set(int index);
    void reset(int index);
    bool isSet(int index) const;
    int count() const { return static_cast<int>(flags_.size()); }

    // Blocks until some event is signalled and returns the lowest signalled
    // index (several may be signalled; the lower index is served first). The
    // event is not reset.
    int waitAny();

    // The same with a time-out in milliseconds; -1 when it ran out.
    int waitAny(uint32_t timeoutMs);

private:
    int firstSetLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> flags_;  // signalled state per event
};

}  // namespace platform
