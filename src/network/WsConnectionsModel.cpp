/*
 * Keeps a flat list of connections for a view: row 0 stands for all of them, and row n holds
 * shown_[n - 1]. Store signals go through refreshLater(), which leaves the work to later_; that
 * then calls refresh(). There the store's list is filtered, turned round and compared with shown_,
 * so that the view is told of the smallest change that fits. The lookups and data() read shown_
 * alone, so they answer as of the last refresh() and not as of the store's present state.
 */
#include "network/WsConnectionsModel.h"

#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "ui/FrameClock.h"
#include "ui/Pretty.h"

namespace mirelto {

WsConnectionsModel::WsConnectionsModel(AppStore& store, QObject* parent)
    : WsConnectionsModel([&store]() -> const std::vector<WsConnection>& { return store.sockets(); },
                         [&store](const QUuid& device) { return store.matches(device); }, parent)
{
    // The constructor delegated to has already run refresh(), so the rows are filled before the
    // first of these signals can arrive.
    connect(&store, &AppStore::socketsChanged, this, &WsConnectionsModel::refreshLater);
    connect(&store, &AppStore::devicesChanged, this, &WsConnectionsModel::refreshLater);
    connect(&store, &AppStore::selectedDeviceChanged, this, &WsConnectionsModel::refreshLater);
    connect(&store, &AppStore::scopeChanged, this, &WsConnectionsModel::refreshLater);
}

WsConnectionsModel::WsConnectionsModel(Sockets sockets, InView inView, QObject* parent)
    : QAbstractListModel(parent), sockets_(std::move(sockets)), inView_(std::move(inView)),
      later_(new FrameUpdate([this] { refresh(); }, this))
{
    refresh();
}

int WsConnectionsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shown_.size()) + 1;
}

const WsConnection* WsConnectionsModel::connection(int row) const
{
    // Row 1 is shown_[0], so with three connections rows 1 to 3 are valid. The pointer returned
    // points into shown_ and must not be kept across a refresh(), which may move or replace the
    // elements.
    if (row < 1 || row > int(shown_.size()))
        return nullptr;
    return &shown_[size_t(row - 1)];
}

std::optional<int> WsConnectionsModel::rowOf(const std::optional<QString>& id) const
{
    if (!id)
        return 0;
    for (size_t i = 0; i < shown_.size(); ++i) {
        if (shown_[i].id == *id)
            return int(i) + 1;
    }
    // An id that is not shown gives no row, which callers can tell from 0, the answer when no id
    // was asked for.
    return std::nullopt;
}

void WsConnectionsModel::refreshLater()
{
    later_->request();
}

void WsConnectionsModel::refresh()
{
    later_->cancel();
    std::vector<WsConnection> now;
    const std::vector<WsConnection>& all = sockets_();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (inView_(it->device))
            now.push_back(*it);
    }
    // Connections only ever join at the top while none goes: keep the rows
    // below, so the list neither jumps nor loses its selection.
    const size_t added = now.size() >= shown_.size() ? now.size() - shown_.size() : 0;
    bool kept = now.size() >= shown_.size();
    // With C, B, A shown and D, C, B, A now, added is 1 and now[1] to now[3] match, so one row is
    // inserted. With D, C, B now, added is 0 and D differs from C, so the list is reset.
    for (size_t i = 0; kept && i < shown_.size(); ++i)
        kept = now[added + i].id == shown_[i].id;
    if (!kept) {
        beginResetModel();
        shown_ = std::move(now);
        endResetModel();
        return;
    }
    if (added > 0) {
        // Row 0 stays put, so new rows start at 1. After the insert, now and shown_ have the same
        // length and order, which the loop below relies on to compare them by one index.
        beginInsertRows({}, 1, int(added));
        shown_.insert(shown_.begin(), now.begin(), now.begin() + qsizetype(added));
        endInsertRows();
    }
    int first = -1;
    int last = -1;
    for (size_t i = added; i < now.size(); ++i) {
        if (now[i] == shown_[i])
            continue;
        shown_[i] = std::move(now[i]);
        if (first < 0)
            first = int(i) + 1;
        last = int(i) + 1;
    }
    // One signal spans the first to the last changed row: changes in rows 2 and 5 report 2 to 5,
    // unchanged rows between included.
    if (first >= 0)
        Q_EMIT dataChanged(index(first), index(last));
}

qint64 WsConnectionsModel::wholeBytes(double bytes)
{
    // A peer's count may be anything a double holds.
    if (!(bytes > 0))
        return 0;
    // Converting a double outside the range of qint64 is undefined, so larger values stop at
    // 9.0e18, just under its maximum of about 9.22e18. NaN fails the test above and gives 0, as
    // negatives do.
    return bytes >= 9.0e18 ? qint64(9.0e18) : qint64(bytes);
}

QString WsConnectionsModel::shownUrl(const QString& url)
{
    QString shown = url;
    shown.remove(QStringLiteral("wss://"));
    shown.remove(QStringLiteral("ws://"));
    return shown;
}

QString WsConnectionsModel::detail(const WsConnection& c)
{
    static const QString dot = QStringLiteral(" · ");
    QString text = c.state + dot + QString::number(c.frames) + dot + Pretty::bytes(wholeBytes(c.bytes));
    if (c.code)
        text += dot + QString::number(*c.code);
    return text;
}

QVariant WsConnectionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WsConnection* c = connection(index.row());
    // The row is already known to be within rowCount(), so only row 0 gets here.
    if (!c) {
        if (role == Qt::DisplayRole || role == URLRole)
            return L10n::tr("All connections", "Все соединения");
        if (role == IdRole)
            return QString();
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case URLRole:
        return shownUrl(c->url);
    case IdRole:
        return c->id;
    case DetailRole:
        return detail(*c);
    case StateRole:
        return c->state;
    default:
        return {};
    }
}

} // namespace mirelto
