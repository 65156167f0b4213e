#include "game/scene/variable_table.h"

namespace game {

uint32_t VariableTable::bucketOf(std::string_view name) {
    uint32_t h = 0;
    uint32_t i = 1;
    for (char ch : name) {
        // Letters above 127 count negative: the character is signed 8-bit.
        const int32_t c = static_cast<int8_t>(static_cast<unsigned char>(ch));
        h += i * static_cast<uint32_t>(c);
        ++i;
    }
    return h % kBucketCount;
}

const float* VariableTable::lookup(std::string_view name) const {
    for (const Entry& e : buckets_[bucketOf(name)]) {
        if (e.name == name) return &e.value;
    }
    return nullptr;
}

void VariableTable::set(std::string_view name, float value) {
    for (Entry& e : buckets_[bucketOf(name)]) {
        if (e.name == name) e.value = value;
    }
}

void VariableTable::create(std::string_view name, float value) {
    const uint32_t b = bucketOf(name);
    buckets_[b].push_back(Entry{std::string(name), value});
    order_.emplace_back(b, static_cast<uint32_t>(buckets_[b].size() - 1));
}

std::vector<const VariableTable::Entry*> VariableTable::entriesInOrder() const {
    std::vector<const Entry*> out;
    out.reserve(order_.size());
    for (const auto& [b, p] : order_) out.push_back(&buckets_[b][p]);
    return out;
}

}  // namespace game
