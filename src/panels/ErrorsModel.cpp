/*
 * Presents the store's capped error list as model rows. The base filter walks the list and asks
 * accepts about each entry, while data serves the ones that passed by role. The store constructor
 * delegates to the plain-list one, which runs the first pass, and then subscribes to scope
 * changes.
 */
#include "panels/ErrorsModel.h"

#include "store/AppStore.h"

namespace mirelto {

ErrorsModel::ErrorsModel(AppStore& store, QObject* parent) : ErrorsModel(store.errors(), inViewOf(store), parent)
{
    followScope(store);
}

ErrorsModel::ErrorsModel(const CappedList<ErrorEntry>& errors, InView inView, QObject* parent)
    : CappedListFilter<ErrorEntry>(errors, std::move(inView), parent)
{
    // The first pass runs here because virtual calls made in the base constructor would not reach
    // this class's accepts or the template's sourceSize.
    refilter();
}

QString ErrorsModel::badge(const QString& kind)
{
    if (kind == u"fatal")
        return QStringLiteral("FATAL");
    if (kind == u"promise")
        return QStringLiteral("PROMISE");
    // Any other kind, an empty one included, falls through to the general badge.
    return QStringLiteral("ERROR");
}

QString ErrorsModel::copyText(const ErrorEntry& error)
{
    return error.name + QStringLiteral(": ") + error.message + u'\n' + error.stack;
}

bool ErrorsModel::accepts(qsizetype row) const
{
    const ErrorEntry& e = list_[row];
    if (!inView(e.device))
        return false;
    if (loweredQuery().isEmpty())
        return true;
    return e.message.toLower().contains(loweredQuery()) || e.name.toLower().contains(loweredQuery());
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
