/*
 * Checks how an introspection answer becomes a GQLSchema, and what the schema offers once built.
 * Most tests write JSON, pass it through GQLSchema::parse and read the result, which holds either
 * a schema or an error with a kind and a message. Malformed members must cost no more than
 * themselves, while a body that is not usable JSON, or has no schema in it, fails with a reason.
 * The remaining checks build schemas and type references by hand, for the sorting, the roots and
 * equality with parsed values.
 */
#include "graphql/GQLSchema.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace mirelto;

namespace {

// Compared with the parser's message character by character, so the two texts must change
// together.
const char* const noSchema = "The response has no __schema. Introspection may be disabled on this server.";

// Wrappers are given from the outside in, and the loop goes backwards so that the first one ends
// up outermost. NON_NULL, LIST around ID builds the reference for [ID]!.
QByteArray typeRefJSON(const QList<const char*>& wrappers, const char* kind, const char* name)
{
    QByteArray inner = QByteArray("{\"kind\":\"") + kind + "\",\"name\":\"" + name + "\",\"ofType\":null}";
    for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it)
        inner = QByteArray("{\"kind\":\"") + *it + "\",\"name\":null,\"ofType\":" + inner + "}";
    return inner;
}

// The type of a field whose "type" member is this JSON text.
GQLTypeRef fieldType(const QByteArray& typeJSON)
{
    // The text goes in unchanged, so a test can pass something that is no type at all, such as
    // null or an array. The schema around it has one type with one field and nothing else.
    const GQLSchemaResult r = GQLSchema::parse(R"({"__schema":{"types":[{"fields":[{"name":"f","type":)" + typeJSON
                                               + "}]}]}}");
    // Records a failure and returns an empty reference, as indexing a missing type or field would
    // be undefined.
    if (!r || r.schema->types().empty() || r.schema->types()[0].fields.empty()) {
        ADD_FAILURE() << "no field read from " << typeJSON.constData();
        return {};
    }
    return r.schema->types()[0].fields[0].type;
}

// A deep chain of NON_NULL wrappers, built without recursion.
QByteArray deepChain(int depth)
{
    QByteArray out;
    // A level takes 28 bytes to open and one to close, so 40 per level leaves room and the buffer
    // need not grow.
    out.reserve(depth * 40 + 200);
    out += "{\"data\":{\"__schema\":{\"types\":[{\"kind\":\"OBJECT\",\"name\":\"Q\",\"fields\":[{\"name\":\"f\",\"type\":";
    for (int i = 0; i < depth; ++i)
        out += "{\"kind\":\"NON_NULL\",\"ofType\":";
    out += "{\"kind\":\"SCALAR\",\"name\":\"Int\"}";
    // Closes the wrappers only; the scalar has closed itself, and the next line closes the field,
    // type, schema and document.
    out += QByteArray(depth, '}');
    out += "}]}]}}}";
    return out;
}

} // namespace

TEST(GQLSchema, ParseFindsTheSchemaOrSaysWhy)
{
    // The kind and the message apply to rows without a schema; rows with one leave them at their
    // defaults.
    struct Case {
        const char* name;
        QByteArray body;
        bool schema;
        GQLSchemaError::Kind kind;
        QString message; // empty: any non-empty message
    };
    const QByteArray types = R"("types":[{"kind":"OBJECT","name":"Query"}])";
    // The kind separates two failures. Readable JSON without a schema object is notIntrospection
    // and shows the server's first error message if that is a text, or else the standard sentence.
    // A body that cannot be read, a bare number, and nesting 100,000 levels deep are all reported
    // as json. Errors beside a schema do not reject it.
    const std::vector<Case> cases = {
        {"under data", R"({"data":{"__schema":{)" + types + "}}}", true, {}, {}},
        {"at the top", R"({"__schema":{)" + types + "}}", true, {}, {}},
        {"errors beside a schema", R"({"errors":[{"message":"x"}],"data":{"__schema":{)" + types + "}}}", true, {}, {}},
        {"server error", R"({"errors":[{"message":"Introspection is off"}]})", false,
         GQLSchemaError::Kind::notIntrospection, QStringLiteral("Introspection is off")},
        {"data null", R"({"data":null})", false, GQLSchemaError::Kind::notIntrospection, QString::fromUtf8(noSchema)},
        {"errors without a message", R"({"errors":[{"code":1}]})", false, GQLSchemaError::Kind::notIntrospection,
         QString::fromUtf8(noSchema)},
        {"message not a text", R"({"errors":[{"message":5}]})", false, GQLSchemaError::Kind::notIntrospection,
         QString::fromUtf8(noSchema)},
        {"empty errors", R"({"errors":[]})", false, GQLSchemaError::Kind::notIntrospection,
         QString::fromUtf8(noSchema)},
        {"errors not objects", R"({"errors":["boom"]})", false, GQLSchemaError::Kind::notIntrospection,
         QString::fromUtf8(noSchema)},
        {"schema a string", R"({"data":{"__schema":"x"}})", false, GQLSchemaError::Kind::notIntrospection,
         QString::fromUtf8(noSchema)},
        {"top-level array", "[1,2]", false, GQLSchemaError::Kind::notIntrospection, QString::fromUtf8(noSchema)},
        {"top-level number", "42", false, GQLSchemaError::Kind::json, {}},
        {"HTML", "<html><body>502 Bad Gateway</body></html>", false, GQLSchemaError::Kind::json, {}},
        {"truncated", R"({"data":{"__schema":{"types":[)", false, GQLSchemaError::Kind::json, {}},
        {"empty", "", false, GQLSchemaError::Kind::json, {}},
        {"types as strings", R"({"data":{"__schema":{"types":["Query","User"]}}})", true, {}, {}},
        {"deep chain", deepChain(100000), false, GQLSchemaError::Kind::json, {}},
    };
    for (const Case& c : cases) {
        const GQLSchemaResult r = GQLSchema::parse(c.body);
        EXPECT_EQ(bool(r), c.schema) << c.name;
        // A parsed schema carries no error to compare.
        if (c.schema)
            continue;
        EXPECT_EQ(r.error.kind, c.kind) << c.name;
        if (c.message.isEmpty())
            EXPECT_FALSE(r.error.message().isEmpty()) << c.name;
        else
            EXPECT_EQ(r.error.message(), c.message) << c.name;
    }
    // An empty body as the HTTP engine hands it over: no bytes at all.
    EXPECT_EQ(GQLSchema::parse(QByteArray()).error.kind, GQLSchemaError::Kind::json);
    // The parser's own words are kept, not replaced by ours.
    EXPECT_EQ(GQLSchema::parse("[1,").error.detail.isEmpty(), false);
    // Broken JSON must not be explained as introspection being disabled, which would send the user
    // after the wrong cause.
    EXPECT_NE(GQLSchema::parse("[1,").error.message(), QString::fromUtf8(noSchema));
    // Types given as strings are no types at all.
    EXPECT_TRUE(GQLSchema::parse(R"({"data":{"__schema":{"types":["Query"]}}})").schema->types().empty());
}

// One body mixes good members with nulls, wrong types and missing parts. The parse must succeed,
// with each bad member reading as empty or being dropped while its neighbours stay intact.
TEST(GQLSchema, MalformedMembersReadAsEmptyValues)
{
    const QByteArray body = R"({"data":{"__schema":{
        "queryType":{"name":"Query"},"mutationType":null,"subscriptionType":{"name":7},
        "types":[
          {"kind":"OBJECT","name":"Query","description":null,
           "fields":[{"name":"user","description":"One user","isDeprecated":"yes",
                      "args":[{"name":"id","type":)"
        + typeRefJSON({"NON_NULL"}, "SCALAR", "ID") + R"(,"defaultValue":null},
                              {"name":"first","type":{"kind":"SCALAR","name":"Int"},"defaultValue":"10"}],
                      "type":{"kind":"OBJECT","name":"User"}},
                     {"name":"broken"},
                     {"name":"old","isDeprecated":true,"type":{"kind":"LIST"}}]},
          {"kind":"ENUM","name":"Role","enumValues":[{"name":"ADMIN"},{"name":null},{"name":"GUEST"}]},
          {"kind":"UNION","name":"Result","possibleTypes":[{"kind":"OBJECT","name":"User"},{}]},
          {"kind":"INPUT_OBJECT","name":"Filter","inputFields":[{"name":"q"}, 5]},
          {"name":{"x":1},"fields":"none","kind":3}
        ]}}})";
    const GQLSchemaResult r = GQLSchema::parse(body);
    ASSERT_TRUE(r) << r.error.message().toStdString();
    const GQLSchema& s = *r.schema;
    EXPECT_EQ(s.queryType(), QStringLiteral("Query"));
    EXPECT_EQ(s.mutationType(), std::nullopt);
    // The root is present but its name is a number, which counts the same as the null
    // mutationType.
    EXPECT_EQ(s.subscriptionType(), std::nullopt);
    // Asserted, not just expected, because the lines below index into the list. The fifth type
    // counts although none of its members is usable.
    ASSERT_EQ(s.types().size(), 5u);

    const GQLType& query = s.types()[0];
    EXPECT_TRUE(query.description.isEmpty());
    ASSERT_EQ(query.fields.size(), 3u);
    const GQLField& user = query.fields[0];
    // The text "yes" is not the boolean true, so the field is not deprecated.
    EXPECT_FALSE(user.deprecated);
    EXPECT_EQ(user.description, QStringLiteral("One user"));
    // A null default is kept apart from a given one: it reads as no default, not as an empty text.
    EXPECT_EQ(user.args[0].defaultValue, std::nullopt);
    EXPECT_EQ(user.args[1].defaultValue, QStringLiteral("10"));
    EXPECT_EQ(user.signature(), QStringLiteral("user(id: ID!, first: Int): User"));
    // A field without a type is kept with an empty reference, so its signature ends after the
    // colon.
    EXPECT_EQ(query.fields[1].type, GQLTypeRef());
    EXPECT_EQ(query.fields[1].signature(), QStringLiteral("broken: "));
    EXPECT_TRUE(query.fields[2].deprecated);
    EXPECT_EQ(query.fields[2].type.display(), QStringLiteral("[]"));

    // Entries without a usable name are dropped and the order of the others is kept; possibleTypes
    // below follows the same rule.
    EXPECT_EQ(s.types()[1].enumValues, (QStringList{"ADMIN", "GUEST"}));
    EXPECT_EQ(s.types()[2].possibleTypes, (QStringList{"User"}));
    // Stricter than for fields: the input value q has a name but no type and is dropped, as is the
    // bare number 5.
    EXPECT_TRUE(s.types()[3].inputFields.empty());
    EXPECT_TRUE(s.types()[4].name.isEmpty());
    EXPECT_TRUE(s.types()[4].kind.isEmpty());
    EXPECT_TRUE(s.types()[4].fields.empty());
}

TEST(GQLSchema, TypeReferencesDisplayAsGraphQLWritesThem)
{
    struct Case {
        QList<const char*> wrappers;
        const char* kind;
        const char* name;
        const char* display;
    };
    // Each row lists its wrappers from the outside in, so LIST, LIST, NON_NULL around Role reads
    // [[Role!]].
    const std::vector<Case> cases = {
        {{}, "SCALAR", "String", "String"},
        {{"NON_NULL"}, "SCALAR", "ID", "ID!"},
        {{"LIST"}, "OBJECT", "User", "[User]"},
        {{"NON_NULL", "LIST", "NON_NULL"}, "SCALAR", "String", "[String!]!"},
        {{"LIST", "LIST", "NON_NULL"}, "ENUM", "Role", "[[Role!]]"},
    };
    for (const Case& c : cases) {
        const GQLTypeRef ref = fieldType(typeRefJSON(c.wrappers, c.kind, c.name));
        EXPECT_EQ(ref.display(), QString::fromUtf8(c.display));
        // The named type and kind come from the innermost reference, however many wrappers
        // surround it.
        EXPECT_EQ(ref.namedType(), QString::fromUtf8(c.name));
        EXPECT_EQ(ref.namedKind(), QString::fromUtf8(c.kind));
        // Just the outermost wrapper decides: [User!] would not be non-null. The emptiness test
        // must come first, as first() needs an element.
        EXPECT_EQ(ref.isNonNull(), !c.wrappers.isEmpty() && QByteArray(c.wrappers.first()) == "NON_NULL");
    }
    // Built by hand it is the same value.
    EXPECT_EQ(GQLTypeRef::nonNull(GQLTypeRef::list(GQLTypeRef::nonNull(
                  GQLTypeRef::named(QStringLiteral("SCALAR"), QStringLiteral("String"))))),
              fieldType(typeRefJSON({"NON_NULL", "LIST", "NON_NULL"}, "SCALAR", "String")));
    EXPECT_EQ(fieldType("null"), GQLTypeRef());
    EXPECT_EQ(fieldType("[1]"), GQLTypeRef());
    // A reference cut off below the query's depth ends in an empty named type.
    EXPECT_EQ(fieldType(R"({"kind":"NON_NULL","ofType":{"kind":"LIST"}})").display(), QStringLiteral("[]!"));
    // A list takes its content from ofType alone, so the stray name X does not show.
    EXPECT_EQ(fieldType(R"({"kind":"LIST","ofType":null,"name":"X"})").display(), QStringLiteral("[]"));
    // Of repeated keys the last one counts.
    EXPECT_EQ(fieldType(R"({"kind":"LIST","kind":"SCALAR","name":"A","name":"B"})").display(), QStringLiteral("B"));
}

TEST(GQLSchema, UserTypesLeaveOutIntrospectionAndRootTypesInCodeUnitOrder)
{
    const auto make = [](const char* name, const char* description = "") {
        GQLType t;
        t.kind = QStringLiteral("OBJECT");
        t.name = QString::fromUtf8(name);
        t.description = QString::fromUtf8(description);
        return t;
    };
    // The query root is called Root here, so the type named Query is an ordinary one and must stay
    // in the list. Absent names a type that is not among those given.
    const GQLSchema schema(QStringLiteral("Root"), QStringLiteral("Mutation"), QStringLiteral("Absent"),
                           {make("__Schema"), make("__Type"), make("user"), make("Root"), make("Query"),
                            make("Mutation"), make("Zeta"), make("Alpha", "first"), make("Éclair"), make("Alpha", "second"),
                            make("_private")});
    QStringList names;
    // The description is appended to tell the two Alpha types apart; they must both stay, in the
    // order given.
    for (const GQLType* t : schema.userTypes())
        names << t->name + (t->description.isEmpty() ? QString() : QLatin1Char('/') + t->description);
    // By code unit, capitals come before the underscore, then lower case, then É. Just a double
    // underscore marks an introspection type, so _private stays.
    EXPECT_EQ(names, (QStringList{"Alpha/first", "Alpha/second", "Query", "Zeta", "_private", "user", "Éclair"}));
    // The list is made once: reading it again gives the same list, not a new sort.
    EXPECT_EQ(&schema.userTypes(), &schema.userTypes());

    // A root is labelled by its role, not by its type's name, so Root appears as Query. The
    // subscription root is left out because its type does not exist.
    const std::vector<GQLRoot> roots = schema.roots();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].label, QStringLiteral("Query"));
    EXPECT_EQ(roots[0].type->name, QStringLiteral("Root"));
    EXPECT_EQ(roots[1].label, QStringLiteral("Mutation"));
    // Compares pointers: a root refers to the schema's own type, the same one that lookup by name
    // returns, and not to a copy.
    EXPECT_EQ(roots[1].type, schema.type(u"Mutation"));
}

// Guards the parser against large answers; it checks the result and sets no time limit.
TEST(GQLSchema, AFiftyMegabyteAnswerParses)
{
    QByteArray body = R"({"data":{"__schema":{"queryType":{"name":"T0"},"types":[)";
    const QByteArray one = R"({"kind":"OBJECT","name":"T%1","description":"%2","fields":[{"name":"f","args":[],)"
                           R"("type":{"kind":"NON_NULL","ofType":{"kind":"SCALAR","name":"String"}}}]})";
    const QByteArray padding(8000, 'x');
    int n = 0;
    // With 8,000 bytes of description each type takes a little over 8 KB, so the loop makes
    // roughly 6,400 of them.
    while (body.size() < 50 * 1024 * 1024) {
        if (n)
            body += ',';
        // Works on a copy, so the template keeps its placeholders for the next round.
        body += QByteArray(one).replace("%1", QByteArray::number(n)).replace("%2", padding);
        ++n;
    }
    body += "]}}}";
    const GQLSchemaResult r = GQLSchema::parse(body);
    ASSERT_TRUE(r) << r.error.message().toStdString();
    EXPECT_EQ(int(r.schema->types().size()), n);
    // One fewer than parsed, because T0 is the query root and is left out.
    EXPECT_EQ(int(r.schema->userTypes().size()), n - 1);
    // Reading the last type shows that the parse reached the end of the body with its content
    // intact.
    EXPECT_EQ(r.schema->types().back().fields[0].signature(), QStringLiteral("f: String!"));
}
