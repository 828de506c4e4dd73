#pragma once

#include "store/EventRecords.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QListView;
class QSplitter;
class QStackedWidget;

namespace mirelto {

class AnalyticsModel;
class AppStore;
class FilterBar;
class JSONTreeView;
class KeptSelection;
class Pill;
class ThemedLabel;

// The selected event: its name, provider and kind, time and parameters.
class AnalyticsDetail : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsDetail(QWidget* parent = nullptr);
    void setEvent(const AnalyticsEvent& event, int providerIndex);
    void setProviderIndex(int providerIndex);
    const AnalyticsEvent& event() const { return event_; }
    JSONTreeView* tree() const { return tree_; }
    bool showsNoParams() const;

private:
    AnalyticsEvent event_;
    ThemedLabel* name_;
    Pill* provider_;
    Pill* kind_;
    ThemedLabel* time_;
    QStackedWidget* params_;
    JSONTreeView* tree_;
};

// The analytics page: the events of the devices in view by provider and
// text, with the detail of the selected one.
class AnalyticsView : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsView(AppStore& store, QWidget* parent = nullptr);

    AnalyticsModel* model() const { return model_; }
    QListView* list() const { return list_; }
    FilterBar* filterBar() const { return filter_; }
    QComboBox* providerPicker() const { return providers_; }
    QLabel* countLabel() const { return count_; }
    AnalyticsDetail* detail() const { return detail_; }
    KeptSelection* selection() const { return selection_; }
    bool showsEmptyState() const;
    bool showsDetail() const;

    // "Copy params" of a row.
    void copyParams(const QModelIndex& index) const;
    QMenu* menuFor(const QModelIndex& index, QWidget* parent);

private:
    void refillProviders();
    void refresh();

    AppStore& store_;
    AnalyticsModel* model_;
    FilterBar* filter_;
    QComboBox* providers_;
    QLabel* count_;
    QStackedWidget* stack_;
    QSplitter* split_;
    QListView* list_;
    QStackedWidget* detailStack_;
    AnalyticsDetail* detail_;
    KeptSelection* selection_;
};

} // namespace mirelto
