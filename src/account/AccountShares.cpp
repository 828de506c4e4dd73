/*
 * Keeps the lists of sent and received shares in step with the service and looks up the person a
 * share is meant for. JSON records become structs through sentShare() and inboxShare(),
 * loadShares() gathers them, and the setters replace a whole list and emit its signal. Revoking
 * and dismissing send one request and then load both lists again instead of editing them in place.
 * Lookup stands apart: it changes no list and returns its result to the caller.
 */
#include "account/Account.h"

#include "account/AccountJSON.h"

// The share operations of the lists: the sent and received lists, looking up
// a recipient, revoking and dismissing; state changes only here, on the main
// thread. Sending and opening are ShareTransfer's.

namespace mirelto {

using namespace AccountJSON;

namespace {

// A tab is a control character, not a space separator, so it needs its own test.
bool isSpaceOrTab(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

// Unicode space separators and tabs, not line breaks.
QString trimSpaces(const QString& text)
{
    const QList<uint> points = text.toUcs4();
    qsizetype from = 0;
    qsizetype to = points.size();
    while (from < to && isSpaceOrTab(points[from]))
        ++from;
    // Stops at `from`, so a text made only of spaces leaves an empty range.
    while (to > from && isSpaceOrTab(points[to - 1]))
        --to;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + from), to - from);
}

} // namespace

// Only the id is required. Missing texts become empty, missing flags false and a missing view
// count 0.
std::optional<SentShare> Account::sentShare(const JSONValue& record)
{
    const JSONValue* id = stringMember(record, u"id");
    if (!id)
        return std::nullopt;
    SentShare share;
    share.id = id->toString();
    share.kind = textOf(record, u"kind");
    share.mode = textOf(record, u"mode");
    share.created = date(record.find(u"createdAt"));
    share.expires = date(record.find(u"expiresAt"));
    share.views = integerOf(record.find(u"views")).value_or(0);
    // Stays optional, so a share without a limit differs from one with a limit of 0.
    share.maxViews = integerOf(record.find(u"maxViews"));
    share.revoked = flagOf(record, u"revoked");
    share.expired = flagOf(record, u"expired");
    // strictObjectsOf() never returns null. One entry that is not an object empties the recipient
    // list, but the share itself is kept.
    for (const JSONValue& r : *strictObjectsOf(record, u"recipients")) {
        SentShare::Recipient recipient;
        recipient.email = textOf(r, u"email");
        // Only a number counts as an opening; null or a missing member leaves `opened` without a
        // value.
        if (const JSONValue* opened = r.find(u"openedAt"); opened && opened->isNumber())
            recipient.opened = date(opened);
        share.recipients.push_back(std::move(recipient));
    }
    return share;
}

std::optional<InboxShare> Account::inboxShare(const JSONValue& record)
{
    const JSONValue* id = stringMember(record, u"id");
    if (!id)
        return std::nullopt;
    InboxShare share;
    share.id = id->toString();
    share.kind = textOf(record, u"kind");
    if (const JSONValue* from = record.find(u"from"); from && from->isObject())
        share.from = textOf(*from, u"email");
    share.created = date(record.find(u"createdAt"));
    share.expires = date(record.find(u"expiresAt"));
    if (const JSONValue* opened = record.find(u"openedAt"); opened && opened->isNumber())
        share.opened = date(opened);
    share.usedUp = flagOf(record, u"usedUp");
    return share;
}

void Account::setSent(std::vector<SentShare> list)
{
    sent_ = std::move(list);
    Q_EMIT sentChanged();
}

void Account::setInbox(std::vector<InboxShare> list)
{
    inbox_ = std::move(list);
    Q_EMIT inboxChanged();
}

// Each request has its own try block, so a failed one keeps its previous list and does not stop
// the other. Failures end here, so callers cannot tell from this task whether the lists are fresh.
Task<void> Account::loadShares()
{
    if (token_.isEmpty())
        co_return;
    try {
        const JSONValue reply = co_await call(QStringLiteral("GET"), QStringLiteral("/shares"), std::nullopt, true);
        std::vector<SentShare> list;
        // An object without an id is merely left out, while a record that is not an object makes
        // the whole list count as empty.
        for (const JSONValue& record : *strictObjectsOf(reply, u"shares"))
            if (std::optional<SentShare> share = sentShare(record))
                list.push_back(std::move(*share));
        setSent(std::move(list));
    } catch (...) {
    }
    try {
        const JSONValue reply =
            co_await call(QStringLiteral("GET"), QStringLiteral("/shares/inbox"), std::nullopt, true);
        std::vector<InboxShare> list;
        for (const JSONValue& record : *strictObjectsOf(reply, u"shares"))
            if (std::optional<InboxShare> share = inboxShare(record))
                list.push_back(std::move(*share));
        setInbox(std::move(list));
    } catch (...) {
    }
}

// Trims the address, keeps letters, digits, combining marks and five punctuation signs, and
// percent-encodes the UTF-8 bytes of the rest: "a b" becomes "a%20b" and a euro sign "%E2%82%AC".
QString Account::lookupQuery(const QString& email)
{
    QString out;
    const QString text = trimSpaces(email);
    for (char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        const bool kept = QChar::isLetterOrNumber(c) || category == QChar::Mark_NonSpacing ||
                          category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing ||
                          c == U'@' || c == U'.' || c == U'-' || c == U'_' || c == U'+';
        const QString piece = QString::fromUcs4(&c, 1);
        if (kept) {
            out += piece;
            continue;
        }
        // The cast to uchar matters where char is signed: a byte such as 0xE2 would otherwise
        // widen to a huge number instead of two hex digits.
        for (const char byte : piece.toUtf8())
            out += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

Task<Account::Recipient> Account::lookup(QString email)
{
    const JSONValue reply = co_await call(QStringLiteral("GET"), QStringLiteral("/lookup?email=") + lookupQuery(email),
                                          std::nullopt, true);
    Recipient recipient;
    const JSONValue* user = reply.find(u"user");
    // A named object, so that `record` can refer to it for the rest of the function when the reply
    // has no user.
    const JSONValue none = JSONValue::object();
    const JSONValue& record = user && user->isObject() ? *user : none;
    const JSONValue* address = stringMember(record, u"email");
    // Falls back to the text the caller passed in, untrimmed.
    recipient.email = address ? address->toString() : email;
    recipient.name = textOf(record, u"name");
    // The keys sit beside the user in the reply, not inside it. Entries that deviceKey() rejects
    // are skipped, so the list may be empty.
    for (const JSONValue& key : *strictObjectsOf(reply, u"keys"))
        if (std::optional<AccountDeviceKey> device = deviceKey(key))
            recipient.keys.push_back(std::move(*device));
    co_return recipient;
}

void Account::revoke(const QString& id)
{
    run(shareRequestTask(QStringLiteral("DELETE"), QStringLiteral("/shares/") + pathSegment(id)));
}

void Account::dismiss(const QString& id)
{
    run(shareRequestTask(QStringLiteral("POST"), QStringLiteral("/shares/") + pathSegment(id) + QStringLiteral("/dismiss")));
}

// If the request throws, the lists are not reloaded. A failed reload does not turn a successful
// request into an error, since loadShares() keeps its failures to itself.
Task<void> Account::shareRequestTask(QString method, QString path)
{
    co_await call(method, path, std::nullopt, true);
    co_await loadShares();
}

} // namespace mirelto
