// Searches in key and character arrays.
#include <gtest/gtest.h>

#include "toolkit/keys.h"
#include "toolkit/search.h"

namespace zk {
namespace {

TEST(Searches, KeyIndexKeyCountCharIndex) {
    const KeyCode keys[] = {kKeyUp, kKeyDown, kKeyUp, 0};
    EXPECT_EQ(KeyIndex(keys, kKeyUp, 3), 0);
    EXPECT_EQ(KeyIndex(keys, kKeyDown, 3), 1);
    EXPECT_EQ(KeyIndex(keys, kKeyEsc, 3), -1);
    EXPECT_EQ(KeyIndex(keys, kKeyDown, 1), -1);
    EXPECT_EQ(KeyCount(keys), 3);
    EXPECT_EQ(KeyCount(keys + 3), 0);
    EXPECT_EQ(CharIndex("KEY=VALUE=X", '='), 3);
    EXPECT_EQ(CharIndex("NOEQUALS", '='), 8);
    EXPECT_EQ(CharIndex("", '='), 0);
}

}  // namespace
}  // namespace zk
