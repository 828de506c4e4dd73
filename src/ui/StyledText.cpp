/*
 * Shortens, measures and draws styled runs through QTextLayout. The runs are joined into one
 * string with a format range for each, and that string is laid out line by line. Drawing and
 * measuring both fit the runs to the line limit first and then repeat the same layout steps, so
 * the height follows the same wrapping as the drawing.
 */
#include "ui/StyledText.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace mirelto::StyledTextKit {

namespace {

QList<QTextLayout::FormatRange> formats(const StyledText& runs, QString* text)
{
    QList<QTextLayout::FormatRange> ranges;
    for (const auto& run : runs) {
        QTextLayout::FormatRange range;
        // Taken before the text is appended: runs "ab" and "cde" get start 0, length 2 and start
        // 2, length 3.
        range.start = int(text->size());
        range.length = int(run.text.size());
        QFont font = run.font;
        if (run.tracking != 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, run.tracking);
        range.format.setFont(font);
        range.format.setForeground(run.color);
        if (run.background)
            range.format.setBackground(*run.background);
        ranges.append(range);
        *text += run.text;
    }
    return ranges;
}

// Returns the height; `complete` says whether every character found a line.
double layOut(QTextLayout& layout, double width, int maxLines = 0, bool* complete = nullptr)
{
    double y = 0;
    int lines = 0;
    qsizetype placed = 0;
    layout.beginLayout();
    // A limit of zero or less means as many lines as the text needs.
    while (maxLines <= 0 || lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // The end of the latest line; if it falls short of the text's length, the line limit cut
        // something off.
        placed = line.textStart() + line.textLength();
        ++lines;
    }
    layout.endLayout();
    if (complete)
        *complete = placed >= layout.text().size();
    return y;
}

// Must run before layOut(), which breaks the lines by these settings. A word too long for a line
// is broken inside.
void setUp(QTextLayout& layout, const QList<QTextLayout::FormatRange>& ranges, Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(ranges);
}

// The first `count` characters of the runs.
StyledText cut(const StyledText& runs, qsizetype count)
{
    StyledText out;
    for (const TextRun& run : runs) {
        if (count <= 0)
            break;
        TextRun part = run;
        part.text = run.text.left(count);
        // Goes negative in the run where the cut falls, which ends the loop: with runs of 3 and 4
        // characters and a count of 5, the second keeps 2 and the count becomes -2.
        count -= run.text.size();
        out.push_back(std::move(part));
    }
    return out;
}

} // namespace

StyledText fitLines(const StyledText& runs, double width, int maxLines)
{
    if (maxLines <= 0)
        return runs;
    QString text;
    const auto ranges = formats(runs, &text);
    QTextLayout layout(text, runs.empty() ? QFont() : runs.front().font);
    setUp(layout, ranges, Qt::AlignLeft);
    bool complete = true;
    layOut(layout, width, maxLines, &complete);
    if (complete)
        return runs;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    // Start from what fitted without an ellipsis.
    qsizetype keep = last.textStart() + last.textLength();
    // Back off word by word until the text with its ellipsis fits; a few
    // rounds at most, since one word is taken each time.
    for (int round = 0; round < 64 && keep > 0; ++round) {
        StyledText shorter = cut(runs, keep);
        // Empty runs are dropped so the ellipsis takes the style of the last run that has text.
        while (!shorter.empty() && shorter.back().text.isEmpty())
            shorter.pop_back();
        if (shorter.empty())
            break;
        shorter.back().text = shorter.back().text.trimmed() + QChar(0x2026);
        QString t;
        const auto r = formats(shorter, &t);
        QTextLayout trial(t, shorter.front().font);
        setUp(trial, r, Qt::AlignLeft);
        bool fits = true;
        layOut(trial, width, maxLines, &fits);
        if (fits)
            return shorter;
        // The search starts before the last kept character, so a space there is not found again:
        // in "one two three" with keep at 8 it finds index 3 and leaves "one".
        const qsizetype space = text.lastIndexOf(QLatin1Char(' '), keep - 2);
        keep = space > 0 ? space : keep - 1;
    }
    // Nothing fitted even with the ellipsis, so the result has no runs.
    return cut(runs, 0);
}

QString plain(const StyledText& runs)
{
    QString text;
    for (const auto& run : runs)
        text += run.text;
    return text;
}

double draw(QPainter& painter, const StyledText& source, QPointF origin, double width, Qt::Alignment alignment,
            int maxLines)
{
    const StyledText runs = fitLines(source, width, maxLines);
    QString text;
    const auto ranges = formats(runs, &text);
    // Without runs there is no font to take, so the painter's stands in.
    QTextLayout layout(text, runs.empty() ? painter.font() : runs.front().font);
    setUp(layout, ranges, alignment);
    const double h = layOut(layout, width, maxLines);
    layout.draw(&painter, origin);
    return h;
}

double height(const StyledText& source, double width, int maxLines)
{
    const StyledText runs = fitLines(source, width, maxLines);
    QString text;
    const auto ranges = formats(runs, &text);
    QTextLayout layout(text, runs.empty() ? QFont() : runs.front().font);
    setUp(layout, ranges, Qt::AlignLeft);
    return layOut(layout, width, maxLines);
}

} // namespace mirelto::StyledTextKit
