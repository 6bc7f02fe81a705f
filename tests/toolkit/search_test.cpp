// Searches in key and character arrays, and texts compared without case.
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

TEST(Searches, TextsComparedWithoutCase) {
    // Letters of either case are equal; other characters only to themselves.
    EXPECT_TRUE(EqualNoCase("ShftF1", "shftf1", 6));
    EXPECT_TRUE(EqualNoCase("keypad+", "KEYPAD+", 7));
    EXPECT_FALSE(EqualNoCase("keypad+", "KEYPAD-", 7));
    EXPECT_FALSE(EqualNoCase("@[", "`{", 2));  // the bytes beside the letters fold to nothing
    EXPECT_TRUE(EqualNoCase("ZK.HLPx", "zk.hlpy", 6));  // only the first length characters
    EXPECT_TRUE(EqualNoCase("a", "b", 0));

    EXPECT_TRUE(StartsWithNoCase("tog=1,0", "TOG="));
    EXPECT_TRUE(StartsWithNoCase("TOG=", "tog="));
    EXPECT_TRUE(StartsWithNoCase("anything", ""));
    EXPECT_FALSE(StartsWithNoCase("TO", "TOG="));  // a text shorter than the prefix
    EXPECT_FALSE(StartsWithNoCase("TAG=", "TOG="));
}

}  // namespace
}  // namespace zk
