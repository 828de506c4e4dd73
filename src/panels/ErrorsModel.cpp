#include "panels/ErrorsModel.h"

#include "store/AppStore.h"

namespace mirelto {

ErrorsModel::ErrorsModel(AppStore& store, QObject* parent)
    : ErrorsModel(store.errors(), [&store](const QUuid& device) { return store.matches(device); }, parent)
{
    connect(&store, &AppStore::devicesChanged, this, &ErrorsModel::refilterLater);
    connect(&store, &AppStore::selectedDeviceChanged, this, &ErrorsModel::refilterLater);
    connect(&store, &AppStore::scopeChanged, this, &ErrorsModel::refilterLater);
}

ErrorsModel::ErrorsModel(const CappedList<ErrorEntry>& errors, std::function<bool(const QUuid&)> inView,
                         QObject* parent)
    : CappedListFilter<ErrorEntry>(errors, parent), inView_(std::move(inView))
{
    refilter();
}

void ErrorsModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    refilter();
}

std::optional<int> ErrorsModel::rowOfId(const QUuid& id) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (entry(row).id == id)
            return row;
    }
    return std::nullopt;
}

QString ErrorsModel::badge(const QString& kind)
{
    if (kind == u"fatal")
        return QStringLiteral("FATAL");
    if (kind == u"promise")
        return QStringLiteral("PROMISE");
    return QStringLiteral("ERROR");
}

QString ErrorsModel::copyText(const ErrorEntry& error)
{
    return error.name + QStringLiteral(": ") + error.message + u'\n' + error.stack;
}

void ErrorsModel::prepareFilter()
{
    lowered_ = query_.toLower();
}

bool ErrorsModel::accepts(qsizetype row) const
{
    const ErrorEntry& e = list_[row];
    if (!inView_(e.device))
        return false;
    if (lowered_.isEmpty())
        return true;
    return e.message.toLower().contains(lowered_) || e.name.toLower().contains(lowered_);
}

QVariant ErrorsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ErrorEntry& e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case MessageRole:
        return e.message;
    case IdRole:
        return e.id;
    case KindRole:
        return e.kind;
    case NameRole:
        return e.name;
    case DateRole:
        return e.date;
    default:
        return {};
    }
}

} // namespace mirelto
