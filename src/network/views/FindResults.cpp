/*
 * Lists find hits as rows of path and value, or a note when there are none. setHits stores the
 * hits in the model and picks the page; the delegate then measures and paints rows straight from
 * the model's list, since data() gives out only the path. The row menu reads the same list and
 * copies the full strings, not the shortened ones on screen. Measuring and painting must keep
 * using the same font and the same cut of the value, or row heights stop fitting the text.
 */
#include "network/views/FindResults.h"

#include "localisation/L10n.h"
#include "network/views/RowMenuList.h"
#include "panels/PanelClipboard.h"
#include "ui/BidiText.h"
#include "ui/LineText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ApplicationTheme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemeFollow.h"

#include <QAbstractListModel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace mirelto {

class FindHitsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // A list has no children, so a valid parent has no rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(hits.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.row() < hits.size())
            return hits[index.row()].path;
        return {};
    }
    void set(QList<JSONValue::Hit> h)
    {
        // The reset makes the view drop its selection and row positions, which belong to the old
        // hits.
        beginResetModel();
        hits = std::move(h);
        endResetModel();
    }
    QList<JSONValue::Hit> hits;
};

namespace {

constexpr int maxValueLines = 3;
constexpr qsizetype maxValueChars = 1200;

// Path on the left, the value in at most three lines beside it.
class HitDelegate : public QStyledItemDelegate {
public:
    HitDelegate(FindHitsModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    // Cuts by length first, then by lines: four short lines come back as the first three, while a
    // first line of 1300 characters comes back as 1200 of it alone. An empty value still yields
    // one empty line.
    static QString valueText(const QString& value)
    {
        // Three lines of text need no more than this much of a huge value.
        QString v = value.left(maxValueChars);
        QStringList lines = v.split(u'\n');
        if (lines.size() > maxValueLines)
            lines = lines.mid(0, maxValueLines);
        return lines.join(u'\n');
    }

    struct Parts {
        QRectF path;
        QRectF value;
    };
    static Parts parts(const QRectF& r, const QString& path)
    {
        const QFontMetricsF fm(Theme::monoFont(12));
        // The path takes its natural width up to 45 percent of the row. In a row 400 wide, a
        // 250-wide path is cut to 180 at x 8, and the value gets 196 at x 196, leaving 8 on the
        // right.
        const double pw = std::min(fm.horizontalAdvance(LineText::plain(path, 400)), r.width() * 0.45);
        // In a very narrow row the value's width would go negative, as in 30 - 13.5 - 24, so it
        // stops at 0.
        return {QRectF(r.left() + 8, r.top() + 4, pw, r.height() - 8),
                QRectF(r.left() + 16 + pw, r.top() + 4, std::max(0.0, r.width() - pw - 24), r.height() - 8)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() >= model_.hits.size())
            return;
        const JSONValue::Hit& hit = model_.hits[index.row()];
        QPainter& p = *painter;
        p.save();
        if (option.state & QStyle::State_Selected)
            p.fillRect(option.rect, GlassPaint::alpha(Theme::accent(), 0.16));
        const QFont font = Theme::monoFont(12);
        const QFontMetricsF fm(font);
        p.setFont(font);
        const Parts at = parts(option.rect, hit.path);
        p.setPen(Theme::secondaryText());
        // A middle cut keeps the start and the end of a long path.
        p.drawText(at.path, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   BidiText::shown(fm.elidedText(LineText::plain(hit.path, 400), Qt::ElideMiddle, at.path.width()),
                                   p.layoutDirection()));
        p.setPen(Theme::text());
        const QStringList lines = valueText(hit.value).split(u'\n');
        double y = at.value.top();
        // Drawn line by line so that each one is elided on its own.
        for (const QString& line : lines) {
            p.drawText(QRectF(at.value.left(), y, at.value.width(), fm.height()),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       BidiText::shown(fm.elidedText(LineText::plain(line, 400), Qt::ElideRight, at.value.width()),
                                       p.layoutDirection()));
            y += fm.height();
        }
        p.restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetricsF fm(Theme::monoFont(12));
        int lines = 1;
        if (index.row() < model_.hits.size())
            lines = int(std::min<qsizetype>(maxValueLines, valueText(model_.hits[index.row()].value).count(u'\n') + 1));
        // The 8 matches the 4 above and 4 below that parts() leaves: three lines of 15.5 make
        // 46.5, rounded up to 47, so 55 in all.
        return QSize(option.rect.width(), int(std::ceil(fm.height() * lines)) + 8);
    }

private:
    FindHitsModel& model_;
};

} // namespace

FindResults::FindResults(QWidget* parent) : QWidget(parent), model_(new FindHitsModel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    list_ = new RowMenuList([this](int row, QWidget* parent) { return menuFor(row, parent); }, stack_);
    list_->setModel(model_);
    list_->setItemDelegate(new HitDelegate(*model_, list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ThemeFollow::styleSheet(list_, [] {
        return QStringLiteral("QListView { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
    list_->viewport()->setAutoFillBackground(false);
    notFound_ = new EmptyNote(L10n::tr("Not found", "Не найдено"), Symbols::name("tray"), QStringLiteral("notfound"),
                              stack_);
    // The first page added is the current one, so the list, not the note, shows until setHits is
    // called.
    stack_->addWidget(list_);
    stack_->addWidget(notFound_);
    column->addWidget(stack_);
}

void FindResults::setHits(const QList<JSONValue::Hit>& hits)
{
    model_->set(hits);
    stack_->setCurrentWidget(hits.isEmpty() ? static_cast<QWidget*>(notFound_) : list_);
}

const QList<JSONValue::Hit>& FindResults::hits() const
{
    // A reference to the model's own list: the next setHits changes what it holds.
    return model_->hits;
}

QMenu* FindResults::menuFor(int row, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // A row outside the list gives an empty menu, not null.
    if (row < 0 || row >= model_->hits.size())
        return menu;
    // Copied, so the actions still have their hit if the list is replaced while the menu is open.
    const JSONValue::Hit hit = model_->hits[row];
    connect(menu->addAction(
                ApplicationTheme::menuIcon(Symbols::name("point.topleft.down.curvedto.point.bottomright.up")),
                L10n::tr("Copy path", "Копировать путь")),
            &QAction::triggered, menu, [hit] { PanelClipboard::copy(hit.path); });
    connect(menu->addAction(ApplicationTheme::menuIcon(Symbols::name("doc.on.doc")),
                            L10n::tr("Copy value", "Копировать значение")),
            &QAction::triggered, menu, [hit] { PanelClipboard::copy(hit.value); });
    return menu;
}

} // namespace mirelto
