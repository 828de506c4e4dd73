// Looking paths up in a body without building its whole tree gives what
// the whole tree gives, or leaves the body to the whole parse.

#include "api/ApiResponse.h"
#include "api/JSONPath.h"
#include "api/JSONPathLookup.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// Wraps the inner text in the given number of arrays, to place a value exactly at, below or beyond
// the depth where the lookup gives up.
QByteArray nested(int depth, const QByteArray& inner)
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

} // namespace

// The lookup has two ways of giving no value, and they must not be mixed up. An empty optional
// leaves the body to the whole parse, while a null pointer inside it is a real answer: the path
// leads nowhere. Where the lookup does answer, the result is held against the tree parsed from the
// same body.
TEST(JSONPathLookup, FindsWhatTheWholeTreeFinds)
{
    const QByteArray doc = R"({"a":{"b":[10,{"c":"x"},null,true]},"dup":1,"dup":2,"é":"e acute","n":{"big":1234567890123456789,"half":12.5,"tiny":1e-7,"neg":-0,"exp":1E2,"u":18446744073709551615},"s":"tab\tquote\" emoji 😀","empty":{},"list":[]})";
    struct Case {
        const char* name;
        QByteArray body;
        QStringList paths;
        bool fast; // the lookup answers without the whole parse
    };
    // The fast flag belongs to the body, not to the path. At 513 levels a path of three steps is
    // refused too, and so is a body with text after its end, although "$.v" stands before it.
    // Bodies that are a lone scalar are left to the whole parse even when they are valid. The
    // largest unsigned 64-bit number is answered, a longer integer is not.
    const std::vector<Case> cases = {
        {"an ordinary document", doc,
         {"$.a.b[1].c", "a.b.0", "$.a.b[+1]", "$.a.b[-1]", "$.a.b[ 0 ]", "$.a.b[9]", "$.a.b[2]", "$.a.b[3]", "$.dup",
          "$['é']", "$.n.big", "$.n.half", "$.n.tiny", "$.n.neg", "$.n.exp", "$.n.u", "$.s", "$.empty", "$.list", "",
          "$", "$.missing", "$.a.b[1].c.d", "$.s[0]"},
         true},
        {"blanks before", "\n\t [1,[2,3]]\r\n", {"[1][0]", "$[0]", "$[2]"}, true},
        {"escaped keys", R"({"\u00e9":1,"a\"b":2})", {"$['é']", "$['a\"b']"}, true},
        {"511 levels", nested(511, "7"), {QString("$") + QString("[0]").repeated(511)}, true},
        {"512 levels", nested(512, "7"), {QString("$") + QString("[0]").repeated(512)}, false},
        {"513 levels", nested(513, "7"), {QString("$") + QString("[0]").repeated(3)}, false},
        {"an integer past 64 bits", R"({"v":123456789012345678901234567890})", {"$.v"}, false},
        {"a number out of range", R"({"v":1e400})", {"$.v"}, false},
        {"a byte-order mark", "\xEF\xBB\xBF{\"v\":1}", {"$.v"}, false},
        {"a no-break space first", "\xC2\xA0{\"v\":1}", {"$.v"}, false},
        {"a form feed first", "\f{\"v\":1}", {"$.v"}, false},
        {"invalid UTF-8", "{\"v\":\"a\xFF" "b\"}", {"$.v"}, false},
        {"a lone surrogate", R"({"v":"\ud800"})", {"$.v"}, false},
        {"trailing text", "{\"v\":1} x", {"$.v"}, false},
        {"a scalar document", "42", {"", "$"}, false},
        {"a string document", "\"s\"", {""}, false},
        {"plain text", "hello", {"$.v"}, false},
        {"nothing", "", {"$.v"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApiResponse response;
        response.data = c.body;
        // The reference is parsed from the response's own text, so any decoding done there is part
        // of the comparison.
        const std::optional<JSONValue> whole = JSONValue::parse(response.text());
        // One lookup serves all paths of a body, so an earlier search must not disturb a later
        // one.
        JSONPathLookup lookup(c.body);
        for (const QString& path : c.paths) {
            SCOPED_TRACE(path.left(40).toStdString());
            const std::optional<const JSONValue*> found = lookup.find(path);
            EXPECT_EQ(found.has_value(), c.fast);
            if (!found)
                continue;
            const JSONValue* expected = whole ? JSONPath::resolve(*whole, JSONPath::segments(path)) : nullptr;
            // Both sides have to agree on whether there is a value before either pointer is
            // followed below.
            ASSERT_EQ(*found == nullptr, expected == nullptr);
            if (!expected)
                continue;
            EXPECT_EQ(**found, *expected);
            EXPECT_EQ(JSONPath::shown(*found), JSONPath::shown(expected));
            EXPECT_EQ((*found)->compactText(), expected->compactText());
        }
    }
}
