#pragma once

#include "api/ApiCollection.h"
#include "api/ApiRequest.h"
#include "rules/NetRule.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace mirelto {

// What can be shared, in the order of ShareItem's alternatives. The raw value
// is the wire form: the service's "kind", bound into the cipher and the
// signature, and the payload's "kind".
enum class ShareKind { collection, environment, request, rules };

QString shareKindRaw(ShareKind kind);
std::optional<ShareKind> shareKindFromRaw(QStringView raw);
// The display name in the interface language.
QString shareKindTitle(ShareKind kind);

// One shareable item: an API collection, an environment, a request, or a list
// of network rules in list order.
class ShareItem {
public:
    using Value = std::variant<ApiCollection, ApiEnvironment, ApiRequest, std::vector<NetRule>>;

    // Payloads above this size are refused on both sides.
    static constexpr qsizetype maxPayloadBytes = 4 * 1024 * 1024;
    static constexpr qsizetype maxRequests = 2000;
    static constexpr qsizetype maxRules = 500;

    ShareItem() = default;
    explicit ShareItem(Value value) : value_(std::move(value)) {}
    static ShareItem ofRules(std::vector<NetRule> rules) { return ShareItem(std::move(rules)); }

    ShareKind kind() const { return ShareKind(value_.index()); }
    const Value& value() const { return value_; }
    Value& value() { return value_; }
    const ApiCollection* collection() const { return std::get_if<ApiCollection>(&value_); }
    const ApiEnvironment* environment() const { return std::get_if<ApiEnvironment>(&value_); }
    const ApiRequest* request() const { return std::get_if<ApiRequest>(&value_); }
    const std::vector<NetRule>* rules() const { return std::get_if<std::vector<NetRule>>(&value_); }

    QString title() const;
    // The lines that describe the content, for a preview.
    QStringList summary() const;
    // The distinct hosts the item addresses, sorted.
    QStringList hosts() const;

    // The plaintext that is sealed: the payload object, compact, keys sorted
    // at every level, "/" written as "\/". `nowMs` is the "createdAt".
    QByteArray payload(qint64 nowMs) const;
    QByteArray payload() const;
    // The item of an opened payload of the service's `kind`, with fresh ids.
    // Throws AccountError: "bad_payload" for a damaged, foreign, too large or
    // newer payload, "bad_json" for bytes that are not JSON, "bad_item" when
    // the item does not have the form of its kind.
    static ShareItem decode(QByteArrayView payload, const QString& kind);

    // The JSON form of the item alone, as its own store keeps it.
    JSONValue itemJSON() const;

    bool operator==(const ShareItem&) const = default;

private:
    Value value_ = std::vector<NetRule>();
};

// An item waiting for the share compose sheet, with an identity of its own so
// that each request opens a sheet of its own.
struct ShareDraft {
    QUuid id = QUuid::createUuid();
    ShareItem item;

    bool operator==(const ShareDraft&) const = default;
};

// A share opened and verified, ready for its preview.
struct OpenedShare {
    QString id;
    ShareItem item;
    QString senderEmail;
    QString senderName;
    QString senderFingerprint;
    QString senderDevice;
    QDateTime expires;
    qint64 views = 0;
    std::optional<qint64> maxViews;
};

} // namespace mirelto
