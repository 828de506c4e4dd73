// The GraphQL page's pure rules and the schema explorer's model.

#include "graphql/GQLExplorerModel.h"
#include "graphql/GQLFormatter.h"
#include "graphql/GQLPageLogic.h"
#include "graphql/GQLRecords.h"
#include "graphql/GQLSchema.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

using namespace mirelto;
using Kind = GQLExplorerModel::RowKind;

namespace {

// The field is a String without arguments, so its insertion is the bare name and its signature
// reads "name: String".
GQLField field(const QString& name, bool deprecated = false)
{
    GQLField f;
    f.name = name;
    f.type = GQLTypeRef::named(QStringLiteral("SCALAR"), QStringLiteral("String"));
    f.deprecated = deprecated;
    return f;
}

GQLType type(const QString& kind, const QString& name, std::vector<GQLField> fields = {})
{
    GQLType t;
    t.kind = kind;
    t.name = name;
    t.fields = std::move(fields);
    return t;
}

// The types are listed out of alphabetical order so that the sorting shows. Subscription is named
// as a root but has no type here, so no test may expect a section for it.
std::shared_ptr<const GQLSchema> schema(bool withMutation = true)
{
    std::vector<GQLType> types;
    types.push_back(type("OBJECT", "Query", {field("user"), field("users"), field("viewer")}));
    if (withMutation)
        types.push_back(type("OBJECT", "Mutation", {field("renameUser")}));
    types.push_back(type("OBJECT", "User", {field("id"), field("email"), field("old", true)}));
    GQLType role = type("ENUM", "Role");
    role.enumValues = {"ADMIN", "MEMBER"};
    types.push_back(role);
    GQLType result = type("UNION", "SearchResult");
    result.possibleTypes = {"User", "Post"};
    types.push_back(result);
    types.push_back(type("OBJECT", "Post", {field("title")}));
    return std::make_shared<GQLSchema>(QStringLiteral("Query"),
                                       withMutation ? std::optional(QStringLiteral("Mutation")) : std::nullopt,
                                       QStringLiteral("Subscription"), std::move(types));
}

// Reads the labels of the direct children only. An invalid parent means the top level, which is
// also what a failed lookup by section() or typeRow() turns into.
QStringList labels(const GQLExplorerModel& m, const QModelIndex& parent = {})
{
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r)
        out << m.index(r, 0, parent).data().toString();
    return out;
}

// Looked up by label, not by position, because a filter can remove sections and shift the rest.
// Gives an invalid index when the section is absent.
QModelIndex section(const GQLExplorerModel& m, const QString& label)
{
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.index(r, 0).data().toString() == label)
            return m.index(r, 0);
    return {};
}

// Without a Types section the parent is invalid and the loop runs over the top-level rows instead,
// so a type with the name of a section would be found by mistake.
QModelIndex typeRow(const GQLExplorerModel& m, const QString& name)
{
    const QModelIndex types = section(m, "Types");
    for (int r = 0; r < m.rowCount(types); ++r)
        if (m.index(r, 0, types).data().toString() == name)
            return m.index(r, 0, types);
    return {};
}

} // namespace

TEST(GQLPageLogic, OperationNamesTitlesCountsAndSaveNames)
{
    // The first operation that has a name wins, even after an anonymous one: "{ me { id } }"
    // followed by "query Later" gives Later. Comments are skipped, fragments do not count, and the
    // keyword must be a whole word, so queryX is none.
    const std::vector<std::pair<QString, QString>> detected = {
        {"query GetUser { me { id } }", "GetUser"},
        {"  mutation\tRename($id: ID!) { x }", "Rename"},
        {"# a comment\nsubscription OnUser { u }", "OnUser"},
        {"{ me { id } }\nquery Later { x }", "Later"},
        {"query { me }", ""},
        {"query", ""},
        {"fragment F on User { id }", ""},
        {"{ me }", ""},
        {"queryX Foo { a }", ""},
    };
    for (const auto& [query, name] : detected)
        EXPECT_EQ(GQLPageLogic::detectOperationName(query), name) << query.toStdString();

    // The same entry is filled in step by step to show the order of preference: the given
    // operation name, then the name found in the query, then the word Query.
    GQLHistoryEntry e;
    e.query = "{ me }";
    EXPECT_EQ(GQLPageLogic::historyTitle(e), "Query");
    e.query = "query Me { me }";
    EXPECT_EQ(GQLPageLogic::historyTitle(e), "Me");
    e.operationName = "Given";
    EXPECT_EQ(GQLPageLogic::historyTitle(e), "Given");

    // A and C count. B is made with false and the third row has no name, while an empty value does
    // not exclude C.
    const std::vector<ApiPair> rows = {ApiPair::make("A", "1"), ApiPair::make("B", "2", false), ApiPair::make("", "3"),
                                       ApiPair::make("C", "")};
    EXPECT_EQ(GQLPageLogic::headersCount(rows), 2);

    EXPECT_EQ(GQLPageLogic::saveName(" \t "), "Query");
    EXPECT_EQ(GQLPageLogic::saveName(""), "Query");
    EXPECT_EQ(GQLPageLogic::saveName("\t My query  "), "My query");
    EXPECT_EQ(GQLPageLogic::suggestedSaveName("", "query Detected { a }"), "Detected");
    EXPECT_EQ(GQLPageLogic::suggestedSaveName("Typed", "query Detected { a }"), "Typed");
    // Each line break turns into one space and other spaces are kept, so the break and the
    // two-space indent before "me" make three.
    EXPECT_EQ(GQLPageLogic::oneLine("query {\n  me\n}"), "query {   me }");

    // Halves round up, not to the nearest even number: 2.5 gives 3.
    for (const auto& [ms, text] : std::vector<std::pair<double, QString>> {
             {0.4, "0"}, {0.5, "1"}, {2.5, "3"}, {1234.49, "1234"}, {12.0, "12"}})
        EXPECT_EQ(GQLPageLogic::milliseconds(ms), text) << ms;
}

// The match is case-sensitive. A kind outside the known ones, including lower-case "object", gets
// its own name in lower case as the tag, and the secondary colour.
TEST(GQLPageLogic, KindTagsAndColoursCompareTheExactKind)
{
    struct Case {
        QString kind;
        QString tag;
        QColor color;
    };
    const std::vector<Case> cases = {
        {"OBJECT", "type", Theme::blue()},      {"INPUT_OBJECT", "input", Theme::purple()},
        {"ENUM", "enum", Theme::orange()},      {"INTERFACE", "iface", Theme::teal()},
        {"UNION", "union", Theme::teal()},      {"SCALAR", "scalar", Theme::secondaryText()},
        {"object", "object", Theme::secondaryText()}, {"LIST", "list", Theme::secondaryText()},
        {"", "", Theme::secondaryText()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GQLPageLogic::kindTag(c.kind), c.tag) << c.kind.toStdString();
        EXPECT_EQ(GQLPageLogic::kindColor(c.kind), c.color) << c.kind.toStdString();
    }
}

TEST(GQLExplorerModel, SectionsFollowTheRootsAndTheFilters)
{
    GQLExplorerModel m;
    // The tester listens to the model's signals and checks its consistency at each change, so a
    // wrong row count or a missing begin/end call aborts the test at the step that caused it.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(m.rowCount(), 0);
    m.setSchema(schema());
    EXPECT_EQ(labels(m), (QStringList {"Query", "Mutation", "Types"}));
    EXPECT_EQ(labels(m, section(m, "Query")), (QStringList {"user", "users", "viewer"}));
    // The root types Query and Mutation have sections of their own and are left out here; the rest
    // is sorted by name.
    EXPECT_EQ(labels(m, section(m, "Types")), (QStringList {"Post", "Role", "SearchResult", "User"}));

    // A type's content is never filtered: fields, enum values, "| Name".
    EXPECT_EQ(labels(m, typeRow(m, "User")), (QStringList {"id", "email", "old"}));
    EXPECT_EQ(labels(m, typeRow(m, "Role")), (QStringList {"ADMIN", "MEMBER"}));
    EXPECT_EQ(labels(m, typeRow(m, "SearchResult")), (QStringList {"| User", "| Post"}));

    // The search ignores case. Mutation stays because renameUser contains the text. SearchResult
    // goes although User is one of its possible types, so those are not searched.
    m.setSearch("USER");
    EXPECT_EQ(labels(m), (QStringList {"Query", "Mutation", "Types"}));
    EXPECT_EQ(labels(m, section(m, "Query")), (QStringList {"user", "users"}));
    EXPECT_EQ(labels(m, section(m, "Types")), (QStringList {"User"}));
    EXPECT_EQ(labels(m, typeRow(m, "User")), (QStringList {"id", "email", "old"}));

    // A match only inside a type keeps the type; roots without a match go.
    m.setSearch("mail");
    EXPECT_EQ(labels(m), (QStringList {"Types"}));
    EXPECT_EQ(labels(m, section(m, "Types")), (QStringList {"User"}));
    // With no match anywhere even the Types section disappears, rather than staying as an empty
    // heading.
    m.setSearch("nothing at all");
    EXPECT_EQ(m.rowCount(), 0);

    // Without a mutation type there is no Mutation section; a query type
    // that names a missing type gives no Query section.
    m.setSearch("");
    m.setSchema(schema(false));
    EXPECT_EQ(labels(m), (QStringList {"Query", "Types"}));
    m.setSchema(std::make_shared<GQLSchema>(QStringLiteral("Missing"), std::nullopt, std::nullopt,
                                            std::vector<GQLType> {type("OBJECT", "User", {field("id")})}));
    EXPECT_EQ(labels(m), (QStringList {"Types"}));
}

// Covers the data a row hands to its view through the custom roles and the tooltip, apart from its
// label.
TEST(GQLExplorerModel, RowsCarryInsertionsSignaturesAndTheirLook)
{
    GQLExplorerModel m;
    auto s = schema();
    m.setSchema(s);
    const QModelIndex user = m.index(0, 0, section(m, "Query"));
    EXPECT_EQ(m.kind(user), Kind::rootField);
    // The expected text comes from the formatter with the same schema, so this checks that the row
    // passes the right field and schema on, not the wording itself.
    EXPECT_EQ(user.data(GQLExplorerModel::InsertionRole).toString(), GQLFormatter::insertion(*m.fieldAt(user), s.get()));
    const QModelIndex inType = m.index(0, 0, typeRow(m, "User"));
    EXPECT_EQ(m.kind(inType), Kind::typeField);
    EXPECT_EQ(inType.data(GQLExplorerModel::InsertionRole).toString(), "id");
    // Row 2 of User is "old", the one field built as deprecated.
    EXPECT_TRUE(m.index(2, 0, typeRow(m, "User")).data(GQLExplorerModel::DeprecatedRole).toBool());

    // No arguments, no parentheses; the tooltip is the signature, then the description.
    EXPECT_EQ(user.data(GQLExplorerModel::ArgumentsRole).toString(), "");
    EXPECT_EQ(user.data(Qt::ToolTipRole).toString(), "user: String");
    GQLField described = field("find");
    // Long enough to show whether the tooltip is cut; the check below allows fewer than 5,000
    // characters.
    described.description = QString(100000, u'x');
    described.args = {GQLInputValue {"id", {}, GQLTypeRef::nonNull(GQLTypeRef::named("SCALAR", "ID")), {}},
                      GQLInputValue {"first", {}, GQLTypeRef::named("SCALAR", "Int"), {}}};
    m.setSchema(std::make_shared<GQLSchema>(QStringLiteral("Query"), std::nullopt, std::nullopt,
                                            std::vector<GQLType> {type("OBJECT", "Query", {described})}));
    // Looked up again after setSchema, because an index taken from the earlier schema must not be
    // used with the new one.
    const QModelIndex find = m.index(0, 0, section(m, "Query"));
    EXPECT_EQ(find.data(GQLExplorerModel::ArgumentsRole).toString(), "(id: ID!, first: Int)");
    const QString tip = find.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith("find(id: ID!, first: Int): String\n\nxxx"));
    EXPECT_LT(tip.size(), 5000) << "a 100 KB description shows its start";
}

// Follows one model through a series of searches. The order matters, because whether a type
// unfolds depends on the rows listed under the search before.
TEST(GQLExplorerModel, ASearchUnfoldsTypesThatMatchOnlyByAField)
{
    GQLExplorerModel m;
    m.setSchema(schema());
    // Looks the row up afresh on each call, as a search may have moved it. A type that is not
    // listed also reads as folded, so a false result alone does not prove that the row exists.
    const auto open = [&](const QString& name) { return typeRow(m, name).data(GQLExplorerModel::OpenRole).toBool(); };
    EXPECT_FALSE(open("User")) << "rows start folded";

    m.setSearch("e");
    EXPECT_FALSE(open("User")) << "its name matches";
    EXPECT_TRUE(open("Post")) << "only its field title matches";
    m.setSearch("mail");
    EXPECT_TRUE(open("User")) << "matched only by its field";
    // User was unfolded by the search before; once its name matches, it folds again.
    m.setSearch("use");
    EXPECT_FALSE(open("User")) << "its name matches";
    m.setSearch("");
    for (const QString& name : labels(m, section(m, "Types")))
        EXPECT_FALSE(open(name)) << name.toStdString();

    // A row that appears with a keystroke stays folded until the search changes again.
    m.setSearch("email");
    EXPECT_TRUE(open("User"));
    // User was already listed under "email" and still matches only by a field, so it stays
    // unfolded.
    m.setSearch("id");
    EXPECT_TRUE(open("User"));
    // Under "id" Post was gone; "i" matches its field title and brings it back, folded. The next
    // search, "it", finds it already listed and unfolds it.
    m.setSearch("i");
    EXPECT_FALSE(open("Post")) << "Post came back with this keystroke";
    m.setSearch("it");
    EXPECT_TRUE(open("Post"));

    // The disclosure control toggles the state.
    m.setOpen(typeRow(m, "Post"), false);
    EXPECT_FALSE(open("Post"));
}
