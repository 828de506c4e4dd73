// The rules of the API client's editors: bulk text and back, the rows of
// the pairs table with its ghost row, and Beautify.

#include "api/ApiEditing.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace mirelto;

namespace {

// "key=value" for an enabled pair, "key~value" for a disabled one, "@" in
// front of a file row.
QStringList shown(const std::vector<ApiPair>& pairs)
{
    QStringList out;
    for (const ApiPair& p : pairs)
        out << (p.file ? "@" : "") + p.key + (p.enabled ? "=" : "~") + p.value;
    return out;
}

} // namespace

TEST(ApiEditing, BulkTextOfPairs)
{
    const std::vector<ApiPair> pairs = {ApiPair::make("a", "1"), ApiPair::make("b", "2", false), ApiPair::make(),
                                        ApiPair::make("", "x"), ApiPair::make("f", "/tmp/a.png", true, true)};
    EXPECT_EQ(ApiEditing::bulkText(pairs), "a: 1\n//b: 2\n: x\nf: /tmp/a.png");
    EXPECT_EQ(ApiEditing::bulkText({}), "");
    EXPECT_EQ(ApiEditing::bulkText({ApiPair::make(), ApiPair::make()}), "");
}

TEST(ApiEditing, ParsesBulkLines)
{
    struct Case {
        const char* name;
        QString text;
        QStringList pairs;
    };
    const std::vector<Case> cases = {
        {"disabled with blanks", "  // Accept :  text/html ; q=0.9 ", {"Accept~text/html ; q=0.9"}},
        {"further colons in the value", "Authorization: Bearer a:b", {"Authorization=Bearer a:b"}},
        {"no colon", "flag", {"flag="}},
        {"only a colon", ":", {"="}},
        {"only slashes", "//", {"~"}},
        {"a key with a colon is split at it", "a:b: c", {"a=b: c"}},
        {"CRLF, blank lines and lines of spaces", "a: 1\r\n\r\n   \r\nb: 2\r\n", {"a=1", "b=2"}},
        {"every line break", QString("a\nb\rc\vd\fe") + QChar(0x85) + "f" + QChar(0x2028) + "g" + QChar(0x2029) + "h",
         {"a=", "b=", "c=", "d=", "e=", "f=", "g=", "h="}},
        {"Unicode spaces", QChar(0x3000) + QString("k") + QChar(0xA0) + ":" + QChar(0x2003) + "v\t", {"k=v"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ApiPair> pairs = ApiEditing::parseBulk(c.text);
        EXPECT_EQ(shown(pairs), c.pairs);
        QSet<QString> ids;
        for (const ApiPair& p : pairs) {
            EXPECT_FALSE(p.file);
            EXPECT_EQ(p.id.size(), 36);
            ids.insert(p.id);
        }
        EXPECT_EQ(ids.size(), qsizetype(pairs.size()));
    }
    // Spaces around keys and values do not survive the way back.
    EXPECT_EQ(shown(ApiEditing::parseBulk(ApiEditing::bulkText({ApiPair::make(" k ", " v ")}))), QStringList({"k=v"}));
}

TEST(ApiEditing, AnUnchangedBulkLineKeepsItsPairAndFileFlag)
{
    const ApiPair file = ApiPair::make("upload", "/tmp/a.png", true, true);
    const ApiPair a = ApiPair::make("a", "1");
    const ApiPair twin1 = ApiPair::make("t", "x");
    const ApiPair twin2 = ApiPair::make("t", "x");
    const ApiPair off = ApiPair::make("off", "o", false);
    const std::vector<ApiPair> existing = {file, a, twin1, twin2, off};

    // "a" edited; "off" enabled; one twin gone.
    const std::vector<ApiPair> parsed =
        ApiEditing::parseBulk("upload: /tmp/a.png\na: 12\nt: x\noff: o\nnew: n", existing);
    EXPECT_EQ(shown(parsed), QStringList({"@upload=/tmp/a.png", "a=12", "t=x", "off=o", "new=n"}));
    EXPECT_EQ(parsed[0].id, file.id);
    EXPECT_NE(parsed[1].id, a.id);
    EXPECT_EQ(parsed[2].id, twin1.id) << "twins are matched in order";
    EXPECT_NE(parsed[3].id, off.id) << "the enabled flag is part of the match";
    // Each pair is matched once.
    const std::vector<ApiPair> doubled = ApiEditing::parseBulk("upload: /tmp/a.png\nupload: /tmp/a.png", existing);
    EXPECT_EQ(shown(doubled), QStringList({"@upload=/tmp/a.png", "upload=/tmp/a.png"}));
    EXPECT_NE(doubled[0].id, doubled[1].id);
}

TEST(ApiEditing, TheGhostRowBecomesAPairAtItsFirstEdit)
{
    std::vector<ApiPair> pairs = {ApiPair::make("a", "1"), ApiPair::make("b", "2")};
    ApiPair ghost = ApiPair::make();
    const QString ghostId = ghost.id;

    ApiPair blank = ghost;
    blank.enabled = false;
    EXPECT_FALSE(ApiEditing::writeRow(pairs, ghost, blank)) << "an edit that leaves it blank stays on the ghost";
    EXPECT_EQ(ghost.id, ghostId);
    EXPECT_FALSE(ghost.enabled);
    ghost.enabled = true;

    ApiPair typed = ghost;
    typed.key = " ";
    EXPECT_TRUE(ApiEditing::writeRow(pairs, ghost, typed)) << "a space counts";
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].id, ghostId);
    EXPECT_EQ(pairs[2].key, " ");
    EXPECT_NE(ghost.id, ghostId);
    EXPECT_TRUE(ghost.isBlank());
    EXPECT_TRUE(ghost.enabled);
    EXPECT_FALSE(ghost.file);

    ApiPair file = ghost;
    file.file = true;
    EXPECT_TRUE(ApiEditing::writeRow(pairs, ghost, file)) << "the file switch appends too";
    EXPECT_TRUE(pairs[3].file);
    EXPECT_TRUE(pairs[3].isBlank());

    ApiPair changed = pairs[0];
    changed.value = "one";
    EXPECT_TRUE(ApiEditing::writeRow(pairs, ghost, changed));
    EXPECT_EQ(pairs[0].value, "one");
    EXPECT_FALSE(ApiEditing::writeRow(pairs, ghost, changed)) << "the same value changes nothing";
    EXPECT_FALSE(ApiEditing::writeRow(pairs, ghost, ApiPair::make("gone"))) << "an unknown id is dropped";
    EXPECT_EQ(pairs.size(), 4u);

    EXPECT_EQ(ApiEditing::readRow(pairs, ghost, pairs[1].id), pairs[1]);
    EXPECT_EQ(ApiEditing::readRow(pairs, ghost, ghost.id), ghost);
    const ApiPair missing = ApiEditing::readRow(pairs, ghost, "missing");
    EXPECT_TRUE(missing.isBlank());
    EXPECT_TRUE(missing.enabled);

    pairs.push_back(pairs[1]);
    EXPECT_TRUE(ApiEditing::removeRow(pairs, pairs[1].id)) << "every pair with the id goes";
    EXPECT_EQ(shown(pairs), QStringList({"a=one", " =", "@="}));
    EXPECT_FALSE(ApiEditing::removeRow(pairs, "missing"));
}

TEST(ApiEditing, Beautify)
{
    struct Case {
        const char* name;
        QString body;
        std::optional<QString> pretty;
        bool invalid;
    };
    const std::vector<Case> cases = {
        {"unsorted one-line object", R"({"b":1,"a":[true,null]})", "{\n  \"a\" : [\n    true,\n    null\n  ],\n  \"b\" : 1\n}", false},
        {"already pretty", "{\n  \"a\" : 1\n}", std::nullopt, false},
        {"a bare number", "5", std::nullopt, true},
        {"a quoted string", "\"s\"", std::nullopt, true},
        {"plain words", "hello there", std::nullopt, true},
        {"empty", "", std::nullopt, true},
        {"a trailing comma", R"({"a":1,})", std::nullopt, true},
        {"an unquoted reference", R"({"n": {{n}}})", std::nullopt, false},
        {"an empty pair of braces", "{{}}", std::nullopt, true},
        {"references in strings", R"({"t":"{{token}}"})", "{\n  \"t\" : \"{{token}}\"\n}", false},
        {"integers past 2^53 as written", R"([12345678901234567890123,-9007199254740993])",
         "[\n  12345678901234567890123,\n  -9007199254740993\n]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ApiEditing::Beautified b = ApiEditing::beautify(c.body);
        EXPECT_EQ(b.body, c.pretty);
        EXPECT_EQ(b.invalid, c.invalid);
    }
    // Ten megabytes that are not JSON.
    QString big = QStringLiteral("{\"a\":\"") + QString(10 << 20, u'x');
    EXPECT_TRUE(ApiEditing::beautify(big).invalid);
}
