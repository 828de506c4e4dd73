// Fuzz target over re-indenting JSON for display: the one pass over the text
// must write what the tree's pretty writer writes.

#include "fuzz/FuzzTarget.h"

#include "ui/Pretty.h"
#include "ui/TreeJson.h"

using namespace mirelto;
using mirelto::fuzz::require;
using mirelto::test::treeJson;

namespace {

// Checks the one-pass writer and Pretty::json() against treeJson(), which parses the text and
// writes it again from the tree.
int pretty(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> tree = treeJson(text);
    // treeJson() trims for itself, while the one pass is given trimmed text. It may decline an
    // input, which is no failure; only what it does return is compared.
    if (const std::optional<QString> fast = Pretty::reindented(text.trimmed())) {
        require(tree.has_value(), "the one pass vouches only for JSON the tree writes");
        require(*fast == *tree, "the one pass writes what the tree writes");
    }
    bool strict = false;
    // Gets the text untrimmed, because text that is not strict JSON must come back exactly as
    // given, outer blanks included.
    const QString shown = Pretty::json(text, &strict);
    require(strict == tree.has_value(), "strict is whether the tree writes the text");
    require(shown == tree.value_or(text), "the text is the tree's, else left alone");
    return 0;
}

// Covers duplicate and escaped keys, number limits, lone surrogates, arrays nested 521 deep,
// templates and malformed JSON. One literal is split before its "b" because a hex escape takes in
// each hex digit that follows, so \x80b would be read as a single escape.
QList<QByteArray> seeds()
{
    return {
        R"({"b":1,"a":[true,null,"x"],"c":{"y":{},"x":[]}})",
        R"({"b":{"d":1,"c":2},"a":1,"b":3,"a":{"z":1,"y":[1]}})",
        "  \n{ \"a\" :\t1 , \"b\" : [ ] , \"c\":{ } }\r\n",
        R"({"s":"q\"b\\s\/n\n\r\t\b\f\u0001\u001F\u0041\u00e9\u20AC\ud83d\ude00 )" "\xc3\xa9 \xe2\x82\xac\x7f\"}",
        R"({"\u0062":1,"a":2,"\u00e9":3,"z":4,"\"":5,"\\":6,"\uffff":7,"\ud83d\ude00":8,"\ue000":9})",
        "[0,-0,1.0,-0.0,1e2,1E+2,1.5,0.1,-12.5e-3,1e300,1e-7,123456789012345,1234567890123456,"
        "12345678901234567890123,-9223372036854775809,18446744073709551616,999999999999999.9,1e15,"
        "2.2250738585072014e-308,5e-324,1e-400,0.30000000000000004,-1.7976931348623157e308]",
        R"({"t":"{{token}}","u":["{{a}}"],"n":{{n}}})",
        "[[],{},[[]],{\"a\":{}}]",
        "[" + QByteArray(520, '[') + QByteArray(520, ']') + "]",
        R"(["\ud800", "\udc00x", "\ud800\u0041"])",
        "[\"a\xed\xa0\x80" "b\"]",
        R"({"a":1,} [1,] {"a" 1} {"a":01} [1.] [.5] [-] [+1] [tru] ["\x"] ["\u12"] [1e400] {1:2})",
    };
}

} // namespace

QList<mirelto::fuzz::Target> mirelto::fuzz::targets()
{
    return {{"ui.pretty", pretty, seeds}};
}
