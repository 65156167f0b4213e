// Named float variables of a scene or of one figure. A hash table of 40
// buckets; each bucket keeps its entries in insertion order. Names are
// Windows-1250 bytes compared byte for byte; duplicates are allowed and a
// lookup finds the first entry of the name. There is no caching of entries:
// every access hashes, and set() changes every entry of the name in place.
#pragma once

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

    // h = sum of i * c_i (i from 1, c_i as signed 8-bit) in 32-bit two's
    // complement, taken unsigned, modulo 40.
    static uint32_t bucketOf(std::string_view name);

    // The value of the first entry of that name, or nullptr.
    const float* lookup(std::string_view name) const;
    // Gives every entry of that name the value; does nothing when there is none.
    void set(std::string_view name, float value);
    // Appends a new entry to the name's bucket, even if the name exists.
    void create(std::string_view name, float value);

    // Entries in the order they were created (for listings and inspection).
    std::vector<const Entry*> entriesInOrder() const;
    const std::vector<Entry>& bucket(uint32_t index) const { return buckets_[index]; }
    size_t size() const { return order_.size(); }

private:
    std::vector<Entry> buckets_[kBucketCount];
    std::vector<std::pair<uint32_t, uint32_t>> order_;  // (bucket, position) per creation
};

}  // namespace game
