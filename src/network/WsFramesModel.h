#pragma once

#include "panels/FeedFilterModel.h"
#include "store/EventRecords.h"

#include <QString>

#include <optional>

namespace mirelto {

class AppStore;

// The WebSocket frames of the devices in view, oldest first, narrowed in this
// order by connection, direction and text; the text test, the dearest, runs
// last. Appends, drops and resets of the store's list are taken per batch.
class WsFramesModel : public CappedListFilter<WsFrame> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        OutgoingRole,
        BinaryRole,
        DateRole,
        SizeRole,
        // The start of the data that a row of two lines can show.
        PreviewRole,
        // Whether the data goes on beyond its preview.
        PreviewCutRole,
    };

    // "all", "out" or "in"; any other value keeps what "in" keeps.
    static inline const QString all = QStringLiteral("all");
    static inline const QString out = QStringLiteral("out");
    static inline const QString in = QStringLiteral("in");
    static constexpr int previewLines = 2;
    static constexpr qsizetype previewChars = 600;

    explicit WsFramesModel(AppStore& store, QObject* parent = nullptr);
    WsFramesModel(const CappedList<WsFrame>& frames, InView inView, QObject* parent = nullptr);

    // The chosen connection's id; none for all connections.
    std::optional<QString> socket() const { return socket_; }
    void setSocket(const std::optional<QString>& socket);
    QString direction() const { return direction_; }
    void setDirection(const QString& direction);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Whether a frame's data holds the query, compared case-insensitively in
    // place: a frame of megabytes is never copied to be compared.
    static bool dataMatches(const QString& data, const QString& query);
    // The start of a frame's data shown in its row.
    static QString preview(const QString& data, bool* cut = nullptr);

protected:
    bool accepts(qsizetype row) const override;

private:
    std::optional<QString> socket_;
    QString direction_ = all;
};

} // namespace mirelto
