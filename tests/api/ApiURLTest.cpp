// Typed addresses made into URLs, and query texts read as written.

#include "api/ApiURL.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

// Each typed text goes through ApiURL::make, and the whole result is compared, so a row also fixes
// what must stay untouched. An empty optional means that no URL could be made: blank text, no
// host, a broken escape such as "%zz", or a port above 65535.
TEST(ApiURL, MakesAUrlFromWhatWasTyped)
{
    struct Case {
        QString typed;
        std::optional<QString> url;
    };
    // Escapes already typed survive as written, so "%2F" does not turn into a slash and "%7e"
    // keeps its case, while a blank, a quote, a bar or "é" gets escaped.
    const std::vector<Case> cases = {
        {"api.example.test/v1", QStringLiteral("http://api.example.test/v1")},
        {"  \n https://h/x?q=1 \t\n", QStringLiteral("https://h/x?q=1")},
        {"http://h/a b/c%2Fd", QStringLiteral("http://h/a%20b/c%2Fd")},
        {"http://h/p?q=a b&r=\"x\"", QStringLiteral("http://h/p?q=a%20b&r=%22x%22")},
        {"http://h/%7e%41", QStringLiteral("http://h/%7e%41")},
        {"http://h/a|b{c}", QStringLiteral("http://h/a%7Cb%7Bc%7D")},
        {QStringLiteral("http://h/caf\u00e9"), QStringLiteral("http://h/caf%C3%A9")},
        {"http://[::1]:8080/x", QStringLiteral("http://[::1]:8080/x")},
        {"http://h/%zz", std::nullopt},
        {"http://", std::nullopt},
        {"?", std::nullopt},
        {"", std::nullopt},
        {" \n ", std::nullopt},
        {"http://h:99999/", std::nullopt},
        {"http:///path", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApiURL::make(c.typed), c.url) << c.typed.toStdString();
}

// The query starts at the first "?" even when a "#" stands before it, and ends at the next "#".
// Pieces split at "&" and then at their first "=", so "c=x=y" gives "c" and "x=y". Nothing is
// decoded or trimmed.
TEST(ApiURL, ReadsTheQueryAsWritten)
{
    using Pairs = std::vector<std::pair<QString, QString>>;
    struct Case {
        const char* url;
        Pairs pairs;
    };
    const std::vector<Case> cases = {
        {"h/p?a=1&b&c=x=y#frag&d=4", {{"a", "1"}, {"b", ""}, {"c", "x=y"}}},
        {"h/p?n=%20&m=a+b& s = t ", {{"n", "%20"}, {"m", "a+b"}, {" s ", " t "}}},
        {"h/p?", {}},
        {"h/p?&&", {}},
        {"h/p", {}},
        {"h/p#x?a=1", {{"a", "1"}}},
        {"h/p?=v&k=", {{"", "v"}, {"k", ""}}},
        {"h?a=1?b=2", {{"a", "1?b=2"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApiURL::query(QString::fromUtf8(c.url)), c.pairs) << c.url;
}

} // namespace
