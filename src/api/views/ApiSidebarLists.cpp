/*
 * Paints the sidebar's two lists and turns clicks and context menus into calls on the API client.
 * The delegates look each row up in the model by its number while painting, so no widget exists
 * per row. Clicks go through activate and right clicks through menuItems, whose items fillMenu
 * turns into a QMenu. Both lists share setUp, which fixes the uniform row height that layout and
 * repainting rely on. A timer in the collections list keeps the marks of running requests moving.
 */
#include "api/views/ApiSidebarLists.h"

#include "api/ApiClient.h"
#include "api/ApiHistoryModel.h"
#include "api/ApiSidebarModel.h"
#include "api/views/ApiHistoryRow.h"
#include "api/views/ApiRequestRow.h"
#include "api/views/ApiTextWell.h"
#include "localisation/L10n.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/RowMirror.h"
#include "ui/views/Spinner.h"
#include "ui/views/ThemeFollow.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

namespace mirelto {

namespace {

// paintRect takes both values off an item's rectangle, and the height hints add rowGap back. A 270
// by 31 item leaves 254 by 30 to paint in, starting 8 pixels from the left.
constexpr int listPad = 8;
constexpr int rowGap = 1;

// The part of an item's rectangle a row paints in: the list's side padding
// and the gap between rows left out.
QRectF paintRect(const QRect& item)
{
    return QRectF(item).adjusted(listPad, 0, -listPad, -rowGap);
}

// Settings common to both lists. Uniform sizes let the view measure one row instead of each of
// them, so the delegates must give every row the same height. Selection is off because the
// highlighted request comes from the client's selected id, not from the view. Mouse tracking and
// the hover attribute bring the repaints and the mouse-over state the delegates draw from.
void setUp(QListView& list)
{
    list.setUniformItemSizes(true);
    list.setSelectionMode(QAbstractItemView::NoSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.setFrameShape(QFrame::NoFrame);
    list.setMouseTracking(true);
    list.viewport()->setAttribute(Qt::WA_Hover, true);
    list.viewport()->setAutoFillBackground(false);
    list.setAutoFillBackground(false);
    list.setFocusPolicy(Qt::NoFocus);
    ThemeFollow::styleSheet(&list, [] {
        return QStringLiteral("QListView { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
}

// Positions are worked out left to right and then passed through `at`, which places them for the
// painter's direction. With the row starting at 8, the chevron takes 16 to 28 and the folder
// starts at 34. The count is measured before the name because the name gets what is left between
// the two.
void paintHeader(QPainter& p, const QRectF& rect, const ApiCollection& c)
{
    const auto at = [&](const QRectF& logical) { return RowMirror::place(logical, rect, p.layoutDirection()); };
    const bool rtl = p.layoutDirection() == Qt::RightToLeft;
    const double cy = rect.center().y();
    double x = rect.left() + 8;
    const double right = rect.right() - 8;
    // A closed collection's chevron points the way the row reads.
    GlassPaint::symbol(p, at(QRectF(x, cy - 6, 12, 12)),
                       c.open ? Symbols::name("chevron.down") : Symbols::name(rtl ? "chevron.left" : "chevron.right"),
                       9, Theme::secondaryText());
    x += 12 + 6;
    const double folder = GlassPaint::symbolPixels(12);
    GlassPaint::symbol(p, at(QRectF(x, cy - folder / 2, folder, folder)), Symbols::name("folder"), 12,
                       ApiTextWell::accentInk());
    x += folder + 6;

    const QFont countFont = Theme::monoFont(10);
    const QString count = QString::number(c.requests.size());
    const double cw = QFontMetricsF(countFont).horizontalAdvance(count);
    p.setFont(countFont);
    p.setPen(Theme::secondaryText());
    p.drawText(at(QRectF(right - cw, rect.top(), cw, rect.height())), Qt::AlignRight | Qt::AlignVCenter,
               BidiText::shown(count, p.layoutDirection()));

    const QFont nameFont = Theme::systemFont(12.5, QFont::DemiBold);
    // Leaves 16 pixels between name and count. In a very narrow row this can fall left of x, hence
    // the lower limit of zero on the width below.
    const double nameRight = right - cw - 6 - 4 - 6;
    const QRectF nameRect(x, rect.top(), std::max(0.0, nameRight - x), rect.height());
    p.setFont(nameFont);
    p.setPen(Theme::text());
    // Eliding in the middle keeps both the start and the end of a long name visible.
    const QString name = QFontMetricsF(nameFont).elidedText(
        ApiSidebarLogic::rowText(ApiSidebarLogic::collectionTitle(c.name)), Qt::ElideMiddle, nameRect.width());
    p.drawText(at(nameRect), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               BidiText::shown(name, p.layoutDirection()));
}

void paintAddRequest(QPainter& p, const QRectF& rect)
{
    const QFont font = Theme::systemFont(11.5);
    const double icon = GlassPaint::symbolPixels(11.5);
    const double x = rect.left() + 30;
    const QColor ink = Theme::secondaryText();
    const auto at = [&](const QRectF& logical) { return RowMirror::place(logical, rect, p.layoutDirection()); };
    GlassPaint::symbol(p, at(QRectF(x, rect.center().y() - icon / 2, icon, icon)), Symbols::name("plus"), 11.5,
                       ink);
    p.setFont(font);
    p.setPen(ink);
    // The text gets the width from 4 pixels after the icon to the row's right edge, never less
    // than zero.
    p.drawText(at(QRectF(x + icon + 4, rect.top(), std::max(0.0, rect.right() - x - icon - 4), rect.height())),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               BidiText::shown(L10n::tr("Add request", "Добавить запрос"), p.layoutDirection()));
}

class CollectionsDelegate : public QStyledItemDelegate {
public:
    CollectionsDelegate(ApiSidebarModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), ApiCollectionsList::rowHeight());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The lookup comes before save(), so a row the model no longer has can return without
        // leaving a saved painter state behind.
        const ApiSidebarModel::Row* row = model_.row(index.row());
        if (!row)
            return;
        QPainter& p = *painter;
        p.save();
        // The view's direction: a painter's own follows the application's.
        p.setLayoutDirection(option.direction);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF rect = paintRect(option.rect);
        switch (row->kind) {
        case ApiSidebarModel::Kind::draft:
        case ApiSidebarModel::Kind::request: {
            const ApiRequest* r = model_.request(index.row());
            // Leaves the switch, not the method, so that restore() below still runs.
            if (!r)
                break;
            ApiRequestRow::Look look;
            look.method = r->method;
            look.title = model_.title(index.row());
            // The draft stands outside the collections and is not indented; a saved request is,
            // under its header.
            look.draft = row->kind == ApiSidebarModel::Kind::draft;
            look.indent = !look.draft;
            look.selected = model_.client().selected() == r->id;
            look.hover = option.state & QStyle::State_MouseOver;
            look.mark = model_.mark(index.row());
            // The step is read at paint time. The list's timer merely asks for repaints, and each
            // one picks up the current phase.
            look.spinnerStep = Spinner::phase();
            ApiRequestRow::paint(p, rect, look);
            break;
        }
        case ApiSidebarModel::Kind::header:
            if (const ApiCollection* c = model_.collection(index.row()))
                paintHeader(p, rect, *c);
            break;
        case ApiSidebarModel::Kind::addRequest: paintAddRequest(p, rect); break;
        }
        p.restore();
    }

private:
    ApiSidebarModel& model_;
};

class HistoryDelegate : public QStyledItemDelegate {
public:
    HistoryDelegate(ApiHistoryModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height is cut to a whole number before the gap is added; paintRect takes the same
        // gap off again.
        return QSize(option.rect.width(), int(ApiHistoryRow::height()) + rowGap);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ApiHistoryEntry* e = model_.entry(index.row());
        if (!e)
            return;
        // The row sets its own direction and render hint, so the state is restored before the view
        // paints the next one.
        painter->save();
        painter->setLayoutDirection(option.direction);
        painter->setRenderHint(QPainter::Antialiasing);
        ApiHistoryRow::paint(*painter, paintRect(option.rect), *e, option.state & QStyle::State_MouseOver);
        painter->restore();
    }

private:
    ApiHistoryModel& model_;
};

void showMenu(QWidget* owner, const std::vector<ApiMenuItem>& items, const QPoint& globalPos)
{
    // Rows without a menu, such as "Add request", give an empty list, and no empty popup appears.
    if (items.empty())
        return;
    QMenu menu(owner);
    fillMenu(menu, items);
    // Blocks until the menu closes, which is why the menu can live on the stack; a chosen action
    // runs before it is destroyed.
    menu.exec(globalPos);
}

} // namespace

void fillMenu(QMenu& menu, const std::vector<ApiMenuItem>& items)
{
    for (const ApiMenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QString title = item.title;
        // Qt reads a single "&" as a shortcut mark: "R&D" has to be passed as "R&&D" to show as
        // "R&D".
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QIcon icon;
        if (!item.icon.isEmpty())
            icon = item.destructive ? Symbols::icon(item.icon, Theme::red()) : ApplicationTheme::menuIcon(item.icon);
        // An item without an action becomes a submenu even when it has no children, so the
        // connection below is never made with an empty action. Submenus are filled by the same
        // function, to any depth.
        if (!item.submenu.empty() || !item.action) {
            QMenu* sub = menu.addMenu(icon, title);
            fillMenu(*sub, item.submenu);
            sub->setEnabled(item.enabled);
            continue;
        }
        QAction* a = menu.addAction(icon, title);
        a->setEnabled(item.enabled);
        // The action is copied into the connection, so `items` may go away while the menu is open.
        // With the menu as context, the connection ends with it.
        QObject::connect(a, &QAction::triggered, &menu, [action = item.action] { action(); });
    }
}

// MARK: Collections

ApiCollectionsList::ApiCollectionsList(ApiSidebarModel& model, ApiShareAction share, QWidget* parent)
    : QListView(parent), model_(model), share_(std::move(share)), spinner_(new QTimer(this))
{
    setModel(&model_);
    setItemDelegate(new CollectionsDelegate(model_, this));
    setUp(*this);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { activate(index.row()); });
    spinner_->setInterval(Spinner::interval);
    connect(spinner_, &QTimer::timeout, this, &ApiCollectionsList::turnSpinners);
    // Runs the timer just while something is being sent, so an idle list causes no repaints. The
    // isActive check matters because start() on a running timer begins its interval again, and a
    // burst of changes could hold back the next tick.
    auto follow = [this] {
        if (model_.client().sending().isEmpty())
            spinner_->stop();
        else if (!spinner_->isActive())
            spinner_->start();
    };
    connect(&model_.client(), &ApiClient::sendingChanged, this, follow);
    // Covers requests already being sent when the list is created, for which no change signal will
    // come.
    follow();
}

int ApiCollectionsList::rowHeight()
{
    return int(ApiRequestRow::height) + rowGap;
}

// Repaints the sending rows that are in view. It starts at the row under the viewport's top left
// corner and stops at the first one below the bottom edge, so the cost depends on the visible rows
// and not on the model's size. An empty list has no first row and returns at once.
void ApiCollectionsList::turnSpinners()
{
    const QRect view = viewport()->rect();
    const QModelIndex first = indexAt(view.topLeft());
    if (!first.isValid())
        return;
    for (int row = first.row(); row < model_.rowCount(); ++row) {
        const QRect r = visualRect(model_.index(row));
        if (r.top() > view.bottom())
            break;
        if (model_.mark(row) == ApiSidebarLogic::Mark::sending)
            viewport()->update(r);
    }
}

// Also callable with a row number from outside the view; a row the model does not know does
// nothing.
void ApiCollectionsList::activate(int row)
{
    const ApiSidebarModel::Row* r = model_.row(row);
    if (!r)
        return;
    ApiClient& client = model_.client();
    switch (r->kind) {
    case ApiSidebarModel::Kind::draft:
    case ApiSidebarModel::Kind::request:
        // Selects only when the model still finds a request behind the row.
        if (model_.request(row))
            client.setSelected(model_.id(row));
        break;
    case ApiSidebarModel::Kind::header: client.toggleCollection(model_.id(row)); break;
    case ApiSidebarModel::Kind::addRequest: client.newRequest(model_.id(row)); break;
    }
}

// The rename callbacks keep the item's id, not its row or pointer, because rows can move and items
// can go while the menu is open. They look the item up again when chosen and emit nothing if it is
// gone. ApiSidebar connects the signal to startRename.
std::vector<ApiMenuItem> ApiCollectionsList::menuItems(int row)
{
    const ApiSidebarModel::Row* r = model_.row(row);
    if (!r)
        return {};
    ApiClient& client = model_.client();
    const QString id = model_.id(row);
    switch (r->kind) {
    case ApiSidebarModel::Kind::draft:
    case ApiSidebarModel::Kind::request: {
        const bool draft = r->kind == ApiSidebarModel::Kind::draft;
        return ApiSidebarMenus::request(client, share_, id, draft, [this, &client, id, draft] {
            if (const ApiRequest* req = client.findRequest(id))
                Q_EMIT renameRequested(id, ApiSidebarLogic::renameText(*req, draft), false);
        });
    }
    case ApiSidebarModel::Kind::header:
        return ApiSidebarMenus::collection(client, share_, id, [this, &client, id] {
            for (const ApiCollection& c : client.collections()) {
                if (c.id == id)
                    return Q_EMIT renameRequested(id, c.name, true);
            }
        });
    case ApiSidebarModel::Kind::addRequest: return {};
    }
    return {};
}

void ApiCollectionsList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                     const QList<int>& roles)
{
    // QListView lays out every row again on any change of data; rows of one
    // height keep their places, so repainting the changed ones is enough
    // (with 100,000 rows the layout took most of a frame).
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void ApiCollectionsList::contextMenuEvent(QContextMenuEvent* event)
{
    // The position is in viewport coordinates, as indexAt expects. Below the last row the index is
    // invalid and no menu opens.
    const QModelIndex at = indexAt(event->pos());
    if (at.isValid())
        showMenu(this, menuItems(at.row()), event->globalPos());
}

// MARK: History

ApiHistoryList::ApiHistoryList(ApiHistoryModel& model, QWidget* parent) : QListView(parent), model_(model)
{
    setModel(&model_);
    setItemDelegate(new HistoryDelegate(model_, this));
    setUp(*this);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { activate(index.row()); });
}

void ApiHistoryList::activate(int row)
{
    // Passes on the entry's id rather than its row, so the client finds the same entry whatever
    // the filter shows.
    if (const ApiHistoryEntry* e = model_.entry(row))
        ApiSidebarMenus::reopen(model_.client(), e->id);
}

// An unknown row gives an empty list, which showMenu treats as no menu.
std::vector<ApiMenuItem> ApiHistoryList::menuItems(int row)
{
    const ApiHistoryEntry* e = model_.entry(row);
    return e ? ApiSidebarMenus::history(model_.client(), e->id) : std::vector<ApiMenuItem>{};
}

void ApiHistoryList::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex at = indexAt(event->pos());
    if (at.isValid())
        showMenu(this, menuItems(at.row()), event->globalPos());
}

} // namespace mirelto
