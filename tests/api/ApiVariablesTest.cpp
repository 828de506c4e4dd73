// "{{variable}}" resolution: the passes, the names, and hostile texts.

#include "api/ApiVariables.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace mirelto;

namespace {

// Resolving runs in passes: the values put in by one pass are searched again by the next, and
// after four passes whatever is left stays as text. The rows check this on nested, circular and
// chained variables, and they check that placeholders with unknown or blank names come back
// exactly as written, inner blanks included.
TEST(ApiVariables, ResolvesPlaceholdersAsWritten)
{
    ApiVariables vars;
    // The chain l1 to l6 measures the passes: "{{l3}}" needs four and ends at "end", while
    // "{{l1}}" stops after four at "{{l5}}". The pair ping and pong adds one letter per pass,
    // hence "{{ping}}yxyx". The entries "$uuid" and "$timestamp" show that a user's value wins
    // over the built-in one.
    vars.values = {{"a", "1"},
                   {"a b", "spaced"},
                   {"nested", "<{{a}}>"},
                   {"self", "{{self}}"},
                   {"ping", "{{pong}}x"},
                   {"pong", "{{ping}}y"},
                   {"l1", "{{l2}}"},
                   {"l2", "{{l3}}"},
                   {"l3", "{{l4}}"},
                   {"l4", "{{l5}}"},
                   {"l5", "{{l6}}"},
                   {"l6", "end"},
                   {"$uuid", "mine"},
                   {"$timestamp", "0"},
                   {"empty", ""}};
    struct Case {
        const char* text;
        const char* resolved;
    };
    const std::vector<Case> cases = {
        {"plain { text }", "plain { text }"},
        {"{{a}}", "1"},
        {"{{ a }}", "1"},
        {"x{{\ta\n}}y", "x1y"},
        {"{{ a b }}", "spaced"},
        {"{{}}", "{{}}"},
        {"{{ }}", "{{ }}"},
        {"{{ missing  }}", "{{ missing  }}"},
        {"{{A}}", "{{A}}"},
        {"{{nested}}", "<1>"},
        {"{{self}}", "{{self}}"},
        {"{{ping}}", "{{ping}}yxyx"},
        {"{{l1}}", "{{l5}}"},
        {"{{l3}}", "end"},
        {"{{a", "{{a"},
        {"a}}", "a}}"},
        {"{{{a}}}", "{1}"},
        {"{{a}{b}}", "{{a}{b}}"},
        {"{{a}}{{a}}", "11"},
        {"{{$uuid}}/{{$timestamp}}", "mine/0"},
        {"[{{empty}}]", "[]"},
        {"{{$nope}}", "{{$nope}}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vars.resolve(QString::fromUtf8(c.text)), QString::fromUtf8(c.resolved)) << c.text;
}

// Values are generated per placeholder, not once per name or per call, so two "$uuid" in one text
// must differ. The pattern demands lower-case version 4 identifiers, and "$guid" gives the same
// form.
TEST(ApiVariables, EveryPlaceholderGetsAFreshValue)
{
    const ApiVariables vars;
    const QString two = vars.resolve(QStringLiteral("{{$uuid}} {{$uuid}} {{ $guid }}"));
    const QStringList ids = two.split(u' ');
    ASSERT_EQ(ids.size(), 3);
    const QRegularExpression lower(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const QString& id : ids)
        EXPECT_TRUE(lower.match(id).hasMatch()) << id.toStdString();
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$"))
                    .match(vars.resolve(QStringLiteral("{{$randomInt(1,9)}}")))
                    .hasMatch());
}

// Resolving must stay bounded in time and in size whatever the text or the values hold. Several of
// these inputs would show a lost bound by running very long or filling memory, not by a wrong
// result.
TEST(ApiVariables, HostileTextsStayBounded)
{
    ApiVariables vars;
    // A URL of about 1 MB with 100,000 placeholders.
    QString url = QStringLiteral("http://h/?");
    for (int i = 0; i < 100000; ++i)
        url += QStringLiteral("{{$randomInt}}");
    const QString resolved = vars.resolve(url);
    EXPECT_FALSE(resolved.contains(QLatin1String("{{")));
    EXPECT_GT(resolved.size(), 100000);

    // A value that doubles at every level, beyond the four passes.
    vars.values.insert(QStringLiteral("v0"), QStringLiteral("ab"));
    for (int i = 1; i <= 40; ++i)
        vars.values.insert(QStringLiteral("v%1").arg(i), QStringLiteral("{{v%1}}{{v%1}}").arg(i - 1));
    const QString doubled = vars.resolve(QStringLiteral("{{v40}}"));
    // Each pass halves nothing and doubles the count: v40 becomes 2 of v39, 4 of v38, 8 of v37 and
    // then 16 of v36, where the four passes end. Full expansion would need 2^41 characters.
    EXPECT_EQ(doubled.count(QLatin1String("{{v36}}")), 16);

    // A large value many times over stops at the limit with the rest as written.
    vars.values.insert(QStringLiteral("big"), QString(1 << 20, u'x'));
    // One hundred values of 1 MiB would make about 100 MiB. The result has to begin with a whole
    // value and end with an untouched placeholder, so the limit falls between replacements.
    QString many;
    for (int i = 0; i < 100; ++i)
        many += QStringLiteral("{{big}}");
    const QString capped = vars.resolve(many);
    EXPECT_LE(capped.size(), ApiVariables::maxLength);
    EXPECT_TRUE(capped.endsWith(QLatin1String("{{big}}")));
    EXPECT_TRUE(capped.startsWith(QString(1 << 20, u'x')));

    // Texts full of openings that never close must come back unchanged. A search that read on to
    // the end of the text for each opening would take time growing with the square of the length.
    const QString braces = QString(500000, u'{') + QString(500000, u'}');
    EXPECT_EQ(vars.resolve(braces), braces);
    const QString blanks = QStringLiteral("{{") + QString(1 << 20, u' ');
    EXPECT_EQ(vars.resolve(blanks), blanks);
    const QString open = QStringLiteral("{{a") + QString(1 << 20, u'b');
    EXPECT_EQ(vars.resolve(open.repeated(3)), open.repeated(3));
    // Arguments that overflow or are not plain integers still give a usable value: some digits,
    // and a string of 12 characters from an alphabet without l, I, O, 0 and 1.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+ [a-km-zA-HJ-NP-Z2-9]{12}$"))
                    .match(vars.resolve(QStringLiteral("{{$randomInt(99999999999999999999,1)}} {{$randomString(1e9)}}")))
                    .hasMatch());
}

} // namespace
