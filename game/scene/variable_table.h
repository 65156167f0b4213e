// Named float variables of a scene or of one figure. A hash table of 40
// buckets; each bucket keeps its entries in insertion order. Names are
// Windows-1250 bytes compared byte for byte; duplicates are allowed and a
// lookup finds the first entry of the name. There is no caching of entries:
// every access hashes, and set() changes every entry of the name in place.
//
// The entries live in one array in creation order; each bucket is a chain of
// indices through it. A table therefore costs one allocation (none while
// empty) instead of one per used bucket, which matters for the thousands of
// figures a scene loads. A pointer from lookup() is valid until the next
// create().
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class VariableTable {
public:
    static constexpr uint32_t kBucketCount = 40;

    struct Entry {
        std::string name;  // own copy of the name (code-page bytes)
        float value;       // current value
    };

    // The entries of one bucket in insertion order (a view; valid until the
    // next create()).
    class Bucket {
    public:
        Bucket(const VariableTable& table, uint32_t head) : table_(table), head_(head) {}
        size_t size() const;
        // The entry at `position` (< size()).
        const Entry& operator[](size_t position) const;

    private:
        const VariableTable& table_;
        uint32_t head_;  // first entry's index, or kNone
    };

    // h = sum of i * c_i (i from 1, c_i as signed 8-bit) in 32-bit two's
    // complement, taken unsigned, modulo 40.
    static uint32_t bucketOf(std::string_view name);

    VariableTable() { clearChains(); }

    // The value of the first entry of that name, or nullptr.
    const float* lookup(std::string_view name) const;
    // Gives every entry of that name the value; does nothing when there is none.
    void set(std::string_view name, float value);
    // Appends a new entry to the name's bucket, even if the name exists.
    void create(std::string_view name, float value);
    // Makes room for `count` entries in all, so that creating them allocates once.
    void reserve(size_t count) { slots_.reserve(count); }

    // Entries in the order they were created (for listings and inspection).
    std::vector<const Entry*> entriesInOrder() const;
    Bucket bucket(uint32_t index) const { return Bucket(*this, heads_[index]); }
    size_t size() const { return slots_.size(); }

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    struct Slot {
        Entry entry;                // the variable
        uint32_t next = kNone;      // next entry of the same bucket, or kNone
    };

    void clearChains() {
        heads_.fill(kNone);
        tails_.fill(kNone);
    }

    std::vector<Slot> slots_;                     // every entry, in creation order
    std::array<uint32_t, kBucketCount> heads_;    // first entry of each bucket, or kNone
    std::array<uint32_t, kBucketCount> tails_;    // last entry of each bucket, or kNone
};

}  // namespace game
