/*
 * Pins how short interface prose and Markdown text are cut into styled runs and blocks. The
 * RichText tests and the block style test run on UiFixture, because the colours and fonts they
 * expect come from Theme, which reads the settings the fixture installs. The tests of blocks() and
 * inlineRuns() look at structure alone, so they need no settings. blocks() is checked for how it
 * splits text into lines, inlineRuns() for the markup inside one line, and blockFont(),
 * blockColor() and styled() for the look.
 */
#include "UiTestSupport.h"

#include "ui/MarkdownText.h"
#include "ui/RichText.h"

using namespace mirelto;
using mirelto::test::UiFixture;
using Kind = mirelto::MarkdownText::Block::Kind;

namespace {
// U+2009, the thin space expected on both sides of a code span or key chip. The padding is part of
// the run's text, so comparisons have to include it.
const QString thin(QChar(0x2009));
}

TEST_F(UiFixture, PlainProseIsOneRunInTheGivenColour)
{
    const QColor grey(120, 120, 120);
    const auto runs = RichText::attributed("Connect your app first.", 13, grey);
    // An ASSERT, so that the test stops here instead of indexing an empty vector below.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "Connect your app first.");
    EXPECT_EQ(runs[0].color, grey);
    EXPECT_DOUBLE_EQ(runs[0].font.pointSizeF(), 13.0);
    EXPECT_EQ(runs[0].font.weight(), QFont::Normal);
    EXPECT_FALSE(runs[0].background);
}

TEST_F(UiFixture, CodeSpansKeyChipsAndBoldText)
{
    const QColor grey(120, 120, 120);
    const auto runs = RichText::attributed(QString::fromUtf8("Press `⌘K` or run `npm i` for **all** of `a⌘`"), 13, grey);
    // Four stretches of prose alternate with four marked spans, so even indices are prose and odd
    // ones are styled. The text ends in a span, and no empty run may follow it.
    ASSERT_EQ(runs.size(), 8u);
    EXPECT_EQ(runs[0].text, "Press ");

    EXPECT_EQ(runs[1].text, thin + QString::fromUtf8("⌘K") + thin);
    EXPECT_EQ(runs[1].color, Theme::text());
    QColor chip = Theme::fg();
    // QColor compares its stored channels exactly, so the expected fill is built from the same
    // role and fraction. A whole alpha step would not match: 0.12 of 255 is 30.6.
    chip.setAlphaF(0.12f);
    EXPECT_EQ(runs[1].background, chip);
    EXPECT_EQ(runs[1].font.weight(), QFont::DemiBold);
    // Chips and code are set one point below the 13 asked for.
    EXPECT_DOUBLE_EQ(runs[1].font.pointSizeF(), 12.0);
    EXPECT_DOUBLE_EQ(runs[1].tracking, 0.0);

    EXPECT_EQ(runs[3].text, thin + "npm i" + thin);
    // The code colour under fresh settings. Once an accent is chosen, code takes that accent
    // instead, as the end of the next test shows.
    EXPECT_EQ(runs[3].color, Theme::rgb(0x6FF0FF));
    QColor tint = Theme::accent();
    tint.setAlphaF(0.13f);
    EXPECT_EQ(runs[3].background, tint);
    EXPECT_DOUBLE_EQ(runs[3].font.pointSizeF(), 12.0);
    EXPECT_TRUE(runs[3].font.fixedPitch());
    EXPECT_DOUBLE_EQ(runs[3].tracking, 0.01);

    EXPECT_EQ(runs[5].text, "all");
    EXPECT_EQ(runs[5].font.weight(), QFont::DemiBold);
    EXPECT_EQ(runs[5].color, Theme::text());
    EXPECT_EQ(runs[6].text, " of ");
    EXPECT_EQ(runs[6].color, grey);
    // A modifier glyph later in a span does not make a key chip.
    EXPECT_EQ(runs[7].color, Theme::rgb(0x6FF0FF));

    // Shortcuts in this desktop's own form are key chips; a bare "Ctrl+" or a
    // word that only starts alike is code.
    for (const auto& [span, key] : {std::pair{"Ctrl+Shift+P", true}, std::pair{"Alt+F4", true},
                                    std::pair{"Ctrl+", false}, std::pair{"Ctrlx+K", false}}) {
        const auto r = RichText::attributed(QStringLiteral("`%1`").arg(QLatin1String(span)), 13, grey);
        ASSERT_EQ(r.size(), 1u) << span;
        // Code has a background too, so a key chip is told apart by which fill it has, not by
        // whether it has one.
        EXPECT_EQ(r[0].background == chip, key) << span;
    }
}

TEST_F(UiFixture, UnbalancedMarkersStyleTheRest)
{
    const QColor grey(120, 120, 120);
    // Two backticks in a row are an empty code span, not literal text: "a", a run of just the two
    // thin spaces, then "b".
    const auto empty = RichText::attributed("a``b", 13, grey);
    ASSERT_EQ(empty.size(), 3u);
    EXPECT_EQ(empty[1].text, thin + thin);
    EXPECT_TRUE(empty[1].background);

    // An unclosed backtick makes the rest of the text code, padded on both sides as if it had been
    // closed.
    const auto open = RichText::attributed("run `npm **i", 13, grey);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1].text, thin + "npm **i" + thin) << "** inside code stays as written";

    // Bold is confined to the prose between code spans. The ** opens in "a **b " and reaches "b ",
    // but neither the code span nor " d" after it inherits the weight.
    const auto bold = RichText::attributed("a **b `c` d", 13, grey);
    ASSERT_EQ(bold.size(), 4u);
    EXPECT_EQ(bold[1].text, "b ");
    EXPECT_EQ(bold[1].font.weight(), QFont::DemiBold);
    EXPECT_EQ(bold[3].text, " d");
    EXPECT_EQ(bold[3].font.weight(), QFont::Normal) << "an unclosed ** ends with its prose part";

    // No object is rebuilt after the change: the next call to attributed() must already see the
    // new accent.
    settings->setAccent("#A855F7");
    EXPECT_EQ(RichText::attributed("`x`", 13, grey).front().color, Theme::rgb(0xA855F7));
}

TEST(MarkdownText, BlocksAreOneLineEach)
{
    using Block = MarkdownText::Block;
    struct Case {
        const char* text;
        std::vector<Block> expected;
    };
    // The rows fix these rules: a carriage return is dropped and blank lines give no block;
    // neighbouring lines stay separate paragraphs; the level is the number of hashes, with no
    // space needed after them and no cap at six; a bullet needs a space after its marker, so
    // "-three" is a paragraph; only one such space is removed, so "*  wide" keeps " wide"; and
    // blanks before a marker are ignored.
    const std::vector<Case> cases = {
        {"# Title\r\n\r\nFirst line\r\nsecond line\r\n",
         {{Kind::heading, 1, "Title"}, {Kind::paragraph, 0, "First line"}, {Kind::paragraph, 0, "second line"}}},
        {"### Fixes\n#Word\n##   Spaced  \t", {{Kind::heading, 3, "Fixes"}, {Kind::heading, 1, "Word"}, {Kind::heading, 2, "Spaced"}}},
        {"- one\n* two\n-three\n   - indented\n\t*  wide", {{Kind::bullet, 0, "one"}, {Kind::bullet, 0, "two"},
                                                       {Kind::paragraph, 0, "-three"}, {Kind::bullet, 0, "indented"},
                                                       {Kind::bullet, 0, " wide"}}},
        {"\n \n\t\n", {}},
        {"####### deep", {{Kind::heading, 7, "deep"}}},
        {"- # not a heading", {{Kind::bullet, 0, "# not a heading"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkdownText::blocks(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(MarkdownText, InlineMarkupOnlyAndNeverHtml)
{
    using Run = MarkdownText::InlineRun;
    // Joins the visible text, so a check on wording does not depend on where the parser cuts its
    // runs.
    auto text = [](const std::vector<Run>& runs) {
        QString all;
        for (const auto& r : runs)
            all += r.text;
        return all;
    };
    const auto runs = MarkdownText::inlineRuns("Use **bold**, *it*, `code` and [docs](https://example.invalid/d)");
    // Four marked pieces and four stretches of plain text make eight by hand; the bound of seven
    // leaves the exact cut open.
    ASSERT_GE(runs.size(), 7u);
    EXPECT_EQ(text(runs), "Use bold, it, code and docs");
    // Needs a run whose whole text matches. If the parser cut the text differently, for example as
    // "bold,", nothing is found and Run{} comes back for the checks to judge.
    auto find = [&](const QString& t) {
        for (const auto& r : runs)
            if (r.text == t)
                return r;
        return Run{};
    };
    EXPECT_TRUE(find("bold").bold);
    EXPECT_TRUE(find("it").italic);
    EXPECT_TRUE(find("code").code);
    EXPECT_EQ(find("docs").link, "https://example.invalid/d");

    // Links from outside may only open web pages and mails.
    for (const char* href : {"javascript:alert(1)", "file:///etc/passwd", "smb://host/share", "relative/path"}) {
        // A refused link loses only its target. The label stays as one ordinary run, so the reader
        // still sees the word.
        const auto unsafe = MarkdownText::inlineRuns(QString("[click](%1)").arg(href));
        ASSERT_EQ(unsafe.size(), 1u) << href;
        EXPECT_EQ(unsafe[0].text, "click");
        EXPECT_TRUE(unsafe[0].link.isEmpty()) << href;
    }
    EXPECT_EQ(MarkdownText::inlineRuns("[mail](mailto:a@example.invalid)")[0].link, "mailto:a@example.invalid");

    // Raw HTML from outside stays literal text.
    EXPECT_EQ(text(MarkdownText::inlineRuns("<b>x</b> <img src=x onerror=alert(1)>")),
              "<b>x</b> <img src=x onerror=alert(1)>");
    // Block syntax at the start of a block's text stays as written.
    EXPECT_EQ(text(MarkdownText::inlineRuns("1. first")), "1. first");
    // Read as a whole Markdown document, these would be a quote, a rule, a heading and indented
    // code, and their markers would vanish. blocks() has already taken the block syntax, so what
    // is left belongs to the text.
    EXPECT_EQ(text(MarkdownText::inlineRuns("> quoted")), "> quoted");
    EXPECT_EQ(text(MarkdownText::inlineRuns("---")), "---");
    EXPECT_EQ(text(MarkdownText::inlineRuns("# hash")), "# hash");
    EXPECT_EQ(text(MarkdownText::inlineRuns("    four spaces")), "    four spaces");
    EXPECT_EQ(text(MarkdownText::inlineRuns("a  b")), "a  b") << "whitespace is preserved";
    // Empty text gives no runs at all, rather than one empty run.
    EXPECT_TRUE(MarkdownText::inlineRuns("").empty());
}

TEST_F(UiFixture, MarkdownBlockStyles)
{
    using Block = MarkdownText::Block;
    // Levels 1 and 2 share one size. Level 3 has the paragraph's 13 points and stands out by
    // weight and accent colour instead.
    EXPECT_DOUBLE_EQ(MarkdownText::blockFont(Block{Kind::heading, 1, "a"}).pointSizeF(), 15.0);
    EXPECT_DOUBLE_EQ(MarkdownText::blockFont(Block{Kind::heading, 2, "a"}).pointSizeF(), 15.0);
    EXPECT_DOUBLE_EQ(MarkdownText::blockFont(Block{Kind::heading, 3, "a"}).pointSizeF(), 13.0);
    EXPECT_EQ(MarkdownText::blockFont(Block{Kind::heading, 3, "a"}).weight(), QFont::DemiBold);
    EXPECT_EQ(MarkdownText::blockColor(Block{Kind::heading, 3, "a"}), Theme::accent());
    EXPECT_EQ(MarkdownText::blockColor(Block{Kind::heading, 2, "a"}), Theme::text());
    EXPECT_DOUBLE_EQ(MarkdownText::blockFont(Block{Kind::paragraph, 0, "a"}).pointSizeF(), 13.0);

    // The link's own colour and underline win over the colour and font passed in for the whole
    // text.
    const auto styled = MarkdownText::styled("see [site](https://example.invalid)", Theme::systemFont(13), Theme::text());
    ASSERT_EQ(styled.size(), 2u);
    EXPECT_EQ(styled[1].color, Theme::accent());
    EXPECT_TRUE(styled[1].font.underline());
}
