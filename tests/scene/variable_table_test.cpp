#include <gtest/gtest.h>

#include "game/scene/variable_table.h"

namespace {

using game::VariableTable;

// Letters above 127 count negative in the hash; an unsigned reading would put
// the accented names in other buckets (given in the comments).
TEST(VariableTable, BucketOfUsesSignedCharacters) {
    struct Case {
        const char* name;
        uint32_t bucket;
    };
    const Case cases[] = {
        {"x", 0},
        {"y", 1},
        {"part", 32},
        {"b_ugr\xE1s", 0},                        // unsigned: 16
        {"b_f\xFBr\xE9szel\xE9s", 23},            // unsigned: 39
        {"hal\xE1l", 38},                         // unsigned: 22
        {"b_fut\xE1s", 21},                       // unsigned: 37
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VariableTable::bucketOf(c.name), c.bucket) << c.name;
}

TEST(VariableTable, LookupSetCreateWithDuplicatesAndCollisions) {
    VariableTable t;
    t.create("x", 1.0f);
    t.create("b_ugr\xE1s", 2.0f);  // same bucket as "x"
    t.create("x", 3.0f);           // duplicate: kept, lookups find the first
    ASSERT_NE(t.lookup("x"), nullptr);
    EXPECT_EQ(*t.lookup("x"), 1.0f);
    EXPECT_EQ(*t.lookup("b_ugr\xE1s"), 2.0f);
    EXPECT_EQ(t.lookup("X"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(t.lookup("b_ugras"), nullptr) << "accents are part of the name";

    t.set("x", 9.0f);
    EXPECT_EQ(t.bucket(0)[0].value, 9.0f);
    EXPECT_EQ(t.bucket(0)[2].value, 9.0f) << "set changes every entry of the name";
    EXPECT_EQ(t.bucket(0)[1].value, 2.0f) << "set leaves other names in the bucket alone";

    t.set("missing", 5.0f);
    EXPECT_EQ(t.lookup("missing"), nullptr) << "set does not create";
    EXPECT_EQ(t.size(), 3u);

    const auto order = t.entriesInOrder();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1]->name, "b_ugr\xE1s");
}

}  // namespace
