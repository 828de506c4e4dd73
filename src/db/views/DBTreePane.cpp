/*
 * Shows the session's tree through a model and a custom row delegate, and turns clicks and menu
 * picks into query strings for the run callback. The session signals a change, showTree hands its
 * nodes to the model and opens the groups, and showState picks the page of the stack. Input goes
 * the other way: filter text and refresh requests go to the session, whose signals then bring the
 * result back here. The set of closed group ids is kept apart from the model, so a reload leaves
 * the folded groups folded.
 */
#include "db/views/DBTreePane.h"

#include "db/DBSession.h"
#include "db/DBTreeModel.h"
#include "db/views/DBErrorText.h"
#include "localisation/Capitals.h"
#include "localisation/FeatureStrings.h"
#include "ui/PanelClipboard.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Read at each paint and not stored, so a changed accent shows with the next repaint.
QColor rowIconTint()
{
    return Theme::defaultAccent() ? Theme::brightCyan() : Theme::accent();
}

// Rows drawn from the model's roles: group labels, the Redis section
// caption and runnable rows, each in its own type.
class TreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // All the arithmetic is left to right: r loses the icon slot on its left, and the name gets
    // what the detail leaves over. Only at() mirrors a finished rect, right before it is drawn, so
    // new parts must go through it too. Each way out has to call restore() to match the save() at
    // the top.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        // The view's direction: a painter's own follows the application's.
        p->setLayoutDirection(option.direction);
        const QString kind = index.data(DBTreeModel::KindRole).toString();
        QRect r = option.rect.adjusted(2, 0, -8, 0);
        // Laid out left to right, each part in its mirrored place right to left.
        const auto at = [&](const QRect& logical) {
            return QStyle::visualRect(option.direction, option.rect, logical);
        };
        // The fill covers the whole of option.rect, not the inset r, and group and section rows
        // get none.
        if (option.state.testFlag(QStyle::State_MouseOver) && kind == u"row")
            p->fillRect(option.rect, GlassPaint::alpha(Theme::fg(), 0.04));
        const QString name = index.data().toString();
        // A section has neither icon nor detail, so it takes the full inset width and leaves
        // early, with its own restore().
        if (kind == u"section") {
            QFont f = SectionLabel::captionFont();
            p->setFont(f);
            p->setPen(Theme::secondaryText());
            p->drawText(at(r), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        BidiText::shown(Capitals::of(name), p->layoutDirection()));
            p->restore();
            return;
        }
        const bool group = kind == u"group";
        const QString icon = index.data(DBTreeModel::IconRole).toString();
        const QColor tint = group ? Theme::secondaryText() : rowIconTint();
        const int side = group ? 13 : 12;
        // Rendered at the device's pixel ratio, so the icon stays sharp on a scaled screen.
        const QPixmap pix = Symbols::pixmap(icon, side, tint, p->device()->devicePixelRatioF());
        // Without a pixmap the 16 pixel slot stays empty, so names still line up. The division
        // centres the icon in the slot: side 12 starts 2 pixels in, side 13 starts 1 pixel in.
        if (!pix.isNull())
            p->drawPixmap(at(QRect(r.left() + (16 - side) / 2, r.center().y() - side / 2, side, side)).topLeft(),
                          pix);
        r.setLeft(r.left() + 16 + 6);
        const QString detail = index.data(DBTreeModel::DetailRole).toString();
        const QFont detailFont = group ? Theme::monoFont(10.5) : Theme::monoFont(10);
        int detailWidth = 0;
        if (!detail.isEmpty()) {
            const QFontMetrics m(detailFont);
            // A detail gets at most half of what is left, so a long one can't push the name out.
            // With a row 200 wide, the insets leave 190 and the icon slot 168, so the cap is 84; a
            // detail 60 wide takes 64 with its gap and leaves 104 for the name.
            detailWidth = std::min(m.horizontalAdvance(detail), r.width() / 2);
            p->setFont(detailFont);
            p->setPen(Theme::secondaryText());
            p->drawText(at(QRect(r.right() - detailWidth, r.top(), detailWidth, r.height())),
                        Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                        BidiText::shown(m.elidedText(detail, Qt::ElideRight, detailWidth), p->layoutDirection()));
            // The gap to the name. It is added only when there is a detail, so otherwise the name
            // runs to the edge of r.
            detailWidth += 4;
        }
        const QFont nameFont = group ? Theme::systemFont(12.5, QFont::Medium) : Theme::monoFont(12);
        p->setFont(nameFont);
        p->setPen(Theme::text());
        // A name runs on one line: line ends would break the row.
        QString line = name.left(1000);
        // CR and LF are replaced one by one, so a CRLF pair shows two marks. The cut to 1000
        // UTF-16 units above bounds the work of measuring and eliding a huge name.
        line.replace(QLatin1Char('\n'), QChar(0x21B5)).replace(QLatin1Char('\r'), QChar(0x21B5));
        // In a very narrow row the detail and its gap can need more than there is: a width of 6
        // gives 3 + 4 = 7, so the name's width is held at 0 and does not turn negative.
        const QRect nameRect(r.left(), r.top(), std::max(0, r.width() - detailWidth), r.height());
        p->drawText(at(nameRect), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    BidiText::shown(QFontMetrics(nameFont).elidedText(line, Qt::ElideRight, nameRect.width()),
                                    p->layoutDirection()));
        p->restore();
    }

    // Heights differ by kind, which is why the view must keep uniform row heights off.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return {120, index.data(DBTreeModel::KindRole).toString() == u"row" ? 24 : 26};
    }
};

} // namespace

// The session is held by reference and must outlive the pane. run may be empty, so it is tested
// before each call.
DBTreePane::DBTreePane(DBSession& session, Run run, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , run_(std::move(run))
    , model_(new DBTreeModel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    const bool redis = session.connection().kind == DBKind::redis;
    filter_ = new GlassSearchField(redis ? BL::t("Key pattern", "Шаблон ключей") : BL::t("Filter tables", "Фильтр таблиц"),
                                   Symbols::name("magnifyingglass"), header);
    // Set before textChanged is connected below, so filling the field does not go back to the
    // session as a new filter.
    filter_->setText(session.treeFilter());
    refresh_ = new StyledButton(QString(), Symbols::name("arrow.clockwise"), GlassIconButtonStyle {30, false}, header);
    refresh_->setToolTip(BL::t("Refresh", "Обновить"));
    row->addWidget(filter_, 1);
    row->addWidget(refresh_);
    column->addWidget(header);

    // Pages must be added in the order of Shows: loading is 0, error 1 and tree 2. showState and
    // shows() cast between the enum and the page index.
    stack_ = new QStackedWidget(this);
    auto* loading = new QWidget(stack_);
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setContentsMargins(0, 20, 0, 0);
    loadingColumn->addWidget(new Spinner(14, loading), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    stack_->addWidget(loading);

    auto* errorText = new DBErrorText([] { return Theme::systemFont(12); }, 12, stack_);
    error_ = errorText->label();
    stack_->addWidget(errorText);

    tree_ = new QTreeView(stack_);
    tree_->setModel(model_);
    tree_->setItemDelegate(new TreeDelegate(tree_));
    tree_->setHeaderHidden(true);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setUniformRowHeights(false);
    tree_->setIndentation(12);
    tree_->setSelectionMode(QAbstractItemView::NoSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setFocusPolicy(Qt::NoFocus);
    tree_->setMouseTracking(true);
    tree_->setAttribute(Qt::WA_Hover);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree_->viewport()->setAutoFillBackground(false);
    tree_->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    stack_->addWidget(tree_);
    column->addWidget(stack_, 1);

    connect(filter_, &GlassSearchField::textChanged, this, [this](const QString& text) { session_.setTreeFilter(text); });
    // The comparison ends the round trip: typed text goes to the session, and its signal finds the
    // field already equal. Setting the text again would move the cursor to the end while the user
    // types.
    connect(&session_, &DBSession::treeFilterChanged, this, [this] {
        if (filter_->text() != session_.treeFilter())
            filter_->setText(session_.treeFilter());
    });
    // Return asks again even after a failed connect; refresh only when
    // connected.
    connect(filter_->lineEdit(), &QLineEdit::returnPressed, this, &DBTreePane::reload);
    connect(refresh_, &QAbstractButton::clicked, this, &DBTreePane::reload);
    connect(tree_, &QTreeView::clicked, this, &DBTreePane::activate);
    // Only groups are remembered, as showTree reopens by id. Its own expand() calls also arrive at
    // the expanded handler, where removing an id that is not in the set does nothing.
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (i.data(DBTreeModel::KindRole).toString() == u"group")
            closed_.insert(i.data(DBTreeModel::IdRole).toString());
    });
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        closed_.remove(i.data(DBTreeModel::IdRole).toString());
    });
    // For a scroll area Qt reports this point in viewport coordinates, so both indexAt and
    // mapToGlobal use the viewport.
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = menuFor(tree_->indexAt(at), this)) {
            // popup() returns at once, so the menu has to delete itself when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(tree_->viewport()->mapToGlobal(at));
        }
    });
    for (auto changed : {&DBSession::connectedChanged, &DBSession::connectingChanged, &DBSession::loadingTreeChanged,
                         &DBSession::errorChanged})
        connect(&session_, changed, this, &DBTreePane::showState);
    // New nodes need the model filled as well, so this goes to showTree, which ends in showState.
    // The call after it draws what the session already holds, since signals tell only of later
    // changes.
    connect(&session_, &DBSession::treeChanged, this, &DBTreePane::showTree);
    showTree();
}

DBTreePane::Shows DBTreePane::shows() const
{
    return Shows(stack_->currentIndex());
}

void DBTreePane::reload()
{
    session_.refreshTree();
}

// Connecting or loading comes before an error, and an error before the tree, so an old error is
// covered while a new attempt runs. The model is not touched here: its nodes stay behind the other
// pages.
void DBTreePane::showState()
{
    refresh_->setEnabled(session_.connected());
    if (session_.connecting() || session_.loadingTree()) {
        stack_->setCurrentIndex(int(Shows::loading));
    } else if (!session_.error().isEmpty()) {
        error_->setText(session_.error());
        stack_->setCurrentIndex(int(Shows::error));
    } else {
        stack_->setCurrentIndex(int(Shows::tree));
    }
}

void DBTreePane::showTree()
{
    model_->setNodes(session_.tree(), session_.connection().kind == DBKind::redis);
    // Groups open unless the developer closed one with this id.
    for (int r = 0; r < model_->rowCount(); ++r) {
        const QModelIndex i = model_->index(r, 0);
        if (!closed_.contains(i.data(DBTreeModel::IdRole).toString()))
            tree_->expand(i);
    }
    showState();
}

void DBTreePane::activate(const QModelIndex& index)
{
    // A node without a query, such as a plain group, makes the click do nothing. Calling an empty
    // std::function would throw, hence the test of run_.
    const QVariant query = index.data(DBTreeModel::QueryRole);
    if (query.isValid() && run_)
        run_(query.toString());
}

QMenu* DBTreePane::menuFor(const QModelIndex& index, QWidget* parent)
{
    // A point below the last row gives an invalid index; the null result tells the caller to show
    // no menu.
    if (!index.isValid() || index.data(DBTreeModel::KindRole).toString() != u"row")
        return nullptr;
    auto* menu = new QMenu(parent);
    const QColor tint = Theme::text();
    const QVariant query = index.data(DBTreeModel::QueryRole);
    // The actions capture copies of the strings and not the index, because the tree may reload
    // while the menu is open.
    const QString name = index.data().toString();
    if (query.isValid()) {
        const QString q = query.toString();
        menu->addAction(Symbols::icon(Symbols::name("arrow.up.forward.square"), tint), BL::t("Open", "Открыть"),
                        [this, q] {
                            if (run_)
                                run_(q);
                        });
        menu->addAction(Symbols::icon(Symbols::name("doc.on.doc"), tint), BL::t("Copy query", "Скопировать запрос"),
                        [q] { PanelClipboard::copy(q); });
    }
    menu->addAction(Symbols::icon(Symbols::name("textformat"), tint), BL::t("Copy name", "Скопировать имя"),
                    [name] { PanelClipboard::copy(name); });
    return menu;
}

} // namespace mirelto
