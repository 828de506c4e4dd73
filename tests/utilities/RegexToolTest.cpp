#include "utilities/RegexTool.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

struct Expected {
    qsizetype location;
    qsizetype length;
    QString text;
    QList<std::optional<QString>> groups;
};

void expectMatches(const RegexResult& r, const std::vector<Expected>& expected)
{
    ASSERT_FALSE(r.error) << r.error->toStdString();
    ASSERT_EQ(r.matches.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const RegexMatch& m = r.matches[qsizetype(i)];
        EXPECT_EQ(m.id, int(i));
        EXPECT_EQ(m.location, expected[i].location) << i;
        EXPECT_EQ(m.length, expected[i].length) << i;
        EXPECT_EQ(m.text, expected[i].text) << i;
        EXPECT_EQ(m.groups, expected[i].groups) << i;
    }
}

} // namespace

TEST(RegexTool, MatchesGroupsAndOptions)
{
    const QString mails = QStringLiteral("ann@example.com, bob@test.com");
    expectMatches(RegexTool::matches(R"((\w+)@(\w+)\.com)", mails, false, true),
                  {{0, 15, "ann@example.com", {"ann", "example"}}, {17, 12, "bob@test.com", {"bob", "test"}}});
    expectMatches(RegexTool::matches("(a)|(b)", "b", false, true), {{0, 1, "b", {std::nullopt, "b"}}});
    expectMatches(RegexTool::matches("(x*)y", "y", false, true), {{0, 1, "y", {""}}});
    const QString lines = QStringLiteral("one two\nthree four");
    expectMatches(RegexTool::matches(R"(^\w+)", lines, false, true), {{0, 3, "one", {}}, {8, 5, "three", {}}});
    expectMatches(RegexTool::matches(R"(^\w+)", lines, false, false), {{0, 3, "one", {}}});
    expectMatches(RegexTool::matches("abc", "xABC", true, true), {{1, 3, "ABC", {}}});
    expectMatches(RegexTool::matches("abc", "xABC", false, true), {});
    // "." stays within a line; white space in the pattern counts.
    expectMatches(RegexTool::matches("a.b", "a\nb a b", false, true), {{4, 3, "a b", {}}});
    // Empty matches advance by one character, never splitting a surrogate pair.
    expectMatches(RegexTool::matches("x*", "🎉x", false, true), {{0, 0, "", {}}, {2, 1, "x", {}}, {3, 0, "", {}}});
    expectMatches(RegexTool::matches("", "", false, true), {{0, 0, "", {}}});
    expectMatches(RegexTool::matches("a", "", false, true), {});
}

TEST(RegexTool, RangesCountUtf16Units)
{
    const QString text = QStringLiteral("🎉é🎉é");
    expectMatches(RegexTool::matches("é", text, false, true), {{2, 1, "é", {}}, {5, 1, "é", {}}});
    expectMatches(RegexTool::matches("🎉", text, false, true), {{0, 2, "🎉", {}}, {3, 2, "🎉", {}}});
    // A lone surrogate in the text neither fails the run nor moves the ranges.
    QString broken = QStringLiteral("ab");
    broken.insert(1, QChar(0xD800));
    expectMatches(RegexTool::matches("b", broken, false, true), {{2, 1, "b", {}}});
}

TEST(RegexTool, TheEnginesOwnErrorText)
{
    const RegexResult r = RegexTool::matches("(", "abc", false, true);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(*r.error, QStringLiteral("missing closing parenthesis"));
    EXPECT_TRUE(r.matches.isEmpty());
    EXPECT_TRUE(RegexTool::matches("a{2,1}", "", false, true).error);
    // Options that must open a pattern still work.
    expectMatches(RegexTool::matches("(*LIMIT_MATCH=1000)(*UCP)a", "ba", false, true), {{1, 1, "a", {}}});
}

TEST(RegexTool, KeepsTheFirstThousandMatches)
{
    // With time to spare however loaded the machine: the cap, not the budget.
    const RegexResult r = RegexTool::matches(".", QString(5000, u'q'), false, true, 600'000);
    ASSERT_EQ(r.matches.size(), 1000);
    EXPECT_EQ(r.matches.back().id, 999);
    EXPECT_EQ(r.matches.back().location, 999);
    EXPECT_FALSE(r.cutShort);
}

TEST(RegexTool, RunawayBacktrackingEndsWithWhatWasFound)
{
    // One start position that backtracks without end: the engine's limit.
    const RegexResult one = RegexTool::matches("(a+)+$", QString(40, u'a') + u'b', false, true);
    EXPECT_FALSE(one.error);
    EXPECT_TRUE(one.matches.isEmpty());
    EXPECT_TRUE(one.cutShort);

    // Heavy backtracking at every position of a long text, after two real
    // matches: the run's own budget ends it and keeps them.
    QString text = QStringLiteral("aa\naa\n");
    for (int i = 0; i < 2000; ++i)
        text += QString(22, u'a') + u'b';
    const RegexResult many = RegexTool::matches("(a+)+$", text, false, true, 200);
    EXPECT_TRUE(many.cutShort);
    ASSERT_EQ(many.matches.size(), 2);
    EXPECT_EQ(many.matches[1].location, 3);
}
