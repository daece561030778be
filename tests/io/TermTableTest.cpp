// The term table: its editing operations and its text form in the configuration file.
#include <gtest/gtest.h>

#include "io/PageIO3Local.h"
#include "io/TermTable.h"

namespace {

const STermNaming& X4 = CPageIO3Local::kNaming;

struct Lists {
    std::string plain, set, reset;
};
Lists Texts(const CTermTable& t, int target) {
    Lists l;
    t.WriteTexts(X4, target, l.plain, l.set, l.reset);
    return l;
}

// Target 17 ("Referenz") with entries 1 = (0x83, 1, 17), 2 = (3, 2, 17), 5 = (2, 7, 17) and
// 6 = (4, 0, 17).
CTermTable Example() {
    CTermTable t;
    t.At(0) = {kTermInputInv, 1, 17};
    t.At(1) = {kTermInput, 2, 17};
    t.At(4) = {kTermSet, 7, 17};
    t.At(5) = {kTermResetConst, 0, 17};
    return t;
}

TEST(TermTable, ExampleWritesAndReadsBack) {
    const CTermTable t = Example();
    const Lists l = Texts(t, 17);
    EXPECT_EQ(l.plain, "/I2+I4");
    EXPECT_EQ(l.set, "(5,7)");
    EXPECT_EQ(l.reset, "1(6)");
    const Lists none = Texts(t, 16);
    EXPECT_EQ(none.plain + none.set + none.reset, ""); // no key at all

    CTermTable back;
    ASSERT_TRUE(back.ReadTexts(X4, 17, l.plain, l.set, l.reset));
    EXPECT_EQ(back, t);
}

TEST(TermTable, ReadingRules) {
    struct Case {
        const char* plain;
        const char* set;
        std::vector<STerm> expected;
    };
    const Case cases[] = {
        // I3 and I4 both name X4.4; I0 and (0,5) name nothing.
        {"I3+/I4", "", {{kTermInput, 2, 9}, {kTermInputInv, 2, 9}}},
        {"I0+I1", "(0,5)+/(3,300)", {{kTermInput, 0, 9}, {}, {kTermSetInv, 44, 9}}},
        // Numbers that do not convert, entries past 15 and unknown forms are left out.
        {"Ix+?+(1,2)", "(16,1)+x(1,1)+1(2)", {{}, {kTermSetConst, 0, 9}}},
    };
    for (const Case& c : cases) {
        CTermTable t;
        ASSERT_TRUE(t.ReadTexts(X4, 9, c.plain, c.set, "")) << c.plain;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(t[int(i)], c.expected[i]) << c.plain << " entry " << i + 1;
    }
}

TEST(TermTable, ASixteenthEntryRejectsTheRecord) {
    CTermTable t;
    std::string fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen += i ? "+I1" : "I1";
    ASSERT_TRUE(t.ReadTexts(X4, 8, fifteen, "?", "?")); // a missing key needs no entry
    EXPECT_FALSE(t.ReadTexts(X4, 9, "I2", "", ""));
    // Reading record 0 of a section starts from an empty table.
    CConfigValues v;
    v.SetText(1, "?");
    ASSERT_TRUE(PutTermValues(t, X4, 0, v));
    EXPECT_EQ(t.FirstEmpty(), 0);
}

TEST(TermTable, AnInputTermReadEarlierMakesWayForTheEntryASetTermNames) {
    // Written from entries 1 = set of target 17 and 2 = input term of target 5: reading target
    // 5 first puts its input term into entry 1, which target 17 names afterwards.
    CTermTable t;
    ASSERT_TRUE(t.ReadTexts(X4, 5, "I1", "", ""));
    ASSERT_TRUE(t.ReadTexts(X4, 17, "", "(1,7)", ""));
    EXPECT_EQ(t[0], (STerm{kTermSet, 7, 17}));
    EXPECT_EQ(t[1], (STerm{kTermInput, 0, 5}));
}

TEST(TermTable, CompactionRenumbersSetAndResetEntries) {
    CTermTable t = Example();
    t.Compact();
    EXPECT_EQ(Texts(t, 17).set, "(3,7)");
    EXPECT_EQ(Texts(t, 17).reset, "1(4)");
    EXPECT_EQ(t.FirstEmpty(), 4);
}

TEST(TermTable, EditingThroughQueryAndSet) {
    CTermTable t;
    EXPECT_FALSE(t.Set(kTermInput, 0, 17)); // nothing remembered
    EXPECT_EQ(t.Query(0, 17), kTermCanInvert | kTermCanAdd);
    ASSERT_TRUE(t.Set(kTermInput, 0, 17));
    EXPECT_EQ(t.Query(1, 17), kTermCanInvert | kTermCanAdd);
    ASSERT_TRUE(t.Set(kTermInputInv, 1, 17));
    EXPECT_EQ(t.Query(0, 17), kTermCanDelete);

    std::string line = "Referenz";
    bool first = true, found = false;
    t.FormatTarget(
        17, first, found, [](int i) { return "X4." + std::string(i ? "2" : "1"); }, line);
    EXPECT_EQ(line, "Referenz = X4.1 + /X4.2");
    EXPECT_TRUE(found);
    EXPECT_EQ(t.InputTargets(1), (std::vector<std::string>{"/Referenz"}));

    ASSERT_TRUE(t.Set(kTermEmpty, 0, 17)); // deletes: the following entries move down
    EXPECT_EQ(t[0], (STerm{kTermInputInv, 1, 17}));

    for (int i = 1; i < CTermTable::kEntries; ++i) {
        ASSERT_NE(t.Query(2, i), 0);
        ASSERT_TRUE(t.Set(kTermInput, 2, i));
    }
    EXPECT_EQ(t.Query(2, 30), 0); // full: nothing can be added
    EXPECT_FALSE(t.Set(kTermInput, 2, 30));
    t.RemoveTarget(17);
    EXPECT_EQ(t.FirstEmpty(), CTermTable::kEntries - 1);
}

} // namespace
