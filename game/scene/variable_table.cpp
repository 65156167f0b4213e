/*
 * Keeps named float entries in one slot array in creation order, and threads each of the 40
 * buckets through it as a singly linked chain of indices. heads_ and tails_ give each bucket's
 * ends, so create() appends in constant time. lookup() and set() walk only the chain of the name's
 * bucket. entriesInOrder() ignores the chains and walks the array.
 */
#include "game/scene/variable_table.h"

namespace game {

uint32_t VariableTable::bucketOf(std::string_view name) {
    uint32_t h = 0;
    uint32_t i = 1;
    for (char ch : name) {
        // Letters above 127 count negative: the character is signed 8-bit.
        const int32_t c = static_cast<int8_t>(static_cast<unsigned char>(ch));
        // Example: "ab" gives 1 * 97 + 2 * 98 = 293, which falls in bucket 293 % 40 = 13.
        h += i * static_cast<uint32_t>(c);
        ++i;
    }
    return h % kBucketCount;
}

size_t VariableTable::Bucket::size() const {
    size_t n = 0;
    for (uint32_t i = head_; i != kNone; i = table_.slots_[i].next) ++n;
    return n;
}

const VariableTable::Entry& VariableTable::Bucket::operator[](size_t position) const {
    uint32_t i = head_;
    for (; position > 0; --position) i = table_.slots_[i].next;
    return table_.slots_[i].entry;
}

const float* VariableTable::lookup(std::string_view name) const {
    for (uint32_t i = heads_[bucketOf(name)]; i != kNone; i = slots_[i].next) {
        // Chains keep insertion order, so the first match is the oldest entry of the name.
        if (slots_[i].entry.name == name) return &slots_[i].entry.value;
    }
    return nullptr;
}

void VariableTable::set(std::string_view name, float value) {
    for (uint32_t i = heads_[bucketOf(name)]; i != kNone; i = slots_[i].next) {
        // There is no early return, so every duplicate of the name takes the value.
        if (slots_[i].entry.name == name) slots_[i].entry.value = value;
    }
}

void VariableTable::create(std::string_view name, float value) {
    const uint32_t b = bucketOf(name);
    const auto index = static_cast<uint32_t>(slots_.size());
    slots_.push_back(Slot{Entry{std::string(name), value}, kNone});
    // An empty bucket has no tail and the new slot becomes its head; otherwise the old tail links
    // to it.
    if (tails_[b] == kNone) {
        heads_[b] = index;
    } else {
        slots_[tails_[b]].next = index;
    }
    tails_[b] = index;
}

std::vector<const VariableTable::Entry*> VariableTable::entriesInOrder() const {
    std::vector<const Entry*> out;
    out.reserve(slots_.size());
    for (const Slot& s : slots_) out.push_back(&s.entry);
    return out;
}

}  // namespace game
