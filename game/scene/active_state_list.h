// The states that currently run, in order, linked through the states' own
// links. A state is in the list at most once: pushing or inserting a state
// that is already linked is refused.
#pragma once

#include <cstddef>

#include "game/scene/figure.h"

namespace game {

class ActiveStateList {
public:
    ActiveStateList() = default;
    ~ActiveStateList() { clear(); }
    ActiveStateList(const ActiveStateList&) = delete;
    ActiveStateList& operator=(const ActiveStateList&) = delete;

    FigureState* head() const { return head_; }
    FigureState* tail() const { return tail_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Appends; false when the state is already linked.
    bool pushBack(FigureState* state) { return insertBefore(nullptr, state); }

    // Inserts before `position` (nullptr: at the end); false when already linked.
    bool insertBefore(FigureState* position, FigureState* state) {
        if (!state || state->linked) return false;
        state->next = position;
        state->previous = position ? position->previous : tail_;
        if (state->previous) state->previous->next = state; else head_ = state;
        if (position) position->previous = state; else tail_ = state;
        state->linked = true;
        ++size_;
        return true;
    }

    void remove(FigureState* state) {
        if (!state || !state->linked) return;
        if (state->previous) state->previous->next = state->next; else head_ = state->next;
        if (state->next) state->next->previous = state->previous; else tail_ = state->previous;
        state->next = state->previous = nullptr;
        state->linked = false;
        --size_;
    }

    // Unlinks every state (the states themselves belong to their figures).
    void clear() {
        while (head_) remove(head_);
    }

private:
    FigureState* head_ = nullptr;
    FigureState* tail_ = nullptr;
    size_t size_ = 0;
};

}  // namespace game
