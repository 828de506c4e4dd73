/*
 * Checks the single line that LineText::plain makes: tabs and line breaks become spaces, other
 * control and direction characters become U+FFFD, and a longer text is cut and ends in an
 * ellipsis.
 */
#include "ui/LineText.h"

#include <gtest/gtest.h>

using namespace mirelto;

TEST(LineText, AppTextDrawsOnOneLineWithoutReorderingAndIsCutCheaply)
{
    struct Case {
        QString in;
        qsizetype max;
        QString out;
    };
    const QString cut = QStringLiteral("\u2026");
    // The limit counts UTF-16 units: in "ab😀cd" a limit of 3 falls inside the pair, so only "ab"
    // stays.
    const std::vector<Case> cases{
        {QStringLiteral("/api/users?page=2"), 100, QStringLiteral("/api/users?page=2")},
        {QStringLiteral("a\tb\nc\rd"), 100, QStringLiteral("a b c d")},
        {QStringLiteral("x\u0007y\u007Fz\u0085"), 100, QStringLiteral("x\uFFFDy\uFFFDz\uFFFD")},
        {QStringLiteral("/\u202Egnp.exe\u2066\u200F"), 100, QStringLiteral("/\uFFFDgnp.exe\uFFFD\uFFFD")},
        {QStringLiteral("abcdef"), 4, QStringLiteral("abcd") + cut},
        // Never half of a surrogate pair.
        {QStringLiteral("ab\U0001F600cd"), 3, QStringLiteral("ab") + cut},
        {QStringLiteral("ab\U0001F600cd"), 4, QStringLiteral("ab\U0001F600") + cut},
        {QString(), 10, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineText::plain(c.in, c.max), c.out) << c.in.toStdString();
    // The default limit is 2000, plus the ellipsis.
    EXPECT_EQ(LineText::plain(QString(1'000'000, u'x')).size(), 2001);
}
