// Fuzz targets over received shares: payload decoding and link parsing.

#include "fuzz/FuzzTarget.h"

#include "account/AccountRecords.h"
#include "share/ShareCrypto.h"
#include "share/ShareItem.h"

namespace mirelto::fuzz {

namespace {

// Tries the same bytes under each of the four kinds, so a payload of one kind is also offered as
// the other three. AccountError is the only exception accepted as a refusal; any other type
// escapes and fails the run.
int shareDecode(const uint8_t* data, size_t size)
{
    // A view over the fuzzer's buffer without a copy, valid only during this call.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* kind : {"api.collection", "api.environment", "api.request", "rules"}) {
        try {
            const ShareItem item = ShareItem::decode(bytes, QString::fromLatin1(kind));
            require(shareKindRaw(item.kind()) == QLatin1StringView(kind), "the item is of the asked kind");
            if (const ApiCollection* c = item.collection())
                require(qsizetype(c->requests.size()) <= ShareItem::maxRequests, "request limit");
            if (const auto* rules = item.rules()) {
                // Beyond the count limit, each received rule has to arrive disabled, so that
                // opening a share can't switch a rule on by itself.
                require(qsizetype(rules->size()) <= ShareItem::maxRules, "rule limit");
                for (const NetRule& r : *rules)
                    require(!r.enabled, "received rules are off");
            }
            (void)item.title();
            (void)item.summary();
            (void)item.hosts();
            // What was read writes again and reads back as the same kind.
            const QByteArray again = item.payload(0);
            // Writing an item again can give more bytes than were read, and a payload over the
            // limit is not expected to decode, so the round trip is skipped there.
            if (again.size() <= ShareItem::maxPayloadBytes)
                require(ShareItem::decode(again, QString::fromLatin1(kind)).kind() == item.kind(), "round trip");
        } catch (const AccountError& e) {
            require(!e.code.isEmpty() && !e.message.isEmpty(), "a refusal says why");
        }
    }
    return 0;
}

// Text that doesn't parse as a link is a valid outcome. What does parse needs an id, and a key, if
// there is one, of exactly 32 bytes.
int shareLink(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto link = ShareCrypto::parseLink(text)) {
        require(!link->id.isEmpty(), "an id");
        require(!link->key || link->key->size() == 32, "a key of 32 bytes");
        // Only a link with a key can be rebuilt, since link() takes one. Parsing the rebuilt link
        // has to give an equal id and key.
        if (link->key)
            require(ShareCrypto::parseLink(ShareCrypto::link(link->id, *link->key)) == link, "the link round-trips");
    }
    return 0;
}

// Four seeds are payloads written by ShareItem itself, one per kind, so the fuzzer starts from
// well-formed input. The two handwritten ones leave out most fields, and one spells the version as
// 1.0.
QList<QByteArray> decodeSeeds()
{
    ApiCollection c = ApiCollection::make("C");
    ApiRequest r = ApiRequest::make("R", "POST", "https://x.test/{{a}}?b=1");
    r.form = {ApiPair::make("f", "/tmp/x", true, true)};
    r.bodyKind = ApiBodyKind::json;
    r.body = "{\"token\":\"abc\"}";
    c.requests = {r};
    c.variables = {ApiPair::make("a", "https://{{h}}/")};
    NetRule rule = NetRule::make();
    rule.url = "/api/*";
    return {
        ShareItem(c).payload(1),
        ShareItem(r).payload(2),
        ShareItem(ApiEnvironment::make("E")).payload(3),
        ShareItem::ofRules({rule, rule}).payload(4),
        R"({"format":"mirelto-share","version":1,"kind":"rules","item":[{"id":1}]})",
        R"({"format":"mirelto-share","version":1.0,"kind":"api.request","item":{"form":[{"file":true}]}})",
    };
}

QList<QByteArray> linkSeeds()
{
    // The non-ASCII ids probe how length is counted. Twelve two-byte letters and ten ASCII ones
    // make 22 characters, as many as the plain id, but 34 bytes. The last seed has 21 characters
    // but 23 UTF-16 units. Its literal, like the one before, is split because a hex escape would
    // otherwise swallow the letters after it.
    return {
        "mirelto://share/AbCdEfGhIjKlMnOpQrStUv#ycrLzM3Oz9DR0tPU1dbX2Nna29zd3t_g4eLj5OXm5-g",
        " AbCdEfGhIjKlMnOpQrStUv\n",
        "x share/#AbCdEfGhIjKlMnOpQrStUv",
        "share/\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96" "abcdefghij#A",
        "share/\xf0\x9d\x90\x80\xf0\x9d\x90\x80" "bcdefghijklmnopqrst",
    };
}

} // namespace

QList<Target> targets()
{
    return {
        {"share.item", shareDecode, decodeSeeds},
        {"share.link", shareLink, linkSeeds},
    };
}

} // namespace mirelto::fuzz
