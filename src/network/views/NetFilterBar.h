#pragma once

#include "network/NetFilter.h"

#include <QAbstractButton>
#include <QWidget>

class QMenu;

namespace mirelto {

class GlassIconMenu;
class GlassSearchField;
class SegmentedPills;

// The kind filter as a menu: the current kind's title on a glass plate.
class KindMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit KindMenuButton(QWidget* parent = nullptr);

    NetKind kind() const { return kind_; }
    void setKind(NetKind kind);
    QMenu* menu() const { return menu_; }
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void picked(NetKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NetKind kind_ = NetKind::all;
    QMenu* menu_;
};

// The filters in the network page's header: the search field, the kinds as
// pills (or as a menu where the pills do not fit) and the method and status
// menu. Of three arrangements it takes the first that fits its width.
class NetFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit NetFilterBar(QWidget* parent = nullptr);

    enum class Arrangement { widePills, narrowPills, kindMenu };

    const NetFilter& filter() const { return filter_; }
    // Shows a filter without reporting it as edited.
    void setFilter(const NetFilter& filter);

    Arrangement arrangement() const { return arrangement_; }
    // The arrangement a width gives.
    Arrangement arrangementFor(int width) const;

    GlassSearchField* searchField() const { return search_; }
    SegmentedPills* kindPills() const { return pills_; }
    KindMenuButton* kindMenu() const { return kindMenu_; }
    GlassIconMenu* filterMenu() const { return filterMenu_; }
    // Rebuilds the method and status menu for the current filter.
    void fillFilterMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void filterEdited(const NetFilter& filter);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void edit(const NetFilter& next);
    void showFilter();
    void arrange();

    NetFilter filter_;
    Arrangement arrangement_ = Arrangement::widePills;
    GlassSearchField* search_;
    SegmentedPills* pills_;
    KindMenuButton* kindMenu_;
    QMenu* menu_;
    GlassIconMenu* filterMenu_;
};

} // namespace mirelto
