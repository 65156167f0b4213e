// Memory for what a scene load builds many thousands of and never changes
// afterwards: figure states, their connection tables, conditions and names.
// Objects are placed one after another in large blocks and the blocks are
// released together when the arena goes, so a state with its connections
// costs no heap allocation of its own (a large level has tens of thousands of
// them, and allocating each piece apart made loading and freeing such a scene
// several times slower than inflating it).
//
// The arena never runs destructors: objects with members that own memory
// elsewhere are destroyed by their owners (see StateDestroyer in figure.h)
// before the arena goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // `size` bytes aligned to `align` (a power of two, at most alignof(max_align_t)).
    void* allocate(size_t size, size_t align) {
        const size_t pad = (align - reinterpret_cast<uintptr_t>(at_) % align) % align;
        if (size + pad > left_) return allocateInNewBlock(size);
        std::byte* p = at_ + pad;
        at_ = p + size;
        left_ -= size + pad;
        return p;
    }

    // A T constructed in the arena.
    template <class T, class... Args>
    T* make(Args&&... args) {
        return new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }

    // `count` value-initialised Ts in a row (null when count is 0).
    template <class T>
    T* makeArray(size_t count) {
        if (count == 0) return nullptr;
        if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        T* items = static_cast<T*>(allocate(count * sizeof(T), alignof(T)));
        for (size_t i = 0; i < count; ++i) new (items + i) T();
        return items;
    }

    // A copy of `text` kept in the arena.
    std::string_view copy(std::string_view text) {
        if (text.empty()) return {};
        char* chars = static_cast<char*>(allocate(text.size(), 1));
        std::memcpy(chars, text.data(), text.size());
        return std::string_view(chars, text.size());
    }

private:
    static constexpr size_t kBlockSize = 64u << 10;

    // Requests larger than a quarter block get a block of their own, so the
    // current block's remainder is not thrown away for them.
    void* allocateInNewBlock(size_t size) {
        const size_t blockSize = size > kBlockSize / 4 ? size : kBlockSize;
        // Left uninitialised: whatever is placed here is constructed in place.
        const size_t units = (blockSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        std::unique_ptr<std::max_align_t[]> owned(new std::max_align_t[units]);
        std::byte* block = reinterpret_cast<std::byte*>(owned.get());
        blocks_.push_back(std::move(owned));
        if (blockSize != kBlockSize) return block;
        at_ = block + size;
        left_ = kBlockSize - size;
        return block;
    }

    std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;  // every block, released together
    std::byte* at_ = nullptr;  // next free byte of the current block
    size_t left_ = 0;          // bytes left in the current block
};

// A read-only run of items kept elsewhere (in an arena, for loaded scenes).
template <class T>
class ItemRun {
public:
    ItemRun() = default;
    ItemRun(const T* items, size_t count) : items_(items), count_(count) {}

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const T& operator[](size_t i) const { return items_[i]; }
    const T& at(size_t i) const {
        if (i >= count_) throw std::out_of_range("ItemRun::at");
        return items_[i];
    }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }

private:
    const T* items_ = nullptr;
    size_t count_ = 0;
};

}  // namespace game
