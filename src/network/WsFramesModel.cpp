#include "network/WsFramesModel.h"

#include "panels/TextPrefix.h"
#include "store/AppStore.h"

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

bool WsFramesModel::dataMatches(const QString& data, const QString& query)
{
    return query.isEmpty() || data.contains(query, Qt::CaseInsensitive);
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
