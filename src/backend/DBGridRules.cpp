/*
 * Works out how a query result appears in a grid: cell lookup, column widths, painted and copied
 * text, captions and sort order. The functions of DBGridRules keep no state of their own between
 * calls, while DBGridOrder caches sort keys per column and finished orders per column and
 * direction. A sort goes through order, which gets the keys, sorts all rows and then cuts the list
 * to shownRows. Nothing here refreshes those caches, so changed rows need a new DBGridOrder.
 */
#include "backend/DBGridRules.h"

#include "localisation/FeatureStrings.h"
#include "store/JSONValue.h"

#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <numeric>

namespace mirelto {

namespace {

// One shared null cell, so that cell can return a reference even for a position outside the
// result.
const DBGridRules::Cell absent;

// Under this locale strtod_l takes a dot as the decimal sign whatever the user's settings are. It
// is made once and kept for the whole run.
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// The collation of file browsers: the user's locale (English under the bare
// C locale, which collates by code point), digit runs by value, case and
// character width ignored.
QCollator& collator()
{
    static QCollator c = [] {
        QCollator made(QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                           : QLocale());
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return c;
}

// User-perceived characters, counted no further than `cap`; only a prefix
// is looked at, so a cell of megabytes costs no more than a short one.
qsizetype characters(const QString& text, qsizetype cap)
{
    // Sixteen code units are allowed per wanted character: a cap of 50 looks at 800 at most.
    const qsizetype prefix = std::min<qsizetype>(text.size(), cap * 16);
    const QStringView head = QStringView(text).first(prefix);
    // In plain ASCII each code unit is one character, so the length is the count. A carriage
    // return is excluded because CR LF forms a single character.
    if (std::all_of(head.begin(), head.end(), [](QChar c) { return c.unicode() < 0x7F && c != u'\r'; }))
        return std::min(prefix, cap);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head.data(), head.size());
    qsizetype n = 0;
    qsizetype at = 0;
    while (at < head.size() && n < cap) {
        const qsizetype next = finder.toNextBoundary();
        // The finder gives -1 when no boundary is left; jumping to the end then makes sure the
        // loop stops.
        at = next <= at ? head.size() : next;
        ++n;
    }
    return n;
}

} // namespace

namespace DBGridRules {

const Cell& cell(const DBResultSet& result, qsizetype row, qsizetype column)
{
    if (row < 0 || size_t(row) >= result.rows.size() || column < 0)
        return absent;
    const auto& r = result.rows[size_t(row)];
    // A row may hold fewer cells than there are columns; the missing ones read as NULL.
    return size_t(column) < r.size() ? r[size_t(column)] : absent;
}

std::optional<double> number(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // strtod skips leading white space, which would turn ` 5` into a number; such a text stays a
    // text.
    switch (text.front().unicode()) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0:
        return std::nullopt;
    default:
        break;
    }
    // strtod reads only ASCII, so any other character ends the number early.
    char small[64];
    QByteArray large;
    char* bytes = small;
    // Up to 63 characters fit the stack buffer with their terminator, which spares most numbers an
    // allocation.
    if (text.size() >= qsizetype(sizeof small)) {
        large.resize(text.size() + 1);
        bytes = large.data();
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0 || c >= 0x80)
            return std::nullopt;
        bytes[i] = char(c);
    }
    bytes[text.size()] = 0;
    char* end = nullptr;
    const double value = strtod_l(bytes, &end, cLocale());
    // The whole text has to be used up: `1e3` is a number, but `12a` stops at the `a` and is a
    // text.
    if (end != bytes + text.size())
        return std::nullopt;
    return value;
}

bool less(const Cell& a, const Cell& b)
{
    // NULL comes before any value, and two NULLs are equal, since bool(b) is then false.
    if (!a)
        return bool(b);
    if (!b)
        return false;
    const auto x = number(*a);
    const auto y = number(*b);
    if (x && y)
        return *x < *y;
    const int order = collator().compare(*a, *b);
    if (order != 0)
        return order < 0;
    // Collation finds `a` and `A` equal; the exact comparison breaks the tie, so different texts
    // do not count as the same.
    return QString::compare(*a, *b, Qt::CaseSensitive) < 0;
}

int width(qsizetype n)
{
    // Seven pixels per character plus 24: ten characters ask for 94 before the limits apply.
    return int(std::clamp<qint64>(7 * qint64(n) + 24, minWidth, maxWidth));
}

std::vector<int> widths(const DBResultSet& result)
{
    std::vector<int> out;
    out.reserve(size_t(result.columns.size()));
    // Only the first widthRows rows are measured, so a wider value further down does not widen its
    // column.
    const size_t rows = std::min(result.rows.size(), size_t(widthRows));
    for (qsizetype c = 0; c < result.columns.size(); ++c) {
        // The name counts whole; the width cap bounds it anyway.
        qsizetype n = characters(result.columns[c], maxWidth);
        for (size_t r = 0; r < rows; ++r) {
            const auto& row = result.rows[r];
            if (size_t(c) >= row.size())
                continue;
            const auto& v = row[size_t(c)];
            // A NULL counts as four characters, the length of the word painted for it.
            n = std::max(n, v ? characters(*v, widthChars) : qsizetype(4));
        }
        out.push_back(width(n));
    }
    return out;
}

QString shown(const Cell& cell)
{
    if (!cell)
        return QStringLiteral("NULL");
    // Cut before the replacement, so a huge cell costs no more than paintedChars. Line feeds
    // become a visible return arrow, which keeps the text on one line.
    QString text = cell->size() > paintedChars ? cell->first(paintedChars) : *cell;
    text.replace(QLatin1Char('\n'), QChar(0x21B5));
    return text;
}

QString tooltip(const Cell& cell)
{
    if (!cell)
        return QStringLiteral("NULL");
    return cell->size() > paintedChars ? cell->first(paintedChars) + QChar(0x2026) : *cell;
}

QString copyCell(const Cell& cell)
{
    // The full value, unlike the painted and tooltip texts, which stop at paintedChars.
    return cell ? *cell : QStringLiteral("NULL");
}

QString copyRow(const DBResultSet& result, qsizetype row)
{
    if (row < 0 || size_t(row) >= result.rows.size())
        return {};
    QStringList parts;
    for (const Cell& c : result.rows[size_t(row)])
        parts << copyCell(c);
    return parts.join(QLatin1Char('\t'));
}

QString rowCount(const DBResultSet& result)
{
    const qint64 n = qint64(result.rows.size());
    return BL::t(L10nText::of("{1} rows", n), L10nText::of("Строк: {1}", n));
}

std::optional<QString> cutNote(const DBResultSet& result)
{
    const qint64 n = qint64(result.rows.size());
    // A result marked truncated gets the note even when its rows fit within shownRows; the note
    // then names the actual count.
    if (n <= shownRows && !result.truncated)
        return std::nullopt;
    const qint64 shown = std::min<qint64>(n, shownRows);
    return BL::t(L10nText::of("first {1} shown", shown), L10nText::of("показаны первые {1}", shown));
}

QString duration(double ms)
{
    // Rounded to tenths: 12.345 becomes 123.45, then 123, then 12.3.
    return JSONValue::format(std::round(ms * 10) / 10) + QStringLiteral(" ms");
}

} // namespace DBGridRules

DBGridOrder::DBGridOrder(const DBResultSet& result)
    : result_(result)
{
    stored_.resize(std::min(result.rows.size(), size_t(DBGridRules::shownRows)));
    std::iota(stored_.begin(), stored_.end(), qsizetype(0));
}

const DBGridOrder::Keys& DBGridOrder::keys(qsizetype column)
{
    auto& slot = keys_[column];
    if (slot)
        return *slot;
    slot = std::make_unique<Keys>();
    Keys& k = *slot;
    // Keys cover all rows, not just those shown, because the sort runs before the cut.
    const size_t n = result_.rows.size();
    // Kind 0 is NULL, 1 a number, 2 a text. resize fills with zeros, so the loop can skip NULL
    // cells.
    k.kind.resize(n);
    k.value.resize(n);
    bool texts = false;
    for (size_t r = 0; r < n; ++r) {
        const auto& c = DBGridRules::cell(result_, qsizetype(r), column);
        if (!c)
            continue;
        if (auto v = DBGridRules::number(*c)) {
            k.kind[r] = 1;
            k.value[r] = *v;
        } else {
            k.kind[r] = 2;
            texts = true;
        }
    }
    // A number meets a text by collation, so once a text is present every
    // present cell needs its collation key.
    if (texts) {
        QCollator& coll = collator();
        const QCollatorSortKey none = coll.sortKey(QString());
        k.text.reserve(n);
        for (size_t r = 0; r < n; ++r) {
            const auto& c = DBGridRules::cell(result_, qsizetype(r), column);
            // NULL cells get a placeholder key, which keeps the index into text equal to the row
            // number.
            k.text.push_back(c ? coll.sortKey(*c) : none);
        }
    }
    return k;
}

// Gives the same order as DBGridRules::less but from prepared keys, so a comparison parses no
// numbers. text is read only when at least one of the two cells is a text, and in that case keys
// has filled it.
bool DBGridOrder::less(const Keys& k, qsizetype a, qsizetype b, qsizetype column) const
{
    const quint8 x = k.kind[size_t(a)];
    const quint8 y = k.kind[size_t(b)];
    if (x == 0 || y == 0)
        return x == 0 && y != 0;
    if (x == 1 && y == 1)
        return k.value[size_t(a)] < k.value[size_t(b)];
    const int order = k.text[size_t(a)].compare(k.text[size_t(b)]);
    if (order != 0)
        return order < 0;
    return QString::compare(*DBGridRules::cell(result_, a, column), *DBGridRules::cell(result_, b, column),
                            Qt::CaseSensitive)
         < 0;
}

const std::vector<qsizetype>& DBGridOrder::order(std::optional<qsizetype> column, bool ascending)
{
    if (!column || *column < 0 || *column >= result_.columns.size())
        return stored_;
    auto found = orders_.find({*column, ascending});
    if (found != orders_.end())
        return found->second;
    const Keys& k = keys(*column);
    std::vector<qsizetype> all(result_.rows.size());
    std::iota(all.begin(), all.end(), qsizetype(0));
    const qsizetype c = *column;
    // Descending swaps the arguments instead of reversing the list, so equal rows keep their
    // stored order in both directions. NULLs come first ascending and last descending.
    if (ascending)
        std::stable_sort(all.begin(), all.end(), [&](qsizetype a, qsizetype b) { return less(k, a, b, c); });
    else
        std::stable_sort(all.begin(), all.end(), [&](qsizetype a, qsizetype b) { return less(k, b, a, c); });
    // Cutting after the sort makes these the first rows of the whole result, not a sorted version
    // of the first stored ones.
    if (all.size() > size_t(DBGridRules::shownRows))
        all.resize(size_t(DBGridRules::shownRows));
    // The cached list gives back the memory of the rows that were cut.
    all.shrink_to_fit();
    return orders_.emplace(std::pair {c, ascending}, std::move(all)).first->second;
}

} // namespace mirelto
