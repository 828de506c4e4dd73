#pragma once

#include <QColor>
#include <QUuid>
#include <QWidget>

#include <optional>

class QListView;
class QMenu;
class QSplitter;
class QStackedWidget;

namespace mirelto {

class AppStore;
class FilterBar;
class KeptSelection;
class SegmentedPills;
class WsConnectionsModel;
class WsFrameDetail;
class WsFramesModel;

// The WebSocket page: the connections the apps in view reported, their
// frames filtered by connection, direction and text, and the detail of the
// selected frame. It only reads the store; its one action is a copy.
class WebSocketView : public QWidget {
    Q_OBJECT
public:
    explicit WebSocketView(AppStore& store, QWidget* parent = nullptr);

    // The colour of a connection state: open green, error red, connecting
    // orange, anything else gray.
    static QColor stateColor(const QString& state);

    WsConnectionsModel* connections() const { return connections_; }
    WsFramesModel* frames() const { return frames_; }
    FilterBar* filterBar() const { return filter_; }
    SegmentedPills* directionPicker() const { return direction_; }
    QListView* connectionList() const { return connectionList_; }
    QListView* frameList() const { return frameList_; }
    WsFrameDetail* detail() const { return detail_; }

    std::optional<QString> socket() const;
    void setSocket(const std::optional<QString>& socket);
    void setDirection(const QString& direction);
    void setQuery(const QString& query);
    std::optional<QUuid> selection() const;
    void select(const QUuid& id);

    // What stands where: the empty state, the split without a frame shown,
    // the detail of a frame.
    bool showsEmptyState() const;
    bool showsDetail() const;
    // Copies a frame's data, as its menu and the detail's button do.
    static void copyFrame(const QString& data);
    // The menu of a frame row: "Copy".
    QMenu* menuFor(int row, QWidget* parent);

private:
    void refresh();
    void syncConnectionSelection();

    AppStore& store_;
    WsConnectionsModel* connections_;
    WsFramesModel* frames_;
    FilterBar* filter_;
    SegmentedPills* direction_;
    QStackedWidget* stack_;
    QSplitter* split_;
    QListView* connectionList_;
    QListView* frameList_;
    QStackedWidget* detailStack_;
    WsFrameDetail* detail_;
    KeptSelection* selection_;
    bool syncing_ = false;
};

} // namespace mirelto
