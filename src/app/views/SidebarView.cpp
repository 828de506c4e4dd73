/*
 * Builds the sidebar column and keeps it in step with the router, the store and the remembered
 * width. Two lists share one SidebarModel, and each hides the rows that the other shows: splitRows
 * finds the border between them, and fitDevices sizes the lower list. A click or a key in either
 * list activates the model's row, and a page that comes back goes to the router, whose signal then
 * marks the page in the model. The footer follows the store's server signals, and the grip on the
 * right edge resizes the whole view.
 */
#include "app/views/SidebarView.h"

#include "app/PageRouter.h"
#include "app/SidebarModel.h"
#include "app/views/ModePicker.h"
#include "app/views/SettingsButton.h"
#include "app/views/SidebarDelegate.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "store/AppStore.h"
#include "ui/Theme.h"
#include "ui/views/AppIconView.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/ElidedLabel.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/StatusDot.h"
#include "ui/views/ThemeFollow.h"
#include "ui/views/ThemedLabel.h"
#include "updater/Updater.h"
#include "updater/views/UpdateStatusViews.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <cmath>

namespace mirelto {

namespace {


// The sidebar's right edge: dragging it sets the width, a double click goes
// back to the first width. A faint line shows it under the pointer.
class WidthGrip : public QWidget {
public:
    explicit WidthGrip(SidebarView* sidebar) : QWidget(sidebar), sidebar_(sidebar)
    {
        // Hover events are what event() repaints on, to show and hide the line.
        setCursor(Qt::SplitHCursor);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(L10n::tr("Sidebar width", "Ширина боковой панели"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // Global coordinates, because the grip moves along with the edge it drags and a local x
        // would shift under the pointer. Pressed at 500 with a width of 240, a move to 530 asks
        // for 270.
        from_ = event->globalPosition().x();
        start_ = sidebar_->width();
        dragging_ = true;
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Not remembered during the drag, so Defaults is written once, on release, and not at each
        // step.
        if (dragging_)
            sidebar_->setSidebarWidth(start_ + int(std::lround(event->globalPosition().x() - from_)), false);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!dragging_ || event->button() != Qt::LeftButton)
            return QWidget::mouseReleaseEvent(event);
        dragging_ = false;
        // Reads the width back from the sidebar, since it may have been clamped and differ from
        // where the pointer is.
        sidebar_->setSidebarWidth(sidebar_->width(), true);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Qt sends this in place of the second press, so dragging_ stays false and the release
        // that follows does not start from an old position.
        if (event->button() == Qt::LeftButton)
            sidebar_->setSidebarWidth(SidebarView::defaultWidth, true);
    }
    void paintEvent(QPaintEvent*) override
    {
        // A fast drag can leave the grip behind the pointer, so dragging alone also keeps the line
        // visible.
        if (!underMouse() && !dragging_)
            return;
        QPainter p(this);
        p.fillRect(QRectF(width() - 2, 8, 1, height() - 16), GlassPaint::alpha(Theme::fg(), 0.22));
    }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }

private:
    SidebarView* sidebar_;
    double from_ = 0;
    int start_ = 0;
    bool dragging_ = false;
};

constexpr int gripWidth = 6;

// A sidebar list the keyboard reaches: Tab brings the focus to the open
// page's row, the arrows move it over the rows a click would act on, and
// Return or Space acts as the click. A click does not take the focus.
class SidebarList : public QListView {
public:
    SidebarList(std::function<void(const QModelIndex&)> act, QWidget* parent)
        : QListView(parent), act_(std::move(act))
    {
        // Tab alone gives focus, which leaves the keyboard where it was after a click.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        // A current row that is still usable is kept. Otherwise the search takes the first usable
        // row marked as selected, or failing that the first usable row, and it ends as soon as a
        // selected one turns up. This runs before the base class, which picks a current index
        // itself when there is none.
        if (!usable(currentIndex())) {
            QModelIndex first;
            QModelIndex chosen;
            for (int row = 0; row < model()->rowCount() && !chosen.isValid(); ++row) {
                const QModelIndex index = model()->index(row, 0);
                if (!usable(index))
                    continue;
                if (!first.isValid())
                    first = index;
                if (index.data(SidebarModel::SelectedRole).toBool())
                    chosen = index;
            }
            setCurrentIndex(chosen.isValid() ? chosen : first);
        }
        QListView::focusInEvent(event);
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const int count = model()->rowCount();
        // With no current row this is -1, so Down starts its scan at row 0, while Up starts at -2
        // and finds nothing.
        const int from = currentIndex().isValid() ? currentIndex().row() : -1;
        // Walks from `start` in steps of 1 or -1 to the nearest usable row and gives an invalid
        // index past either end. From row 1 with a caption in row 2, Down tries 2, skips it and
        // lands on 3.
        const auto scan = [&](int start, int step) {
            for (int row = start; row >= 0 && row < count; row += step) {
                const QModelIndex index = model()->index(row, 0);
                if (usable(index))
                    return index;
            }
            return QModelIndex();
        };
        QModelIndex to;
        switch (action) {
        case MoveUp:
        case MovePrevious:
            to = scan(from - 1, -1);
            break;
        case MoveDown:
        case MoveNext:
            to = scan(from + 1, 1);
            break;
        case MoveHome:
        // Page keys go to the ends, like Home and End.
        case MovePageUp:
            to = scan(0, 1);
            break;
        case MoveEnd:
        case MovePageDown:
            to = scan(count - 1, -1);
            break;
        default:
            return QListView::moveCursor(action, modifiers);
        }
        // At either end the focus stays on its row; there is no wrapping round.
        return to.isValid() ? to : currentIndex();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Select:
            // Returns without calling the base class, so the key is not handled a second time
            // there. With a modifier held, the key goes to the base class.
            if (usable(currentIndex()) && event->modifiers() == Qt::NoModifier) {
                act_(currentIndex());
                return;
            }
            break;
        default:
            break;
        }
        QListView::keyPressEvent(event);
    }

private:
    // The hidden test is what keeps each list to its own part of the shared model. The selectable
    // flag leaves out rows the model does not offer for a click.
    bool usable(const QModelIndex& index) const
    {
        return index.isValid() && !isRowHidden(index.row()) && (index.flags() & Qt::ItemIsSelectable);
    }

    std::function<void(const QModelIndex&)> act_;
};

} // namespace

QString SidebarView::version()
{
    // Worked out on the first call and kept, so the application version has to be set before then.
    static const QString text = [] {
        const QString v = QCoreApplication::applicationVersion();
        return v.isEmpty() ? QStringLiteral("0.4") : v;
    }();
    return text;
}

SidebarView::SidebarView(AppStore& store, PageRouter& router, QWidget* parent)
    : QWidget(parent), store_(store), router_(router), model_(new SidebarModel(store, this))
{
    const auto stored = Defaults::standard().number(QString::fromLatin1(widthKey));
    // A missing, infinite or NaN width falls back to the default. Clamping happens on doubles,
    // before the cast, because converting a huge double to int is undefined.
    const double remembered = stored && std::isfinite(*stored) ? *stored : defaultWidth;
    setFixedWidth(int(std::clamp(remembered, double(defaultWidth), double(maxWidth))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Brand. The window keeps its decorations, so the brand needs no room
    // for a title bar above it.
    auto* brand = new QHBoxLayout;
    brand->setContentsMargins(18, 18, 18, 12);
    brand->setSpacing(10);
    brand->addWidget(new AppIconView(30, false, this), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(new ThemedLabel(QStringLiteral("MirelTo"), ThemedLabel::primary(),
                                     [] { return Theme::systemFont(14.5, QFont::DemiBold); }, this));
    names->addWidget(new ThemedLabel(QStringLiteral("v") + version(), ThemedLabel::secondary(),
                                     [] { return Theme::monoFont(10); }, this));
    brand->addLayout(names);
    brand->addStretch(1);
    column->addLayout(brand);

    picker_ = new ModePicker(router_, this);
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(14, 0, 14, 4);
    pickerRow->addWidget(picker_);
    column->addLayout(pickerRow);

    // The devices stay in view below the tools, which scroll: a window too
    // short for every tool still shows that an app connected.
    const auto act = [this](const QModelIndex& index) {
        if (const auto page = model_->activate(index.row()))
            router_.setPage(*page);
    };
    const auto makeList = [this, act] {
        auto* list = new SidebarList(act, this);
        list->setModel(model_);
        list->setItemDelegate(new SidebarDelegate(list));
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tools and devices outrun a small window; the bar says there is more.
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        ThemeFollow::styleSheet(list->verticalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(); });
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Qt's own selection is off because the delegate draws the chosen row from SelectedRole.
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setMouseTracking(true);
        list->setAttribute(Qt::WA_Hover);
        // Row heights differ by kind, so the list has to ask for each one.
        list->setUniformItemSizes(false);
        list->viewport()->setAutoFillBackground(false);
        list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
        connect(list, &QListView::clicked, this, act);
        return list;
    };
    list_ = makeList();
    auto* listRow = new QHBoxLayout;
    listRow->setContentsMargins(10, 0, 10, 0);
    listRow->addWidget(list_);
    // The tools take up the spare height; the devices list below has a fixed height set by
    // fitDevices.
    column->addLayout(listRow, 1);
    devices_ = makeList();
    auto* devicesRow = new QHBoxLayout;
    devicesRow->setContentsMargins(10, 0, 10, 10);
    devicesRow->addWidget(devices_);
    column->addLayout(devicesRow);
    // Connected after both lists took the model, so on a reset their own handlers run first.
    // QListView forgets its hidden rows there, and splitRows then hides them again.
    connect(model_, &QAbstractItemModel::modelReset, this, &SidebarView::splitRows);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &SidebarView::splitRows);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &SidebarView::splitRows);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &SidebarView::splitRows);
    // A device's second line comes and goes with its details.
    connect(model_, &QAbstractItemModel::dataChanged, this, &SidebarView::fitDevices);
    splitRows();

    // The signal reports later changes, so the page open now has to be passed on by hand.
    model_->setPage(router_.page());
    connect(&router_, &PageRouter::pageChanged, this, [this] { model_->setPage(router_.page()); });

    auto* chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(0, 0, 0, 8);
    chipRow->addWidget(new UpdateChip(Updater::shared(), this));
    column->addLayout(chipRow);

    auto* divider = new QHBoxLayout;
    divider->setContentsMargins(12, 0, 12, 0);
    divider->addWidget(new GlassDivider(this));
    column->addLayout(divider);

    footer_ = new QHBoxLayout;
    // The settings glyph is narrower than its button, so the right margin
    // can be smaller; the room goes to a five-digit port on one line.
    footer_->setContentsMargins(12, 11, 10, 11);
    footer_->setSpacing(6);
    dot_ = new StatusDot(Theme::red(), this);
    footer_->addWidget(dot_, 0, Qt::AlignVCenter);
    status_ = new ElidedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(11); }, this);
    footer_->addWidget(status_, 1);
    footer_->addWidget(new SettingsButton(this), 0, Qt::AlignVCenter);
    column->addLayout(footer_);

    // Not part of the column's layout: it lies over the right edge, raised above the lists, and
    // resizeEvent places it.
    grip_ = new WidthGrip(this);
    grip_->raise();

    connect(&store_, &AppStore::serverOKChanged, this, &SidebarView::updateStatus);
    connect(&store_, &AppStore::serverErrorChanged, this, &SidebarView::updateStatus);
    updateStatus();
}

// Every width change made by the grip comes through here, and the clamped value is the one stored,
// not the one asked for.
void SidebarView::setSidebarWidth(int pixels, bool remember)
{
    const int w = std::clamp(pixels, int(defaultWidth), int(maxWidth));
    setFixedWidth(w);
    if (remember)
        Defaults::standard().setNumber(QString::fromLatin1(widthKey), w);
}

void SidebarView::splitRows()
{
    // The devices' caption and the rows after it: devices, or the note
    // that there are none.
    const std::vector<SidebarItem>& items = model_->items();
    const int count = int(items.size());
    // Walks up from the end past devices and the empty note, then expects their caption just
    // above. For tool, tool, section, device, device it goes from 5 to 3, finds the section in row
    // 2 and sets devicesFrom_ to 2. With no such rows or no caption it becomes the row count,
    // which leaves the whole model to the upper list.
    int first = count;
    while (first > 0
           && (items[size_t(first - 1)].kind == SidebarItem::Kind::device
               || items[size_t(first - 1)].kind == SidebarItem::Kind::empty))
        --first;
    devicesFrom_ = first > 0 && first < count && items[size_t(first - 1)].kind == SidebarItem::Kind::section
        ? first - 1
        : count;
    // Each row is hidden in exactly one of the lists. Both calls are needed, since a row may have
    // changed sides since the last split.
    for (int row = 0; row < count; ++row) {
        list_->setRowHidden(row, row >= devicesFrom_);
        devices_->setRowHidden(row, row < devicesFrom_);
    }
    fitDevices();
}

void SidebarView::fitDevices()
{
    // The caption and up to three devices; more scroll.
    const int count = model_->rowCount();
    int height = 0;
    // The bound takes in four rows, the caption and three more: with devicesFrom_ at 2 and eight
    // rows, rows 2 to 5 are added up. Heights are asked for row by row, because a device with a
    // detail line is taller.
    for (int row = devicesFrom_; row < count && row <= devicesFrom_ + 3; ++row)
        height += devices_->sizeHintForRow(row);
    devices_->setVisible(devicesFrom_ < count);
    // Tab passes over the note that there are no devices.
    bool anyDevice = false;
    // Indexes items() by model row, so it relies on the model having one row for each item.
    for (int row = devicesFrom_; row < count; ++row)
        anyDevice = anyDevice || model_->items()[size_t(row)].kind == SidebarItem::Kind::device;
    devices_->setFocusPolicy(anyDevice ? Qt::TabFocus : Qt::NoFocus);
    devices_->setFixedHeight(height);
}

void SidebarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // grip_ is used without a check. Qt holds back the resize event of a hidden widget until it is
    // shown, and by then the constructor has made the grip.
    grip_->setGeometry(width() - gripWidth, 0, gripWidth, height());
}

// A running server wins over an error text still held by the store. With neither, the server
// counts as starting.
QString SidebarView::statusText() const
{
    if (store_.serverOK())
        return L10n::tr(L10nText::of("Listening on :{1}", store_.port()), L10nText::of("Слушаю :{1}", store_.port()));
    if (!store_.serverError().isEmpty())
        return store_.serverError();
    return L10n::tr("Starting", "Запуск");
}

void SidebarView::updateStatus()
{
    // The dot knows two states, so it is red while starting as well as after an error; the text
    // tells them apart.
    dot_->setColor(store_.serverOK() ? Theme::green() : Theme::red());
    // The cast holds because the constructor makes status_ as an ElidedLabel.
    static_cast<ElidedLabel*>(status_)->setFullText(statusText());
}

} // namespace mirelto
