/*
 * Lays out and paints a two-line history row without a widget of its own. parts does all the
 * geometry left to right from the row's rectangle and the entry; paint mirrors the result for the
 * layout direction and draws into it. height adds up the same paddings and line heights, so the
 * three have to change together.
 */
#include "api/views/ApiHistoryRow.h"

#include "api/ApiSidebarLogic.h"
#include "api/views/ApiMethodTag.h"
#include "ui/BidiText.h"
#include "ui/Theme.h"
#include "ui/views/Pill.h"
#include "ui/views/RowMirror.h"
#include "ui/views/SelectionPlate.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace mirelto::ApiHistoryRow {

namespace {

constexpr double padX = 8;
constexpr double padY = 5;
constexpr double lineGap = 2;
constexpr double spacing = 6;
constexpr double tagWidth = 46;

// The tallest of title, pill and method tag sets the line, so none of them is cut; a "0" is enough
// to measure a pill's height.
double firstLine()
{
    return std::max({QFontMetricsF(titleFont()).height(), Pill::size(QStringLiteral("0"), std::nullopt).height(),
                     ApiMethodTag::height()});
}

double secondLine()
{
    return QFontMetricsF(detailFont()).height();
}

} // namespace

QFont titleFont()
{
    return Theme::systemFont(12);
}

QFont detailFont()
{
    return Theme::monoFont(9.5);
}

double height()
{
    // Rounded up to whole pixels: lines of 15.5 and 12 give 5 + 15.5 + 2 + 12 + 5 = 39.5, so 40.
    return std::ceil(padY + firstLine() + lineGap + secondLine() + padY);
}

Parts parts(const QRectF& rect, const ApiHistoryEntry& entry)
{
    Parts p;
    const double left = rect.left() + padX;
    const double right = rect.right() - padX;
    const double top = rect.top() + padY;
    const double line1 = firstLine();
    p.tag = QRectF(left, top, tagWidth, line1);
    double titleRight = right;
    // Without a pill p.pill stays empty and the title runs further right. In a row 240 wide from
    // 0, the title starts at 60 and ends at 222; a pill 30 wide starts at 202 and moves that end
    // to 186.
    if (const auto pill = ApiSidebarLogic::statusPill(entry)) {
        const QSizeF size = Pill::size(pill->text, std::nullopt);
        p.pill = QRectF(right - size.width(), top + (line1 - size.height()) / 2, size.width(), size.height());
        titleRight = p.pill.left() - spacing - 4 - spacing;
    } else {
        titleRight = right - 4 - spacing;
    }
    const double titleLeft = p.tag.right() + spacing;
    // A very narrow row would make the width negative, so it stops at 0.
    p.title = QRectF(titleLeft, top, std::max(0.0, titleRight - titleLeft), line1);
    const double top2 = top + line1 + lineGap;
    const QFontMetricsF fm(detailFont());
    // Measured in the font and with the text that paint uses; the time gets what is left.
    const double dw = fm.horizontalAdvance(ApiSidebarLogic::duration(entry.ms));
    p.duration = QRectF(right - dw, top2, dw, secondLine());
    const double timeLeft = left + tagWidth + spacing;
    p.time = QRectF(timeLeft, top2, std::max(0.0, p.duration.left() - spacing - timeLeft), secondLine());
    return p;
}

void paint(QPainter& painter, const QRectF& rect, const ApiHistoryEntry& entry, bool hover)
{
    painter.save();
    SelectionPlate::paint(painter, rect, false, hover, 8);
    Parts at = parts(rect, entry);
    // Each rectangle is replaced in place, so all the drawing below uses mirrored positions.
    for (QRectF* part : {&at.tag, &at.title, &at.pill, &at.time, &at.duration})
        *part = RowMirror::place(*part, rect, painter.layoutDirection());
    ApiMethodTag::paint(painter, at.tag, entry.request.method);

    const QFont font = titleFont();
    painter.setFont(font);
    // Elided in the middle, which keeps both the start and the end of a long title.
    painter.setPen(Theme::text());
    const QString title = QFontMetricsF(font).elidedText(ApiSidebarLogic::rowText(entry.request.title()),
                                                         Qt::ElideMiddle, at.title.width());
    painter.drawText(at.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     BidiText::shown(title, painter.layoutDirection()));
    if (const auto pill = ApiSidebarLogic::statusPill(entry))
        Pill::paint(painter, at.pill, pill->text, pill->color);

    painter.setFont(detailFont());
    painter.setPen(Theme::secondaryText());
    painter.drawText(at.time, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     BidiText::shown(ApiSidebarLogic::historyTime(entry.date), painter.layoutDirection()));
    painter.drawText(at.duration, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     BidiText::shown(ApiSidebarLogic::duration(entry.ms), painter.layoutDirection()));
    painter.restore();
}

} // namespace mirelto::ApiHistoryRow
