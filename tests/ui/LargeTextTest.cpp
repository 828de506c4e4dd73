#include "ui/LargeText.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

TEST(LargeText, EditableUntilALongLineOrManyMegabytes)
{
    const QString line(LargeText::maxEditableLine, u'a');
    const struct {
        QString text;
        bool editable;
    } cases[] = {
        {QString(), true},
        {line, true},
        {line + u'a', false},
        {line + u'\n' + line, true},
        {line + QStringLiteral("\r\n") + line, true},
        {QString(LargeText::maxEditableChars / 100, u'\n').repeated(100), true},
        {QString(LargeText::maxEditableChars + 1, u'\n'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargeText::editable(c.text), c.editable) << c.text.size();
}

TEST(LargeText, PreviewCutsLinesAndTheWhole)
{
    EXPECT_EQ(LargeText::preview(u"abcdef\nab\nabcd", 100, 3), u"abc…\nab\nabc…");
    EXPECT_EQ(LargeText::preview(u"abcdefgh", 4, 100), u"abcd…");
    // A pair at the cut is dropped whole.
    EXPECT_EQ(LargeText::preview(u"ab\U0001F600c", 100, 3), u"ab…");
    EXPECT_LE(LargeText::preview(QString(10 << 20, u'x')).size(), 64 * 1024 + 1);
    // The lines after a cut one still show, unless it runs on past a quarter
    // of a million characters.
    EXPECT_EQ(LargeText::preview(QString(1000, u'x') + QStringLiteral("\nab"), 100, 3), u"xxx…\nab");
    EXPECT_EQ(LargeText::preview(QString(300'000, u'x') + QStringLiteral("\nab"), 100, 3), u"xxx…");
}

} // namespace
