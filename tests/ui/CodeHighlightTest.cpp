/*
 * Runs sample lines through CodeHighlight::attributed and compares each run's text, colour and
 * weight with what is expected. The tokens helper turns runs into Token values, and roleOf gives
 * each colour a name, so the table speaks of roles instead of colour values. Those names are
 * looked up in the theme at the time of the call, so the fixture's settings take part in the
 * outcome. The later tests read the runs directly for tracking, font size and the effect of accent
 * and theme.
 */
#include "UiTestSupport.h"

#include "ui/CodeBlock.h"
#include "ui/CodeHighlight.h"

using namespace mirelto;
using mirelto::test::UiFixture;

namespace {

// A run as the tests compare it: its text, the name of its colour role and
// whether it is bold.
struct Token {
    QString text;
    QString role;
    bool bold = false;
    bool operator==(const Token&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Token& t)
{
    return os << "{\"" << t.text.toStdString() << "\", " << t.role.toStdString() << (t.bold ? ", bold" : "") << "}";
}

// The first role whose colour matches wins, so the order of the list matters if a theme gives two
// roles the same colour. A colour outside the list comes back as #AARRGGBB, which makes a failed
// comparison show the actual colour.
QString roleOf(const QColor& c)
{
    QColor dim = Theme::text();
    // Alpha is what sets "word" apart from "text", which is why the loop below compares rgba() and
    // not just the red, green and blue parts.
    dim.setAlphaF(0.92f);
    const std::vector<std::pair<QString, QColor>> roles = {
        {"word", dim},
        {"text", Theme::text()},
        {"secondary", Theme::secondaryText()},
        {"string", Theme::jsonString()},
        {"number", Theme::jsonNumber()},
        {"key", Theme::jsonKey()},
        {"purple", Theme::purple()},
        {"orange", Theme::orange()},
        {"call", Theme::defaultAccent() ? Theme::brightCyan() : Theme::accent()},
    };
    for (const auto& [name, colour] : roles) {
        if (colour.rgba() == c.rgba())
            return name;
    }
    return c.name(QColor::HexArgb);
}

std::vector<Token> tokens(const QString& line, bool dropSpaces = true)
{
    std::vector<Token> out;
    for (const auto& run : CodeHighlight::attributed(line, 12)) {
        // Only a run of exactly one space is dropped. The three spaces before "git" must therefore
        // arrive as three runs, and a tab stays in the list.
        if (dropSpaces && run.text == " ")
            continue;
        out.push_back(Token{run.text, roleOf(run.color), run.font.weight() == QFont::DemiBold});
    }
    return out;
}

} // namespace

TEST_F(UiFixture, TokenRunsFollowTheRules)
{
    struct Case {
        const char* line;
        std::vector<Token> expected;
    };
    // A shell word is purple and bold only as the first word: "$ npm i" leaves npm plain, yet a
    // string before yarn does not count. A key may have spaces before its colon, while a tab
    // before "(" stops "go" from being a call. In "v1.2.3" the word takes "v1", the dot stands
    // alone and "2.3" is the number.
    const std::vector<Case> cases = {
        {"npm install react-native-mirelto",
         {{"npm", "purple", true}, {"install", "purple"}, {"react-native-mirelto", "word"}}},
        {"   git clone", {{"git", "purple", true}, {"clone", "word"}}},
        {"$ npm i", {{"$", "word"}, {"npm", "word"}, {"i", "word"}}},
        {"cd npm", {{"cd", "word"}, {"npm", "word"}}},
        {"'x' yarn add", {{"'x'", "string"}, {"yarn", "purple", true}, {"add", "word"}}},
        {"init( a )", {{"init", "call"}, {"(", "secondary"}, {"a", "word"}, {")", "secondary"}}},
        {"host  : 1", {{"host", "key"}, {":", "secondary"}, {"1", "number"}}},
        {"go\t(", {{"go", "word"}, {"\t", "text"}, {"(", "secondary"}}},
        {"Mirelto.connect()",
         {{"Mirelto", "orange"}, {".", "secondary"}, {"connect", "call"}, {"(", "secondary"}, {")", "secondary"}}},
        {"say \"it\\\"s", {{"say", "word"}, {"\"it\\\"", "string"}, {"s", "word"}}},
        {"x = 'open", {{"x", "word"}, {"=", "secondary"}, {"'open", "string"}}},
        {"v1.2.3 1.2.3", {{"v1", "word"}, {".", "secondary"}, {"2.3", "number"}, {"1.2.3", "number"}}},
        {"Import NPM", {{"Import", "orange"}, {"NPM", "orange"}}},
        {"NPM run", {{"NPM", "orange"}, {"run", "word"}}},
        {"const _a$-b = `t`", {{"const", "purple"}, {"_a$-b", "word"}, {"=", "secondary"}, {"`t`", "string"}}},
        {"a+b;", {{"a", "word"}, {"+", "text"}, {"b", "word"}, {";", "secondary"}}},
        {"café é٣", {{"café", "word"}, {"é٣", "word"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens(QString::fromUtf8(c.line)), c.expected) << c.line;
    EXPECT_TRUE(CodeHighlight::attributed("", 12).empty());
}

TEST_F(UiFixture, DoubleDashStandsApartAndSpacesArePlainText)
{
    const auto runs = CodeHighlight::attributed("--save", 12);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "-");
    // The first dash of a pair gets 0.22 of the size as tracking, 2.64 at size 12, which keeps the
    // two from joining.
    EXPECT_DOUBLE_EQ(runs[0].tracking, 0.22 * 12);
    EXPECT_EQ(runs[1].text, "-");
    EXPECT_DOUBLE_EQ(runs[1].tracking, 0.01);
    EXPECT_EQ(runs[2].text, "save");
    EXPECT_DOUBLE_EQ(runs[2].tracking, 0.01);

    const auto spaced = tokens("npm i", false);
    ASSERT_EQ(spaced.size(), 3u);
    EXPECT_EQ(spaced[1], (Token{" ", "text"}));
    for (const auto& run : runs)
        EXPECT_DOUBLE_EQ(run.font.pointSizeF(), 12.0);
}

TEST_F(UiFixture, CallNamesUseTheBrightCyanOnlyForTheDefaultAccent)
{
    EXPECT_EQ(CodeHighlight::attributed("f()", 12).front().color, Theme::rgb(0x6FF0FF));
    settings->setAccent("#EC4899");
    EXPECT_EQ(CodeHighlight::attributed("f()", 12).front().color, Theme::rgb(0xEC4899));
    settings->setAccent("");
    settings->setTheme("daylight");
    // The theme counts as well as the accent: daylight has its own, darker cyan for calls.
    EXPECT_EQ(CodeHighlight::attributed("f()", 12).front().color, Theme::rgb(0x0E9FB5));
}

TEST_F(UiFixture, CodeFontFollowsTheScaleAndTheBlockCopiesItsLines)
{
    settings->setTextScale(1.5);
    // The size asked for is multiplied by the text scale: 12 × 1.5 = 18.
    EXPECT_DOUBLE_EQ(CodeHighlight::attributed("npm", 12).front().font.pointSizeF(), 18.0);
    EXPECT_EQ(CodeBlock::copyText({"npm i", "npx run"}), "npm i\nnpx run");
    EXPECT_EQ(CodeBlock::copyText({}), "");
}
