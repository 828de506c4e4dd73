/*
 * Shows the past database queries as a scrolling list, or a note in its place while there are
 * none. The rows come from a model built over the workspace; a private delegate both draws them
 * and works out their heights, so its drawing and its measuring have to agree. A click puts the
 * stored query into the editor of the workspace's current session, and the context menu copies a
 * query or asks the workspace to remove it. Which page is up is decided again when the model
 * resets.
 */
#include "backend/views/DBHistoryList.h"

#include "backend/DBHistoryModel.h"
#include "backend/DBSession.h"
#include "backend/DBWorkspace.h"
#include "localisation/FeatureStrings.h"
#include "panels/PanelClipboard.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassPaint.h"

#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Side inset shared by paint and sizeHint: both use the item width less 20 pixels, so a 300 pixel
// row is measured and drawn at 280. With differing insets a text could wrap to more lines than its
// row has room for.
constexpr int padX = 10;

// At most two lines of the text, the second elided when more follows.
std::vector<QString> twoLines(const QString& text, const QFont& font, int width)
{
    std::vector<QString> lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int n = 0; n < 2; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the line's start and length are read, since it decides
        // how many characters the line takes in.
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        // The second line is elided from its start over the whole remainder, not over its own
        // part, so that an ellipsis shows when text is left over. With 100 characters and lines of
        // 40, the second ends at 80 and is given characters 40 to 99 to shorten.
        if (n == 1 && line.textStart() + line.textLength() < text.size())
            lines.push_back(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
        else
            lines.push_back(part);
    }
    layout.endLayout();
    return lines;
}

// A row: the text on up to two lines, red when the run failed, and the
// date and duration under it.
class HistoryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        const QRect r = option.rect.adjusted(padX, 2, -padX, -2);
        if (option.state.testFlag(QStyle::State_MouseOver))
            p->fillRect(option.rect.adjusted(4, 0, -4, 0), GlassPaint::alpha(Theme::fg(), 0.04));
        const QFont font = Theme::monoFont(11.5);
        const QFontMetrics m(font);
        p->setFont(font);
        p->setPen(index.data(DBHistoryModel::OkRole).toBool() ? Theme::text() : Theme::red());
        int y = r.top();
        for (const QString& line : twoLines(index.data().toString(), font, r.width())) {
            p->drawText(QRect(r.left(), y, r.width(), m.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        BidiText::shown(line, p->layoutDirection()));
            y += m.height();
        }
        const QFont small = Theme::systemFont(10.5);
        p->setFont(small);
        p->setPen(Theme::secondaryText());
        p->drawText(QRect(r.left(), y + 2, r.width(), QFontMetrics(small).height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    BidiText::shown(index.data(DBHistoryModel::DetailRole).toString(), p->layoutDirection()));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFont font = Theme::monoFont(11.5);
        const int width = std::max(40, option.rect.width() - 2 * padX);
        // Measuring is cheaper than laying out: the list asks every row.
        const QFontMetrics m(font);
        const QString shown = index.data().toString();
        // Characters of the code font are as wide as its digits (marks of
        // no width aside), so a text this long needs two lines unmeasured.
        const bool surelyLong = qint64(shown.size()) * m.horizontalAdvance(QLatin1Char('0')) > 2LL * width;
        // With digits 7 pixels wide and a width of 280 the limit is 560: 81 characters make 567
        // and count as two lines at once, while 80 make exactly 560 and are still measured. The
        // product is taken in 64 bits so that a very long query cannot overflow it.
        const int lines = surelyLong || m.horizontalAdvance(shown) > width ? 2 : 1;
        const int text = m.height() * lines;
        // Mirrors paint from top to bottom: 2 above the text, its lines, 2 before the detail line,
        // that line, 2 below, and 4 more as space between rows. A change to the offsets there
        // needs the same change here.
        return {width, 2 + text + 2 + QFontMetrics(Theme::systemFont(10.5)).height() + 2 + 4};
    }
};

} // namespace

DBHistoryList::DBHistoryList(DBWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(workspace)
    , model_(new DBHistoryModel(workspace, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    // The order of the pages matters: refresh and showsEmptyNote rely on the note being page 0 and
    // the list page 1.
    stack_->addWidget(new EmptyNote(BL::t("Queries you run appear here", "Здесь появятся выполненные запросы"),
                                    Symbols::name("clock"), std::nullopt, stack_));
    list_ = new QListView(stack_);
    list_->setModel(model_);
    list_->setItemDelegate(new HistoryDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(false);
    list_->setResizeMode(QListView::Adjust);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMouseTracking(true);
    list_->setAttribute(Qt::WA_Hover);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    stack_->addWidget(list_);
    column->addWidget(stack_);

    // Run once by hand as well as on reset, because the model may have been filled before the
    // signal was connected.
    auto refresh = [this] { stack_->setCurrentIndex(model_->rowCount() ? 1 : 0); };
    connect(model_, &QAbstractItemModel::modelReset, this, refresh);
    refresh();
    connect(list_, &QListView::clicked, this, &DBHistoryList::activate);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = menuFor(list_->indexAt(at), this)) {
            // popup returns at once, so the menu has to outlive this handler and deletes itself
            // when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(list_->viewport()->mapToGlobal(at));
        }
    });
}

bool DBHistoryList::showsEmptyNote() const
{
    return stack_->currentIndex() == 0;
}

void DBHistoryList::activate(const QModelIndex& index)
{
    // There may be no current session, in which case the click does nothing.
    if (DBSession* session = workspace_.session(); session && index.isValid())
        session->setEditor(index.data(DBHistoryModel::TextRole).toString());
}

QMenu* DBHistoryList::menuFor(const QModelIndex& index, QWidget* parent)
{
    if (!index.isValid())
        return nullptr;
    // Text and id are copied into the actions, so they stay right even if the model is reset while
    // the menu is open and the index goes stale.
    const QString text = index.data(DBHistoryModel::TextRole).toString();
    const QString id = index.data(DBHistoryModel::IdRole).toString();
    auto* menu = new QMenu(parent);
    menu->addAction(Symbols::icon(Symbols::name("doc.on.doc"), Theme::text()), BL::t("Copy", "Скопировать"),
                    [text] { PanelClipboard::copy(text); });
    QAction* remove = menu->addAction(Symbols::icon(Symbols::name("trash"), Theme::red()), BL::t("Delete", "Удалить"),
                                      [this, id] { workspace_.removeHistory(id); });
    remove->setProperty("destructive", true);
    return menu;
}

} // namespace mirelto
