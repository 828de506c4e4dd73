/*
 * Keeps one NetFilter and shows it in a search field, a choice of kind and a menu of methods and
 * statuses. Each control copies the held filter, changes one field and passes the copy to edit(),
 * which stores it, refreshes the controls and emits filterEdited. setFilter takes the same path
 * without the signal. The bar places its children itself: arrangementFor picks a form from the
 * width, and arrange() sets the geometry on a resize, or after a filter change while the kind is
 * shown as a menu.
 */
#include "network/views/NetFilterBar.h"

#include "localisation/L10n.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Glass.h"
#include "ui/views/GlassIconMenu.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/SegmentedPills.h"

#include <QActionGroup>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mirelto {

namespace {

constexpr int kSpacing = 8;
constexpr int kHeight = 30;
constexpr int kMenuSize = 30;

QFont kindFont()
{
    return Theme::systemFont(12);
}

std::vector<SegmentedPills::Item> kindItems()
{
    std::vector<SegmentedPills::Item> items;
    // The raw value identifies the pill and comes back in selectionChanged; the title is only what
    // the user reads.
    for (NetKind k : NetKinds::allCases)
        items.emplace_back(NetKinds::rawValue(k), NetKinds::title(k));
    return items;
}

} // namespace

// The button reports a choice through picked but does not change kind_ itself. Its owner answers
// with setKind, which brings the title and the check marks into line.
KindMenuButton::KindMenuButton(QWidget* parent) : QAbstractButton(parent), menu_(new QMenu(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setText(NetKinds::title(kind_));
    auto* group = new QActionGroup(menu_);
    for (NetKind k : NetKinds::allCases) {
        QAction* a = menu_->addAction(NetKinds::title(k));
        a->setCheckable(true);
        a->setChecked(k == kind_);
        a->setData(NetKinds::rawValue(k));
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, k] { Q_EMIT picked(k); });
    }
    connect(this, &QAbstractButton::clicked, this, &KindMenuButton::openMenu);
}

void KindMenuButton::setKind(NetKind kind)
{
    kind_ = kind;
    setText(NetKinds::title(kind));
    // setChecked does not emit triggered, so setting the kind from code never emits picked.
    for (QAction* a : menu_->actions())
        a->setChecked(a->data().toString() == NetKinds::rawValue(kind));
    updateGeometry();
    update();
}

void KindMenuButton::openMenu()
{
    // popup returns at once; the choice arrives later through the actions' triggered signals. The
    // menu opens two pixels below the button.
    menu_->popup(mapToGlobal(QPoint(0, height() + 2)));
}

QSize KindMenuButton::sizeHint() const
{
    const QFontMetricsF fm(kindFont());
    // The 20 is the margin of 10 on each side that paintEvent leaves around the title.
    return {int(std::ceil(fm.horizontalAdvance(text()))) + 20, kHeight};
}

void KindMenuButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Glass::control(p, QRectF(rect()), 10, false);
    p.setFont(kindFont());
    p.setPen(Theme::text());
    p.drawText(QRectF(rect()).adjusted(10, 0, -10, 0), Qt::AlignCenter | Qt::TextSingleLine,
               BidiText::shown(text(), p.layoutDirection()));
}

NetFilterBar::NetFilterBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    search_ = new GlassSearchField(L10n::tr("Filter by URL, status, GraphQL operation",
                                            "Фильтр по URL, статусу, операции GraphQL"),
                                   Symbols::name("magnifyingglass"), this);
    pills_ = new SegmentedPills(kindItems(), NetKinds::rawValue(filter_.kind), this);
    kindMenu_ = new KindMenuButton(this);
    menu_ = new QMenu(this);
    filterMenu_ = new GlassIconMenu(Symbols::name("line.3.horizontal.decrease"), kMenuSize, 10, Theme::text(), menu_,
                                    this);
    filterMenu_->setToolTip(L10n::tr("Method and status filters", "Фильтры метода и статуса"));
    filterMenu_->setAccessibleName(filterMenu_->toolTip());

    connect(search_, &GlassSearchField::textChanged, this, [this](const QString& text) {
        NetFilter next = filter_;
        next.query = text;
        edit(next);
    });
    connect(pills_, &SegmentedPills::selectionChanged, this, [this](const QVariant& value) {
        NetFilter next = filter_;
        // A value that names no known kind counts as all.
        next.kind = NetKinds::fromRaw(value.toString()).value_or(NetKind::all);
        edit(next);
    });
    connect(kindMenu_, &KindMenuButton::picked, this, [this](NetKind kind) {
        NetFilter next = filter_;
        next.kind = kind;
        edit(next);
    });
    // Rebuilding on every opening takes the check marks and the reset entry from the current
    // filter, so edit() and setFilter need not touch the menu.
    connect(menu_, &QMenu::aboutToShow, this, &NetFilterBar::fillFilterMenu);
    fillFilterMenu();
    // arrangement_ is still widePills here, so this does not lay anything out; the first layout
    // comes with the resize event.
    showFilter();
}

void NetFilterBar::fillFilterMenu()
{
    menu_->clear();
    QMenu* methods = menu_->addMenu(L10n::tr("Method", "Метод"));
    auto* methodGroup = new QActionGroup(methods);
    for (const QString& m : NetFilter::methods()) {
        QAction* a = methods->addAction(m == u"*" ? L10n::tr("Any method", "Любой метод") : m);
        a->setCheckable(true);
        a->setChecked(filter_.method == m);
        methodGroup->addAction(a);
        // Captured by value, because the action is triggered long after the loop variable is gone.
        connect(a, &QAction::triggered, this, [this, m] {
            NetFilter next = filter_;
            next.method = m;
            edit(next);
        });
    }
    QMenu* statuses = menu_->addMenu(L10n::tr("Status", "Статус"));
    auto* statusGroup = new QActionGroup(statuses);
    for (const StatusGroup& g : NetFilter::statuses()) {
        QAction* a = statuses->addAction(g.title);
        a->setCheckable(true);
        a->setChecked(filter_.statusFilter == g.tag);
        statusGroup->addAction(a);
        const QString tag = g.tag;
        connect(a, &QAction::triggered, this, [this, tag] {
            NetFilter next = filter_;
            next.statusFilter = tag;
            edit(next);
        });
    }
    if (filter_.active()) {
        menu_->addSeparator();
        QAction* reset = menu_->addAction(Symbols::icon(Symbols::name("line.3.horizontal.decrease.circle"), Theme::text()),
                                          L10n::tr("Reset filters", "Сбросить фильтры"));
        connect(reset, &QAction::triggered, this, [this] {
            // Only the two choices made in this menu go back to their defaults; the query and the
            // kind stay as they are.
            NetFilter next = filter_;
            next.method = QStringLiteral("*");
            next.statusFilter = QStringLiteral("all");
            edit(next);
        });
    }
}

void NetFilterBar::setFilter(const NetFilter& filter)
{
    filter_ = filter;
    showFilter();
}

void NetFilterBar::edit(const NetFilter& next)
{
    // Choosing the entry that is already checked still triggers its action; this keeps it from
    // being reported as a change.
    if (next == filter_)
        return;
    // Stored before the signal, so a slot that calls filter() already sees the new value.
    filter_ = next;
    showFilter();
    Q_EMIT filterEdited(filter_);
}

void NetFilterBar::showFilter()
{
    // While the user types, the field already holds the query and is left alone. The blockers here
    // and below keep a filter that is only being shown from coming back through edit().
    if (search_->text() != filter_.query) {
        const QSignalBlocker block(search_);
        search_->setText(filter_.query);
    }
    {
        const QSignalBlocker block(pills_);
        pills_->setSelection(NetKinds::rawValue(filter_.kind));
    }
    kindMenu_->setKind(filter_.kind);
    if (filter_.active()) {
        filterMenu_->setIcon(Symbols::name("line.3.horizontal.decrease.circle.fill"));
        filterMenu_->setTint(Glass::selectedIcon());
    } else {
        filterMenu_->setIcon(Symbols::name("line.3.horizontal.decrease"));
        filterMenu_->setTint(Theme::text());
    }
    // The kind button is as wide as its title, so a new kind moves the filter button beside it.
    // The pill forms do not depend on the chosen kind here.
    if (arrangement_ == Arrangement::kindMenu)
        arrange();
}

// Tests the widest form first. With pills 200 wide, widePills needs 300 + 8 + 200 + 8 + 30 = 546
// and narrowPills 386, so a width of 400 gives narrowPills and 385 gives kindMenu.
NetFilterBar::Arrangement NetFilterBar::arrangementFor(int width) const
{
    const int pills = pills_->sizeHint().width();
    if (width >= 300 + kSpacing + pills + kSpacing + kMenuSize)
        return Arrangement::widePills;
    if (width >= 140 + kSpacing + pills + kSpacing + kMenuSize)
        return Arrangement::narrowPills;
    return Arrangement::kindMenu;
}

QSize NetFilterBar::sizeHint() const
{
    return {300 + kSpacing + pills_->sizeHint().width() + kSpacing + kMenuSize, kHeight};
}

QSize NetFilterBar::minimumSizeHint() const
{
    // Measured with the kind menu, the narrowest form, so that a parent layout can shrink the bar
    // below the width the pills need.
    return {120 + kSpacing + kindMenu_->sizeHint().width() + kSpacing + kMenuSize, kHeight};
}

void NetFilterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void NetFilterBar::arrange()
{
    const int w = width();
    arrangement_ = arrangementFor(w);
    const int pills = pills_->sizeHint().width();
    const auto centred = [&](int height) { return (kHeight - height) / 2; };
    int searchWidth = 0;
    int x = 0;
    switch (arrangement_) {
    case Arrangement::widePills:
        searchWidth = 300;
        break;
    case Arrangement::narrowPills:
        // Takes what the other controls leave. With pills 200 wide, a bar of 400 gives 400 - 200 -
        // 16 - 30 = 154; just below the limit for widePills the field stops at 260. The lower
        // bound of 140 matches the one in arrangementFor, and both must change together.
        searchWidth = std::clamp(w - pills - 2 * kSpacing - kMenuSize, 140, 260);
        break;
    case Arrangement::kindMenu:
        // Below the minimum size hint the field stays at 120 and the row runs past the right edge.
        searchWidth = std::clamp(w - kindMenu_->sizeHint().width() - 2 * kSpacing - kMenuSize, 120, 260);
        break;
    }
    search_->setGeometry(x, centred(kHeight), searchWidth, kHeight);
    x += searchWidth + kSpacing;
    // The pills and the kind button share one place in the row, so exactly one of them is shown.
    const bool usePills = arrangement_ != Arrangement::kindMenu;
    pills_->setVisible(usePills);
    kindMenu_->setVisible(!usePills);
    if (usePills) {
        const QSize s = pills_->sizeHint();
        pills_->setGeometry(x, centred(s.height()), s.width(), s.height());
        x += s.width() + kSpacing;
    } else {
        const QSize s = kindMenu_->sizeHint();
        kindMenu_->setGeometry(x, 0, s.width(), kHeight);
        x += s.width() + kSpacing;
    }
    filterMenu_->setGeometry(x, 0, kMenuSize, kMenuSize);
}

} // namespace mirelto
