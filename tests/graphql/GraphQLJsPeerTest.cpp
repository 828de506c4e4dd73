// graphql-js (the npm package "graphql", pinned in tests/support/package.json)
// judges our introspection query, our reading of its answer and the
// prettifier.

#include "graphql/GQLFormatter.h"
#include "graphql/GQLSchema.h"
#include "graphql/GraphQLPeers.h"
#include "json/JSONValue.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace mirelto;

using test::askGraphQLJs;

TEST(GraphQLJsPeer, IntrospectionQueryIsValidAndItsAnswerReadsAsGraphQLJsPrintsIt)
{
    const QString query = GQLSchema::introspectionQuery();
    // The peer is asked first whether the query is valid, so a broken query is reported as such
    // and not as a puzzling difference in the answer further down.
    const JSONValue validation = askGraphQLJs(JSONValue::object({{"mode", "validate"}, {"query", query}}));
    ASSERT_TRUE(validation.value(u"errors").isArray());
    EXPECT_EQ(validation.value(u"errors").size(), 0) << validation.toCompactJson().constData();

    const JSONValue answer = askGraphQLJs(JSONValue::object({{"mode", "introspect"}, {"query", query}}));
    const JSONValue result = answer.value(u"result");
    ASSERT_TRUE(result.isObject());
    ASSERT_FALSE(result.contains(u"errors")) << result.toCompactJson().constData();

    // The result goes back to JSON text before parsing, so the test takes the same entry point as
    // a body received from a server.
    const GQLSchemaResult parsed = GQLSchema::parse(result.toCompactJson());
    ASSERT_TRUE(parsed) << parsed.error.message().toStdString();
    const GQLSchema& schema = *parsed.schema;
    EXPECT_EQ(schema.queryType(), QStringLiteral("Query"));
    EXPECT_EQ(schema.mutationType(), QStringLiteral("Mutation"));
    EXPECT_EQ(schema.subscriptionType(), QStringLiteral("Subscription"));

    // Every field of every object and interface type, and every input field.
    std::map<std::string, std::string> ours;
    std::map<std::string, std::string> oursInputs;
    // Both sides are flattened to maps from "Type.field" to printed text. Comparing whole maps
    // finds a field that is absent on either side as well as one that prints differently.
    for (const GQLType& type : schema.types()) {
        for (const GQLField& field : type.fields)
            ours[(type.name + QLatin1Char('.') + field.name).toStdString()] = field.signature().toStdString();
        for (const GQLInputValue& field : type.inputFields)
            oursInputs[(type.name + QLatin1Char('.') + field.name).toStdString()] = field.type.display().toStdString();
    }
    std::map<std::string, std::string> theirs;
    // The peer prints these signatures itself, so the expected text does not depend on our own
    // formatting code.
    for (const auto& [key, value] : answer.value(u"signatures").toObject())
        theirs[key.toStdString()] = value.toString().toStdString();
    std::map<std::string, std::string> theirInputs;
    for (const auto& [key, value] : answer.value(u"inputs").toObject())
        theirInputs[key.toStdString()] = value.toString().toStdString();

    // Eight levels are what the query asks for; a deeper type ends in an
    // empty named type, as the query cannot see it.
    EXPECT_EQ(ours["Query.matrix"], "matrix: [[[Int!]!]!]!");
    // "deep" has nine wrappers around Int: five non-null marks and four lists. Our query sees the
    // outer eight, so the innermost Int! is lost and nothing stands between the inner brackets.
    // "matrix" has seven wrappers and Int as its eighth level, so it still fits whole.
    EXPECT_EQ(theirs["Query.deep"], "deep: [[[[Int!]!]!]!]!");
    EXPECT_EQ(ours["Query.deep"], "deep: [[[[]!]!]!]!");
    // The one field known to differ is taken out of both maps, or the full comparison below could
    // not hold.
    ours.erase("Query.deep");
    theirs.erase("Query.deep");
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(oursInputs, theirInputs);

    const GQLType* user = schema.type(u"User");
    ASSERT_TRUE(user);
    // Checks both directions: email must be marked deprecated, and every other field of User must
    // not be.
    for (const GQLField& f : user->fields)
        EXPECT_EQ(f.deprecated, f.name == u"email") << f.name.toStdString();
    EXPECT_EQ(schema.type(u"Role")->enumValues, (QStringList{"ADMIN", "MEMBER", "GUEST"}));
    EXPECT_EQ(schema.type(u"SearchResult")->possibleTypes, (QStringList{"User", "Post"}));
    const GQLType* filter = schema.type(u"UserFilter");
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->inputFields[0].defaultValue, QStringLiteral("MEMBER"));
    // Fields and arguments are picked by position, so this relies on the order in the peer's
    // schema: the second field of Query and its second argument. Default values are compared as
    // GraphQL source text, hence "20" and not a number.
    EXPECT_EQ(schema.type(u"Query")->fields[1].args[1].defaultValue, QStringLiteral("20"));

    // userTypes() must leave out the root types and the introspection types, whose names start
    // with two underscores, yet keep a union such as SearchResult.
    QStringList names;
    for (const GQLType* t : schema.userTypes())
        names << t->name;
    EXPECT_FALSE(names.contains(QStringLiteral("Query")));
    EXPECT_FALSE(names.contains(QStringLiteral("__Schema")));
    EXPECT_TRUE(names.contains(QStringLiteral("SearchResult")));
}

TEST(GraphQLJsPeer, PrettifiedDocumentsPrintAsTheOriginals)
{
    // Each entry holds something a layout pass could damage: braces, commas and # inside strings,
    // escaped quotes, block strings whose inner spacing counts, comments after a brace or a field,
    // commas between definitions, and CRLF line ends. A new formatting rule should bring its own
    // entry.
    const std::vector<const char*> corpus = {
        "{a{b}}",
        "query($id:ID!){user(id:$id){name,email}}",
        "query Q($first: Int = 10, $role: Role = ADMIN, $f: UserFilter = {role: MEMBER, ids: [\"1\", \"2\"]}) "
        "{ users(filter: $f, first: $first) { id ...UserParts friends(first: 2) { name } } }\n"
        "fragment UserParts on User { name email role }",
        "{ search(text: \"a, b {c} # d\", first: 3) { __typename ... on User { id name } ... on Post { title } } }",
        "# leading comment\nquery A { # after the brace\n  a: user(id: 1) { id } # after a field\n  b: user(id: 2) "
        "{ id }\n}\n\nmutation M { rename(id: \"1\", name: \"x\") { id } }",
        "query D($skip: Boolean!) { user(id: 1) { id @skip(if: $skip) name @include(if: true) ... @include(if: "
        "$skip) { email } } }",
        "{ a(s: \"\"\"\n  block {string}\n  with \"quotes\" and # no comment\n\"\"\") }",
        "{ a(s: \"\"\"escaped \\\"\"\" stays  inside\"\"\") }",
        "{ a(s: \"escaped \\\" quote and \\\\ backslash\") b(s: \"\\u00e9\") }",
        "query($o: In = {a: {b: [1, 2, {c: 3}]}, d: null}) { f(x: $o, y: [[1], []], z: -1.5e3) }",
        "subscription S { userChanged(id: \"7\") { id name } }",
        "fragment F on User @dir(a: 1) { id }\n{ ...F ...F @skip(if: false) }",
        "{ alias1: a alias2: a(x: 1) }",
        "query Q { a }, query R { b }",
        "{\r\n  a\r\n  b\r\n}",
    };
    std::vector<JSONValue> pairs;
    for (const char* doc : corpus) {
        const QString text = QString::fromUtf8(doc);
        // Each pair holds the original first and our layout second. The peer gets all pairs in one
        // request, so node starts once for the whole corpus.
        pairs.push_back(JSONValue::array({text, GQLFormatter::prettify(text)}));
    }
    const JSONValue answer =
        askGraphQLJs(JSONValue::object({{"mode", "print"}, {"pairs", JSONValue(JSONArray(std::move(pairs)))}}));
    // The list has to be there before its being empty can count as a pass; an answer of another
    // shape fails here with its text.
    ASSERT_TRUE(answer.value(u"mismatches").isArray()) << answer.toCompactJson().constData();
    EXPECT_EQ(answer.value(u"mismatches").size(), 0) << answer.toPrettyJson().constData();
}
