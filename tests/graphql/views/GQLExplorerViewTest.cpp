// The schema explorer's tree over introspection results that graphql-js
// makes from SDL: sections, unfolding while searching, row looks, hostile
// schemas, and renders.

#include "graphql/GQLExplorerModel.h"
#include "graphql/GQLSchema.h"
#include "graphql/GraphQLPeers.h"
#include "graphql/views/GQLExplorerView.h"
#include "json/JSONValue.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "ui/Theme.h"
#include "ui/views/ViewFixture.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace mirelto;
using namespace mirelto::test;
using Kind = GQLExplorerModel::RowKind;

namespace {

// Several tests pick rows by position, so the order of fields matters: email is row 2 of User and
// friends is row 3. Adding or moving a field means changing those indices.
const char* richSDL = R"(
  "A thing with an id"
  interface Node { id: ID! }
  scalar DateTime
  "A person"
  type User implements Node {
    id: ID!
    name: String
    email: String @deprecated(reason: "use contact")
    friends(first: Int = 10, after: String): [User!]!
    joined: DateTime
    role: Role!
  }
  type Post implements Node { id: ID! title: String! author: User }
  union SearchResult = User | Post
  enum Role { ADMIN MEMBER }
  input UserFilter { role: Role nameContains: String }
  type Query { user(id: ID!): User search(text: String!): [SearchResult!]! node(id: ID!): Node }
  type Mutation { rename(id: ID!, name: String!): User }
)";

// graphql-js's introspection of the SDL, as the client would read it.
std::shared_ptr<const GQLSchema> fromSDL(const char* sdl, const std::function<void(JSONValue&)>& edit = {})
{
    // The optional edit changes the peer's answer before it is parsed, which lets a test build
    // answers that no valid SDL would give.
    JSONValue answer = askGraphQLJs(JSONValue::object({{"mode", "sdl"}, {"sdl", sdl}}));
    if (edit)
        edit(answer);
    const GQLSchemaResult r = GQLSchema::parse(answer.toCompactJson());
    if (!r)
        ADD_FAILURE() << r.error.message().toStdString();
    return r.schema;
}

QStringList labels(const GQLExplorerModel& m, const QModelIndex& parent = {})
{
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r)
        out << m.index(r, 0, parent).data().toString();
    return out;
}

// Finds a row by its exact label within the named section. The result is an invalid index when
// nothing matches, and it should be looked up again after a search, since the rows may have
// changed.
QModelIndex row(const GQLExplorerModel& m, const QString& sectionLabel, const QString& name)
{
    for (int s = 0; s < m.rowCount(); ++s) {
        const QModelIndex section = m.index(s, 0);
        if (section.data().toString() != sectionLabel)
            continue;
        for (int r = 0; r < m.rowCount(section); ++r)
            if (m.index(r, 0, section).data().toString() == name)
                return m.index(r, 0, section);
    }
    return {};
}

class GQLExplorerViewTest : public ViewTest {};

} // namespace

TEST_F(GQLExplorerViewTest, GraphQLJsSchemasGiveTheirSectionsAndRows)
{
    const auto schema = fromSDL(richSDL);
    ASSERT_TRUE(schema);
    GQLExplorerModel m;
    m.setSchema(schema);
    // The SDL has no subscription type, so no section may appear for it.
    EXPECT_EQ(labels(m), (QStringList {"Query", "Mutation", "Types"}));
    // Names are sorted, and the root types are left out because they have sections of their own.
    // Boolean is listed although the SDL never uses it, as graphql-js includes it in the
    // introspection answer.
    EXPECT_EQ(labels(m, m.index(2, 0)),
              (QStringList {"Boolean", "DateTime", "ID", "Int", "Node", "Post", "Role", "SearchResult", "String", "User",
                            "UserFilter"}));
    // Tags of every kind the schema has.
    const std::vector<std::pair<QString, QString>> kinds = {
        {"DateTime", "SCALAR"}, {"Node", "INTERFACE"}, {"Role", "ENUM"}, {"SearchResult", "UNION"},
        {"User", "OBJECT"},     {"UserFilter", "INPUT_OBJECT"}};
    for (const auto& [name, kind] : kinds)
        EXPECT_EQ(row(m, "Types", name).data(GQLExplorerModel::TypeKindRole).toString(), kind) << name.toStdString();

    // A type row lists its content, whatever the search.
    EXPECT_EQ(labels(m, row(m, "Types", "SearchResult")), (QStringList {"| User", "| Post"}));
    // Enum values are listed bare, unlike union members, which carry a leading bar.
    EXPECT_EQ(labels(m, row(m, "Types", "Role")), (QStringList {"ADMIN", "MEMBER"}));
    const QModelIndex filter = row(m, "Types", "UserFilter");
    EXPECT_EQ(labels(m, filter), (QStringList {"role", "nameContains"}));
    EXPECT_EQ(m.index(0, 0, filter).data(GQLExplorerModel::TypeTextRole).toString(), "Role");
    const QModelIndex user = row(m, "Types", "User");
    EXPECT_EQ(user.data(Qt::ToolTipRole).toString(), "A person");
    const QModelIndex friends = m.index(3, 0, user);
    // The SDL gives "first" a default of 10, but the row shows only names and types, so the
    // default must not appear here.
    EXPECT_EQ(friends.data(GQLExplorerModel::ArgumentsRole).toString(), "(first: Int, after: String)");
    EXPECT_EQ(friends.data(GQLExplorerModel::TypeTextRole).toString(), "[User!]!");
    const QModelIndex email = m.index(2, 0, user);
    EXPECT_TRUE(email.data(GQLExplorerModel::DeprecatedRole).toBool());
    EXPECT_EQ(email.data(GQLExplorerModel::ArgumentsRole).toString(), "") << "no arguments, no parentheses";
    EXPECT_EQ(email.data(Qt::ToolTipRole).toString(), "email: String") << "no description: the signature alone";
    // The delegate's font and colour choices are asked for directly, so the look of deprecated
    // fields is checked without comparing pixels.
    EXPECT_TRUE(GQLExplorerDelegate::nameFont(true).strikeOut());
    EXPECT_FALSE(GQLExplorerDelegate::nameFont(false).strikeOut());
    EXPECT_EQ(GQLExplorerDelegate::nameColor(true), Theme::secondaryText());
    EXPECT_EQ(GQLExplorerDelegate::nameColor(false), Theme::jsonKey());

    // Without a mutation type there is no Mutation section; a query type
    // that names a missing type gives no Query section.
    m.setSchema(fromSDL("type Query { a: Int }"));
    EXPECT_EQ(labels(m).first(), "Query");
    EXPECT_FALSE(labels(m).contains("Mutation"));
    // Points queryType at a type that does not exist. Each level is held in its own variable, so
    // the change has to be put back from the inside out: schema into data, then data into the
    // answer.
    m.setSchema(fromSDL("type Query { a: Int }", [](JSONValue& answer) {
        JSONValue data = answer.value(u"data");
        JSONValue schema = data.value(u"__schema");
        schema.insert("queryType", JSONValue::object({{"name", "Gone"}}));
        data.insert("__schema", schema);
        answer.insert("data", data);
    }));
    EXPECT_FALSE(labels(m).contains("Query"));
}

TEST_F(GQLExplorerViewTest, SearchingUnfoldsTypesThatMatchOnlyByAFieldAndClearingFoldsAll)
{
    GQLExplorerModel m;
    m.setSchema(fromSDL(richSDL));
    GQLExplorerView view(&m);
    view.resize(300, 600);
    view.show();
    QCoreApplication::processEvents();
    // Looks the row up on every call, because each search can add, remove or move rows and an
    // index kept from before might no longer fit.
    const auto expanded = [&](const QString& name) { return view.isExpanded(row(m, "Types", name)); };
    EXPECT_FALSE(expanded("User")) << "rows start folded";
    EXPECT_TRUE(view.isExpanded(m.index(0, 0))) << "sections stay open";

    // Matches the field "friends" and no type name, so User is shown for its content and has to be
    // open for the match to be seen.
    m.setSearch("frie");
    EXPECT_TRUE(expanded("User")) << "only its field matches";
    // Now the type names themselves match, so the row User closes again: its match is visible
    // without unfolding.
    m.setSearch("Use");
    EXPECT_FALSE(expanded("User")) << "its name matches";
    EXPECT_FALSE(expanded("UserFilter"));
    // Two cases in one step: User was already listed under "Use" and now matches only by its field
    // "id", so it unfolds. Post was filtered out by "Use" and returns with this search, so it
    // stays folded although it has the same field.
    m.setSearch("id");
    EXPECT_FALSE(expanded("Post")) << "Post came back with this keystroke: folded";
    EXPECT_TRUE(expanded("User"));
    m.setSearch("");
    // Types is section 2 here, after Query and Mutation.
    for (int r = 0; r < m.rowCount(m.index(2, 0)); ++r)
        EXPECT_FALSE(view.isExpanded(m.index(r, 0, m.index(2, 0)))) << "clearing folds every row";

    // The disclosure control (a click on the type row) toggles the row.
    const QModelIndex user = row(m, "Types", "User");
    // User is near the end of the list. Without scrolling, its rectangle could lie outside the
    // viewport and the click would miss it.
    view.scrollTo(user);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(user).center());
    EXPECT_TRUE(view.isExpanded(user));
    // The open state is also kept in the model under OpenRole, so it must follow the view both
    // when a click opens the row and when collapse() closes it.
    EXPECT_TRUE(user.data(GQLExplorerModel::OpenRole).toBool());
    view.collapse(user);
    EXPECT_FALSE(user.data(GQLExplorerModel::OpenRole).toBool());
}

TEST_F(GQLExplorerViewTest, HostileSchemasNeitherCrashNorStall)
{
    // The types are built by hand, since graphql-js would reject some of them. Together they hold
    // descriptions of 102,400 characters, a kind in lower case, a type with neither name nor kind,
    // and a union of 5,000 members.
    std::vector<GQLType> types;
    GQLType query;
    query.kind = "OBJECT";
    query.name = "Query";
    GQLField f;
    f.name = "everything";
    f.description = QString(100 * 1024, u'd');
    f.type = GQLTypeRef::named("UNION", "Everything");
    query.fields.push_back(f);
    types.push_back(query);
    GQLType odd;
    odd.kind = "object";
    odd.name = "lower";
    odd.fields.push_back(f);
    types.push_back(odd);
    GQLType nameless;
    types.push_back(nameless);
    GQLType everything;
    everything.kind = "UNION";
    everything.name = "Everything";
    everything.description = QString(100 * 1024, u'x');
    for (int i = 0; i < 5000; ++i)
        everything.possibleTypes << QStringLiteral("Member%1").arg(i);
    types.push_back(everything);
    GQLExplorerModel m;
    // Only the query root is named; the two empty optionals stand for the absent mutation and
    // subscription types.
    m.setSchema(std::make_shared<GQLSchema>(QStringLiteral("Query"), std::nullopt, std::nullopt, std::move(types)));
    GQLExplorerView view(&m);
    view.resize(300, 600);
    view.show();
    const QModelIndex all = row(m, "Types", "Everything");
    view.expand(all);
    QCoreApplication::processEvents();
    // All members must be listed, with no cap on the number of rows.
    EXPECT_EQ(m.rowCount(all), 5000);
    // The description alone has 102,400 characters, so a tooltip under 5,000 shows that long text
    // is cut.
    EXPECT_LT(all.data(Qt::ToolTipRole).toString().size(), 5000);
    // A kind outside the known spellings is shown as it came, not corrected or dropped.
    EXPECT_EQ(row(m, "Types", "lower").data(GQLExplorerModel::TypeKindRole).toString(), "object");
    EXPECT_TRUE(row(m, "Types", "").isValid()) << "a type without a name is still a row";
    m.setSearch("Member4999");
    // Zero rows at the top level also shows that a section without matches disappears instead of
    // staying as an empty heading.
    EXPECT_EQ(m.rowCount(), 0) << "possible types are content, never matched";
    // Matches regardless of case: the field "everything" keeps the Query section, and the type
    // "Everything" keeps Types.
    m.setSearch("every");
    // repaint() draws at once rather than queueing an update, so a crash while painting these rows
    // would happen inside this test.
    view.viewport()->repaint();
    EXPECT_EQ(labels(m), (QStringList {"Query", "Types"}));
}

TEST_F(GQLExplorerViewTest, AGeneratedSchemaOfTwoThousandTypesFilters)
{
    std::vector<GQLType> types;
    // Field names carry both the field and the type number, so field 3 of type 1999 is "f3x1999".
    // One search can then hit a single type and another can hit them all.
    for (int t = 0; t < 2000; ++t) {
        GQLType type;
        type.kind = "OBJECT";
        type.name = QStringLiteral("Type%1").arg(t);
        for (int i = 0; i < 10; ++i) {
            GQLField field;
            field.name = QStringLiteral("f%1x%2").arg(i).arg(t);
            type.fields.push_back(field);
        }
        types.push_back(std::move(type));
    }
    GQLExplorerModel m;
    // With no root types given, Types is the only section, so it sits at row 0 in the checks
    // below.
    m.setSchema(std::make_shared<GQLSchema>(std::nullopt, std::nullopt, std::nullopt, std::move(types)));
    GQLExplorerView view(&m);
    view.resize(300, 600);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 2000);
    // Only the fields of type 1999 contain this text. The type name "Type1999" does not, as it has
    // no x before the number, so the row must also unfold.
    m.setSearch("x1999");
    ASSERT_EQ(labels(m, m.index(0, 0)), (QStringList {"Type1999"}));
    EXPECT_TRUE(view.isExpanded(m.index(0, 0, m.index(0, 0))));
    // Every type has a field starting with "f3", so the list grows from one row back to all 2,000
    // in a single step.
    m.setSearch("f3");
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 2000);
    view.viewport()->repaint();
}

TEST_F(GQLExplorerViewTest, RendersFoldedSearchingAndHovering)
{
    // Fetched once and shared by both passes, so node runs a single time.
    const auto schema = fromSDL(richSDL);
    for (const char* theme : {"midnight", "daylight"}) {
        // The theme is set before the view is built and shown, so the first picture is already
        // drawn in it. The theme is also part of each picture's name, which keeps the second pass
        // from overwriting the first.
        settings->setTheme(QString::fromLatin1(theme));
        GQLExplorerModel m;
        m.setSchema(schema);
        GQLExplorerView view(&m);
        view.resize(300, 640);
        view.show();
        QCoreApplication::processEvents();
        screenshot(view, QStringLiteral("explorer-folded-%1").arg(QLatin1String(theme)));
        m.setSearch("name");
        // Lets queued layout and paint work finish, so the picture shows the searched state and
        // not the one before it.
        QCoreApplication::processEvents();
        screenshot(view, QStringLiteral("explorer-search-%1").arg(QLatin1String(theme)));
        // The search is cleared before the hover picture, so it shows the full, folded tree with
        // one highlighted row.
        m.setSearch("");
        // The first field under the Query section, which is "user".
        const QModelIndex first = m.index(0, 0, m.index(0, 0));
        QTest::mouseMove(view.viewport(), view.visualRect(first).center());
        // The hover event is sent to the viewport directly, so the highlight does not depend on
        // the platform turning the simulated mouse move into one. Its old position is the corner
        // (0, 0), away from the row's centre.
        QHoverEvent hover(QEvent::HoverMove, view.visualRect(first).center(), view.visualRect(first).center(),
                          QPointF(0, 0));
        QCoreApplication::sendEvent(view.viewport(), &hover);
        QCoreApplication::processEvents();
        screenshot(view, QStringLiteral("explorer-hover-%1").arg(QLatin1String(theme)));
    }
}
