/*
 * Turns an item of one of four kinds into the JSON payload that gets sealed, and an opened payload
 * back into an item. payload puts itemJSON in an envelope with format, version, kind and title;
 * decode checks that envelope field by field, then hands the inner item to the parser of its kind
 * and makes the result local. title, summary and hosts read the same variant for display, testing
 * the alternatives in turn and taking rules as what remains.
 */
#include "share/ShareItem.h"

#include "account/AccountRecords.h"
#include "localisation/L10n.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>

namespace mirelto {

namespace {

// Indexed by the ShareKind value, so the order must match the enum and the variant: index 2 is
// ShareKind::request, "api.request" and ApiRequest. Changing a string makes decode refuse payloads
// written with the old one.
constexpr const char* kindNames[] = {"api.collection", "api.environment", "api.request", "rules"};

AccountError badPayload()
{
    return AccountError(QStringLiteral("bad_payload"),
                        L10n::tr("The shared item is damaged or made by a newer MirelTo.",
                                 "Общий элемент повреждён или создан более новой версией MirelTo."));
}

// Gives the name only, {{host}} for the key host; the value stays out of the summary.
QString variableLine(const ApiPair& p)
{
    return QStringLiteral("{{") + p.key + QStringLiteral("}}");
}

QString requestLine(const ApiRequest& r)
{
    return r.method + u' ' + r.url;
}

// A local file path chosen by the sender has no meaning here and, sent as is,
// would make the request upload a file of this computer.
void blankFileRows(ApiRequest& r)
{
    for (ApiPair& p : r.form) {
        // Only the value goes: the row keeps its key and file flag, so the recipient can still see
        // where a file belongs.
        if (p.file)
            p.value.clear();
    }
}

} // namespace

QString shareKindRaw(ShareKind kind)
{
    return QString::fromLatin1(kindNames[int(kind)]);
}

std::optional<ShareKind> shareKindFromRaw(QStringView raw)
{
    // The bound is the length of kindNames and must grow with it, or shareKindRaw would write a
    // kind that cannot be read back here.
    for (int i = 0; i < 4; ++i) {
        if (raw == QLatin1StringView(kindNames[i]))
            return ShareKind(i);
    }
    return std::nullopt;
}

QString shareKindTitle(ShareKind kind)
{
    switch (kind) {
    case ShareKind::collection:
        return L10n::tr("API collection", "API-коллекция");
    case ShareKind::environment:
        return L10n::tr("Environment", "Окружение");
    case ShareKind::request:
        return L10n::tr("Request", "Запрос");
    case ShareKind::rules:
        return L10n::tr("Mocks and rules", "Моки и правила");
    }
    return {};
}

QString ShareItem::title() const
{
    if (const ApiCollection* c = collection())
        return c->name;
    if (const ApiEnvironment* e = environment())
        return e->name;
    if (const ApiRequest* r = request())
        return r->title();
    const std::vector<NetRule>& list = *rules();
    if (list.size() == 1)
        return list.front().title();
    // An empty list is counted too, as 0 rules.
    const auto n = qsizetype(list.size());
    return L10n::tr(L10nText::of("{1} rules", n), L10nText::of("Правил: {1}", n));
}

QStringList ShareItem::summary() const
{
    QStringList lines;
    if (const ApiCollection* c = collection()) {
        for (const ApiRequest& r : c->requests)
            lines << requestLine(r);
        for (const ApiPair& p : c->variables)
            lines << variableLine(p);
    } else if (const ApiEnvironment* e = environment()) {
        for (const ApiPair& p : e->variables)
            lines << variableLine(p);
    } else if (const ApiRequest* r = request()) {
        lines << requestLine(*r);
    } else {
        for (const NetRule& rule : *rules())
            lines << NetRule::actionTitle(rule.action) + QStringLiteral(": ") + rule.method + u' ' + rule.url;
    }
    return lines;
}

// Looks at the URLs of requests and rules and, for collections and environments, at variable
// values, since a variable can hold a base address. A text counts only if it contains "://" and
// parses strictly; others are dropped silently, so an empty result does not prove that the item
// addresses no host.
QStringList ShareItem::hosts() const
{
    QStringList candidates;
    if (const ApiCollection* c = collection()) {
        for (const ApiRequest& r : c->requests)
            candidates << r.url;
        for (const ApiPair& p : c->variables)
            candidates << p.value;
    } else if (const ApiEnvironment* e = environment()) {
        for (const ApiPair& p : e->variables)
            candidates << p.value;
    } else if (const ApiRequest* r = request()) {
        candidates << r->url;
    } else {
        for (const NetRule& rule : *rules())
            candidates << rule.url;
    }
    QStringList hosts;
    for (QString& text : candidates) {
        if (!text.contains(QLatin1StringView("://")))
            continue;
        // Strict parsing rejects braces in a host, so a placeholder is reduced to its name, not
        // its value: {{region}}.example is listed as region.example.
        text.remove(QStringLiteral("{{"));
        text.remove(QStringLiteral("}}"));
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid())
            continue;
        const QString host = url.host(QUrl::FullyDecoded);
        if (!host.isEmpty())
            hosts << host;
    }
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(hosts.begin(), hosts.end());
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    return hosts;
}

JSONValue ShareItem::itemJSON() const
{
    if (const ApiCollection* c = collection())
        return c->toJSON();
    if (const ApiEnvironment* e = environment())
        return e->toJSON();
    if (const ApiRequest* r = request())
        return r->toJSON();
    return NetRule::listToJson(*rules());
}

QByteArray ShareItem::payload(qint64 nowMs) const
{
    const JSONValue object = JSONValue::object({
        {QStringLiteral("createdAt"), nowMs},
        {QStringLiteral("format"), QStringLiteral("mirelto-share")},
        {QStringLiteral("item"), itemJSON()},
        {QStringLiteral("kind"), shareKindRaw(kind())},
        {QStringLiteral("title"), title()},
        {QStringLiteral("version"), 1},
    });
    JSONWriteOptions options;
    options.escapeSlash = true;
    options.allowScalars = false;
    JSONWriteResult written = object.write(options);
    if (!written.ok)
        throw AccountError(QStringLiteral("bad_item"),
                           L10n::tr("The item cannot be written for sharing.",
                                    "Элемент не удаётся записать для отправки."));
    return std::move(written.bytes);
}

QByteArray ShareItem::payload() const
{
    return payload(QDateTime::currentMSecsSinceEpoch());
}

ShareItem ShareItem::decode(QByteArrayView bytes, const QString& kind)
{
    // Tested before parsing, so an oversized payload costs no parse. The limit is 4 * 1024 * 1024
    // = 4194304 bytes, and exactly that many still pass.
    if (bytes.size() > maxPayloadBytes)
        throw badPayload();
    JSONParseResult parsed = JSONValue::parseUtf8(bytes);
    if (!parsed)
        throw AccountError(QStringLiteral("bad_json"),
                           L10n::tr(L10nText::of("The shared item is not valid JSON: {1}", parsed.error),
                                    L10nText::of("Общий элемент — не корректный JSON: {1}", parsed.error)));
    const JSONValue& top = *parsed.value;
    if (!top.isObject())
        throw badPayload();
    const JSONValue* format = top.find(u"format");
    if (!format || !format->isString() || format->stringView() != u"mirelto-share")
        throw badPayload();
    const JSONValue* version = top.find(u"version");
    if (!version || !version->isNumber() || version->toDouble() != 1)
        throw badPayload();
    const JSONValue* kindValue = top.find(u"kind");
    // The kind inside must equal the one the caller was given, so a payload of one kind cannot be
    // opened as another even where its item would parse.
    if (!kindValue || !kindValue->isString() || kindValue->stringView() != kind)
        throw badPayload();
    const std::optional<ShareKind> shareKind = shareKindFromRaw(kind);
    if (!shareKind)
        throw badPayload();
    const JSONValue* item = top.find(u"item");
    // Either container passes here; whether it suits the kind is left to the parser chosen below.
    if (!item || !(item->isArray() || item->isObject()))
        throw badPayload();

    const AccountError notOfItsKind(QStringLiteral("bad_item"),
                                    L10n::tr("The shared item does not have the form of its kind.",
                                             "Общий элемент не соответствует своему типу."));
    switch (*shareKind) {
    case ShareKind::collection: {
        std::optional<ApiCollection> c = ApiCollection::fromJSON(*item);
        if (!c)
            throw notOfItsKind;
        if (qsizetype(c->requests.size()) > maxRequests)
            throw badPayload();
        // With the sender's id kept, the collection could collide with a record already stored
        // here.
        c->id = newRecordId();
        for (ApiRequest& r : c->requests) {
            r = r.copy();
            blankFileRows(r);
        }
        return ShareItem(std::move(*c));
    }
    case ShareKind::environment: {
        std::optional<ApiEnvironment> e = ApiEnvironment::fromJSON(*item);
        if (!e)
            throw notOfItsKind;
        e->id = newRecordId();
        return ShareItem(std::move(*e));
    }
    case ShareKind::request: {
        std::optional<ApiRequest> r = ApiRequest::fromJSON(*item);
        if (!r)
            throw notOfItsKind;
        ApiRequest copy = r->copy();
        blankFileRows(copy);
        return ShareItem(std::move(copy));
    }
    case ShareKind::rules: {
        std::optional<std::vector<NetRule>> list = NetRule::listFromJson(*item);
        if (!list)
            throw notOfItsKind;
        if (qsizetype(list->size()) > maxRules)
            throw badPayload();
        for (NetRule& rule : *list) {
            rule.id = newRecordId();
            // Received rules arrive switched off whatever the sender had set, so accepting a share
            // does not by itself put them into effect.
            rule.enabled = false;
        }
        return ShareItem(std::move(*list));
    }
    }
    // Each case above returns or throws, so this is reached only by a value outside the enum.
    throw badPayload();
}

} // namespace mirelto
