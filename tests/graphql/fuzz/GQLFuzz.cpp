// Fuzz target over reading introspection answers and laying GraphQL
// documents out.

#include "fuzz/FuzzTarget.h"

#include "graphql/GQLFormatter.h"
#include "graphql/GQLSchema.h"

#include <QString>

using namespace mirelto;
using mirelto::fuzz::require;

namespace {

// Parses any bytes and, when a schema comes out, checks rules that must hold whatever the input
// was. Rejected input is a normal result, but its error must be usable.
void checkSchema(QByteArrayView bytes)
{
    const GQLSchemaResult r = GQLSchema::parse(bytes);
    if (!r) {
        require(r.error.kind == GQLSchemaError::Kind::notIntrospection || !r.error.detail.isEmpty(),
                "a JSON failure keeps the parser's message");
        return;
    }
    const GQLSchema& s = *r.schema;
    require(s.userTypes().size() <= s.types().size(), "user types are a subset");
    // Only a name smaller than the one before it fails, so two types with the same name may stand
    // side by side. Starting at 1 skips lists with no pair to compare.
    for (size_t i = 1; i < s.userTypes().size(); ++i)
        require(!(s.userTypes()[i]->name < s.userTypes()[i - 1]->name), "user types are sorted");
    for (const GQLType* t : s.userTypes())
        require(!t->name.startsWith(QStringLiteral("__")), "no introspection types among user types");
    for (const GQLRoot& root : s.roots())
        require(root.type != nullptr, "a root names a present type");
    for (const GQLType& t : s.types()) {
        for (const GQLField& f : t.fields) {
            // Start and end are checked apart, because arguments may stand between the name and
            // the type, as in "user(id: ID!): User".
            const QString signature = f.signature();
            require(signature.startsWith(f.name), "a signature starts with the field's name");
            require(signature.endsWith(f.type.display()), "a signature ends with the field's type");
            require(GQLFormatter::insertion(f, &s).startsWith(f.name), "an insertion starts with the name");
        }
    }
}

void checkPrettify(QByteArrayView bytes)
{
    // fromUtf8 replaces malformed sequences, so every input gives text that can be laid out. Empty
    // output passes the checks below, as it neither starts nor ends with anything.
    const QString text = QString::fromUtf8(bytes);
    const QString out = GQLFormatter::prettify(text);
    require(!out.startsWith(QLatin1Char('\n')) && !out.endsWith(QLatin1Char('\n')), "no line break at either end");
    require(!out.endsWith(QLatin1Char(' ')), "no trailing space");
    // Lays the same input out again to catch state left over from an earlier call. It does not ask
    // that formatting the output once more changes nothing.
    require(GQLFormatter::prettify(text) == out, "prettify is a function of its input");
}

int graphql(const uint8_t* data, size_t size)
{
    // A view over the fuzzer's buffer, without a copy. Both checks get the same bytes, so each
    // seed below exercises the parser and the formatter.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkSchema(bytes);
    checkPrettify(bytes);
    return 0;
}

// The first three seeds steer towards the schema reader: a small complete answer, an answer with
// errors only, and members of the wrong type. The others steer towards the formatter with strings,
// comments, unbalanced brackets, an unterminated string and text beyond ASCII.
QList<QByteArray> seeds()
{
    return {
        R"({"data":{"__schema":{"queryType":{"name":"Query"},"types":[{"kind":"OBJECT","name":"Query","fields":[)"
        R"({"name":"user","args":[{"name":"id","type":{"kind":"NON_NULL","ofType":{"kind":"SCALAR","name":"ID"}}}],)"
        R"("type":{"kind":"OBJECT","name":"User"}}]},{"kind":"OBJECT","name":"User","fields":[{"name":"id",)"
        R"("type":{"kind":"SCALAR","name":"ID"}}]},{"kind":"UNION","name":"R","possibleTypes":[{"name":"User"}]}]}}})",
        R"({"errors":[{"message":"no"}]})",
        R"({"__schema":{"types":"x","queryType":5}})",
        "query($id:ID!){user(id:$id){name,email ...F ... on User @include(if: $x) { id }}}",
        "{ a(s: \"\"\"block \\\"\"\" {x}\"\"\" t: \"q\\\"\") # c\n b }",
        "} ) ( { , : # \r\n \"unterminated",
        "f(input: {a: [1, {b: 2}]})@dir",
        "\xf0\x9f\x98\x80 { \xd0\xb0 on onion ... }",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"graphql.schema", graphql, seeds}};
}
