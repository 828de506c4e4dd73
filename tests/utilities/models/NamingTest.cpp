/*
 * Checks the text rules that turn JSON keys into identifiers: splitting a key into words, joining
 * them as type or property names, and making plural keys singular. The later rules build on the
 * split, so a change there shows up in the name tables too. The last test covers TypeScript-style
 * key quoting and the reserved word lists.
 */
#include "utilities/Printers.h"

#include "utilities/models/Naming.h"

#include <gtest/gtest.h>

using namespace mirelto;

TEST(Naming, WordsSplitOnSeparatorsAndCaseChanges)
{
    const struct {
        const char* key;
        QStringList words;
    } rows[] = {
        {"user_id", {"user", "id"}},
        {"userID", {"user", "ID"}},
        {"first-name", {"first", "name"}},
        {"ABCd", {"AB", "Cd"}},
        {"IDs", {"I", "Ds"}},
        {"$ref", {"ref"}},
        {"camelCase", {"camel", "Case"}},
        {"page2Title", {"page2", "Title"}},
        {"XMLParser", {"XML", "Parser"}},
        {"item2", {"item2"}},
        {"2fa", {"2fa"}},
        {"a.b c@d", {"a", "b", "c", "d"}},
        {"", {}},
        {"-_.$@ ", {}},
        {"имяПользователя", {"имя", "Пользователя"}},
        {"e\u0301te\u0301", {"e\u0301te\u0301"}},
        {"Ⅻchapter", {"Ⅻchapter"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Naming::words(QString::fromUtf8(row.key)), row.words) << row.key;
}

TEST(Naming, ClassAndPropertyNames)
{
    // Type names keep a word's capitals while property names lower them: "userID" gives UserID but
    // userId. A leading digit gets the prefix Type or an underscore, and a key without words
    // becomes Item or field. Capitalising can lengthen a name, as ß turns into SS.
    const struct {
        const char* key;
        const char* type;
        const char* property;
    } rows[] = {
        {"user_id", "UserId", "userId"},
        {"userID", "UserID", "userId"},
        {"XMLParser", "XMLParser", "xmlParser"},
        {"URLPath", "URLPath", "urlPath"},
        {"my order", "MyOrder", "myOrder"},
        {"first-name", "FirstName", "firstName"},
        {"2fa", "Type2fa", "_2fa"},
        {"3d", "Type3d", "_3d"},
        {"IDs", "IDs", "iDs"},
        {"@type", "Type", "type"},
        {"!!!", "Item", "field"},
        {"", "Item", "field"},
        {"   ", "Item", "field"},
        {"straße", "Straße", "straße"},
        {"ßig", "SSig", "ßig"},
        {"ёлка_новая", "ЁлкаНовая", "ёлкаНовая"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Naming::typeName(QString::fromUtf8(row.key)), QString::fromUtf8(row.type)) << row.key;
        EXPECT_EQ(Naming::propertyName(QString::fromUtf8(row.key)), QString::fromUtf8(row.property)) << row.key;
    }
}

TEST(Naming, SingularRules)
{
    // The rules go by endings, not by meaning, so "news" becomes "new". When no ending applies,
    // Item is appended, which keeps an element's name distinct from its array's, as in "status"
    // and "statusItem".
    const struct {
        const char* key;
        const char* singular;
    } rows[] = {
        {"categories", "category"}, {"CATEGORIES", "CATEGORY"}, {"ies", "ie"},     {"addresses", "address"},
        {"boxes", "box"},           {"matches", "match"},       {"wishes", "wish"},      {"buzzes", "buzz"},
        {"users", "user"},          {"items", "item"},          {"news", "new"},         {"itemList", "item"},
        {"userlist", "user"},       {"status", "statusItem"},   {"analysis", "analysisItem"}, {"data", "dataItem"},
        {"children", "childrenItem"}, {"list", "listItem"},     {"s", "sItem"},          {"class", "classItem"},
        {"Фотos", "Фотo"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Naming::singular(QString::fromUtf8(row.key)), QString::fromUtf8(row.singular)) << row.key;
    // An array's element class gets its name this way round, singular first: "data" becomes
    // dataItem and then DataItem.
    EXPECT_EQ(Naming::typeName(Naming::singular("users")), QStringLiteral("User"));
    EXPECT_EQ(Naming::typeName(Naming::singular("data")), QStringLiteral("DataItem"));
}

TEST(Naming, QuotesAndReservedWords)
{
    for (const char* bare : {"user_name", "$meta", "_x", "имя", "e\u0301", "a1"})
        EXPECT_FALSE(Naming::needsQuotes(QString::fromUtf8(bare))) << bare;
    // An empty key, a leading digit, a superscript two and an emoji can't stand as bare
    // identifiers, whereas the accented letter above can.
    for (const char* quoted : {"user-name", "", "1a", "a b", "a.b", "x\u00b2", "🎉"})
        EXPECT_TRUE(Naming::needsQuotes(QString::fromUtf8(quoted))) << quoted;
    // The exact sizes make any word added or dropped fail here, so a deliberate change must update
    // the count.
    EXPECT_EQ(Naming::reservedTypes().size(), 24);
    EXPECT_EQ(Kotlin::keywords().size(), 28);
    EXPECT_EQ(SwiftCode::keywords().size(), 49);
    EXPECT_EQ(Java::keywords().size(), 56);
    EXPECT_TRUE(SwiftCode::keywords().contains("default"));
    EXPECT_TRUE(Java::keywords().contains("default"));
    // Kotlin allows "default" as a plain name, so its renderer writes it without backticks, while
    // Swift and Java have to escape it.
    EXPECT_FALSE(Kotlin::keywords().contains("default"));
    EXPECT_TRUE(Kotlin::keywords().contains("fun"));
    EXPECT_TRUE(Naming::reservedTypes().contains("JsonElement"));
    EXPECT_FALSE(Naming::reservedTypes().contains("data"));
}
