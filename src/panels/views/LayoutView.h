#pragma once

#include <QListView>
#include <QWidget>

class QCheckBox;
class QStackedWidget;

namespace mirelto {

class AppStore;
class EmptyState;
class FilterBar;
class LayoutPage;
class NodeDetail;
class StyledButton;
class ThemedLabel;
class TurnCoalescer;
class Wireframe;

// The tree pane: rows drawn by a delegate, hover following the pointer,
// the chevron toggling and the rest of the row selecting.
class LayoutTreeList : public QListView {
    Q_OBJECT
public:
    explicit LayoutTreeList(LayoutPage& page, QWidget* parent = nullptr);

    static constexpr int chevronWidth = 14;
    static int indent(int depth) { return depth * 12 + 6; }
    // Whether a point of the viewport lies on the row's chevron.
    bool onChevron(const QModelIndex& index, QPoint point) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    LayoutPage& page_;
    QPersistentModelIndex pressed_;
};

// The layout tool page: the app's component tree beside its wireframe and
// the selected node's details.
class LayoutView : public QWidget {
    Q_OBJECT
public:
    explicit LayoutView(AppStore& store, QWidget* parent = nullptr);
    ~LayoutView() override;

    LayoutPage* page() const { return page_; }
    FilterBar* filterBar() const { return filter_; }
    QCheckBox* hostsOnlyBox() const { return hostsOnly_; }
    ThemedLabel* countLabel() const { return count_; }
    StyledButton* refreshButton() const { return refresh_; }
    // The empty state shown, or none while the panes are shown.
    EmptyState* emptyState() const;
    LayoutTreeList* treeList() const { return list_; }
    Wireframe* wireframe() const { return wireframe_; }
    NodeDetail* detail() const { return detail_; }
    bool showsDetail() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();

    LayoutPage* page_;
    TurnCoalescer* redraw_;
    FilterBar* filter_;
    QCheckBox* hostsOnly_;
    ThemedLabel* count_;
    StyledButton* refresh_;
    QStackedWidget* stack_;
    QWidget* empty_ = nullptr;
    QWidget* panes_;
    LayoutTreeList* list_;
    QWidget* wireframePane_;
    Wireframe* wireframe_;
    QStackedWidget* detailStack_;
    NodeDetail* detail_;
    // What the empty state was made for, so it is made again only on change.
    QString emptyKey_;
};

} // namespace mirelto
