#pragma once

#include "panels/views/MeasuredList.h"

#include <QWidget>


class QCheckBox;
class QStackedWidget;

namespace mirelto {

class AppStore;
class FilterBar;
class LogRowDelegate;
class LogsModel;
class SegmentedPills;
class FrameUpdate;
class LiveList;

// The list of log lines, measured as they come into view; Ctrl+C copies
// the current line's message.
class LogListView : public MeasuredList {
    Q_OBJECT
public:
    using MeasuredList::MeasuredList;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The logs page: the lines of the devices in view, filtered by level,
// source and text, following the newest line, with the switch of the
// focused app's native log capture.
class LogsView : public QWidget {
    Q_OBJECT
public:
    explicit LogsView(AppStore& store, QWidget* parent = nullptr);

    LogsModel* model() const { return model_; }
    LogListView* list() const { return list_; }
    LogRowDelegate* delegate() const { return delegate_; }
    FilterBar* filterBar() const { return filter_; }
    SegmentedPills* levelPicker() const { return level_; }
    SegmentedPills* sourcePicker() const { return source_; }
    QCheckBox* nativeBox() const { return native_; }
    QCheckBox* followBox() const { return follow_; }
    // The note shown while no line passes the filters.
    bool showsEmptyNote() const;

    // The context menu of a row.
    QMenu* menuFor(const QModelIndex& index, QWidget* parent);
    void toggleExpanded(const QModelIndex& index);
    void copyLine(const QModelIndex& index) const;

private:
    void refreshNative();
    void nativeClicked(bool checked);
    void refreshEmpty();
    void followNewest();

    AppStore& store_;
    LogsModel* model_;
    FilterBar* filter_;
    SegmentedPills* level_;
    SegmentedPills* source_;
    QCheckBox* native_;
    QCheckBox* follow_;
    QStackedWidget* stack_;
    LogListView* list_;
    LogRowDelegate* delegate_;
    FrameUpdate* followLater_;
    LiveList* live_;
};

} // namespace mirelto
