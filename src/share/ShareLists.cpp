/*
 * Turns an account's received or sent shares into list rows with a title and a detail text, and
 * merges an opened share into the store. The model keeps no rows of its own: rowCount and data
 * read the account's list at the moment they are called, and the account's change signal only
 * triggers a reset. Expiry texts are counted from now_, which can be replaced, so the same entry
 * may read differently later. importShare works apart from the model: it copies a list out,
 * extends the copy and sets the whole list back.
 */
#include "share/ShareLists.h"

#include "account/Account.h"
#include "account/AccountDates.h"
#include "api/ApiClient.h"
#include "localisation/L10n.h"
#include "store/AppStore.h"

#include <QUuid>

namespace mirelto {

ShareListModel::ShareListModel(Account& account, Side side, QObject* parent)
    : QAbstractListModel(parent), account_(account), side_(side), now_([] { return QDateTime::currentDateTimeUtc(); })
{
    // Only the signal of the shown side is connected, so a change in the sent list does not reset
    // a view of the inbox.
    connect(&account_, side_ == Side::received ? &Account::inboxChanged : &Account::sentChanged, this,
            &ShareListModel::reload);
}

void ShareListModel::reload()
{
    // Nothing happens between the two calls because the rows are read live from the account; the
    // pair only makes views drop their indexes and ask again.
    beginResetModel();
    endResetModel();
}

int ShareListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has children only under the invalid root index; rows themselves must report
    // none.
    if (parent.isValid())
        return 0;
    return int(side_ == Side::received ? account_.inbox().size() : account_.sent().size());
}

QVariant ShareListModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the current list size, so an index that outlived a shrunken list
    // gives an empty value instead of reading past the end.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (side_ == Side::received) {
        const InboxShare& s = account_.inbox()[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return title(s);
        case DetailRole:
            return detail(s);
        case SymbolRole:
            return QString::fromLatin1(kindSymbol(s.kind));
        case UnreadRole:
            return !s.opened.has_value();
        case OpenableRole:
            return !s.usedUp;
        case IdRole:
            return s.id;
        // DimmedRole and LiveRole belong to sent shares and end here with an empty value, just as
        // UnreadRole and OpenableRole do for the other side.
        default:
            return {};
        }
    }
    const SentShare& s = account_.sent()[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return title(s);
    case DetailRole:
        return detail(s);
    case SymbolRole:
        return s.mode == u"link" ? QStringLiteral("link") : QStringLiteral("person.2");
    case DimmedRole:
        return s.revoked || s.expired;
    case LiveRole:
        return !s.revoked && !s.expired;
    case IdRole:
        return s.id;
    default:
        return {};
    }
}

QString ShareListModel::kindTitle(const QString& raw)
{
    // A kind this build does not know is shown by its raw name rather than dropped.
    const std::optional<ShareKind> kind = shareKindFromRaw(raw);
    return kind ? shareKindTitle(*kind) : raw;
}

const char* shareKindSymbol(ShareKind kind)
{
    switch (kind) {
    case ShareKind::collection:
        return "folder";
    case ShareKind::environment:
        return "globe";
    case ShareKind::request:
        return "paperplane";
    case ShareKind::rules:
        return "slider.horizontal.3";
    }
    // Reached only by a value outside the cases above. Without a default label, compilers can warn
    // when a new kind lacks a case.
    return "doc";
}

const char* ShareListModel::kindSymbol(const QString& raw)
{
    const std::optional<ShareKind> kind = shareKindFromRaw(raw);
    return kind ? shareKindSymbol(*kind) : "doc";
}

QString ShareListModel::title(const InboxShare& share)
{
    return kindTitle(share.kind) + L10n::tr(" from ", " от ") + share.from;
}

QString ShareListModel::detail(const InboxShare& share) const
{
    return AccountDates::abbreviated(share.created) + L10n::tr(" · expires ", " · истекает ") +
           AccountDates::relative(share.expires, now_());
}

QString ShareListModel::title(const SentShare& share)
{
    QString text = kindTitle(share.kind);
    // Without recipients the title is the kind alone, with no dangling arrow.
    if (share.recipients.empty())
        return text;
    QStringList people;
    for (const SentShare::Recipient& r : share.recipients)
        people << (r.opened ? r.email + QStringLiteral(" ✓") : r.email);
    return text + QStringLiteral(" → ") + people.join(QStringLiteral(", "));
}

QString ShareListModel::detail(const SentShare& share) const
{
    QString text = L10n::tr("Opened ", "Открыто ") + QString::number(share.views);
    // Three views of at most ten read "Opened 3/10"; without a maximum only "Opened 3" is shown.
    if (share.maxViews)
        text += u'/' + QString::number(*share.maxViews);
    return text + QStringLiteral(" · ") + status(share);
}

QString ShareListModel::status(const SentShare& share) const
{
    // Revoked is tested first, so a share that is both revoked and expired reads as revoked.
    if (share.revoked)
        return L10n::tr("revoked", "отозвано");
    if (share.expired)
        return L10n::tr("expired", "истекло");
    return L10n::tr("expires ", "истекает ") + AccountDates::relative(share.expires, now_());
}

namespace ShareImport {

QString suffix(const QString& senderEmail)
{
    // Empty pieces are skipped, so text that starts with an at sign yields what follows it, and
    // "shared" is used only when no piece is left.
    const QStringList pieces = senderEmail.split(u'@', Qt::SkipEmptyParts);
    return QStringLiteral(" · ") + (pieces.isEmpty() ? QStringLiteral("shared") : pieces.first());
}

QString importShare(const OpenedShare& share, AppStore& store)
{
    const QString tag = suffix(share.senderEmail);
    ApiClient* api = store.api();
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ApiCollection>) {
                std::vector<ApiCollection> list = api->collections();
                // The opened share is const, so the tag goes onto a copy and the share can still
                // give its own title for the notice.
                ApiCollection added = value;
                added.name += tag;
                list.push_back(std::move(added));
                api->setCollections(std::move(list));
            } else if constexpr (std::is_same_v<T, ApiEnvironment>) {
                std::vector<ApiEnvironment> list = api->environments();
                ApiEnvironment added = value;
                added.name += tag;
                list.push_back(std::move(added));
                api->setEnvironments(std::move(list));
            } else if constexpr (std::is_same_v<T, ApiRequest>) {
                const QString name = L10n::tr("Shared with me", "Поделились со мной");
                std::vector<ApiCollection> list = api->collections();
                // The target is matched by its name in the current wording, not by an id. If the
                // user renames that collection, the next request finds no match and starts a new
                // one.
                auto target = std::find_if(list.begin(), list.end(),
                                           [&](const ApiCollection& c) { return c.name == name; });
                if (target != list.end()) {
                    // A request keeps its own name; the sender's tag is not added here or to
                    // rules.
                    target->requests.push_back(value);
                } else {
                    ApiCollection shared;
                    shared.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                    shared.name = name;
                    shared.requests = {value};
                    shared.open = true;
                    list.push_back(std::move(shared));
                }
                api->setCollections(std::move(list));
            } else {
                // The rules list saves, broadcasts and records its own changes.
                std::vector<NetRule> rules = store.rules();
                // Imported rules go behind the existing ones, whose relative order stays as it
                // was.
                rules.insert(rules.end(), value.begin(), value.end());
                store.setRules(std::move(rules));
            }
        },
        share.item.value());
    return L10n::tr("Imported: ", "Импортировано: ") + share.item.title();
}

} // namespace ShareImport

} // namespace mirelto
