/*
 * Shows pairs of label and value as list rows, painted by a delegate, with a copy icon at the end
 * of each. The icon is no widget: copyRect gives its place both to the painting and to the mouse
 * press, so the two agree. The model serves the label as the display text and the value under
 * UserRole. Row heights come from the delegate and are summed in sizeHint, so the delegate's
 * measuring and painting must use the same distances.
 */
#include "utilities/views/KeyValueRows.h"

#include "panels/PanelClipboard.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemeFollow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>

namespace mirelto {

void KeyValueModel::setRows(KeyValueList rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int KeyValueModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant KeyValueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    if (role == Qt::DisplayRole)
        return rows_[index.row()].first;
    // The whole value is returned; the delegate shortens it for display.
    if (role == Qt::UserRole)
        return rows_[index.row()].second;
    return {};
}

namespace {

constexpr int copySize = 22;

// The square keeps 10 pixels from right(), the last pixel inside the row. In a row from x 0 and
// 400 wide, right() is 399, so it covers x 367 to 388.
QRect copyRect(const QRect& row)
{
    return QRect(row.right() - 10 - copySize, row.center().y() - copySize / 2, copySize, copySize);
}

class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics fm(Theme::monoFont(12));
        // Takes off the same margins as paint: a 400 wide row leaves 344 less the label width in
        // both. The lower bound of 300 keeps the width usable when the option's rectangle is still
        // narrow or empty.
        const int width = std::max(option.rect.width(), 300) - 10 - KeyValueRows::labelWidth - 10 - 4 - copySize - 10;
        const QString value = index.data(Qt::UserRole).toString();
        // Measures the same first 4000 units that paint draws, so a huge value costs little. A
        // line break asks for two lines however short the text is.
        const int lines = fm.horizontalAdvance(value.left(4000)) > width || value.contains(u'\n') ? 2 : 1;
        // The added 10 is the 5 pixels that paint leaves above and below the value.
        return {option.rect.width(), std::max(KeyValueRows::rowHeight, lines * fm.lineSpacing() + 10)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QRect r = option.rect;
        const QColor tint = KeyValueRows::tint(index.row(), AppearanceSettings::shared().palette().dark);
        if (tint.alpha() > 0)
            painter->fillRect(r, tint);
        painter->setFont(Theme::systemFont(12));
        painter->setPen(Theme::secondaryText());
        const QRect label(r.left() + 10, r.top(), KeyValueRows::labelWidth, r.height());
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                          BidiText::shown(painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, label.width()),
                                          
                                          painter->layoutDirection()));
        const QRect copy = copyRect(r);
        const QRect value(label.right() + 10, r.top() + 5, copy.left() - 4 - label.right() - 10, r.height() - 10);
        painter->setFont(Theme::monoFont(12));
        painter->setPen(Theme::text());
        // At most two lines; the copy button takes the whole value.
        const QString text = index.data(Qt::UserRole).toString().left(4000);
        const QFontMetrics fm(painter->font());
        QStringList lines = text.split(u'\n');
        QString first = lines.value(0);
        // The further lines are joined by spaces: a value of a, b and c on three lines shows a,
        // then "b c".
        QString second = lines.mid(1).join(u' ');
        if (fm.horizontalAdvance(first) > value.width()) {
            int cut = int(first.size());
            // Cuts a quarter at a time, which takes few measurements but may stop short of the
            // full width: 40 characters go to 30, 22, 16. From 1 the next step is 0, so the loop
            // ends even when nothing fits.
            while (cut > 0 && fm.horizontalAdvance(first.left(cut)) > value.width())
                cut = cut * 3 / 4;
            // The rest has to be taken before `first` is shortened on the next line. It goes ahead
            // of the later lines, so the reading order is kept.
            second = first.mid(cut) + (second.isEmpty() ? QString() : u' ' + second);
            first = first.left(cut);
        }
        // A single line is centred in the row; two lines start at the top of the value's area.
        const int top = second.isEmpty() ? r.center().y() - fm.height() / 2 : value.top();
        painter->drawText(QRect(value.left(), top, value.width(), fm.height()), Qt::AlignLeft,
                          BidiText::shown(first, painter->layoutDirection()));
        if (!second.isEmpty())
            painter->drawText(QRect(value.left(), top + fm.lineSpacing(), value.width(), fm.height()), Qt::AlignLeft,
                              BidiText::shown(fm.elidedText(second, Qt::ElideRight, value.width()),
                                              painter->layoutDirection()));
        // Taking 4 pixels off each side of the 22 pixel square leaves 14, the size asked of the
        // icon.
        painter->drawPixmap(copy.adjusted(4, 4, -4, -4),
                            Symbols::pixmap(Symbols::name("doc.on.doc"), 14, Theme::secondaryText(),
                                            painter->device()->devicePixelRatioF()));
        painter->restore();
    }
};

} // namespace

KeyValueRows::KeyValueRows(QWidget* parent) : QListView(parent), model_(new KeyValueModel(this))
{
    setModel(model_);
    setItemDelegate(new RowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing needs sideways scrolling, as label and value are cut to the row's width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    ThemeFollow::styleSheet(this, [] {
        return QStringLiteral("QListView { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
    setToolTip(QString());
}

void KeyValueRows::setRows(KeyValueList rows)
{
    model_->setRows(std::move(rows));
    // sizeHint depends on the rows, so the surrounding layout has to ask for it again.
    updateGeometry();
}

// Every second row gets a faint veil, white on dark and black on light palettes. Even rows are
// transparent, and paint skips filling them.
QColor KeyValueRows::tint(int row, bool dark)
{
    if (row % 2 == 0)
        return Qt::transparent;
    QColor c = dark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(dark ? 0.022f : 0.03f);
    return c;
}

// Copies the full value from the model, not the shortened text on screen. A row outside the list
// does nothing.
void KeyValueRows::copyValue(int row) const
{
    if (row >= 0 && row < model_->rows().size())
        PanelClipboard::copy(model_->rows()[row].second);
}

QSize KeyValueRows::sizeHint() const
{
    // Adding stops once 600 is reached, so a long list is not measured to its end. The row that
    // crosses the limit still counts in full: rows of 28 give 22 rows, 616, and a hint of 618.
    int height = 0;
    for (int i = 0; i < model_->rowCount() && height < 600; ++i)
        height += sizeHintForRow(i);
    return {400, height + 2};
}

void KeyValueRows::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    // A press on the icon is used up here; one elsewhere goes on to the list view.
    if (index.isValid() && copyRect(visualRect(index)).contains(event->pos())) {
        copyValue(index.row());
        return;
    }
    QListView::mousePressEvent(event);
}

} // namespace mirelto
