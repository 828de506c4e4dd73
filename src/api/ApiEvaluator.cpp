/*
 * Judges a response against a request's checks and reads captured values out of it. run, captures
 * and evaluate wrap the response in a Body made for that call; runOn then sends every enabled
 * check to the function for its kind, and capturesOn reads headers or body paths. The Body is
 * shared state within a call: once a schema check has parsed the whole document, later path
 * lookups use that tree.
 */
#include "api/ApiEvaluator.h"

#include "platform/PlainText.h"
#include "api/ApiValidator.h"
#include "api/JSONPath.h"
#include "api/JSONPathLookup.h"
#include "api/JSONSchemaCheck.h"
#include "localisation/L10n.h"
#include "platform/Graphemes.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace mirelto::ApiEvaluator {

namespace {

// The body as text and as JSON, each made only when a check asks for it. A
// path is looked up without building the whole document where that gives
// the same value; only a schema check needs the whole tree.
class Body {
public:
    explicit Body(const ApiResponse& response) : response_(response) { }

    const QString& text()
    {
        if (!text_)
            text_ = response_.text();
        return *text_;
    }

    const JSONValue* document()
    {
        // parsed_ records the attempt, not its success, so a body that is not JSON is parsed once
        // and gives nullptr from then on.
        if (!parsed_) {
            parsed_ = true;
            document_ = JSONValue::parse(text());
        }
        return document_ ? &*document_ : nullptr;
    }

    // The value `path` leads to; nullptr when it leads nowhere or the body
    // is not a JSON document.
    const JSONValue* find(const QString& path)
    {
        if (!parsed_) {
            if (!lookup_)
                lookup_.emplace(response_.data);
            // The outer optional tells whether the lookup could answer at all. A nullptr inside it
            // is an answer, that the path leads nowhere, and is returned as it stands; an empty
            // optional falls through to the full parse below.
            if (const std::optional<const JSONValue*> found = lookup_->find(path))
                return *found;
        }
        const JSONValue* whole = document();
        return whole ? JSONPath::resolve(*whole, JSONPath::segments(path)) : nullptr;
    }

private:
    // Held by reference, so the response must outlive the Body.
    const ApiResponse& response_;
    std::optional<QString> text_;
    bool parsed_ = false;
    std::optional<JSONValue> document_;
    std::optional<JSONPathLookup> lookup_;
};

// A whole text read as a floating-point number ("500", "1e3", "+2.5").
std::optional<double> number(QStringView text)
{
    std::string s;
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        s.push_back(char(c.unicode()));
    }
    const char* begin = s.data();
    const char* end = begin + s.size();
    // from_chars takes no leading plus, so one is skipped: "+2.5" is read as "2.5". In "+-5" the
    // plus stays and makes the read fail; a lone "+" becomes empty text and fails too.
    if (begin != end && *begin == '+' && (end - begin == 1 || (begin[1] != '-' && begin[1] != '+')))
        ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // ptr short of end means trailing text, as in "12ms"; a value out of range for a double sets
    // ec. Both give no number.
    if (ec != std::errc() || ptr != end || begin == end)
        return std::nullopt;
    return value;
}

// Cuts the fraction off towards zero, so 12.9 gives "12". Values beyond qint64 are clamped first,
// because converting such a double to an integer is undefined.
QString wholeNumber(double x)
{
    if (!(x == x))
        return QStringLiteral("0");
    // As a double this literal is 2^63, the first value that no longer fits, hence >= rather than
    // >.
    if (x >= 9223372036854775807.0)
        return QString::number(std::numeric_limits<qint64>::max());
    if (x <= -9223372036854775808.0)
        return QString::number(std::numeric_limits<qint64>::min());
    return QString::number(qint64(std::trunc(x)));
}

// The first header whose name matches without regard to case wins. The pointer leads into
// response.headers and lasts as long as they do; nullptr means no such header, which differs from
// an empty value.
const QString* header(const ApiResponse& response, const QString& name)
{
    for (const auto& [key, value] : response.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return &value;
    return nullptr;
}

bool containsIgnoringCase(const QString& text, const QString& part)
{
    // QString::contains finds an empty part in any text; here an empty part matches nothing, so a
    // "contains" check with no value fails.
    return !part.isEmpty() && text.contains(part, Qt::CaseInsensitive);
}

QString nothing() { return L10n::tr("nothing", "ничего"); }

QString pathTitle(const QString& path) { return path.isEmpty() ? QStringLiteral("$") : path; }

// "<subject> <operator>", and the value for every operator but exists.
QString titled(const QString& subject, const ApiCheck& check, bool valueEvenForExists)
{
    QString title = subject + u' ' + checkOpLabel(check.op);
    if (valueEvenForExists || check.op != CheckOp::exists)
        title += u' ' + check.value;
    return title;
}

ApiCheckResult result(const ApiCheck& check, QString title, bool ok, QString actual)
{
    return ApiCheckResult {check.id, std::move(title), ok, std::move(actual)};
}

ApiCheckResult status(const ApiCheck& check, const ApiResponse& response)
{
    const QString actual = QString::number(response.status);
    return result(check, titled(L10n::tr("Status", "Статус"), check, true), compare(check.op, check.value, actual),
                  actual);
}

ApiCheckResult time(const ApiCheck& check, const ApiResponse& response)
{
    // A limit that is not a number counts as 0, which no time of 0 ms or more can beat. The bound
    // is exclusive: with "500", 499.9 ms passes and is shown as "499 ms", while 500 ms fails.
    const double limit = number(trimBlanks(check.value)).value_or(0);
    const bool ok = !response.error && response.ms < limit;
    return result(check,
                  L10n::tr(L10nText::of("Time < {1} ms", check.value), L10nText::of("Время < {1} мс", check.value)),
                  ok, wholeNumber(response.ms) + QStringLiteral(" ms"));
}

ApiCheckResult headerCheck(const ApiCheck& check, const ApiResponse& response)
{
    const QString* value = header(response, check.path);
    bool ok = false;
    switch (check.op) {
    case CheckOp::equals:
        ok = value && *value == check.value;
        break;
    case CheckOp::notEquals:
        // A missing header differs from any value, so this is the one operator that passes without
        // it.
        ok = !value || *value != check.value;
        break;
    case CheckOp::contains:
        ok = value && containsIgnoringCase(*value, check.value);
        break;
    case CheckOp::exists:
        ok = value != nullptr;
        break;
    }
    return result(check, titled(check.path, check, false), ok, value ? *value : nothing());
}

ApiCheckResult json(const ApiCheck& check, Body& body)
{
    const JSONPath::Result r = JSONPath::checkFound(body.find(check.path), check.op, check.value);
    return result(check, titled(pathTitle(check.path), check, false), r.ok, r.actual);
}

ApiCheckResult bodyCheck(const ApiCheck& check, Body& body)
{
    const QString& text = body.text();
    bool ok = false;
    switch (check.op) {
    case CheckOp::equals:
        ok = text == check.value;
        break;
    case CheckOp::notEquals:
        ok = text != check.value;
        break;
    case CheckOp::contains:
        ok = containsIgnoringCase(text, check.value);
        break;
    case CheckOp::exists:
        ok = !text.isEmpty();
        break;
    }
    return result(check, titled(L10n::tr("Body", "Тело"), check, true), ok, Graphemes::elided(text, 120));
}

ApiCheckResult validate(const ApiCheck& check, Body& body)
{
    static const QString regexPrefix = QStringLiteral("regex:");
    // notEmpty stands unless the value names another validator, so an unknown name is checked as
    // notEmpty. "regex:^a+$" selects regex with the pattern "^a+$".
    ApiValidator validator = ApiValidator::notEmpty;
    QString pattern;
    if (check.value.startsWith(regexPrefix)) {
        validator = ApiValidator::regex;
        pattern = check.value.mid(regexPrefix.size());
    } else if (const std::optional<ApiValidator> named = fromRaw<ApiValidator>(check.value)) {
        validator = *named;
    }
    const JSONValue* target = body.find(check.path);
    QString title = pathTitle(check.path) + u' ' + L10n::tr("is", "—") + u' ' + apiValidatorTitle(validator);
    if (validator == ApiValidator::regex)
        title += u' ' + pattern;
    return result(check, title, apiValidatorCheck(validator, target, pattern), JSONPath::shown(target));
}

ApiCheckResult schema(const ApiCheck& check, Body& body)
{
    const QString title = QStringLiteral("JSON Schema");
    // The schema is parsed first, so a broken one is reported without decoding the body.
    const std::optional<JSONValue> schema = JSONValue::parse(check.value);
    if (!schema)
        return result(check, title, false,
                      L10n::tr("The schema is not valid JSON", "Схема не является корректным JSON"));
    const JSONValue* document = body.document();
    if (!document)
        return result(check, title, false, L10n::tr("The response is not JSON", "Ответ не в формате JSON"));
    QStringList messages;
    JSONSchemaCheck::walk(*document, *schema, QStringLiteral("$"), messages, 20);
    if (messages.isEmpty())
        return result(check, title, true, L10n::tr("matches", "соответствует"));
    return result(check, title, false, messages.mid(0, 5).join(QStringLiteral("; ")));
}

// Results keep the order of the checks. Status, time and header checks never touch the Body, so a
// request with only those neither decodes nor parses it here.
std::vector<ApiCheckResult> runOn(const std::vector<ApiCheck>& checks, const ApiResponse& response, Body& body)
{
    std::vector<ApiCheckResult> out;
    for (const ApiCheck& check : checks) {
        if (!check.enabled)
            continue;
        switch (check.kind) {
        case ApiCheckKind::status:
            out.push_back(status(check, response));
            break;
        case ApiCheckKind::time:
            out.push_back(time(check, response));
            break;
        case ApiCheckKind::header:
            out.push_back(headerCheck(check, response));
            break;
        case ApiCheckKind::json:
            out.push_back(json(check, body));
            break;
        case ApiCheckKind::body:
            out.push_back(bodyCheck(check, body));
            break;
        case ApiCheckKind::validate:
            out.push_back(validate(check, body));
            break;
        case ApiCheckKind::schema:
            out.push_back(schema(check, body));
            break;
        }
    }
    return out;
}

// A source that is not found adds no pair, while one found with empty text adds an empty value.
// Pairs are not merged: two captures into the same variable give two entries, in the order of the
// captures.
Captured capturesOn(const std::vector<ApiCapture>& captures, const ApiResponse& response, Body& body)
{
    Captured out;
    for (const ApiCapture& capture : captures) {
        if (!capture.enabled || capture.variable.isEmpty())
            continue;
        if (capture.fromHeader) {
            if (const QString* value = header(response, capture.path))
                out.emplace_back(capture.variable, *value);
            continue;
        }
        const JSONValue* found = body.find(capture.path);
        if (!found)
            continue;
        QString text;
        if (found->isString())
            text = found->toString();
        else if (found->isArray() || found->isObject())
            text = found->compactText();
        else
            text = found->preview();
        out.emplace_back(capture.variable, std::move(text));
    }
    return out;
}

} // namespace

bool compare(CheckOp op, const QString& expected, const QString& actual)
{
    const QString v = trimBlanks(expected).toString();
    switch (op) {
    case CheckOp::equals:
        return actual == v;
    case CheckOp::notEquals:
        return actual != v;
    case CheckOp::contains: {
        const QString lower = v.toLower();
        if (lower.endsWith(u"xx")) {
            if (actual.isEmpty())
                return false;
            // Only the first grapheme of each side counts: "2xx" takes "204" and refuses "404".
            // The actual text must not be empty here, since front() needs at least one end.
            const qsizetype a = Graphemes::ends(actual).front();
            const qsizetype l = Graphemes::ends(lower).front();
            return QStringView(actual).first(a) == QStringView(lower).first(l);
        }
        return !lower.isEmpty() && actual.contains(lower);
    }
    case CheckOp::exists:
        return true;
    }
    return false;
}

std::vector<ApiCheckResult> run(const std::vector<ApiCheck>& checks, const ApiResponse& response)
{
    Body body(response);
    return runOn(checks, response, body);
}

Captured captures(const std::vector<ApiCapture>& captures, const ApiResponse& response)
{
    Body body(response);
    return capturesOn(captures, response, body);
}

Evaluation evaluate(const std::vector<ApiCheck>& checks, const std::vector<ApiCapture>& captures,
                    const ApiResponse& response)
{
    Body body(response);
    Evaluation e;
    // Checks run before captures, so captures can look paths up in a tree that a schema check has
    // parsed. The results own their strings, and nothing in them refers to the Body once it is
    // gone.
    e.results = runOn(checks, response, body);
    e.captured = capturesOn(captures, response, body);
    return e;
}

} // namespace mirelto::ApiEvaluator
