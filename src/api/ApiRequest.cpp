/*
 * Creates, duplicates, titles, stores and hashes a request, and keeps its URL text and its
 * parameter rows in step. The link works both ways without a loop: setParams rewrites the query
 * from the rows, setURL rebuilds the rows from the query, and neither calls the other. Code that
 * assigns `url` or `params` directly, as make and fromJSON do, gets no such update.
 */
#include "api/ApiRequest.h"

#include "api/ApiJSON.h"
#include "platform/PlainText.h"
#include "api/ApiURL.h"
#include "localisation/L10n.h"

namespace mirelto {

using ApiJSON::field;

namespace {

// Replaces the ids in place; T needs only an assignable `id`, which pairs, checks and captures
// have.
template <typename T>
void freshIds(std::vector<T>& items)
{
    for (T& item : items)
        item.id = newRecordId();
}

} // namespace

ApiRequest ApiRequest::make(QString name, QString method, QString url)
{
    // The query is not split into rows here: a request made with "host/a?x=1" keeps that URL and
    // has empty params until setURL is called.
    ApiRequest r;
    r.id = newRecordId();
    r.name = std::move(name);
    r.method = std::move(method);
    r.url = std::move(url);
    return r;
}

QString ApiRequest::title() const
{
    if (!name.isEmpty())
        return name;
    // This and `rest` are views into the member `url`; the text is copied only by the final
    // toString.
    const QStringView trimmed = trimBlanks(url);
    if (trimmed.isEmpty())
        return L10n::tr("New request", "Новый запрос");
    QStringView rest = trimmed;
    if (const qsizetype scheme = rest.lastIndexOf(QLatin1String("://")); scheme >= 0)
        rest = rest.sliced(scheme + 3);
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0)
        rest = rest.first(q);
    return rest.toString();
}

ApiRequest ApiRequest::copy() const
{
    ApiRequest r = *this;
    // Ids take part in equality and hashing, so a duplicate that kept them could not be told from
    // its source. `auth` has no id and is copied as it is.
    r.id = newRecordId();
    freshIds(r.params);
    freshIds(r.headers);
    freshIds(r.form);
    freshIds(r.checks);
    freshIds(r.captures);
    return r;
}

void ApiRequest::setParams(std::vector<ApiPair> pairs)
{
    params = std::move(pairs);
    QStringList parts;
    // Skipped rows stay in `params` and are only left out of the URL. Rows a=1, b=2 (disabled) and
    // c with an empty value give "a=1&c=".
    for (const ApiPair& p : params)
        if (p.enabled && !p.isBlank())
            parts.append(p.key + QLatin1Char('=') + p.value);
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    const QString base = q < 0 ? url : url.left(q);
    // With nothing to write, the "?" goes too.
    url = parts.isEmpty() ? base : base + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

void ApiRequest::setURL(const QString& text)
{
    url = text;
    std::vector<ApiPair> enabled;
    std::vector<ApiPair> disabled;
    // Moves the rows out, so `params` holds only emptied rows until it is replaced at the end.
    for (ApiPair& p : params)
        (p.enabled ? enabled : disabled).push_back(std::move(p));
    std::vector<ApiPair> next;
    const auto pairs = ApiURL::query(text);
    next.reserve(pairs.size() + disabled.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        // Rows are matched by position, not by key, so a row keeps its id while its key is being
        // edited in the URL. With enabled rows A (a=1) and B (b=2), the query "a=1&c=3" leaves A
        // alone and turns B into c=3. Enabled rows beyond the number of pairs are dropped.
        if (i < enabled.size()) {
            ApiPair p = std::move(enabled[i]);
            p.key = pairs[i].first;
            p.value = pairs[i].second;
            next.push_back(std::move(p));
        } else {
            next.push_back(ApiPair::make(pairs[i].first, pairs[i].second));
        }
    }
    // The URL holds no trace of disabled rows, so they are carried over here. They end up after
    // the enabled ones, in their old order among themselves.
    for (ApiPair& p : disabled)
        next.push_back(std::move(p));
    params = std::move(next);
}

JSONValue ApiRequest::toJSON() const
{
    return JSONValue::object({{QStringLiteral("id"), id},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("method"), method},
                              {QStringLiteral("url"), url},
                              {QStringLiteral("params"), ApiJSON::list(params)},
                              {QStringLiteral("headers"), ApiJSON::list(headers)},
                              {QStringLiteral("bodyKind"), rawValue(bodyKind)},
                              {QStringLiteral("body"), body},
                              {QStringLiteral("form"), ApiJSON::list(form)},
                              {QStringLiteral("auth"), auth.toJSON()},
                              {QStringLiteral("checks"), ApiJSON::list(checks)},
                              {QStringLiteral("captures"), ApiJSON::list(captures)}});
}

std::optional<ApiRequest> ApiRequest::fromJSON(const JSONValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const JSONObject& o = value.toObject();
    ApiRequest r;
    r.id = ApiJSON::idField(o);
    r.name = field(o, u"name", QString());
    r.method = field(o, u"method", QStringLiteral("GET"));
    // Set directly rather than through setURL, so the saved rows keep their ids, order and
    // disabled entries.
    r.url = field(o, u"url", QString());
    r.params = field(o, u"params", std::vector<ApiPair>());
    r.headers = field(o, u"headers", std::vector<ApiPair>());
    r.bodyKind = field(o, u"bodyKind", ApiBodyKind::none);
    r.body = field(o, u"body", QString());
    r.form = field(o, u"form", std::vector<ApiPair>());
    r.auth = field(o, u"auth", ApiAuth());
    r.checks = field(o, u"checks", std::vector<ApiCheck>());
    r.captures = field(o, u"captures", std::vector<ApiCapture>());
    return r;
}

size_t qHash(const ApiRequest& r, size_t seed)
{
    seed = qHashMulti(seed, r.id, r.name, r.method, r.url, int(r.bodyKind), r.body, r.auth);
    // Each list continues from the seed of the one before, and the order of rows counts, as it
    // does in operator==.
    seed = qHashRange(r.params.begin(), r.params.end(), seed);
    seed = qHashRange(r.headers.begin(), r.headers.end(), seed);
    seed = qHashRange(r.form.begin(), r.form.end(), seed);
    seed = qHashRange(r.checks.begin(), r.checks.end(), seed);
    return qHashRange(r.captures.begin(), r.captures.end(), seed);
}

} // namespace mirelto
