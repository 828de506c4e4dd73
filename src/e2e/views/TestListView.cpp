/*
 * Shows the draft and the saved tests as painted rows and turns clicks, arrow keys and menu
 * choices into calls on the TestCenter. The selection lives in the centre: the view reports a new
 * current row with setSelected(), and selectedChanged or a model reset moves the current row to
 * match. The delegate draws from the model's roles alone, so the view's own selection state plays
 * no part. A timer repaints the running row to turn its spinner, and a line at the bottom shows
 * the test folder in short form.
 */
#include "e2e/views/TestListView.h"

#include "e2e/TestCenter.h"
#include "e2e/TestListModel.h"
#include "e2e/views/RunStatusIcon.h"
#include "localisation/L10n.h"
#include "network/views/RowMenuList.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/SelectionPlate.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemeFollow.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace mirelto {

namespace {

constexpr double padX = 9;
constexpr double padY = 7;
// The space between rows belongs to the row above it: sizeHint() adds it to the height and paint()
// takes it off the bottom again. Both must use the same value.
constexpr double gap = 2;
constexpr double iconSize = 12;
constexpr double itemSpacing = 8;
// A name this long already fills any width the list can have; cutting it
// first keeps a pathological name from costing a layout of all of it.
constexpr qsizetype nameRoom = 400;

QFont nameFont(bool selected, bool draft)
{
    QFont f = Theme::systemFont(12.5, selected ? QFont::DemiBold : QFont::Normal);
    f.setItalic(draft);
    return f;
}

QFont stepFont()
{
    return Theme::systemFont(10.5);
}

QFont durationFont()
{
    return Theme::monoFont(10);
}

// One row of the list, drawn: status, name over the step line, duration.
class TestRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Measured with the heavier font of a selected row, so a row keeps its height when the
        // selection moves. With font heights of 15 and 12.4 the sum is 14 + 28.4 + 2 = 44.4,
        // rounded up to 45 so that no line is clipped.
        const double lines = QFontMetricsF(nameFont(true, false)).height() + 1 + QFontMetricsF(stepFont()).height();
        return {TestListView::width, int(std::ceil(padY * 2 + lines + gap))};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view draws its rows with one painter, so fonts, pens and hints set here would carry
        // over to the next row without the save and restore.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -gap);
        const bool selected = index.data(TestListModel::SelectedRole).toBool();
        const bool draft = index.data(TestListModel::DraftRole).toBool();
        SelectionPlate::paint(*p, row, selected, option.state.testFlag(QStyle::State_MouseOver), 10);

        const QRectF inner = row.adjusted(padX, padY, -padX, -padY);
        const double iconSide = iconSize + 4;
        // The status travels through the model as an int and is cast back here. The pixel ratio
        // falls back to 1 when the painter has no device.
        RunStatusIcon::paint(*p, QRectF(inner.left(), inner.center().y() - iconSide / 2, iconSide, iconSide),
                             StepStatus(index.data(TestListModel::StatusRole).toInt()), iconSize,
                             p->device() ? p->device()->devicePixelRatioF() : 1.0);

        double right = inner.right();
        const QVariant duration = index.data(TestListModel::DurationRole);
        // An invalid value means there is no duration to show, and the name then has the full
        // width. Otherwise the text is drawn first and right moves in by its width plus 4, so the
        // two cannot overlap.
        if (duration.isValid()) {
            const QString text = duration.toString();
            const QFont font = durationFont();
            const double w = QFontMetricsF(font).horizontalAdvance(text);
            p->setFont(font);
            p->setPen(Theme::secondaryText());
            p->drawText(QRectF(right - w, inner.top(), w, inner.height()), Qt::AlignVCenter | Qt::AlignRight,
                        BidiText::shown(text, p->layoutDirection()));
            right -= w + 4;
        }

        // In a row 234 wide, inner runs from 9 to 225 and the text starts at 9 + 16 + 8 = 33. A
        // duration 30 wide moves right to 191, which leaves a room of 158.
        const double left = inner.left() + iconSide + itemSpacing;
        // A very wide duration could push right past left; the limit at 0 keeps a negative width
        // out of the eliding and the text rectangles.
        const double room = std::max(0.0, right - left);
        const QFont name = nameFont(selected, draft);
        const QFont steps = stepFont();
        const double nameH = QFontMetricsF(name).height();
        const double stepH = QFontMetricsF(steps).height();
        // The name, a 1 px space and the step line are centred as one block, so they stay level
        // with the icon whatever the font heights are.
        const double top = inner.center().y() - (nameH + 1 + stepH) / 2;
        const QString shown = index.data(Qt::DisplayRole).toString().left(nameRoom);
        p->setFont(name);
        p->setPen(Theme::text());
        p->drawText(QRectF(left, top, room, nameH), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    BidiText::shown(QFontMetricsF(name).elidedText(shown, Qt::ElideRight, room), p->layoutDirection()));
        p->setFont(steps);
        p->setPen(draft ? Theme::orange() : Theme::secondaryText());
        p->drawText(QRectF(left, top + nameH + 1, room, stepH), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    BidiText::shown(QFontMetricsF(steps).elidedText(index.data(TestListModel::StepLineRole).toString(),
                                                    Qt::ElideRight, room), p->layoutDirection()));
        p->restore();
    }
};

// Where the test files are, as one line cut in the middle; a click opens it.
class FolderLine : public QWidget {
public:
    FolderLine(TestCenter& center, QWidget* parent) : QWidget(parent), center_(center)
    {
        setToolTip(L10n::tr("Tests are saved here. Click to open.",
                            "Тесты сохраняются здесь. Нажмите, чтобы открыть."));
        setCursor(Qt::PointingHandCursor);
        // Ignored lets the layout set the width however long the path is, and paintEvent() cuts
        // the text to fit. The height stays at that of sizeHint().
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAccessibleName(text());
    }

    QString text() const { return TestListView::shownFolder(TestCenter::folder(), QDir::homePath()); }

    QSize sizeHint() const override
    {
        // The added 12 is the 6 px that paintEvent() leaves free above and below the text.
        return {TestListView::width, int(std::ceil(QFontMetricsF(font()).height())) + 12};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFont f = Theme::monoFont(9.5);
        p.setFont(f);
        QColor c = Theme::secondaryText();
        c.setAlphaF(c.alphaF() * 0.8f);
        p.setPen(c);
        const QRectF r = QRectF(rect()).adjusted(12, 6, -12, -6);
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   BidiText::shown(QFontMetricsF(f).elidedText(text(), Qt::ElideMiddle, r.width()),
                                   p.layoutDirection()));
    }
    // The height in sizeHint() follows font(), so the layout has to ask for it again when the font
    // changes.
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            updateGeometry();
    }
    // A widget that took the press also gets the release when the pointer has left it. The rect()
    // test lets the user drag away to call the click off.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            center_.openFolder();
    }

private:
    TestCenter& center_;
};

} // namespace

TestListView::TestListView(TestCenter& center, QWidget* parent)
    : QWidget(parent), center_(center), model_(new TestListModel(center, this))
{
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(6);
    h->addWidget(new SectionLabel(L10n::tr("Tests", "Тесты"), header), 0, Qt::AlignVCenter);
    h->addStretch(1);
    import_ = new StyledButton(QString(), Symbols::name("square.and.arrow.down"), GlassIconButtonStyle{26, false},
                               header);
    import_->setToolTip(L10n::tr("Import tests from JSON", "Импортировать тесты из JSON"));
    import_->setAccessibleName(import_->toolTip());
    connect(import_, &QAbstractButton::clicked, this, [this] { center_.importTests(); });
    new_ = new StyledButton(QString(), Symbols::name("plus"), GlassIconButtonStyle{26, false}, header);
    new_->setToolTip(L10n::tr("New test", "Новый тест"));
    new_->setAccessibleName(new_->toolTip());
    connect(new_, &QAbstractButton::clicked, this, [this] { center_.create(); });
    h->addWidget(import_, 0, Qt::AlignVCenter);
    h->addWidget(new_, 0, Qt::AlignVCenter);
    column->addWidget(header);

    list_ = new RowMenuList([this](int row, QWidget* parent) { return menuFor(row, parent); }, this);
    list_->setModel(model_);
    list_->setItemDelegate(new TestRowDelegate(list_));
    // The view may measure one row and use that height for the rest. This holds because sizeHint()
    // ignores the index it is given.
    list_->setUniformItemSizes(true);
    // The selected look comes from SelectedRole, which the delegate reads. The view still has a
    // current row, so the arrow keys keep working.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setFrameShape(QFrame::NoFrame);
    // Hover has to be reported with no button held, or the State_MouseOver that paint() passes to
    // the selection plate would not follow the pointer.
    list_->setMouseTracking(true);
    list_->viewport()->setAttribute(Qt::WA_Hover);
    list_->viewport()->setAutoFillBackground(false);
    ThemeFollow::styleSheet(list_, [] {
        return QStringLiteral("QListView { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
    // The view reports an invalid index when it has no current row. That is skipped, so losing the
    // row does not change the selection in the centre.
    auto select = [this](const QModelIndex& at) {
        if (at.isValid())
            center_.setSelected(model_->idAt(at.row()));
    };
    // A click on the row that is already current changes no current index, so clicked is needed
    // next to currentChanged. Both connects must come after setModel(), which gives the view a new
    // selection model.
    connect(list_, &QAbstractItemView::clicked, this, select);
    // The arrow keys move the selection too.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, select);
    // Brings the view in line with the centre. Row -1 stands for no selection or a selected test
    // that the model does not list, and then the view is left as it is.
    auto showSelected = [this] {
        const int row = center_.selected() ? model_->rowOf(*center_.selected()) : -1;
        if (row < 0)
            return;
        // Setting the current row fires currentChanged and so calls setSelected() with the same
        // id. The comparison ends that round trip, as the row is already current if the centre
        // signals again.
        const QModelIndex at = model_->index(row);
        if (list_->currentIndex() != at)
            list_->setCurrentIndex(at);
        list_->scrollTo(at);
    };
    // A model reset makes the view drop its current row. setModel() connected the view's own
    // handler earlier and slots run in the order of connection, so showSelected() puts the row
    // back after it has been dropped.
    connect(&center_, &TestCenter::selectedChanged, this, showSelected);
    connect(model_, &QAbstractItemModel::modelReset, this, showSelected);
    auto* inset = new QVBoxLayout;
    inset->setContentsMargins(8, 0, 8, 8);
    inset->addWidget(list_);
    column->addLayout(inset, 1);

    folder_ = new FolderLine(center_, this);
    column->addWidget(folder_);

    spin_ = new QTimer(this);
    spin_->setInterval(Spinner::interval);
    // Only the running row is repainted, not the whole list. The running test may be missing from
    // the model, hence the row check.
    connect(spin_, &QTimer::timeout, this, [this] {
        if (center_.runningTest()) {
            const int row = model_->rowOf(*center_.runningTest());
            if (row >= 0)
                list_->update(model_->index(row));
        }
    });
    connect(&center_, &TestCenter::runningTestChanged, this, &TestListView::followRunning);
    // The view may be built when a test is already selected or running, and no signal will tell it
    // so. Both states are therefore read once here.
    showSelected();
    followRunning();
}

// Defined here because the header only declares RowMenuList, and turning it into a QListView
// pointer needs the full class.
QListView* TestListView::list() const
{
    return list_;
}

// start() on an active timer just begins its interval again, so going from one running test
// straight to the next needs no case of its own.
void TestListView::followRunning()
{
    if (center_.runningTest())
        spin_->start();
    else
        spin_->stop();
}

// With home "/home/ann", the path "/home/ann/tests" becomes "~/tests" and "/home/anna/tests" stays
// as it is. An empty home is refused because the prefix would then be a bare "/", and "/srv/t"
// would show as "~/srv/t".
QString TestListView::shownFolder(const QString& path, const QString& home)
{
    // Only the home folder itself, not a folder whose name merely starts
    // the same ("/home/anna" under "/home/ann").
    if (home.isEmpty() || home == u"/")
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The slash is part of the prefix that is compared but not of what is cut. For "/home/ann",
    // mid(9) keeps "/tests" with its slash.
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

// Builds a new menu on each call, owned by parent; a caller that is done earlier has to delete it,
// as menuItems() does. The id is copied out of the model now, because the row number may mean
// another test by the time an item is chosen.
QMenu* TestListView::menuFor(int row, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QString id = model_->idAt(row);
    const bool draft = model_->isDraft(row);
    const QColor tint = Theme::text();
    // Each item finds its test when chosen: the list may have changed since.
    auto withTest = [this, id, draft](auto act) {
        // Wraps an action into a slot that looks up the test first and does nothing if it is gone.
        // The draft flag is the one from when the menu was built: if the draft has been saved
        // since, the item does nothing, even if a saved test has the same id.
        return [this, id, draft, act] {
            if (draft ? (center_.draft() && center_.draft()->id == id) : center_.find(id) != nullptr)
                act(draft ? *center_.draft() : *center_.find(id));
        };
    };
    QAction* run = menu->addAction(Symbols::icon(Symbols::name("play"), tint), L10n::tr("Run", "Запустить"), this,
                                   [this, id] { center_.run(QStringList{id}); });
    run->setEnabled(!center_.running());
    if (draft)
        menu->addAction(Symbols::icon(Symbols::name("tray.and.arrow.down"), tint), L10n::tr("Save", "Сохранить"), this,
                        [this] { center_.saveDraft(); });
    else
        menu->addAction(Symbols::icon(Symbols::name("plus.square.on.square"), tint),
                        L10n::tr("Duplicate", "Дублировать"), this,
                        withTest([this](const E2ETest& t) { center_.duplicate(E2ETest(t)); }));
    // E2ETest(t) hands over a copy, since t refers to the centre's own test and the call could
    // change what lies behind it.
    menu->addAction(Symbols::icon(Symbols::name("square.and.arrow.up"), tint), L10n::tr("Export…", "Экспорт…"), this,
                    withTest([this](const E2ETest& t) { center_.exportTest(E2ETest(t)); }));
    menu->addSeparator();
    menu->addAction(Symbols::icon(Symbols::name("trash"), Theme::red()),
                    draft ? L10n::tr("Discard", "Отбросить") : L10n::tr("Delete", "Удалить"), this,
                    [this, id] { center_.remove(id); });
    return menu;
}

// The menu is built only to be read, and the unique_ptr deletes it on return; otherwise it would
// stay a child of this view until the view goes. During a run a saved row gives [Run], Duplicate,
// Export…, —, Delete.
QStringList TestListView::menuItems(int row)
{
    std::unique_ptr<QMenu> menu(menuFor(row, this));
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("—");
        else
            out << (a->isEnabled() ? a->text() : u'[' + a->text() + u']');
    }
    return out;
}

} // namespace mirelto
