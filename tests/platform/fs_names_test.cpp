// The text side of the file system: cp437 names, 8.3 validity, alias parts, wildcards, DOS
// path text, and the assignment of 8.3 names within a directory.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs_alias.h"
#include "platform/fs_names.h"

namespace zk::fs {
namespace {

TEST(FsNames, HostNamesAsCp437) {
    struct Case {
        const char* host;
        bool exact;
        const char* cp437;
    };
    const Case cases[] = {
        {"readme.txt", true, "readme.txt"},
        {"caf\xC3\xA9.txt", true, "caf\x82.txt"},          // é
        {"\xE2\x94\x82", true, "\xB3"},                    // box line
        {"\xE6\x97\xA5.txt", false, "_.txt"},              // not in code page 437
        {"bad\x01name", false, "bad_name"},                // control character
        {"tab\tname", false, "tab_name"},
        {"del\x7F", false, "del_"},
        {"\xFF\xFEx", false, "__x"},                       // invalid bytes
        {"\xC0\xAF", false, "__"},                         // overlong '/'
        {"\xED\xA0\x80", false, "___"},                    // surrogate
        {"cut\xC3", false, "cut_"},                        // truncated sequence
        {"\xC2\xA7x", false, "_x"},                         // § is cp437's byte 0x15
        {"\xE2\x98\xBA", false, "_"},                       // ☺ is byte 0x01
    };
    for (const Case& test : cases) {
        std::string out;
        EXPECT_EQ(HostToCp437(test.host, out), test.exact) << test.host;
        EXPECT_EQ(out, test.cp437) << test.host;
    }
    std::string upper;
    EXPECT_FALSE(PlainName("\xC2\xA7.txt", upper));
    EXPECT_EQ(Cp437ToHost("caf\x82.TXT"), "caf\xC3\xA9.TXT");
    EXPECT_EQ(Cp437ToHost("plain"), "plain");
    EXPECT_EQ(FoldCp437("caf\x82\x87z"), "CAF\x90\x80Z");
}

TEST(FsNames, PlainNamesAndAliasParts) {
    struct Case {
        const char* host;
        const char* plain;  // null: needs an alias
        const char* base;
        const char* extension;
    };
    const Case cases[] = {
        {"readme.txt", "README.TXT", "README", "TXT"},
        {"MiXeD.TxT", "MIXED.TXT", "MIXED", "TXT"},
        {"12345678.123", "12345678.123", "123456", "123"},
        {"{x}'y.~z", "{X}'Y.~Z", "{X}'Y", "~Z"},
        {"a.b.c", nullptr, "AB", "C"},
        {"Makefile", "MAKEFILE", "MAKEFI", ""},
        {"a", "A", "A", ""},
        {"LONGNAME.TXT", "LONGNAME.TXT", "LONGNA", "TXT"},
        {"longername.txt", nullptr, "LONGER", "TXT"},
        {"file.html", nullptr, "FILE", "HTM"},
        {"archive.tar.gz", nullptr, "ARCHIV", "GZ"},
        {"my file.txt", nullptr, "MYFILE", "TXT"},
        {".bashrc", nullptr, "BASHRC", ""},
        {".config.old", nullptr, "CONFIG", "OLD"},
        {"trailing.", nullptr, "TRAILI", ""},
        {"a+b.c", nullptr, "A_B", "C"},
        {"x[1].txt", nullptr, "X_1_", "TXT"},
        {"...", nullptr, "_", ""},
        {"caf\xC3\xA9.txt", "CAF\x90.TXT", "CAF\x90", "TXT"},
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", nullptr, "__", "TXT"},
        {"bad\x01name", nullptr, "BAD_NA", ""},
        {"new\nline.t\xFFt", nullptr, "NEW_LI", "T_T"},
    };
    for (const Case& test : cases) {
        std::string upper;
        EXPECT_EQ(PlainName(test.host, upper), test.plain != nullptr) << test.host;
        if (test.plain != nullptr) {
            EXPECT_EQ(upper, test.plain) << test.host;
        }
        std::string base, extension;
        AliasParts(test.host, base, extension);
        EXPECT_EQ(base, test.base) << test.host;
        EXPECT_EQ(extension, test.extension) << test.host;
        // Every alias is itself a valid 8.3 name that never begins with a dot.
        std::string alias = AliasName(base, extension, 12);
        EXPECT_TRUE(IsValid83(alias)) << alias;
    }
    EXPECT_EQ(AliasName("LONGNA", "TXT", 1), "LONGNA~1.TXT");
    EXPECT_EQ(AliasName("LONGNA", "", 10), "LONGN~10");
    EXPECT_EQ(AliasName("AB", "C", 123456), "A~123456.C");
    EXPECT_EQ(AliasName("AB", "C", 1234567), "");
    EXPECT_EQ(AliasName("LONGNA", "TXT", 0), "LONGNA~0.TXT");
    EXPECT_EQ(AliasName("LONGNA", "TXT", 999999), "L~999999.TXT");
    EXPECT_EQ(AliasName("X", "", 4294967295u), "") << "the largest number has ten digits";
    EXPECT_EQ(AliasName("", "ABC", 7), "~7.ABC");
}

TEST(FsNames, Valid83) {
    for (const char* name : {"A", "ABCDEFGH.IJK", "A.B", "$X~1!.{}", "\x80\xFE"}) {
        EXPECT_TRUE(IsValid83(name)) << name;
    }
    for (const char* name : {"", ".", "..", ".A", "ABCDEFGHI", "A.BCDE", "A.", "A.B.C", "A B",
                             "A+B", "a*", "A\xFF"}) {
        EXPECT_FALSE(IsValid83(name)) << name;
    }
}

TEST(FsNames, WildcardsMatchLikeDos) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "README.TXT", true},    {"*.*", "NOEXT", true},
        {"*.*", ".", true},             {"*.*", "..", true},
        {"*", "NOEXT", true},           {"*", "README.TXT", false},
        {"*.TXT", "README.TXT", true},  {"*.txt", "README.TXT", true},
        {"*.TXT", "README.TX", false},  {"R*.T*", "README.TXT", true},
        {"?.C", "A.C", true},           {"?.C", "AB.C", false},
        {"??.C", "A.C", true},          {"README.TXT", "README.TXT", true},
        {"README.TX?", "README.TX", true}, {"*A.TXT", "B.TXT", true},  // after '*' nothing counts
        {"LONGNAME*.*", "LONGNAME.TXT", true}, {"*.HTML", "INDEX~1.HTM", true},
        {"A*.", "ABC", true},           {"A*.", "ABC.D", false},
        {".", ".", true},               {"*.*", "CAF\x90.TXT", true},
        {"caf\x82.*", "CAF\x90.TXT", true},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(MatchPattern(test.pattern, test.name), test.match)
            << test.pattern << " " << test.name;
    }
}

TEST(FsNames, DosPathText) {
    DosPathText path = SplitDosPath("c:\\DIR/sub\\\\x.txt\\");
    EXPECT_EQ(path.drive, 2);
    EXPECT_TRUE(path.absolute);
    EXPECT_TRUE(path.endsWithSeparator);
    EXPECT_EQ(path.components, (std::vector<std::string>{"DIR", "sub", "x.txt"}));
    path = SplitDosPath("rel\\name");
    EXPECT_EQ(path.drive, -1);
    EXPECT_FALSE(path.absolute);
    EXPECT_EQ(SplitDosPath("1:x").drive, 26);
    EXPECT_EQ(SplitDosPath("Z:").components.size(), 0u);

    struct Case {
        std::vector<std::string> base, more, result;
    };
    const Case cases[] = {
        {{"A", "B"}, {"..", "C"}, {"A", "C"}},
        {{"A"}, {"..", "..", "..", "X"}, {"X"}},
        {{}, {".", "X", ".", "Y"}, {"X", "Y"}},
        {{}, {"NAME."}, {"NAME"}},
        {{}, {"NAME..", "..."}, {"NAME", "..."}},
    };
    for (const Case& test : cases) {
        std::vector<std::string> components = test.base;
        ApplyComponents(components, test.more);
        EXPECT_EQ(components, test.result);
    }
    for (const char* name : {"New File(1).txt", "a ", "a b", "CONX", "COM5", "LPT4.TXT", "LPT",
                             "CON~1", "xcon", "{A}.TXT", "A-B", "A'B"}) {
        EXPECT_TRUE(IsCreatableName(name)) << name;
    }
    for (const char* name : {"", " ", "   ", ".", "..", "a*b", "a?b", "a:b", "a|b", "a<b", "a>b",
                             "a\"b", "a\x1F", "\x7F", " a", " a ", "A+B.TXT", "A;B", "A=B",
                             "[X].TXT", "A,B", "A]B", "CON", "con", "Con.txt", "PRN", "AUX.BAT",
                             "NUL", "nul.", "COM1", "com4.x", "LPT1", "LPT3.DOC", "CON .TXT"}) {
        EXPECT_FALSE(IsCreatableName(name)) << name;
    }
}

std::vector<std::string> Shown(const std::vector<NamedEntry>& entries) {
    std::vector<std::string> out;
    for (const NamedEntry& entry : entries) out.push_back(entry.host + "=" + entry.dos);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FsAlias, AssignmentDependsOnlyOnTheNames) {
    std::vector<std::string> names = {"readme.txt",   "NOTES.TXT",  "Notes.txt",  "notes.txt",
                                      "longname_b.txt", "longname_a.txt", ".profile",
                                      "Makefile",     "LONGNA~1.TXT", "x y"};
    DirTable first;
    std::vector<std::string> expected = Shown(AssignNames(first, names));
    EXPECT_EQ(expected, (std::vector<std::string>{
                            ".profile=PROFIL~1",         "LONGNA~1.TXT=LONGNA~1.TXT",
                            "Makefile=MAKEFILE",         "NOTES.TXT=NOTES.TXT",
                            "Notes.txt=NOTES~1.TXT",     "longname_a.txt=LONGNA~2.TXT",
                            "longname_b.txt=LONGNA~3.TXT", "notes.txt=NOTES~2.TXT",
                            "readme.txt=README.TXT",     "x y=XY~1"}));
    // Any order of reading gives the same names.
    std::sort(names.begin(), names.end());
    do {
        DirTable table;
        ASSERT_EQ(Shown(AssignNames(table, names)), expected);
    } while (std::next_permutation(names.begin() + 6, names.end()));
    std::reverse(names.begin(), names.end());
    DirTable reversed;
    EXPECT_EQ(Shown(AssignNames(reversed, names)), expected);
}

// Two 8.3 names with the same 32-bit hash are two names: each keeps its plain name, and a
// case variant of one is still told apart from the other.
TEST(FsAlias, NamesThatShareAHashAreDifferentNames) {
    DirTable table;
    EXPECT_EQ(Shown(AssignNames(table, {"D113497M.5XZ", "7S6U394X.ANI", "d113497m.5xz",
                                        "7s6u394x.ani"})),
              (std::vector<std::string>{"7S6U394X.ANI=7S6U394X.ANI", "7s6u394x.ani=7S6U39~1.ANI",
                                        "D113497M.5XZ=D113497M.5XZ",
                                        "d113497m.5xz=D11349~1.5XZ"}));
}

TEST(FsAlias, NamesStayWhileTheDirectoryChanges) {
    DirTable table;
    AssignNames(table, {"longname_b.txt", "Readme.txt"});
    EXPECT_EQ(table.Shown("longname_b.txt"), "LONGNA~1.TXT");
    EXPECT_EQ(table.Shown("Readme.txt"), "README.TXT");
    // A name that sorts first, and an upper-case twin, arrive later: the old names stay.
    std::vector<NamedEntry> now =
        AssignNames(table, {"longname_a.txt", "longname_b.txt", "Readme.txt", "README.TXT"});
    EXPECT_EQ(Shown(now), (std::vector<std::string>{
                              "README.TXT=README~1.TXT", "Readme.txt=README.TXT",
                              "longname_a.txt=LONGNA~2.TXT", "longname_b.txt=LONGNA~1.TXT"}));
    // A removed file's alias is never given to another file in this run ...
    now = AssignNames(table, {"longname_a.txt", "longname_c.txt", "Readme.txt", "README.TXT"});
    EXPECT_EQ(table.Shown("longname_c.txt"), "LONGNA~3.TXT");
    EXPECT_EQ(now.size(), 4u);
    // ... and a file that comes back gets its old name again.
    AssignNames(table, {"longname_b.txt"});
    EXPECT_EQ(table.Shown("longname_b.txt"), "LONGNA~1.TXT");
    // A plain name whose holder has gone passes to a case variant.
    now = AssignNames(table, {"readme.TXT"});
    EXPECT_EQ(Shown(now), (std::vector<std::string>{"readme.TXT=README.TXT"}));
    // A host name that is itself the 8.3 name of a vanished alias takes it over.
    now = AssignNames(table, {"LONGNA~3.TXT"});
    EXPECT_EQ(Shown(now), (std::vector<std::string>{"LONGNA~3.TXT=LONGNA~3.TXT"}));
    EXPECT_EQ(table.Shown("longname_c.txt"), "");
    // A fresh run on the same names numbers from the start.
    DirTable fresh;
    AssignNames(fresh, {"longname_a.txt", "longname_b.txt"});
    EXPECT_EQ(fresh.Shown("longname_a.txt"), "LONGNA~1.TXT");
}

// What a read says of an entry's type holds until the name arrives again: an entry that comes
// back through a change report, whose type is not known, is no longer shown as regular.
TEST(FsAlias, ARegularEntryIsOneTheLastArrivalListedSo) {
    DirTable table;
    table.BeginRead();
    table.Add("plain.txt", true);
    table.Add("link", false);
    table.Add("twice.txt", false);
    table.Add("twice.txt", true);  // the same name twice in one read: the last says
    table.Assign();
    auto regular = [&](const char* host) {
        std::size_t entry = table.Find(host);
        EXPECT_LT(entry, table.Size()) << host;
        return entry < table.Size() && table.ListedRegular(entry);
    };
    EXPECT_TRUE(regular("plain.txt"));
    EXPECT_FALSE(regular("link"));
    EXPECT_TRUE(regular("twice.txt"));
    // A name arriving between reads, and one that went and came back, are not known as regular;
    // the names around them keep what the read said.
    table.Add("arrived.txt");
    table.Leave("plain.txt");
    table.Add("plain.txt");
    table.Assign();
    EXPECT_FALSE(regular("arrived.txt"));
    EXPECT_FALSE(regular("plain.txt"));
    EXPECT_TRUE(regular("twice.txt"));
    EXPECT_EQ(table.Shown("plain.txt"), "PLAIN.TXT") << "its 8.3 name stays";
    // The next read decides again, for names old and new.
    table.BeginRead();
    table.Add("plain.txt", true);
    table.Add("arrived.txt", true);
    table.Add("new.txt", true);
    table.Assign();
    EXPECT_TRUE(regular("plain.txt"));
    EXPECT_TRUE(regular("arrived.txt"));
    EXPECT_TRUE(regular("new.txt"));
    EXPECT_FALSE(table.Present(table.Find("twice.txt")));
}

// Names arriving a few at a time in a large table, as a followed directory gets them, and
// going again: after every step each name shows what naming over the whole table gives (the
// same history in a table that builds its claims anew at every naming). The names collide on
// purpose: case variants, many long names on one base, host names that are aliases' 8.3
// names, names that come back.
TEST(FsAlias, FewNewNamesGetWhatNamingTheWholeTableGives) {
    DirTable kept, whole;
    whole.KeepClaims(false);
    std::vector<std::string> pool;
    for (int i = 0; i < 300; ++i) pool.push_back("long name " + std::to_string(i) + ".text");
    for (int i = 0; i < 100; ++i) {
        pool.push_back("f" + std::to_string(i) + ".txt");
        pool.push_back("F" + std::to_string(i) + ".TXT");
        pool.push_back("LONGNA~" + std::to_string(i + 1) + ".TEX");
    }
    pool.push_back("Readme");
    pool.push_back("README");
    pool.push_back("readme");
    std::vector<std::string> first(pool.begin(), pool.begin() + 250);
    for (DirTable* table : {&kept, &whole}) AssignNames(*table, first);

    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % pool.size();
    };
    std::vector<bool> present(pool.size(), false);
    for (std::size_t i = 0; i < 250; ++i) present[i] = true;
    for (int step = 0; step < 400; ++step) {
        // One to three names arrive (or come back) and one may go, between two namings.
        int arriving = 1 + static_cast<int>(next() % 3);
        std::vector<std::size_t> changed;
        for (int k = 0; k < arriving; ++k) changed.push_back(next());
        std::size_t going = step % 2 == 0 ? next() : pool.size();
        for (DirTable* table : {&kept, &whole}) {
            for (std::size_t at : changed) table->Add(pool[at]);
            if (going < pool.size()) table->Leave(pool[going]);
            table->Assign();
        }
        for (std::size_t at : changed) present[at] = true;
        if (going < pool.size()) present[going] = false;
        for (std::size_t at = 0; at < pool.size(); ++at) {
            ASSERT_EQ(kept.Shown(pool[at]), whole.Shown(pool[at])) << pool[at] << " at step " << step;
            std::size_t entry = kept.Find(pool[at]);
            if (present[at]) {
                ASSERT_LT(entry, kept.Size());
                ASSERT_TRUE(kept.Present(entry));
                ASSERT_FALSE(kept.Shown(pool[at]).empty()) << pool[at] << " has a name";
            }
        }
    }
    // The present names are unique.
    std::vector<std::string> shown;
    for (std::size_t at = 0; at < pool.size(); ++at) {
        if (present[at]) shown.push_back(kept.Shown(pool[at]));
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end());
    // A read of many new names at once names them as the other table does too.
    std::vector<std::string> all = pool;
    for (int i = 0; i < 400; ++i) all.push_back("another long name " + std::to_string(i));
    EXPECT_EQ(Shown(AssignNames(kept, all)), Shown(AssignNames(whole, all)));
}

// The entries stand in the byte order of their host names, each name once, whatever the read
// order: names that share their first 8 or 16 bytes, names that are the start of others,
// bytes above 0x7F (which sort after ASCII), a name read twice, a name longer than 255 bytes.
// The host keys handed out stay the names they were while more names arrive, many at once
// or a few.
TEST(FsAlias, EntriesStandInTheByteOrderOfTheirNames) {
    std::vector<std::string> names = {
        "lib-thing-1.so.1", "lib-thing-10.so.1", "lib-thing-1.so", "lib-thin", "lib-thing",
        "lib-thing-1.so.1.2", "abcdefghABCDEFGHx", "abcdefghABCDEFGH", "abcdefghABCDEFGHy",
        "abcdefghABCDEFGI", "a", "A", "\xc3\xa9t\xc3\xa9", "zz", "z\x7f", "z\x80",
        std::string(300, 'q'), std::string(300, 'q') + "r", std::string(299, 'q'), "same.txt"};
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());  // unsigned byte order, as string compares
    std::vector<std::string> reads[] = {names, names, sorted};
    std::reverse(reads[1].begin(), reads[1].end());
    for (std::vector<std::string>& read : reads) read.push_back("same.txt");
    for (const std::vector<std::string>& read : reads) {
        DirTable table;
        AssignNames(table, read);
        ASSERT_EQ(table.Size(), sorted.size());
        for (std::size_t entry = 0; entry < table.Size(); ++entry) {
            EXPECT_EQ(table.Host(entry), sorted[entry]) << entry;
            EXPECT_EQ(table.Find(sorted[entry]), entry);
            EXPECT_EQ(table.HostOfKey(table.HostKey(entry)), sorted[entry]);
        }
        std::vector<std::uint32_t> keys;
        for (std::size_t entry = 0; entry < table.Size(); ++entry) keys.push_back(table.HostKey(entry));
        // Many names at once, then a few.
        std::vector<std::string> more = read;
        for (int i = 0; i < 100; ++i) more.push_back("lib-thing-" + std::to_string(i) + ".so.2");
        AssignNames(table, more);
        table.Add("lib-thing-1.so.0");
        table.Assign();
        for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(table.HostOfKey(keys[i]), sorted[i]);
        EXPECT_EQ(table.Size(), sorted.size() + 101);
        EXPECT_EQ(table.Find("lib-thing-1.so.0"), table.Find("lib-thing-1.so.1") - 1);
    }
    // A directory of thousands, read in a scrambled order with some names twice: runs of
    // names that share 8, 16 and 24 bytes, names that end inside a shared run, bytes that
    // differ only in their top bit.
    std::vector<std::string> many;
    for (int i = 0; i < 3000; ++i) {
        std::string n = std::to_string(i * 7919 % 3001);
        switch (i % 6) {
            case 0: many.push_back("lib-thing-" + n + ".so.1"); break;
            case 1: many.push_back("abcdefghijklmnopqrstuvwx" + n); break;
            case 2: many.push_back("abcdefghijklmnop" + n.substr(0, 1)); break;
            case 3: many.push_back(std::string(1, static_cast<char>(0x41 + i % 3 * 0x40)) + n); break;
            case 4: many.push_back("f" + n); break;
            default: many.push_back(many[static_cast<std::size_t>(i) / 2]); break;
        }
    }
    std::vector<std::string> unique = many;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    DirTable large;
    AssignNames(large, many);
    ASSERT_EQ(large.Size(), unique.size());
    for (std::size_t entry = 0; entry < large.Size(); ++entry) {
        ASSERT_EQ(large.Host(entry), unique[entry]) << entry;
    }
    // A key that the table did not hand out names nothing.
    DirTable table;
    AssignNames(table, {"abc"});
    EXPECT_EQ(table.HostOfKey(1u << 30), "");
}

TEST(FsAlias, ManyNamesOnOneBase) {
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) names.push_back("longname_" + std::to_string(i) + ".txt");
    DirTable table;
    std::vector<NamedEntry> entries = AssignNames(table, names);
    ASSERT_EQ(entries.size(), names.size());
    std::vector<std::string> dos;
    for (const NamedEntry& entry : entries) {
        EXPECT_TRUE(IsValid83(entry.dos)) << entry.dos;
        dos.push_back(entry.dos);
    }
    std::sort(dos.begin(), dos.end());
    EXPECT_EQ(std::adjacent_find(dos.begin(), dos.end()), dos.end()) << "names are unique";
    EXPECT_EQ(table.Shown("longname_0.txt"), "LONGNA~1.TXT");
    EXPECT_EQ(table.Shown(names[1999]).size(), 12u);  // LONGN~10 ... LONG~100 ... as needed
}

// Bases that differ in their sixth character share the aliases of two digits and more
// (TOOL10~1 and TOOL11~1, but TOOL1~10 for both): each takes the first number no other
// name holds, whichever base took the ones before.
TEST(FsAlias, BasesThatShareTheirShorterFormsShareItsNumbers) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back("Tool100" + std::to_string(10 + i) + ".sh");
    for (int i = 0; i < 11; ++i) names.push_back("Tool110" + std::to_string(10 + i) + ".sh");
    for (int i = 0; i < 3; ++i) names.push_back("Tool2000" + std::to_string(i) + ".sh");
    DirTable table;
    AssignNames(table, names);
    const std::pair<const char*, const char*> expected[] = {
        {"Tool10010.sh", "TOOL10~1.SH"}, {"Tool10018.sh", "TOOL10~9.SH"},
        {"Tool10019.sh", "TOOL1~10.SH"}, {"Tool10021.sh", "TOOL1~12.SH"},
        {"Tool11010.sh", "TOOL11~1.SH"}, {"Tool11018.sh", "TOOL11~9.SH"},
        {"Tool11019.sh", "TOOL1~13.SH"}, {"Tool11020.sh", "TOOL1~14.SH"},
        {"Tool20000.sh", "TOOL20~1.SH"}, {"Tool20002.sh", "TOOL20~3.SH"},
    };
    for (const auto& [host, dos] : expected) EXPECT_EQ(table.Shown(host), dos) << host;
    // A base of its own among them: the shorter forms still count what the others hold.
    DirTable more;
    std::vector<std::string> many;
    for (int i = 0; i < 120; ++i) many.push_back("Tool1" + std::to_string(1000 + i) + ".sh");
    many.push_back("Tool19999.sh");
    AssignNames(more, many);
    // TOOL11~1 to 9, TOOL1~10 to 99, TOOL~100 to 120 for the first 120; TOOL19~1 for the last.
    EXPECT_EQ(more.Shown("Tool11119.sh"), "TOOL~120.SH");
    EXPECT_EQ(more.Shown("Tool19999.sh"), "TOOL19~1.SH");
}

}  // namespace
}  // namespace zk::fs
