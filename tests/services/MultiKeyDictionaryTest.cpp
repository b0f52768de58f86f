/*
 * Pins down a two-level dictionary: indexing by the first key creates the inner dictionary on
 * demand, while ContainsKey looks up both keys without creating either.
 */
#include "services/MultiKeyDictionary.h"
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(MultiKeyDictionary, IndexingAMissingKeyAddsAnEmptyInnerDictionary) {
    MultiKeyDictionary<std::string, int, float> d;
    auto& inner = d["a"];
    EXPECT_TRUE(inner.empty());
    EXPECT_EQ(d.size(), 1u);
    EXPECT_EQ(d.count("a"), 1u);
    inner[3] = 1.5f;
    EXPECT_EQ(d["a"][3], 1.5f) << "the same inner dictionary is returned";
    EXPECT_EQ(d.size(), 1u);
}

TEST(MultiKeyDictionary, ContainsKeyLooksWithoutAdding) {
    MultiKeyDictionary<std::string, int, float> d;
    d["a"][1] = 2.0f;
    // Indexing alone is enough to add this key, with nothing inside.
    d["empty"];
    struct Case {
        const char* k1;
        int k2;
        bool expected;
    };
    const Case cases[] = {{"a", 1, true}, {"a", 2, false}, {"empty", 1, false}, {"missing", 1, false}, {"A", 1, false}};
    for (const Case& c : cases) EXPECT_EQ(d.ContainsKey(c.k1, c.k2), c.expected) << c.k1 << "," << c.k2;
    // Still "a" and "empty": the lookup of "missing" added nothing.
    EXPECT_EQ(d.size(), 2u);
    EXPECT_EQ(d.count("missing"), 0u);
    EXPECT_TRUE(d["empty"].empty());
}

} // namespace
