/*
 * Computes what a result grid displays and copies: cell texts, column widths, footer notes and the
 * order of rows. The free functions work from the result table alone, while DBGridOrder parses a
 * column once into kinds, numbers and collation keys, sorts row indices with them and keeps each
 * finished order. Its private comparison follows the same steps as the free less(), so a change to
 * one needs the same change in the other. DBGridOrder refers to the result and never refreshes
 * what it has kept, so the result must outlive it and stay unchanged.
 */
#include "db/DBGridLogic.h"

#include "localisation/FeatureStrings.h"
#include "json/JSONValue.h"

#include <QLocale>
#include <QTextBoundaryFinder>

#include <unicode/ucol.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <numeric>

namespace mirelto {

namespace {

// cell() returns a reference, so a missing cell needs an object that lives as long as the program.
const DBGridLogic::Cell absent;

locale_t cLocale()
{
    // A separate "C" locale keeps the decimal separator a dot whatever locale the process has set.
    // It is created once and never freed.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// The collation of file browsers: the user's locale (English under the bare
// C locale, which would collate by code point), digit runs by value, case and
// character width ignored (secondary strength). ICU directly, because its
// sort keys are bytes that can be compared without a call per comparison.
class Collation {
public:
    // Tries the chosen locale, then an empty locale name. If both fail, collator_ stays null and
    // the methods fall back to plain Qt case folding, so new methods must check for null as well.
    Collation()
    {
        const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                                   : QLocale();
        UErrorCode error = U_ZERO_ERROR;
        collator_ = ucol_open(locale.name().toLatin1().constData(), &error);
        if (U_FAILURE(error)) {
            // ICU functions do nothing when handed an error code that already holds a failure, so
            // it is reset before the second attempt.
            error = U_ZERO_ERROR;
            collator_ = ucol_open("", &error);
        }
        if (U_FAILURE(error)) {
            collator_ = nullptr;
            return;
        }
        // Digit runs compare by value, so "file2" comes before "file10". Secondary strength still
        // tells accents apart but treats "a" and "A" as equal.
        ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_ON, &error);
        ucol_setStrength(collator_, UCOL_SECONDARY);
    }
    ~Collation()
    {
        if (collator_)
            ucol_close(collator_);
    }
    // The class owns a raw ICU handle; a copy would close it a second time.
    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;

    int compare(QStringView a, QStringView b) const
    {
        if (!collator_)
            return a.compare(b, Qt::CaseInsensitive);
        const UCollationResult r = ucol_strcoll(collator_, reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                                                reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()));
        return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }

    // Appends the key of `text`, with its NUL, to `arena`.
    void appendKey(QStringView text, std::string& arena) const
    {
        // Folded UTF-8 sorts by code point when its bytes are compared, so strcmp on these keys
        // still gives a usable order, though digit runs no longer count by value.
        if (!collator_) {
            const QByteArray folded = text.toString().toCaseFolded().toUtf8();
            arena.append(folded.constData(), size_t(folded.size()));
            arena.push_back('\0');
            return;
        }
        const auto* units = reinterpret_cast<const UChar*>(text.utf16());
        const auto length = int32_t(text.size());
        const size_t at = arena.size();
        // A first guess that usually avoids a second call: 10 code units get 48 bytes, and very
        // short texts get 32.
        size_t room = std::max<size_t>(32, size_t(length) * 4 + 8);
        for (;;) {
            arena.resize(at + room);
            const int32_t need = ucol_getSortKey(collator_, units, length,
                                                 reinterpret_cast<uint8_t*>(arena.data() + at), int32_t(room));
            // No key could be made. A lone NUL keeps the arena well formed, and the cell then
            // sorts before those with longer keys.
            if (need <= 0) {
                arena.resize(at);
                arena.push_back('\0');
                return;
            }
            // ICU returns the full size needed, NUL included, even when the buffer was too small.
            // The surplus is trimmed here; otherwise the loop repeats with exactly that size.
            if (size_t(need) <= room) {
                arena.resize(at + size_t(need));
                return;
            }
            room = size_t(need);
        }
    }

private:
    UCollator* collator_ = nullptr;
};

const Collation& collation()
{
    // Built on first use, so the locale in force at that moment applies until the process ends.
    static const Collation c;
    return c;
}

// A cell of megabytes is keyed by its start; the full text breaks ties.
constexpr qsizetype keyedChars = 65536;

// User-perceived characters, counted no further than `cap`; only a prefix
// is looked at, so a cell of megabytes costs no more than a short one.
qsizetype characters(const QString& text, qsizetype cap)
{
    // Sixteen code units are allowed for each character, so a cap of 60 looks at 960 units at
    // most.
    const qsizetype prefix = std::min<qsizetype>(text.size(), cap * 16);
    const QStringView head = QStringView(text).first(prefix);
    // In plain ASCII every code unit is one character, so no boundary search is needed. The
    // carriage return is excluded because CR LF counts as a single grapheme.
    if (std::all_of(head.begin(), head.end(), [](QChar c) { return c.unicode() < 0x7F && c != u'\r'; }))
        return std::min(prefix, cap);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head.data(), head.size());
    qsizetype n = 0;
    qsizetype at = 0;
    while (at < head.size() && n < cap) {
        const qsizetype next = finder.toNextBoundary();
        // The finder returns -1 when it has no further boundary; jumping to the end then
        // guarantees that the loop stops.
        at = next <= at ? head.size() : next;
        ++n;
    }
    return n;
}

} // namespace

namespace DBGridLogic {

// The reference points into the result, or to the shared absent cell, and is valid only while the
// result's rows are unchanged.
const Cell& cell(const DBResultSet& result, qsizetype row, qsizetype column)
{
    if (row < 0 || size_t(row) >= result.rows.size() || column < 0)
        return absent;
    const auto& r = result.rows[size_t(row)];
    return size_t(column) < r.size() ? r[size_t(column)] : absent;
}

std::optional<double> number(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // strtod skips leading white space by itself, so " 5" would pass as a number without this
    // check.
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
    // Up to 63 characters fit in the stack buffer together with the closing zero; longer texts go
    // to the heap with one extra byte.
    if (text.size() >= qsizetype(sizeof small)) {
        large.resize(text.size() + 1);
        bytes = large.data();
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // An embedded NUL would make strtod stop early, and a wider character would be mangled by
        // the narrowing to char.
        if (c == 0 || c >= 0x80)
            return std::nullopt;
        bytes[i] = char(c);
    }
    bytes[text.size()] = 0;
    char* end = nullptr;
    const double value = strtod_l(bytes, &end, cLocale());
    // The whole text must be consumed: "12abc" stops after two of five characters and is a text,
    // while "1e3" is the number 1000. Range errors are not checked, so "1e999" counts as infinity.
    if (end != bytes + text.size())
        return std::nullopt;
    return value;
}

bool less(const Cell& a, const Cell& b)
{
    // Two absent cells give false both ways and so tie; an absent cell goes before any present
    // one.
    if (!a)
        return bool(b);
    if (!b)
        return false;
    const auto x = number(*a);
    const auto y = number(*b);
    // Values alone decide here, so "9" goes before "10.5", and "1" and "1.0" tie without reaching
    // the text comparison.
    if (x && y)
        return *x < *y;
    const int order = collation().compare(*a, *b);
    if (order != 0)
        return order < 0;
    // Texts that collate as equal, such as "A" and "a", are separated by code unit, which puts "A"
    // first.
    return QString::compare(*a, *b, Qt::CaseSensitive) < 0;
}

int width(qsizetype n)
{
    // Ten characters give 94. One gives 31, raised to 60; sixty give 444, cut to 440. The 64-bit
    // arithmetic keeps a large count from overflowing before the clamp.
    return int(std::clamp<qint64>(7 * qint64(n) + 24, minWidth, maxWidth));
}

std::vector<int> widths(const DBResultSet& result)
{
    std::vector<int> out;
    out.reserve(size_t(result.columns.size()));
    const size_t rows = std::min(result.rows.size(), size_t(widthRows));
    for (qsizetype c = 0; c < result.columns.size(); ++c) {
        // The name counts whole; the width cap bounds it anyway.
        qsizetype n = characters(result.columns[c], maxWidth);
        for (size_t r = 0; r < rows; ++r) {
            const auto& row = result.rows[r];
            if (size_t(c) >= row.size())
                continue;
            const auto& v = row[size_t(c)];
            // An absent cell is displayed as "NULL", hence four characters. A row too short to
            // reach the column adds nothing.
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
    // The cut comes first, so the replacement never has to scan a huge cell.
    QString text = cell->size() > paintedChars ? cell->first(paintedChars) : *cell;
    text.replace(QLatin1Char('\n'), QChar(0x21B5));
    return text;
}

QString tooltip(const Cell& cell)
{
    if (!cell)
        return QStringLiteral("NULL");
    // Unlike the painted text, the tooltip keeps its line feeds and marks a cut with an ellipsis.
    return cell->size() > paintedChars ? cell->first(paintedChars) + QChar(0x2026) : *cell;
}

QString copyCell(const Cell& cell)
{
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
    // 6000 stored rows give "first 5000 shown", and 300 rows that the driver cut give "first 300
    // shown".
    if (n <= shownRows && !result.truncated)
        return std::nullopt;
    const qint64 shown = std::min<qint64>(n, shownRows);
    return BL::t(L10nText::of("first {1} shown", shown), L10nText::of("показаны первые {1}", shown));
}

QString duration(double ms)
{
    // Rounding is done in tenths: 12.34 becomes 123.4, then 123, then 12.3.
    return JSONValue::format(std::round(ms * 10) / 10) + QStringLiteral(" ms");
}

} // namespace DBGridLogic

DBGridOrder::DBGridOrder(const DBResultSet& result)
    : result_(result)
{
    // Without sorting only the leading rows can be shown, so no more indices than that are made.
    stored_.resize(std::min(result.rows.size(), size_t(DBGridLogic::shownRows)));
    std::iota(stored_.begin(), stored_.end(), qsizetype(0));
}

const DBGridOrder::Keys& DBGridOrder::keys(qsizetype column)
{
    // The first request for a column creates an empty slot, which is filled below; later requests
    // return it as it is.
    auto& slot = keys_[column];
    if (slot)
        return *slot;
    slot = std::make_unique<Keys>();
    Keys& k = *slot;
    const size_t n = result_.rows.size();
    // The new elements are zero, so rows skipped as absent keep kind 0 without being written.
    k.kind.resize(n);
    k.value.resize(n);
    bool texts = false;
    for (size_t r = 0; r < n; ++r) {
        const auto& c = DBGridLogic::cell(result_, qsizetype(r), column);
        if (!c)
            continue;
        if (auto v = DBGridLogic::number(*c)) {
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
        const Collation& coll = collation();
        k.offset.resize(n);
        k.head.resize(n);
        k.arena.reserve(n * 16);
        for (size_t r = 0; r < n; ++r) {
            const auto& c = DBGridLogic::cell(result_, qsizetype(r), column);
            // Offsets are kept instead of pointers, because the arena may move while it grows.
            k.offset[r] = k.arena.size();
            if (c)
                coll.appendKey(QStringView(*c).first(std::min(c->size(), keyedChars)), k.arena);
            else
                k.arena.push_back('\0');
        }
        for (size_t r = 0; r < n; ++r) {
            // Keys hold no NUL but their last byte, so the bytes after it
            // read as zeros and a shorter key still comes first.
            quint64 head = 0;
            // The bytes are packed from the top down, so integer order equals byte order: a key of
            // 2A 05 and its NUL gives 0x2A05000000000000.
            const char* key = k.arena.data() + k.offset[r];
            for (int i = 0; i < 8 && key[i]; ++i)
                head |= quint64(quint8(key[i])) << (56 - 8 * i);
            k.head[r] = head;
        }
    }
    return k;
}

bool DBGridOrder::less(const Keys& k, qsizetype a, qsizetype b, qsizetype column) const
{
    const quint8 x = k.kind[size_t(a)];
    const quint8 y = k.kind[size_t(b)];
    // Nothing below may run for an absent row, as the final comparison dereferences both cells.
    if (x == 0 || y == 0)
        return x == 0 && y != 0;
    if (x == 1 && y == 1)
        return k.value[size_t(a)] < k.value[size_t(b)];
    // At least one side is a text here, so keys() has filled head, offset and arena for this
    // column.
    const quint64 x8 = k.head[size_t(a)];
    const quint64 y8 = k.head[size_t(b)];
    if (x8 != y8)
        return x8 < y8;
    // Equal heads: the keys differ only after eight bytes, or not at all.
    const int order = std::strcmp(k.arena.data() + k.offset[size_t(a)], k.arena.data() + k.offset[size_t(b)]);
    if (order != 0)
        return order < 0;
    // Reached when the keys are equal, including cells that differ only past the keyed start; the
    // full texts decide.
    return QString::compare(*DBGridLogic::cell(result_, a, column), *DBGridLogic::cell(result_, b, column),
                            Qt::CaseSensitive)
         < 0;
}

const std::vector<qsizetype>& DBGridOrder::order(std::optional<qsizetype> column, bool ascending)
{
    // No column, or one out of range, means the stored order and is not an error.
    if (!column || *column < 0 || *column >= result_.columns.size())
        return stored_;
    auto found = orders_.find({*column, ascending});
    if (found != orders_.end())
        return found->second;
    const Keys& k = keys(*column);
    // Every row takes part, not just the shown ones, and the cut follows the sort.
    std::vector<qsizetype> all(result_.rows.size());
    std::iota(all.begin(), all.end(), qsizetype(0));
    const qsizetype c = *column;
    if (ascending)
        std::stable_sort(all.begin(), all.end(), [&](qsizetype a, qsizetype b) { return less(k, a, b, c); });
    else
        std::stable_sort(all.begin(), all.end(), [&](qsizetype a, qsizetype b) { return less(k, b, a, c); });
    if (all.size() > size_t(DBGridLogic::shownRows))
        all.resize(size_t(DBGridLogic::shownRows));
    // The order is kept, so the room used to sort all rows is given back.
    all.shrink_to_fit();
    // Inserting into a std::map does not move its other entries, so references returned earlier
    // stay valid while this object lives.
    return orders_.emplace(std::pair {c, ascending}, std::move(all)).first->second;
}

} // namespace mirelto
