/*
 * Shows the component tree of an app as a list, a wireframe and a detail pane, or an empty state
 * when there is no tree to show. Hover, selection, open nodes and the query live in `LayoutPage`:
 * the list and the wireframe report to it, and its `changed` signal leads through the coalescer to
 * `redraw`, which brings the panes up to date. The row delegate reads the same page while
 * painting, so the list holds no selection of its own. Showing and hiding the view tells the page
 * when it appears and disappears.
 */
#include "panels/views/LayoutView.h"

#include "localisation/L10n.h"
#include "panels/LayoutPage.h"
#include "panels/TurnCoalescer.h"
#include "panels/views/NodeDetail.h"
#include "panels/views/PanelLists.h"
#include "panels/views/Wireframe.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// One tree row: chevron slot, name, "#testID" and quoted text.
class LayoutRowDelegate : public QStyledItemDelegate {
public:
    LayoutRowDelegate(LayoutPage& page, QObject* parent) : QStyledItemDelegate(parent), page_(page) { }

    // The same for each row, whatever its text, as the list's uniform sizes need. The 6 pixels are
    // the 3 above the text, which `paint` adds to its baseline, and 3 below.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(200, QFontMetrics(Theme::monoFont(12)).height() + 6);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const LayoutRow& row = page_.tree()->row(index.row());
        const LayoutNode& node = *row.node;
        const QRect r = option.rect;
        const bool dark = Theme::settings().palette().dark;
        p->save();
        // Selection wins over hover when a node is both.
        if (page_.selected() == node.id)
            p->fillRect(r, Wireframe::tint(Theme::accent(), dark ? 0.12 : 0.14));
        else if (page_.hover() == node.id)
            p->fillRect(r, Wireframe::tint(Theme::fg(), 0.04));

        int x = r.left() + LayoutTreeList::indent(row.depth);
        // While a query is set no chevron is drawn; `onChevron` has the same condition, so a click
        // there selects the row instead. The two must change together.
        if (!row.leaf && page_.query().isEmpty()) {
            const QString symbol = page_.open().contains(node.id) ? Symbols::name("chevron.down")
                                                                  : Symbols::name("chevron.right");
            const QPixmap chevron = Symbols::pixmap(symbol, 9,
                                                    Theme::secondaryText(), p->device()->devicePixelRatioF());
            // The pixmap is made for the device's pixel ratio and drawn into 9 by 9 logical
            // pixels, so it stays sharp on dense screens.
            p->drawPixmap(QRectF(x + 2.5, r.center().y() - 4.5, 9, 9), chevron, chevron.rect());
        }
        // Leaves have the slot too, which keeps names of one depth in line.
        x += LayoutTreeList::chevronWidth + 4;

        const QFont font = Theme::monoFont(12);
        p->setFont(font);
        const QFontMetrics metrics(font);
        const int baseline = r.top() + 3 + metrics.ascent();
        // Draws one piece of the row and moves `x` past it. With `x` at 100 and the right edge at
        // 300, a piece 80 wide leaves `x` at 184 and the next one 116 pixels before it is elided.
        // Once `x` reaches the edge, further pieces are dropped.
        auto draw = [&](const QString& text, const QColor& colour) {
            if (x >= r.right())
                return;
            const QString shown = metrics.elidedText(text, Qt::ElideRight, r.right() - x);
            p->setPen(colour);
            p->drawText(x, baseline, BidiText::shown(shown, p->layoutDirection()));
            x += metrics.horizontalAdvance(shown) + 4;
        };
        if (node.host)
            draw(node.name, Theme::accent());
        else
            draw(u'<' + node.name + u'>', Theme::purple());
        if (const auto id = LayoutTree::testID(node); id && !id->isEmpty())
            draw(u'#' + *id, Theme::secondaryText());
        if (!node.text.isEmpty()) {
            QString line = node.text;
            // The row is one line high, so line breaks become spaces.
            line.replace(u'\n', u' ');
            draw(u'"' + line + u'"', Theme::secondaryText());
        }
        p->restore();
    }

private:
    LayoutPage& page_;
};

} // namespace

LayoutTreeList::LayoutTreeList(LayoutPage& page, QWidget* parent) : QListView(parent), page_(page)
{
    setModel(page.tree());
    setItemDelegate(new LayoutRowDelegate(page, this));
    PanelLists::configure(this);
    // The page holds the selection and the delegate paints it. Set after `configure`, so this mode
    // is the one that stays.
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    // Without tracking, moves would arrive only while a button is held, and hover would not follow
    // the pointer.
    setMouseTracking(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Tells whether a point falls in the chevron slot of its row. Only x is tested, since callers take
// the index from the same point; the right end of the slot is exclusive.
bool LayoutTreeList::onChevron(const QModelIndex& index, QPoint point) const
{
    if (!index.isValid() || !page_.query().isEmpty())
        return false;
    const LayoutRow& row = page_.tree()->row(index.row());
    if (row.leaf)
        return false;
    const int left = visualRect(index).left() + indent(row.depth);
    return point.x() >= left && point.x() < left + chevronWidth;
}

void LayoutTreeList::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // The blank part below the last row keeps the row last hovered.
    if (index.isValid())
        page_.setHover(index.data(LayoutTreeModel::IdRole).toString());
}

void LayoutTreeList::mousePressEvent(QMouseEvent* event)
{
    // The base class is not called, so the list does no selecting or dragging itself. The row is
    // only remembered here; another button or a press on blank space clears it.
    pressed_ = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
}

void LayoutTreeList::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click counts only when the left button goes up on the row it went down on, so moving off
    // the row before letting go calls it off.
    if (event->button() != Qt::LeftButton || !index.isValid() || index != pressed_)
        return;
    pressed_ = QModelIndex();
    const QString id = index.data(LayoutTreeModel::IdRole).toString();
    if (onChevron(index, event->position().toPoint()))
        page_.toggle(id);
    else
        page_.select(id);
}

void LayoutTreeList::leaveEvent(QEvent* event)
{
    QListView::leaveEvent(event);
    // Leaving the list does end the hover, unlike moving onto its blank part.
    page_.setHover(std::nullopt);
}

// Builds the panes once and leaves their content to `redraw`. The page exists before the list,
// which takes its model from it.
LayoutView::LayoutView(AppStore& store, QWidget* parent)
    : QWidget(parent), page_(new LayoutPage(store, this)), redraw_(new TurnCoalescer([this] { redraw(); }, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    filter_ = new FilterBar(L10n::tr("Find component, text or testID", "Найти компонент, текст или testID"), this);
    hostsOnly_ = new QCheckBox(L10n::tr("Native views only", "Только нативные view"), filter_);
    count_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, filter_);
    refresh_ = new StyledButton(QString(), Symbols::name("arrow.clockwise"), GlassIconButtonStyle{28}, filter_);
    refresh_->setToolTip(L10n::tr("Refresh", "Обновить"));
    refresh_->setAccessibleName(L10n::tr("Refresh", "Обновить"));
    filter_->addTrailing(hostsOnly_);
    filter_->addTrailing(count_);
    filter_->addTrailing(refresh_);
    column->addWidget(filter_);
    column->addWidget(new GlassDivider(this));

    stack_ = new QStackedWidget(this);
    column->addWidget(stack_, 1);
    panes_ = new QWidget(stack_);
    auto* panesLayout = new QHBoxLayout(panes_);
    panesLayout->setContentsMargins(0, 0, 0, 0);
    QSplitter* split = PanelLists::split(panes_);
    panesLayout->addWidget(split);

    list_ = new LayoutTreeList(*page_, split);
    list_->setMinimumWidth(260);
    wireframePane_ = new QWidget(split);
    wireframePane_->setMinimumWidth(240);
    wireframePane_->setAutoFillBackground(true);
    auto* wireframeLayout = new QVBoxLayout(wireframePane_);
    wireframeLayout->setContentsMargins(12, 12, 12, 12);
    wireframe_ = new Wireframe(wireframePane_);
    wireframeLayout->addWidget(wireframe_);
    detailStack_ = new QStackedWidget(split);
    detailStack_->setMinimumWidth(240);
    detailStack_->addWidget(new EmptyState(Symbols::name("cursorarrow.rays"),
                                           L10n::tr("Select a component", "Выберите компонент"),
                                           L10n::tr("Hover to highlight it on the device.",
                                                    "Наведите, чтобы подсветить на устройстве."),
                                           std::nullopt, detailStack_));
    detail_ = new NodeDetail(detailStack_);
    detailStack_->addWidget(detail_);
    split->addWidget(list_);
    split->addWidget(wireframePane_);
    split->addWidget(detailStack_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({340, 400, 320});
    stack_->addWidget(panes_);

    // The wireframe reports through plain callbacks, into the same page calls the list makes, so
    // hovering or selecting in one shows in the other.
    wireframe_->onHover = [this](const std::optional<QString>& id) { page_->setHover(id); };
    wireframe_->onSelect = [this](const QString& id) { page_->select(id); };
    connect(filter_, &FilterBar::queryChanged, page_, &LayoutPage::setQuery);
    connect(hostsOnly_, &QCheckBox::toggled, page_, &LayoutPage::setHostsOnly);
    connect(refresh_, &QAbstractButton::clicked, page_, &LayoutPage::refresh);
    // The page's changes are requested through the coalescer rather than drawn one by one;
    // `redraw` cancels a request still waiting.
    connect(page_, &LayoutPage::changed, redraw_, &TurnCoalescer::request);
    redraw();
}

LayoutView::~LayoutView() = default;

EmptyState* LayoutView::emptyState() const
{
    // The cast relies on the stack holding only `panes_` and `EmptyState` widgets; a page of
    // another type would break it.
    return stack_->currentWidget() == panes_ ? nullptr : static_cast<EmptyState*>(stack_->currentWidget());
}

bool LayoutView::showsDetail() const
{
    return detailStack_->currentWidget() == detail_;
}

void LayoutView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a window is minimised and restored.
    // They are passed over here and in `hideEvent`, so `appeared` and `disappeared` stay in step.
    if (event->spontaneous())
        return;
    page_->appeared();
    // A redraw made while hidden does not call `panesShown`; this one does, if the panes are up,
    // as the view now counts as visible.
    redraw();
}

void LayoutView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        page_->disappeared();
}

// Brings the widgets in line with the page's present state. It can be called directly at any time,
// since it first drops a waiting request that would only repeat it.
void LayoutView::redraw()
{
    redraw_->cancel();
    // The colour is taken from the theme on each redraw rather than once in the constructor.
    QPalette boxPalette = hostsOnly_->palette();
    boxPalette.setColor(QPalette::WindowText, Theme::text());
    hostsOnly_->setPalette(boxPalette);
    const LayoutSnapshot* snapshot = page_->snapshot();
    count_->setVisible(snapshot != nullptr);
    if (snapshot)
        count_->setText(LayoutPage::countText(snapshot->nodes, L10n::lang()));

    const LayoutPage::Content content = page_->content();
    if (content != LayoutPage::Content::panes) {
        // The key names what the empty state shows: the kind of content and, for `noTree`, the
        // error text, so a new error gives a new key. `noTree` is expected only with a snapshot,
        // whose error is read here and below.
        QString key = QString::number(int(content));
        if (content == LayoutPage::Content::noTree)
            key += u'|' + snapshot->error;
        // While the key stays the same the widget stays too, instead of being rebuilt on each
        // change of the page. The first time through, `emptyKey_` is empty and differs from any
        // key.
        if (key != emptyKey_ || stack_->currentWidget() == panes_) {
            emptyKey_ = key;
            const QString icon = Symbols::name("square.3.layers.3d");
            const QString works = L10n::tr("Works with mirelto-react-native 0.5+.", "Работает с mirelto-react-native 0.5+.");
            EmptyState* state = nullptr;
            if (content == LayoutPage::Content::reading)
                state = new EmptyState(icon, L10n::tr("Reading the component tree…", "Читаем дерево компонентов…"),
                                       works, QStringLiteral("loading"), stack_);
            else if (content == LayoutPage::Content::noApp)
                state = new EmptyState(icon, L10n::tr("No app connected", "Нет подключенного приложения"), works,
                                       QStringLiteral("layout"), stack_);
            else
                state = new EmptyState(icon, L10n::tr("No component tree", "Нет дерева компонентов"), snapshot->error,
                                       QStringLiteral("layout"), stack_);
            if (empty_) {
                // Taking a widget out of a stack does not delete it. `deleteLater` puts that off
                // to the event loop, in case one of its own events led here.
                stack_->removeWidget(empty_);
                empty_->deleteLater();
            }
            empty_ = state;
            stack_->addWidget(empty_);
            stack_->setCurrentWidget(empty_);
        }
        // The panes are hidden now, so they keep their last content until a tree is back.
        return;
    }
    // Forgets the empty state, so the next one is built anew.
    emptyKey_.clear();
    stack_->setCurrentWidget(panes_);
    // The constructor and late requests also redraw while the view is hidden; the page is told
    // only when the panes can be seen.
    if (isVisible())
        page_->panesShown();

    const bool dark = Theme::settings().palette().dark;
    QPalette palette = wireframePane_->palette();
    palette.setColor(QPalette::Window, dark ? QColor(0, 0, 0, 64) : QColor(255, 255, 255, 140));
    wireframePane_->setPalette(palette);
    wireframe_->setState(snapshot, page_->selected(), page_->hover());
    // Selection and hover are not in the list's model, so the view cannot know that they changed;
    // its rows are repainted by hand.
    list_->viewport()->update();
    if (const LayoutNode* node = page_->selectedNode()) {
        detail_->setNode(*node);
        detailStack_->setCurrentWidget(detail_);
    } else {
        // Page 0 is the hint to select a component, added first in the constructor.
        detailStack_->setCurrentIndex(0);
    }
}

} // namespace mirelto
