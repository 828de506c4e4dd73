/*
 * Turns SVG path text into a QPainterPath in two passes: tokens cuts the text into one-letter
 * commands and number strings, then parse walks that list, converting operands with number. The
 * walk keeps a command in force until another letter replaces it, and carries the current point,
 * the subpath start and the last cubic control point from segment to segment. Bad input raises no
 * error: it reads as zero, is stepped over or drops a segment.
 */
#include "guide/SVGPath.h"

#include <QPointF>

#include <initializer_list>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace mirelto::SVGPath {

namespace {

// strtod follows the thread's locale; the drawings always use a point.
locale_t cLocale()
{
    // Created once on the first call and kept for the life of the process, so number does not
    // build a locale for every token.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return locale;
}

} // namespace

std::optional<double> number(const QString& text)
{
    // strtod skips leading white space by itself, so it has to be refused here. The empty check
    // comes first because front() needs a character.
    if (text.isEmpty() || text.front().isSpace())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // An embedded NUL would end the C string early and pass as a number.
    if (bytes.contains('\0'))
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // The end pointer must have moved and reached the last byte: 12px stops after two of four
    // bytes and is refused.
    if (end == bytes.constData() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    // "nan", "inf" and overflowing exponents convert too, but no shape can
    // use them.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QStringList tokens(const QString& data)
{
    QStringList out;
    QString current;
    auto flush = [&] {
        if (!current.isEmpty())
            out.append(current);
        current.clear();
    };
    for (const QChar c : data) {
        // The letter e stays inside numbers as the exponent mark. M10-5.5.25 gives M, 10, -5.5 and
        // .25, while 1e-3 stays one token.
        if (c.isLetter() && c != u'e') {
            flush();
            out.append(QString(c));
        } else if (c == u' ' || c == u',') {
            flush();
        } else if (c == u'-' && !current.isEmpty() && !current.endsWith(u'e')) {
            flush();
            current = QStringLiteral("-");
        } else if (c == u'.' && current.contains(u'.')) {
            flush();
            current = QStringLiteral(".");
        } else {
            current.append(c);
        }
    }
    flush();
    return out;
}

QPainterPath parse(const QString& data)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const QStringList list = tokens(data);
    const qsizetype count = list.size();
    qsizetype pos = 0;
    QChar command = u'M';
    QPointF current(0, 0);
    QPointF start(0, 0);
    QPointF lastControl(0, 0);
    bool lastCubic = false;

    auto isNumber = [&](qsizetype i) { return i < count && number(list[i]).has_value(); };
    // Every operand takes a token, a letter or the end reading as 0.
    auto operand = [&]() -> double {
        const double v = pos < count ? number(list[pos]).value_or(0) : 0;
        ++pos;
        return v;
    };

    // Coordinates past what a painter path holds (relative steps can add up
    // to them) drop their segment; the current point stays where it was.
    auto finite = [](std::initializer_list<QPointF> points) {
        // The negated comparison also catches NaN, which compares false with any bound.
        for (const QPointF& p : points)
            if (!(std::abs(p.x()) < 1e128) || !(std::abs(p.y()) < 1e128))
                return false;
        return true;
    };

    auto lineTo = [&](const QPointF& p) {
        if (finite({p})) {
            current = p;
            path.lineTo(current);
        }
        lastCubic = false;
    };
    auto cubicTo = [&](const QPointF& c1, const QPointF& c2, const QPointF& end) {
        // On a drop lastCubic is left alone, since lastControl still belongs to the unmoved
        // current point.
        if (!finite({c1, c2, end}))
            return;
        path.cubicTo(c1, c2, end);
        lastControl = c2;
        current = end;
        lastCubic = true;
    };

    auto execute = [&] {
        const bool relative = command.isLower();
        const QPointF base = relative ? current : QPointF(0, 0);
        auto point = [&] {
            // Read in separate statements because C++ does not fix the order in which arguments
            // are evaluated, and x must come first.
            const double x = operand();
            const double y = operand();
            return base + QPointF(x, y);
        };
        switch (command.toUpper().unicode()) {
        case u'M': {
            const QPointF p = point();
            // Further pairs after a move are lines: M0 0 10 0 moves to (0,0), then draws to
            // (10,0).
            command = relative ? u'l' : u'L';
            lastCubic = false;
            if (!finite({p}))
                break;
            current = p;
            start = current;
            path.moveTo(current);
            break;
        }
        case u'L':
            lineTo(point());
            break;
        case u'H': {
            const double x = operand();
            lineTo(QPointF(relative ? base.x() + x : x, current.y()));
            break;
        }
        case u'V': {
            const double y = operand();
            lineTo(QPointF(current.x(), relative ? base.y() + y : y));
            break;
        }
        case u'C': {
            const QPointF c1 = point();
            const QPointF c2 = point();
            cubicTo(c1, c2, point());
            break;
        }
        case u'S': {
            // Mirrors the previous control point about the current point: current (10,10) and
            // control (8,6) give (12,14).
            const QPointF c1 = lastCubic ? 2 * current - lastControl : current;
            const QPointF c2 = point();
            cubicTo(c1, c2, point());
            break;
        }
        case u'Q': {
            const QPointF c = point();
            const QPointF end = point();
            if (finite({c, end})) {
                path.quadTo(c, end);
                current = end;
            }
            lastCubic = false;
            break;
        }
        default:
            // Unknown commands (T and A among them) draw nothing; each
            // number after them is stepped over one at a time.
            ++pos;
            return;
        }
        if (!lastCubic)
            lastControl = QPointF(0, 0);
    };

    while (pos < count) {
        if (!isNumber(pos)) {
            command = list[pos].front();
            ++pos;
            if (command == u'Z' || command == u'z') {
                path.closeSubpath();
                current = start;
                lastControl = QPointF(0, 0);
                lastCubic = false;
                continue;
            }
            if (isNumber(pos))
                execute();
            continue;
        }
        // A bare number repeats the command in force. execute moves pos by at least one, so the
        // loop ends.
        execute();
    }
    return path;
}

} // namespace mirelto::SVGPath
