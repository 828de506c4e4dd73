/*
 * Pins the exact text GQLFormatter produces, both when it lays out a document and when it writes a
 * field for insertion into a query. The layout tests feed raw strings through prettify, one
 * comparing whole outputs and the other checking the edges of awkward inputs. The insertion test
 * builds a small schema by hand and compares the text for one field at a time, with and without
 * that schema. The helpers keep the tables short by building type references, arguments and fields
 * from plain C strings.
 */
#include "graphql/GQLFormatter.h"
#include "graphql/GQLSchema.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace mirelto;

namespace {

// An empty list of lines stands for an empty output. One entry may hold a line break itself where
// a block string keeps its own.
struct Layout {
    const char* input;
    QStringList lines;
};

// Adds no break after the last line, so a trailing newline in the formatter's output fails the
// comparison.
QString joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

GQLTypeRef scalar(const char* name)
{
    return GQLTypeRef::named(QStringLiteral("SCALAR"), QString::fromUtf8(name));
}

GQLTypeRef object(const char* name)
{
    return GQLTypeRef::named(QStringLiteral("OBJECT"), QString::fromUtf8(name));
}

// The argument has an empty description and no default; a test that needs a default sets it
// afterwards.
GQLInputValue arg(const char* name, GQLTypeRef type)
{
    return {QString::fromUtf8(name), {}, std::move(type), std::nullopt};
}

GQLField field(const char* name, GQLTypeRef type, std::vector<GQLInputValue> args = {})
{
    GQLField f;
    f.name = QString::fromUtf8(name);
    f.type = std::move(type);
    f.args = std::move(args);
    return f;
}

} // namespace

// Indentation follows braces, not parentheses, so an input object inside arguments opens a level
// and its closing parenthesis starts a new line. Commas between selected fields become line
// breaks, but between arguments they stay as ", ". The contents of strings and comments are left
// alone, and unbalanced or unterminated input is still laid out rather than refused: "} a { b"
// gives the lines "}", "a {" and "b".
TEST(GQLFormatter, PrettifyLaysDocumentsOut)
{
    const std::vector<Layout> cases = {
        // The worked examples.
        {"{a{b}}", {"{", "  a {", "    b", "  }", "}"}},
        {"query($id:ID!){user(id:$id){name,email}}",
         {"query($id: ID!) {", "  user(id: $id) {", "    name", "    email", "  }", "}"}},
        {"query Q { a b }", {"query Q {", "  a", "  b", "}"}},
        {"{ a # note\nb }", {"{", "  a # note", "  b", "}"}},
        {"{ ...F ... on User { id } }", {"{", "  ...F", "  ... on User {", "    id", "  }", "}"}},
        {"{search(text:\"\",first:10){id}}", {"{", "  search(text: \"\", first: 10) {", "    id", "  }", "}"}},
        {"{ search(text: \"\", first: 10) { id } }",
         {"{", "  search(text: \"\", first: 10) {", "    id", "  }", "}"}},
        {"a,b", {"a, b"}},
        {"f(a:1,b:2)", {"f(a: 1, b: 2)"}},
        // Edge cases.
        {"", {}},
        {" \t\r\n ", {}},
        {"} a { b", {"}", "a {", "b"}},
        {"f(input: {a: 1})", {"f(input: {", "  a: 1", "}", ")"}},
        {"{ f(input: {a: 1}) { b } }", {"{", "  f(input: {", "    a: 1", "  }", ") {", "    b", "  }", "}"}},
        {"f(a: 1 b: 2)", {"f(a: 1 b: 2)"}},
        {"f( a )", {"f(a)"}},
        {"a  :  b", {"a: b"}},
        {"a{", {"a {"}},
        {"f(x: 1)@dir", {"f(x: 1)@dir"}},
        {"{ # why\n a }", {"{", "  # why", "  a", "}"}},
        {"{ a # after\n}", {"{", "  a # after", "}"}},
        {"{ a(s: \"x, {y} # z\") }", {"{", "  a(s: \"x, {y} # z\")", "}"}},
        {"{ a(s: \"q\\\"{\") }", {"{", "  a(s: \"q\\\"{\")", "}"}},
        {"{ a(s: \"\"\"x\n  {b} \"\" #c\"\"\") }", {"{", "  a(s: \"\"\"x\n  {b} \"\" #c\"\"\")", "}"}},
        {"{ a(s: \"open {", {"{", "  a(s: \"open {"}},
        {"{ a(s: \"\"\"open {\n\n", {"{", "  a(s: \"\"\"open {"}},
        {"query A { a }\n\n\nquery B { b }", {"query A {", "  a", "}", "query B {", "  b", "}"}},
        {"{ alias: field name @include(if: $x) }", {"{", "  alias: field", "  name @include(if: $x)", "}"}},
        {"query($n: Int = 5, $o: In = {a: [1, 2]}) { a }",
         {"query($n: Int = 5, $o: In = {", "  a: [1, 2]", "}", ") {", "  a", "}"}},
        {"{ a\tb\r\nc }", {"{", "  a", "  b", "  c", "}"}},
        {"{ a { b } c }", {"{", "  a {", "    b", "  }", "  c", "}"}},
        {"{ ... on X { a } ...on Y { b } }", {"{", "  ... on X {", "    a", "  }", "  ...on Y {", "    b", "  }", "}"}},
        {"{ onward on }", {"{", "  onward on", "}"}},
        {"{ héllo wörld_1 }", {"{", "  héllo", "  wörld_1", "}"}},
        {"{ a(s: \"😀\") 😀 }", {"{", "  a(s: \"😀\")", "  😀", "}"}},
        // A block string's escaped triple quote does not end it.
        {"{ a(s: \"\"\"x \\\"\"\"  b\"\"\") }", {"{", "  a(s: \"\"\"x \\\"\"\"  b\"\"\")", "}"}},
    };
    // The raw input is printed on failure, as the rows have no names.
    for (const Layout& c : cases)
        EXPECT_EQ(GQLFormatter::prettify(QString::fromUtf8(c.input)), joined(c.lines)) << c.input;
}

TEST(GQLFormatter, PrettifyNeverStartsOrEndsWithABreakOrASpace)
{
    // The inputs put blanks where they could leak through: around the document, after a lone
    // comment, and inside strings that never close, whose trailing blanks would otherwise count as
    // content.
    for (const char* input : {"\n\n{a}\n\n", "# only a comment\n", "  x  ", "{\n}\n", "\"unterminated  ", "f(s: \"open  \n \n "}) {
        const QString out = GQLFormatter::prettify(QString::fromUtf8(input));
        EXPECT_FALSE(out.startsWith(QLatin1Char('\n'))) << input;
        EXPECT_FALSE(out.endsWith(QLatin1Char('\n'))) << input;
        EXPECT_FALSE(out.endsWith(QLatin1Char(' '))) << input;
    }
}

// Required arguments are written with an empty value to fill in, and nullable ones are left out.
// An object result gets a short selection of its plain fields, or __typename when there is none to
// offer.
TEST(GQLFormatter, InsertionFillsRequiredArgumentsAndAShortSelection)
{
    GQLType user;
    user.kind = QStringLiteral("OBJECT");
    user.name = QStringLiteral("User");
    // Of these six fields just id, name and email are expected. avatar needs an argument, friends
    // would need a selection of its own, and phone comes after the three that are taken.
    user.fields = {
        field("id", GQLTypeRef::nonNull(scalar("ID"))),
        field("name", scalar("String")),
        field("avatar", scalar("String"), {arg("size", GQLTypeRef::nonNull(scalar("Int")))}),
        field("email", scalar("String")),
        field("friends", GQLTypeRef::list(object("User"))),
        field("phone", scalar("String")),
    };
    GQLType result;
    result.kind = QStringLiteral("UNION");
    result.name = QStringLiteral("Result");
    // Its one field returns an object, so there is no plain field to pick and the selection falls
    // back to __typename.
    GQLType onlyObjects;
    onlyObjects.kind = QStringLiteral("OBJECT");
    onlyObjects.name = QStringLiteral("Wrapper");
    onlyObjects.fields = {field("inner", object("User"))};
    const GQLSchema schema(QStringLiteral("Query"), std::nullopt, std::nullopt, {user, result, onlyObjects});

    // A non-null argument is written out even though it has a default: the expected text is
    // "paged(limit: )".
    GQLInputValue withDefault = arg("limit", GQLTypeRef::nonNull(scalar("Int")));
    withDefault.defaultValue = QStringLiteral("10");
    const GQLField userField =
        field("user", object("User"), {arg("id", GQLTypeRef::nonNull(scalar("ID"))), arg("locale", scalar("String"))});
    const GQLField move = field("move", scalar("Boolean"),
                                {arg("from", GQLTypeRef::nonNull(scalar("Int"))),
                                 arg("to", GQLTypeRef::nonNull(GQLTypeRef::list(scalar("Int"))))});
    // The union sits inside a non-null list, so this row also checks that the wrappers are looked
    // through before deciding on a selection.
    const GQLField unionField = field("search", GQLTypeRef::nonNull(GQLTypeRef::list(
                                                    GQLTypeRef::named(QStringLiteral("UNION"), QStringLiteral("Result")))));

    // A null schema means none is loaded; an object field then still gets a selection, but of
    // __typename.
    struct Case {
        GQLField field;
        const GQLSchema* schema;
        const char* expected;
    };
    // The type is looked up by name: the node row calls User an interface while the schema holds
    // it as an object, and still gets User's fields. A name the schema lacks, such as Nowhere,
    // gives __typename. Scalars and enums get no selection.
    const std::vector<Case> cases = {
        {field("name", scalar("String")), &schema, "name"},
        {userField, &schema, "user(id: ) { id name email }"},
        {userField, nullptr, "user(id: ) { __typename }"},
        {move, &schema, "move(from: , to: )"},
        {unionField, &schema, "search { __typename }"},
        {field("all", object("User"), {arg("first", scalar("Int"))}), &schema, "all { id name email }"},
        {field("paged", scalar("Int"), {withDefault}), &schema, "paged(limit: )"},
        {field("missing", object("Nowhere")), &schema, "missing { __typename }"},
        {field("wrapper", object("Wrapper")), &schema, "wrapper { __typename }"},
        {field("role", GQLTypeRef::named(QStringLiteral("ENUM"), QStringLiteral("Role"))), &schema, "role"},
        {field("node", GQLTypeRef::named(QStringLiteral("INTERFACE"), QStringLiteral("User"))), &schema,
         "node { id name email }"},
    };
    // The expected text doubles as the label of the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(GQLFormatter::insertion(c.field, c.schema), QString::fromUtf8(c.expected)) << c.expected;
}
