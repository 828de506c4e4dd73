/*
 * Checks how ShareStyle::highlight splits a line into coloured runs, with JSON colouring on and
 * off. With it on, a table of lines goes through expectRuns, which compares text, colour and
 * weight run by run. With it off, the line has to come back whole as a single run. Both ways turn
 * an empty line into one space. Expected colours are mostly taken from the same colour functions,
 * so only the literal checks at the end pin actual values.
 */
#include "share/ShareStyle.h"

#include "share/ShareMask.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// The weight defaults to normal, so the table names one just for the masked value. The text is a
// bare pointer, and whatever it points to has to outlive the comparison.
struct Expected {
    const char* text;
    QColor color;
    QFont::Weight weight = QFont::Normal;
};

void expectRuns(const QString& line, const std::vector<Expected>& expected)
{
    const auto runs = ShareStyle::highlight(line, true);
    // Fatal on a different count, because the loop below uses one index for both lists. It leaves
    // only this helper, so the caller still tries its remaining lines.
    ASSERT_EQ(runs.size(), expected.size()) << line.toStdString();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, QString::fromUtf8(expected[i].text)) << line.toStdString() << " run " << i;
        EXPECT_EQ(runs[i].color, expected[i].color) << line.toStdString() << " run " << i;
        EXPECT_EQ(runs[i].weight, expected[i].weight) << line.toStdString() << " run " << i;
    }
}

TEST(ShareStyle, JSONLinesAreColouredTokenByToken)
{
    using namespace ShareStyle;
    const QString masked = QStringLiteral("\"k\": \"") + ShareMask::maskText() + QStringLiteral("\",");
    // Held in a named string because the rows below store its c_str(); a temporary would leave
    // them dangling by the time expectRuns reads them.
    const std::string quotedMask = ("\"" + ShareMask::maskText() + "\"").toStdString();
    struct Case {
        QString line;
        std::vector<Expected> runs;
    };
    // Runs keep the source text exactly, tabs and escapes included, so a row's runs joined
    // together spell its line. The empty line is the one exception.
    const std::vector<Case> cases = {
        {QStringLiteral(""), {{" ", text()}}},
        {QStringLiteral("\"name\" : 42"), {{"\"name\"", key()}, {" ", text()}, {":", punctuation()}, {" ", text()},
                                            {"42", number()}}},
        {masked, {{"\"k\"", key()}, {":", punctuation()}, {" ", text()}, {quotedMask.c_str(), secret(), QFont::DemiBold},
                  {",", punctuation()}}},
        // The key test comes first: a key holding the mask text is still a key.
        {QStringLiteral("\"") + ShareMask::maskText() + QStringLiteral("\":1"),
         {{quotedMask.c_str(), key()}, {":", punctuation()}, {"1", number()}}},
        {QStringLiteral(R"("a\"b")"), {{R"("a\"b")", string()}}},
        {QStringLiteral(R"("open \)"), {{R"("open \)", string()}}},
        {QStringLiteral("-1.5E-3,"), {{"-1.5E-3", number()}, {",", punctuation()}}},
        {QStringLiteral("1,2"), {{"1", number()}, {",", punctuation()}, {"2", number()}}},
        {QStringLiteral("null true NaN"), {{"null", literal()}, {" ", text()}, {"true", literal()}, {" ", text()},
                                           {"NaN", literal()}}},
        {QStringLiteral("abc12"), {{"abc", literal()}, {"12", number()}}},
        {QStringLiteral("-x"), {{"-", number()}, {"x", literal()}}},
        {QStringLiteral("[1\t2]\u2026"), {{"[", punctuation()}, {"1", number()}, {"\t", punctuation()}, {"2", number()},
                                           {"]", punctuation()}, {"\u2026", faint()}}},
        // An emoji and an accented letter are one character each.
        {QString::fromUtf8("\"\xf0\x9f\x98\x80\"e\xcc\x81"), {{"\"\xf0\x9f\x98\x80\"", string()}, {"e\xcc\x81", literal()}}},
    };
    for (const Case& c : cases)
        expectRuns(c.line, c.runs);
}

TEST(ShareStyle, PlainLinesAreOneRun)
{
    QColor colour = ShareStyle::text();
    colour.setAlphaF(0.9f);
    for (const QString& line : {QStringLiteral("{\"a\": 1}"), QString()}) {
        const auto runs = ShareStyle::highlight(line, false);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].text, line.isEmpty() ? QStringLiteral(" ") : line);
        EXPECT_EQ(runs[0].color, colour);
    }
    EXPECT_EQ(ShareStyle::width, 960);
    // QColor holds alpha as an integer, so 0.42 may come back slightly off: 107/255, for example,
    // is 0.4196 and still passes.
    EXPECT_NEAR(ShareStyle::punctuation().alphaF(), 0.42, 0.002);
    EXPECT_EQ(ShareStyle::secret().name(), QStringLiteral("#f5a524"));
}

} // namespace
