#include "network/WsFramesModel.h"

#include "panels/TextPrefix.h"
#include "store/AppStore.h"

#include <string_view>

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

// Where the next `c` stands from `from` on, by the library's vector search.
qsizetype nextOf(QStringView text, char16_t c, qsizetype from)
{
    return c == 0 || from >= text.size() ? -1 : text.indexOf(QChar(c), from);
}

// The character of the query that candidates are looked for by: one that
// only itself and at most one other case form fold to (ASCII, save "k" and
// "s", which U+212A and U+017F fold to), preferring letters seldom seen in
// text over common ones, and over digits, blanks and punctuation.
struct Anchor {
    qsizetype at = -1;
    char16_t lower = 0;
    char16_t upper = 0;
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
        const char16_t lower = (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
        const bool letter = lower >= 'a' && lower <= 'z';
        if (lower == 'k' || lower == 's')
            continue;
        const int score = letter ? 10 + int(byUse.find(char(lower))) : (lower >= '0' && lower <= '9') ? 8 : 0;
        if (score >= bestScore) {
            bestScore = score;
            best = {i, lower, letter ? char16_t(lower - 32) : char16_t(0)};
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
    // Candidates come from a vector search for the anchor's case forms;
    // only they are compared, folding as the library's search does.
    const QStringView text(data);
    const QStringView needle(query);
    qsizetype a = nextOf(text, anchor.lower, anchor.at);
    qsizetype b = nextOf(text, anchor.upper, anchor.at);
    while (a >= 0 || b >= 0) {
        qsizetype p;
        if (b < 0 || (a >= 0 && a < b)) {
            p = a;
            a = nextOf(text, anchor.lower, p + 1);
        } else {
            p = b;
            b = nextOf(text, anchor.upper, p + 1);
        }
        const qsizetype start = p - anchor.at;
        if (start + m > n)
            return false;
        if (text.mid(start, m).compare(needle, Qt::CaseInsensitive) == 0)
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
