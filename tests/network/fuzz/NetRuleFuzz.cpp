// Fuzz targets over network rules as they are stored and shared, and over
// their URL patterns.

#include "fuzz/FuzzTarget.h"

#include "rules/NetRule.h"
#include "rules/UrlPattern.h"

using namespace mirelto;
using mirelto::fuzz::require;

namespace {

// A rule or list read back from the text its JSON is written as.
std::optional<JSONValue> reread(const JSONValue& value)
{
    // Goes through written bytes, not just the value in memory, so a fault in writing or parsing
    // shows as well. The result is empty if the text does not parse, so callers test it before
    // use.
    return JSONValue::parseUtf8(value.toCompactJson()).value;
}

// Takes any JSON value and tries it as one rule and as a list; input that does not parse is passed
// over.
int rules(const uint8_t* data, size_t size)
{
    const JSONParseResult parsed = JSONValue::parseUtf8(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed)
        return 0;
    const JSONValue& value = *parsed.value;

    if (const std::optional<NetRule> rule = NetRule::fromJson(value)) {
        // The count holds whatever members the input had, so a rule read from a shorter or longer
        // object is still stored in full.
        const JSONValue stored = rule->toJson();
        require(stored.toObject().size() == 13, "a stored rule has all thirteen members");
        const std::optional<JSONValue> again = reread(stored);
        require(again && NetRule::fromJson(*again) == rule, "a stored rule reads back the same");
        require(!rule->title().isEmpty(), "a rule has a title");
        // The thirteen stored members less the name make twelve.
        const JSONValue wire = rule->wire();
        require(!wire.find(u"name") && wire.value(u"headers").isObject() && wire.toObject().size() == 12,
                "apps get every member but the name, headers as an object");
    }

    // Run on any parsed value, so a lone object or number must be reported as not a list.
    const NetRule::Salvaged salvaged = NetRule::salvageList(value);
    require(salvaged.notAList == !value.isArray(), "only a value that is not a list is no list");
    // For the seed holding a rule, {"id":"A2"} and 3, the rules read and the number unreadable
    // must add up to 3, so no element is lost silently.
    if (value.isArray())
        require(qsizetype(salvaged.rules.size()) + salvaged.unreadable == value.size(),
                "every rule of a list is read or counted as unreadable");
    // This reader takes a list whole or not at all, while salvageList goes rule by rule. The two
    // branches check that they agree on which lists are sound.
    if (const std::optional<std::vector<NetRule>> list = NetRule::listFromJson(value)) {
        require(salvaged.unreadable == 0 && salvaged.rules == *list, "a list read whole is the list read rule by rule");
        const std::optional<JSONValue> again = reread(NetRule::listToJson(*list));
        require(again && NetRule::listFromJson(*again) == list, "a stored list reads back the same");
    } else if (value.isArray()) {
        require(salvaged.unreadable > 0, "a list that does not read whole has an unreadable rule");
    }
    return 0;
}

QList<QByteArray> ruleSeeds()
{
    // A complete rule from which most other seeds are made by replacing text. A replacement that
    // no longer matches this spelling would leave the seed unchanged without notice.
    const QByteArray rule = R"({"id":"A1","enabled":true,"name":"","method":"*","url":"/api/*","action":"mock",)"
                            R"("status":200,"headers":"Content-Type: application/json\nX-A: 1","body":"{}",)"
                            R"("delayMs":0,"onRequest":true,"onResponse":false,"error":"Network request failed"})";
    // The variants probe single fields: a fractional status, the largest qint64, a huge negative
    // delay, an action in the wrong case and odd header lines. Replacing "true" changes both
    // enabled and onRequest, since each occurrence is replaced.
    return {
        rule,
        "[" + rule + "," + QByteArray(rule).replace("\"mock\"", "\"breakpoint\"") + "]",
        QByteArray(rule).replace("200", "2.5"),
        QByteArray(rule).replace("200", "9223372036854775807"),
        QByteArray(rule).replace("\"delayMs\":0", "\"delayMs\":-1e18"),
        QByteArray(rule).replace("\"mock\"", "\"Mock\""),
        QByteArray(rule).replace("true", "1"),
        QByteArray(rule).replace("\"headers\":\"Content-Type: application/json\\nX-A: 1\"",
                                 "\"headers\":\"a:b\\n:c\\nno colon\\n  X : \\u00e9 \\nX: 2\""),
        "[" + rule + ",{\"id\":\"A2\"},3]",
        "[]",
        R"({"id":"x","name":"\ud83d\ude00","url":"","extra":[1]})",
    };
}

// The first line is the pattern, the rest the URL.
int urlPattern(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Only the first line break divides the input: "/a/ims", then "A" and "B", gives the URL
    // "A\nB". Without a break the whole input is the pattern and the URL is empty.
    const qsizetype nl = input.indexOf(u'\n');
    const QString pattern = nl < 0 ? input : input.left(nl);
    const QString url = nl < 0 ? QString() : input.mid(nl + 1);

    const UrlPattern p(pattern);
    require(p.pattern() == pattern, "a pattern keeps its text");
    require((p.kind() == UrlPattern::Kind::any) == pattern.isEmpty(), "only the empty pattern matches everything");
    // The shortest form is three characters, such as "//i" with an empty expression. The check
    // runs one way only, because "/(unclosed/" has the form but is no valid expression.
    if (p.kind() == UrlPattern::Kind::regex)
        require(pattern.startsWith(u'/') && pattern.size() >= 3, "a regular expression is written /expr/flags");
    const bool matches = p.matches(url);
    // Asked twice on purpose: the first call may compile the pattern and the second may find it
    // kept, and both must agree with p.
    require(UrlPattern::matches(pattern, url) == matches, "one-off matching matches as the pattern does");
    require(UrlPattern::matches(pattern, url) == matches, "a kept pattern matches as a new one");
    switch (p.kind()) {
    case UrlPattern::Kind::any:
        require(matches, "the empty pattern matches every URL");
        break;
    case UrlPattern::Kind::substring:
        require(matches == url.contains(pattern), "a plain pattern matches the URLs that hold it");
        // Padding on both sides shows that the match is not tied to the start or end of the URL.
        require(p.matches(u'x' + pattern + u'y'), "a plain pattern matches the URLs that hold it");
        break;
    case UrlPattern::Kind::wildcard: {
        // Whatever the stars stand for, on one line.
        const QString none = QString(pattern).remove(u'*');
        // Works on a copy, as replace changes its string in place. For "a*c" the two texts are
        // "ac" and "aa/b?c=1c", so a star is tried as nothing and as text with slashes.
        const QString some = QString(pattern).replace(u'*', QStringLiteral("a/b?c=1"));
        require(p.matches(none) && p.matches(u'x' + some + u'y'), "a wildcard matches what its stars stand for");
        break;
    }
    // There is no simple second way to work out the answer here, so an expression is held only to
    // the agreement checked above.
    case UrlPattern::Kind::regex:
        break;
    }
    return 0;
}

// Each seed is a pattern, a line break and a URL. Among them are an expression that does not
// compile, a flag letter that is not one, a lone star, doubled stars and signs that must be taken
// literally in a wildcard.
QList<QByteArray> patternSeeds()
{
    return {
        "/api/users\nhttps://h.test/api/users/7",
        "https://*.test/*/v1\nhttps://a.test/x/v1?q",
        "/^https?:\\/\\/h\\.test\\/(a|b)+$/i\nHTTPS://H.TEST/abab",
        "/(unclosed/\nx",
        "/a/x\n/a/x",
        "/a/ims\nA\nB",
        "//\n",
        "*\n",
        "a*b*c\nabc",
        "a.b(c)[d]*\\e$\na.b(c)[d]zz\\e$",
        "\xc3\xa9*\xf0\x9f\x98\x80\n\xc3\xa9 \xf0\x9f\x98\x80",
        "**\n\n",
        "/\\p{L}+/u\n\xd0\xb0\xd0\xb1",
    };
}

} // namespace

namespace mirelto::fuzz {

// Each entry joins a name, the function that checks one input and the seeds written in that
// function's input form.
QList<Target> targets()
{
    return {
        {"network.rules", rules, ruleSeeds},
        {"network.urlPattern", urlPattern, patternSeeds},
    };
}

} // namespace mirelto::fuzz
