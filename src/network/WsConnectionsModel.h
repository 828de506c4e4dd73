#pragma once

#include "store/EventRecords.h"

#include <QAbstractListModel>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace mirelto {

class AppStore;
class FrameUpdate;

// The WebSocket connections of the devices in view, newest first, under a
// first row "All connections". It follows the store once per event-loop
// turn: new connections are inserted on top, changed counters change their
// rows, and only a removal or a scope change resets the list.
class WsConnectionsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The connection's id; empty for "All connections".
        IdRole = Qt::UserRole + 1,
        URLRole,
        DetailRole,
        StateRole,
    };

    using Sockets = std::function<const std::vector<WsConnection>&()>;
    using InView = std::function<bool(const QUuid&)>;

    explicit WsConnectionsModel(AppStore& store, QObject* parent = nullptr);
    WsConnectionsModel(Sockets sockets, InView inView, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Connections shown (the first row not counted).
    qsizetype visibleCount() const { return qsizetype(shown_.size()); }
    // The connection of a row; none for the first row.
    const WsConnection* connection(int row) const;
    // The row of a connection id, the first row for none.
    std::optional<int> rowOf(const std::optional<QString>& id) const;

    // Takes the store's connections as they are now.
    void refresh();
    // Asks for that once control returns to the event loop.
    void refreshLater();

    // The URL without any "wss://", then without any "ws://".
    static QString shownUrl(const QString& url);
    // A byte count as whole bytes, within what an integer holds.
    static qint64 wholeBytes(double bytes);
    // "state · frames · bytes", then " · code" when there is one.
    static QString detail(const WsConnection& connection);

private:
    Sockets sockets_;
    InView inView_;
    std::vector<WsConnection> shown_;
    FrameUpdate* later_;
};

} // namespace mirelto
