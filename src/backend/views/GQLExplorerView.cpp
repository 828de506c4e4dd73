/*
 * Shows a GraphQL schema as a tree whose sections hold fields or types, and turns clicks into
 * insertions or into opening and closing. The delegate paints a row by the kind the model reports,
 * laying pieces of text from left to right along one baseline. The view keeps no lasting open
 * state: it writes what the user opens or closes to the model and reads it back after a reset, and
 * a flag stops that replay from being written back as if the user had done it.
 */
#include "backend/views/GQLExplorerView.h"

#include "backend/GQLExplorerModel.h"
#include "backend/GQLPageRules.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>

namespace mirelto {

namespace {

using Kind = GQLExplorerModel::RowKind;

// Draws one run of text from `x` on the row's baseline; gives the x after it.
double run(QPainter& p, double x, double right, double baseline, const QString& text, const QFont& font,
           const QColor& color)
{
    // With no text or no room left, x comes back unchanged, so a caller can chain pieces without
    // testing for space itself.
    if (text.isEmpty() || x >= right)
        return x;
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, right - x);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(x, baseline), BidiText::shown(shown, p.layoutDirection()));
    // The advance is that of the elided text, so the next piece starts after what was really
    // drawn. Once a piece has been cut short, little or no room is left and the following ones
    // shrink or vanish.
    return x + fm.horizontalAdvance(shown);
}

} // namespace

QFont GQLExplorerDelegate::nameFont(bool deprecated)
{
    QFont f = Theme::monoFont(12, QFont::Medium);
    f.setStrikeOut(deprecated);
    return f;
}

QColor GQLExplorerDelegate::nameColor(bool deprecated) { return deprecated ? Theme::secondaryText() : Theme::jsonKey(); }

QColor GQLExplorerDelegate::plusColor() { return Theme::defaultAccent() ? Theme::brightCyan() : Theme::accent(); }

QSize GQLExplorerDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The width is nominal; what matters is the height, where section headings differ from the
    // other rows.
    return {100, Kind(index.data(GQLExplorerModel::KindRole).toInt()) == Kind::section ? 26 : rowHeight};
}

void GQLExplorerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF r = QRectF(option.rect).adjusted(4, 0, -6, 0);
    const Kind kind = Kind(index.data(GQLExplorerModel::KindRole).toInt());
    const QString name = index.data(Qt::DisplayRole).toString();
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QFont nameFont = Theme::monoFont(12, QFont::Medium);
    const QFont small = Theme::monoFont(11);
    // Half the ascent below the middle, less one pixel, centres the text roughly: with the middle
    // at 12 and an ascent of 12 the baseline is 17. The smaller font uses the same baseline, so
    // names, arguments and types line up.
    const double baseline = r.center().y() + QFontMetricsF(nameFont).ascent() / 2 - 1;

    switch (kind) {
    case Kind::section: {
        const QFont font = Theme::systemFont(11, QFont::DemiBold);
        // A heading sits near the bottom of its row, close to the rows it introduces: in a row 26
        // high its baseline is at 20.
        const double b = r.bottom() - 6;
        run(p, r.left(), r.right(), b, name, font, Theme::secondaryText());
        break;
    }
    case Kind::rootField:
    case Kind::typeField: {
        if (hovered)
            GlassPaint::fill(p, QRectF(option.rect).adjusted(0, 1, -2, -1), 6, GlassPaint::alpha(Theme::fg(), 0.06));
        // While hovered, 18 pixels are kept free at the right: 12 for the plus icon drawn below
        // and 6 between it and the text. Long text is therefore elided earlier under the mouse
        // instead of running beneath the icon.
        const double right = r.right() - (hovered ? 18 : 0);
        const bool deprecated = index.data(GQLExplorerModel::DeprecatedRole).toBool();
        // The class name is spelled out because the local nameFont hides the method of that name.
        // Only the name is struck out for a deprecated field; arguments and type keep their look.
        double x = run(p, r.left(), right, baseline, name, GQLExplorerDelegate::nameFont(deprecated),
                       GQLExplorerDelegate::nameColor(deprecated));
        const QString args = index.data(GQLExplorerModel::ArgumentsRole).toString();
        // The gap of 4 is added inside the test, so a field without arguments does not get a
        // double gap before its type.
        if (!args.isEmpty())
            x = run(p, x + 4, right, baseline, args, small, Theme::secondaryText());
        run(p, x + 4, right, baseline, index.data(GQLExplorerModel::TypeTextRole).toString(), small,
            Theme::jsonString());
        if (hovered) {
            const QRectF icon(r.right() - 12, r.center().y() - 6, 12, 12);
            p.drawPixmap(icon.toRect(), Symbols::pixmap(QStringLiteral("plus.circle"), 12, GQLExplorerDelegate::plusColor(), p.device()->devicePixelRatioF()));
        }
        break;
    }
    case Kind::type: {
        const QString kindText = index.data(GQLExplorerModel::TypeKindRole).toString();
        const QString tag = GQLPageRules::kindTag(kindText);
        const QColor color = GQLPageRules::kindColor(kindText);
        const QFont tagFont = Theme::monoFont(10, QFont::DemiBold);
        // The plate is as wide as its tag plus 5 pixels on either side: a tag of 20 pixels gives a
        // plate of 30.
        const double tagWidth = QFontMetricsF(tagFont).horizontalAdvance(tag) + 10;
        const QRectF plate(r.left(), r.center().y() - 8, tagWidth, 16);
        GlassPaint::fill(p, plate, 4, GlassPaint::alpha(color, 0.12));
        p.setFont(tagFont);
        p.setPen(color);
        p.drawText(plate.adjusted(5, 0, -5, 0), Qt::AlignCenter | Qt::TextSingleLine,
                   BidiText::shown(tag, p.layoutDirection()));
        run(p, plate.right() + 6, r.right(), baseline, name, nameFont, Theme::text());
        break;
    }
    case Kind::inputField: {
        const double x = run(p, r.left(), r.right(), baseline, name, small, Theme::text());
        run(p, x + 6, r.right(), baseline, index.data(GQLExplorerModel::TypeTextRole).toString(), small,
            Theme::jsonString());
        break;
    }
    case Kind::enumValue:
        run(p, r.left(), r.right(), baseline, name, small, Theme::jsonNumber());
        break;
    case Kind::possibleType:
        run(p, r.left(), r.right(), baseline, name, small, Theme::secondaryText());
        break;
    }
    p.restore();
}

GQLExplorerView::GQLExplorerView(GQLExplorerModel* model, QWidget* parent) : QTreeView(parent), model_(model)
{
    setModel(model_);
    setItemDelegate(new GQLExplorerDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(14);
    // Headings and other rows differ in height, so the view must not take the first row's height
    // for the rest.
    setUniformRowHeights(false);
    // A single click already toggles a type in clickedRow; expansion on double click would add a
    // toggle of its own.
    setExpandsOnDoubleClick(false);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));

    // setModel has connected the view's own reset earlier, and slots run in the order of
    // connection. So the rows are opened after that reset has dropped the former expansion, not
    // before it.
    connect(model_, &QAbstractItemModel::modelReset, this, &GQLExplorerView::applyOpenState);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!applying_)
            model_->setOpen(index, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!applying_)
            model_->setOpen(index, false);
    });
    connect(this, &QAbstractItemView::clicked, this, &GQLExplorerView::clickedRow);
    applyOpenState();
}

void GQLExplorerView::applyOpenState()
{
    // expand emits expanded, and the handlers above would pass that to setOpen. The flag keeps
    // them quiet while the model's state is being replayed.
    applying_ = true;
    const int sections = model_->rowCount();
    for (int s = 0; s < sections; ++s) {
        const QModelIndex section = model_->index(s, 0);
        expand(section);
        // The first row tells what the whole section holds, so sections of fields are left after
        // being opened themselves.
        if (model_->kind(model_->index(0, 0, section)) != GQLExplorerModel::RowKind::type)
            continue;
        const int types = model_->rowCount(section);
        for (int t = 0; t < types; ++t) {
            const QModelIndex type = model_->index(t, 0, section);
            // There is no collapse for the other types: after a reset they start out closed.
            if (type.data(GQLExplorerModel::OpenRole).toBool())
                expand(type);
        }
    }
    applying_ = false;
}

void GQLExplorerView::clickedRow(const QModelIndex& index)
{
    switch (model_->kind(index)) {
    case GQLExplorerModel::RowKind::rootField:
    case GQLExplorerModel::RowKind::typeField:
        Q_EMIT insertRequested(index.data(GQLExplorerModel::InsertionRole).toString());
        break;
    case GQLExplorerModel::RowKind::type:
        // applying_ is false here, so the resulting signal carries the new state to the model, and
        // it survives the next reset.
        setExpanded(index, !isExpanded(index));
        break;
    default:
        break;
    }
}

} // namespace mirelto
