#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>

class QListView;
class QSplitter;
class QStackedWidget;

namespace mirelto {

class AppStore;
class ErrorDetail;
class ErrorsModel;
class FilterBar;
class KeptSelection;

// The errors page: the errors of the devices in view, filtered by text,
// beside the detail of the selected one. The selection is kept by the
// error's id, so it outlives filters that hide it and comes back with it.
class ErrorsView : public QWidget {
    Q_OBJECT
public:
    explicit ErrorsView(AppStore& store, QWidget* parent = nullptr);

    ErrorsModel* model() const { return model_; }
    QListView* list() const { return list_; }
    FilterBar* filterBar() const { return filter_; }
    ErrorDetail* detail() const { return detail_; }
    std::optional<QUuid> selection() const;
    // What stands where: no errors at all, no selection shown, the detail.
    bool showsEmptyNote() const;
    bool showsDetail() const;

    void select(const QUuid& id);

private:
    void refresh();

    AppStore& store_;
    ErrorsModel* model_;
    FilterBar* filter_;
    QStackedWidget* stack_;
    QSplitter* split_;
    QListView* list_;
    QStackedWidget* detailStack_;
    ErrorDetail* detail_;
    KeptSelection* selection_;
};

} // namespace mirelto
