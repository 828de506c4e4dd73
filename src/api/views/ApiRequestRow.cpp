/*
 * Lays out and paints one sidebar row without keeping anything between calls. parts() turns the
 * row's rectangle and a Look into left-to-right boxes. paint() calls it, mirrors the boxes for the
 * painter's layout direction and draws into them. The "unsaved" text is measured and drawn with
 * the same font function, so its box fits the words in either language.
 */
#include "api/views/ApiRequestRow.h"

#include "api/views/ApiMethodTag.h"
#include "localisation/L10n.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/RowMirror.h"
#include "ui/views/SelectionPlate.h"
#include "ui/views/Spinner.h"

#include <QFontMetricsF>
#include <QPainter>

namespace mirelto::ApiRequestRow {

namespace {

constexpr double spacing = 6;
constexpr double tagWidth = 46;
constexpr double circle = 6;
constexpr double spinner = 11;

} // namespace

QFont titleFont(bool selected, bool draft)
{
    QFont f = Theme::systemFont(12.5, selected ? QFont::Medium : QFont::Normal);
    f.setItalic(draft);
    return f;
}

QFont unsavedFont()
{
    return Theme::systemFont(10);
}

QString unsavedText()
{
    return L10n::tr("unsaved", "не сохранён");
}

QColor unsavedColor()
{
    return QColor(0xFF, 0x95, 0x00);
}

// Works inwards from the right edge: the draft's note first, then the mark, and the title gets
// what is left. For a rectangle 240 wide at x 0, not indented, not a draft and sending, the tag
// spans 8 to 54, the spinner 221 to 232, and the title starts at 60 with width 215 - 4 - 60 = 151.
// In a very narrow row the title's width stops at 0 instead of going negative. The mark and note
// boxes stay empty when the Look has none.
Parts parts(const QRectF& rect, const Look& look)
{
    Parts p;
    const double left = rect.left() + (look.indent ? 26 : 8);
    double right = rect.right() - 8;
    const double cy = rect.center().y();
    p.tag = QRectF(left, rect.top(), tagWidth, rect.height());
    if (look.draft) {
        const double w = QFontMetricsF(unsavedFont()).horizontalAdvance(unsavedText());
        p.unsaved = QRectF(right - w, rect.top(), w, rect.height());
        right -= w + spacing;
    }
    if (look.mark != ApiSidebarLogic::Mark::none) {
        const double side = look.mark == ApiSidebarLogic::Mark::sending ? spinner : circle;
        p.mark = QRectF(right - side, cy - side / 2, side, side);
        right -= side + spacing;
    }
    // The spacer before the mark keeps at least 4 points.
    const double titleLeft = p.tag.right() + spacing;
    p.title = QRectF(titleLeft, rect.top(), std::max(0.0, right - 4 - titleLeft), rect.height());
    return p;
}

void paint(QPainter& painter, const QRectF& rect, const Look& look)
{
    painter.save();
    SelectionPlate::paint(painter, rect, look.selected, look.hover, 8);
    // Mirroring comes after the layout, so parts() needs to know nothing of right-to-left rows.
    Parts at = parts(rect, look);
    for (QRectF* part : {&at.tag, &at.title, &at.mark, &at.unsaved})
        *part = RowMirror::place(*part, rect, painter.layoutDirection());
    ApiMethodTag::paint(painter, at.tag, look.method);

    const QFont font = titleFont(look.selected, look.draft);
    painter.setFont(font);
    painter.setPen(Theme::text());
    // Measured with the font set above, since the medium weight and the draft's italic change how
    // much text fits.
    const QString title = QFontMetricsF(font).elidedText(ApiSidebarLogic::rowText(look.title), Qt::ElideMiddle,
                                                         at.title.width());
    painter.drawText(at.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     BidiText::shown(title, painter.layoutDirection()));

    switch (look.mark) {
    case ApiSidebarLogic::Mark::none: break;
    case ApiSidebarLogic::Mark::sending: Spinner::paint(painter, at.mark, look.spinnerStep); break;
    case ApiSidebarLogic::Mark::passed:
    case ApiSidebarLogic::Mark::failed:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.mark == ApiSidebarLogic::Mark::failed ? Theme::red() : Theme::green());
        painter.drawEllipse(at.mark);
        break;
    }
    if (look.draft) {
        painter.setFont(unsavedFont());
        painter.setPen(unsavedColor());
        painter.drawText(at.unsaved, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         BidiText::shown(unsavedText(), painter.layoutDirection()));
    }
    painter.restore();
}

} // namespace mirelto::ApiRequestRow
