/*
 * Turns a test into the JSON text of its file and back. Writing runs from encode through toJSON
 * and stepJSON to checkJSON; reading runs from decode through fromJSON and stepOf to checkOf. The
 * two directions are not mirror images: the writer puts out just the keys a step's kind uses,
 * while the reader looks for all keys whatever the kind and fills the gaps with defaults. Small
 * helpers decide what a missing or mistyped field becomes, so only structural errors reach the
 * caller as an empty result.
 */
#include "e2e/TestFile.h"

#include "api/ApiRecords.h"
#include "localisation/L10n.h"

#include <cmath>

namespace mirelto::TestFile {

namespace {

using Kind = TestStep::Kind;

// Integers past a double's exact range keep their digits in the file.
JSONValue integer(qint64 n)
{
    // A double is exact up to 2^53, about 9.007e15, so this bound stays well inside. Beyond it the
    // digits go along: 9007199254740993 as a bare double would become 9007199254740992.
    if (n > -1'000'000'000'000'000 && n < 1'000'000'000'000'000)
        return JSONValue(n);
    return JSONValue::numberWithDigits(double(n), QByteArray::number(n));
}

// Digits, where the value has them, decide alone. If they do not fit a qint64 the result is empty,
// with no second try through the rounded double.
std::optional<qint64> integerOf(const JSONValue* value)
{
    if (!value || !value->isNumber())
        return std::nullopt;
    if (const auto digits = value->numberDigits()) {
        bool ok = false;
        const qint64 n = digits->toLongLong(&ok);
        if (ok)
            return n;
        return std::nullopt;
    }
    const double d = value->toDouble();
    // Only whole, finite values in range pass: 3.0 gives 3, 2.5 gives nothing. The lower bound,
    // -2^63, is itself a valid qint64. The upper one, 2^63, is not, and converting it would be
    // undefined, hence >=.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(d);
}

// Nothing is converted: a number or null under a text key gives the fallback, just like a missing
// key.
QString textOr(const JSONObject& o, QStringView key, const QString& fallback = {})
{
    const JSONValue* v = o.find(key);
    return v && v->isString() ? v->toString() : fallback;
}

bool boolOr(const JSONObject& o, QStringView key, bool fallback)
{
    const JSONValue* v = o.find(key);
    return v && v->isBool() ? v->toBool() : fallback;
}

// A missing, mistyped or unknown operator all become equals, so a check with an unfamiliar
// operator still loads.
CheckOp opOf(const JSONObject& o)
{
    const JSONValue* v = o.find(u"op");
    if (!v || !v->isString())
        return CheckOp::equals;
    return fromRaw<CheckOp>(v->stringView()).value_or(CheckOp::equals);
}

JSONValue checkJSON(const BodyCheck& check)
{
    JSONObject o;
    o.insert(QStringLiteral("target"), rawValue(check.target));
    o.insert(QStringLiteral("path"), check.path);
    o.insert(QStringLiteral("op"), rawValue(check.op));
    if (check.op != CheckOp::exists)
        o.insert(QStringLiteral("value"), check.value);
    return JSONValue(std::move(o));
}

// The switch has no default, so a compiler that warns about unhandled enum values will point at a
// new kind. Left out here, such a step would be saved without its own fields. A new key also needs
// its line in stepOf, or it is lost on loading.
JSONValue stepJSON(const TestStep& s)
{
    JSONObject o;
    o.insert(QStringLiteral("kind"), rawValue(s.kind));
    // Written only when it departs from the usual. A missing key leaves what TestStep::make sets.
    if (!s.enabled)
        o.insert(QStringLiteral("enabled"), false);
    switch (s.kind) {
    case Kind::mock:
        o.insert(QStringLiteral("method"), s.method);
        o.insert(QStringLiteral("url"), s.url);
        o.insert(QStringLiteral("status"), integer(s.status));
        o.insert(QStringLiteral("body"), s.body);
        // Zero and negative delays are both left out.
        if (s.delayMs > 0)
            o.insert(QStringLiteral("delayMs"), integer(s.delayMs));
        break;
    case Kind::clearMocks:
    case Kind::expectNoErrors:
        break;
    case Kind::deeplink:
        o.insert(QStringLiteral("url"), s.url);
        break;
    case Kind::command:
        o.insert(QStringLiteral("name"), s.name);
        if (!s.arg.isEmpty())
            o.insert(QStringLiteral("arg"), s.arg);
        o.insert(QStringLiteral("timeoutMs"), integer(s.timeoutMs));
        break;
    case Kind::tap:
        o.insert(QStringLiteral("testID"), s.testID);
        break;
    case Kind::type:
        o.insert(QStringLiteral("testID"), s.testID);
        o.insert(QStringLiteral("text"), s.text);
        if (s.submit)
            o.insert(QStringLiteral("submit"), true);
        break;
    case Kind::wait:
        o.insert(QStringLiteral("ms"), integer(s.ms));
        break;
    case Kind::waitForRequest: {
        o.insert(QStringLiteral("method"), s.method);
        o.insert(QStringLiteral("url"), s.url);
        o.insert(QStringLiteral("timeoutMs"), integer(s.timeoutMs));
        if (s.expectStatus)
            o.insert(QStringLiteral("expectStatus"), integer(*s.expectStatus));
        if (!s.checks.empty()) {
            JSONArray checks;
            checks.reserve(s.checks.size());
            for (const BodyCheck& c : s.checks)
                checks.push_back(checkJSON(c));
            o.insert(QStringLiteral("checks"), JSONValue(std::move(checks)));
        }
        break;
    }
    case Kind::waitForScreen:
        o.insert(QStringLiteral("name"), s.name);
        o.insert(QStringLiteral("timeoutMs"), integer(s.timeoutMs));
        break;
    case Kind::expectState:
        o.insert(QStringLiteral("path"), s.path);
        o.insert(QStringLiteral("op"), rawValue(s.op));
        if (s.op != CheckOp::exists)
            o.insert(QStringLiteral("value"), s.value);
        o.insert(QStringLiteral("timeoutMs"), integer(s.timeoutMs));
        break;
    case Kind::expectLog:
        o.insert(QStringLiteral("text"), s.text);
        if (!s.level.isEmpty())
            o.insert(QStringLiteral("level"), s.level);
        o.insert(QStringLiteral("timeoutMs"), integer(s.timeoutMs));
        break;
    }
    return JSONValue(std::move(o));
}

// Only a value that is not an object fails. An unknown target falls back to the response, a
// missing path or value to empty text.
std::optional<BodyCheck> checkOf(const JSONValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const JSONObject& o = value.toObject();
    BodyCheck check = BodyCheck::make();
    if (const JSONValue* t = o.find(u"target"); t && t->isString())
        check.target = fromRaw<BodyCheck::Target>(t->stringView()).value_or(BodyCheck::Target::response);
    check.path = textOr(o, u"path");
    check.op = opOf(o);
    check.value = textOr(o, u"value");
    return check;
}

// The kind must be known first, because TestStep::make supplies that kind's defaults for the
// fields read below. Keys the kind does not use are read too and do no more than fill their
// fields.
std::optional<TestStep> stepOf(const JSONValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const JSONObject& o = value.toObject();
    const JSONValue* kindValue = o.find(u"kind");
    if (!kindValue || !kindValue->isString())
        return std::nullopt;
    const std::optional<Kind> kind = fromRaw<Kind>(kindValue->stringView());
    if (!kind)
        return std::nullopt;
    TestStep s = TestStep::make(*kind);
    s.enabled = boolOr(o, u"enabled", s.enabled);
    s.method = textOr(o, u"method", s.method);
    // Without a fallback argument a missing key gives empty text, even if TestStep::make had set
    // something. Method, the numbers and the flags keep the made value.
    s.url = textOr(o, u"url");
    s.status = integerOf(o.find(u"status")).value_or(s.status);
    s.body = textOr(o, u"body");
    s.delayMs = integerOf(o.find(u"delayMs")).value_or(s.delayMs);
    s.name = textOr(o, u"name");
    s.arg = textOr(o, u"arg");
    s.testID = textOr(o, u"testID");
    s.text = textOr(o, u"text");
    s.submit = boolOr(o, u"submit", s.submit);
    s.ms = integerOf(o.find(u"ms")).value_or(s.ms);
    // Ranges are not checked on loading: a negative timeout is kept, and TestCenter::poll counts
    // it as zero.
    s.timeoutMs = integerOf(o.find(u"timeoutMs")).value_or(s.timeoutMs);
    // No default here: a missing or non-integer value leaves the field empty, which evaluate takes
    // as "do not check the status".
    s.expectStatus = integerOf(o.find(u"expectStatus"));
    if (const JSONValue* checks = o.find(u"checks"); checks && checks->isArray()) {
        for (const JSONValue& element : checks->toArray()) {
            std::optional<BodyCheck> check = checkOf(element);
            if (!check) {
                // One unreadable check empties the list, not the file.
                s.checks.clear();
                break;
            }
            s.checks.push_back(std::move(*check));
        }
    }
    s.path = textOr(o, u"path");
    s.op = opOf(o);
    s.value = textOr(o, u"value");
    s.level = textOr(o, u"level");
    return s;
}

} // namespace

JSONValue toJSON(const E2ETest& test)
{
    JSONArray steps;
    steps.reserve(test.steps.size());
    for (const TestStep& s : test.steps)
        steps.push_back(stepJSON(s));
    JSONObject o;
    if (test.continueOnFailure)
        o.insert(QStringLiteral("continueOnFailure"), true);
    // Written as a mark only; fromJSON does not look at it, so an object without it loads too.
    o.insert(QStringLiteral("format"), QStringLiteral("mirelto-test"));
    o.insert(QStringLiteral("id"), test.id);
    o.insert(QStringLiteral("name"), test.name);
    o.insert(QStringLiteral("steps"), JSONValue(std::move(steps)));
    return JSONValue(std::move(o));
}

QByteArray encode(const E2ETest& test)
{
    JSONWriteOptions options;
    options.pretty = true;
    options.escapeSlash = false;
    options.allowScalars = false;
    return toJSON(test).write(options).bytes;
}

// Builds the whole test or nothing.
std::optional<E2ETest> fromJSON(const JSONValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const JSONObject& o = value.toObject();
    const JSONValue* steps = o.find(u"steps");
    if (!steps || !steps->isArray())
        return std::nullopt;
    E2ETest test;
    test.steps.reserve(steps->toArray().size());
    for (const JSONValue& element : steps->toArray()) {
        std::optional<TestStep> step = stepOf(element);
        // One unreadable step rejects the test, since running it with a step missing would test
        // something else.
        if (!step)
            return std::nullopt;
        test.steps.push_back(std::move(*step));
    }
    const JSONValue* id = o.find(u"id");
    // Text is taken as it stands, even when empty, and not compared with other tests' ids. Only a
    // missing or mistyped id gets a new one.
    test.id = id && id->isString() ? id->toString() : newRecordId();
    const JSONValue* name = o.find(u"name");
    test.name = name && name->isString() ? name->toString() : L10n::tr("Untitled test", "Тест без названия");
    test.continueOnFailure = boolOr(o, u"continueOnFailure", false);
    return test;
}

// Does not compare the size with maxBytes; that limit has to be applied before the bytes are read.
std::optional<E2ETest> decode(QByteArrayView bytes)
{
    const JSONParseResult parsed = JSONValue::parseUtf8(bytes);
    if (!parsed)
        return std::nullopt;
    return fromJSON(*parsed.value);
}

} // namespace mirelto::TestFile
