// The project's standard help file ZK.HLP, as the build makes it from its table of functions.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "setup/keymap.h"
#include "tests/support/tempdir.h"
#include "toolkit/helpfile.h"

namespace zk::test {
namespace {

TEST(StandardHelp, FunctionsAndKeys) {
    std::string file = ReadHostFile(ZK_STANDARD_HELP);
    ASSERT_LT(file.size(), kHelpFileLimit);
    HelpLayout layout = HelpFindLayout(file);
    ASSERT_TRUE(layout.complete);
    std::vector<HelpEntry> entries = HelpParse(file);
    EXPECT_GE(entries.size(), 55u);
    EXPECT_LE(entries.size(), 80u);
    // The cursor-pad keys that maps do not move, written with the macro language's names.
    const std::set<std::string> fixedKeys = {"Up",  "Down", "Left",  "Right", "Home", "End", "PgUp",
                                             "PgDn", "Del", "Enter", "Tab",   "BackSp", "F1"};
    std::map<std::string, int> functionsOnKey;
    int withoutKey = 0;
    for (const HelpEntry& entry : entries) {
        long code = MapKeyCode(entry.keyText.c_str(), entry.keyText.size());
        EXPECT_TRUE(code >= 0 || fixedKeys.count(entry.keyText) == 1) << entry.keyText;
        if (code == 0) ++withoutKey;
        ++functionsOnKey[entry.keyText];
        EXPECT_FALSE(entry.function.empty());
        EXPECT_LE(entry.function.size(), 20u) << entry.function;
    }
    EXPECT_EQ(functionsOnKey["Ins"], 1);
    EXPECT_EQ(functionsOnKey["ShftIns"], 1);
    // Every function has a key: a function without one could not be reached, and every save
    // of every map would ask about it as an unassigned key.
    EXPECT_EQ(withoutKey, 0);
    int shared = 0;
    for (const auto& [key, count] : functionsOnKey) {
        if (key != " " && count > 1) ++shared;
    }
    EXPECT_GE(shared, 1);
    // The arrow keys are written with the arrow characters.
    EXPECT_EQ(functionsOnKey["Shft\x18"], 1);
    EXPECT_EQ(functionsOnKey["Ctrl\x1B"], 1);
}

}  // namespace
}  // namespace zk::test
