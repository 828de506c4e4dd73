#include "network/WsFramesModel.h"

#include "panels/TextPrefix.h"
#include "store/AppStore.h"

#include <algorithm>
#include <bit>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirelto {

WsFramesModel::WsFramesModel(AppStore& store, QObject* parent) : WsFramesModel(store.wsFrames(), inViewOf(store), parent)
{
    followScope(store);
}

WsFramesModel::WsFramesModel(const CappedList<WsFrame>& frames, InView inView, QObject* parent)
    : CappedListFilter<WsFrame>(frames, std::move(inView), parent)
{
    refilter();
}

void WsFramesModel::setSocket(const std::optional<QString>& socket)
{
    if (socket == socket_)
        return;
    socket_ = socket;
    refilter();
}

void WsFramesModel::setDirection(const QString& direction)
{
    if (direction == direction_)
        return;
    direction_ = direction;
    refilter();
}

namespace {

// Where the next unit from `from` on stands that is `c` once or'ed with
// `fold`: with 0x20 and a lower-case ASCII letter, either case form of it,
// and nothing else. One pass, eight units at a time where the machine can.
qsizetype nextFolded(QStringView text, char16_t c, char16_t fold, qsizetype from)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi16(short(c));
    const __m128i bits = _mm_set1_epi16(short(fold));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), bits);
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(units, want)))
            return i + (std::countr_zero(unsigned(mask)) >> 1);
    }
#endif
    for (; i < n; ++i) {
        if (char16_t(p[i] | fold) == c)
            return i;
    }
    return -1;
}

char16_t asciiLower(char16_t c)
{
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
}

// Whether `text` equals an ASCII query case-insensitively, as the library
// folds: an ASCII letter matches its two case forms, "k" also U+212A and "s"
// also U+017F (the only other units that fold into ASCII).
bool asciiEqualFolded(const char16_t* text, QStringView query)
{
    for (qsizetype i = 0; i < query.size(); ++i) {
        const char16_t t = text[i];
        const char16_t q = asciiLower(query[i].unicode());
        if (t == q)
            continue;
        if (q >= 'a' && q <= 'z') {
            if (char16_t(t | 0x20) == q || (q == 'k' && t == 0x212A) || (q == 's' && t == 0x017F))
                continue;
        }
        return false;
    }
    return true;
}

// The character of the query that candidates are looked for by: one that
// only itself and at most one other case form fold to (ASCII, save "k" and
// "s", which U+212A and U+017F fold to), preferring letters seldom seen in
// text over common ones, and over digits, blanks and punctuation.
struct Anchor {
    qsizetype at = -1;
    char16_t lower = 0;
    char16_t fold = 0;
};

Anchor anchorOf(QStringView query)
{
    static constexpr std::string_view byUse = "etaoinshrdlcumwfgypbvkjxqz";
    Anchor best;
    int bestScore = -1;
    for (qsizetype i = 0; i < query.size(); ++i) {
        const char16_t c = query[i].unicode();
        if (c >= 0x80 || c == 0)
            continue;
        const char16_t lower = asciiLower(c);
        const bool letter = lower >= 'a' && lower <= 'z';
        if (lower == 'k' || lower == 's')
            continue;
        const int score = letter ? 10 + int(byUse.find(char(lower))) : (lower >= '0' && lower <= '9') ? 8 : 0;
        if (score >= bestScore) {
            bestScore = score;
            best = {i, lower, letter ? char16_t(0x20) : char16_t(0)};
        }
    }
    return best;
}

} // namespace

bool WsFramesModel::dataMatches(const QString& data, const QString& query)
{
    const qsizetype m = query.size();
    const qsizetype n = data.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const Anchor anchor = anchorOf(query);
    if (anchor.at < 0)
        return data.contains(query, Qt::CaseInsensitive);
    const bool ascii = std::all_of(query.begin(), query.end(), [](QChar c) { return c.unicode() < 0x80; });
    // Candidates come from one vector search for the anchor's case forms;
    // only they are compared, folding as the library's search does.
    const QStringView text(data);
    const QStringView needle(query);
    for (qsizetype p = nextFolded(text, anchor.lower, anchor.fold, anchor.at); p >= 0;
         p = nextFolded(text, anchor.lower, anchor.fold, p + 1)) {
        const qsizetype start = p - anchor.at;
        if (start + m > n)
            return false;
        if (ascii ? asciiEqualFolded(text.utf16() + start, needle)
                  : text.mid(start, m).compare(needle, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString WsFramesModel::preview(const QString& data, bool* cut)
{
    return textPrefix(data, previewLines, previewChars, cut);
}

bool WsFramesModel::accepts(qsizetype row) const
{
    const WsFrame& f = list_[row];
    if (!inView(f.device))
        return false;
    if (socket_ && f.socket != *socket_)
        return false;
    if (direction_ != all && f.outgoing != (direction_ == out))
        return false;
    return dataMatches(f.data, loweredQuery());
}

QVariant WsFramesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WsFrame* held = heldEntry(index.row());
    if (!held)
        return {};
    const WsFrame& f = *held;
    switch (role) {
    case Qt::DisplayRole:
    case PreviewRole:
        return preview(f.data);
    case PreviewCutRole: {
        bool cut = false;
        preview(f.data, &cut);
        return cut;
    }
    case IdRole:
        return f.id;
    case OutgoingRole:
        return f.outgoing;
    case BinaryRole:
        return f.binary;
    case DateRole:
        return f.date;
    case SizeRole:
        return f.size;
    default:
        return {};
    }
}

} // namespace mirelto
