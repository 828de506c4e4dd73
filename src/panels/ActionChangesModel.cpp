/*
 * Serves a list of state changes as rows, turning their JSON values into short texts on demand.
 * setChanges replaces the rows and leaves one empty cache slot for each. data asks texts() for a
 * row's old and new text; the first request fills the slot through changeText, later ones read it
 * back. Both vectors keep the same length, so one row number indexes either.
 */
#include "panels/ActionChangesModel.h"

#include "localisation/L10n.h"
#include "panels/TextPrefix.h"

namespace mirelto {

ActionChangesModel::ActionChangesModel(QObject* parent) : QAbstractListModel(parent) { }

void ActionChangesModel::setChanges(std::vector<StateChange> changes)
{
    beginResetModel();
    changes_ = std::move(changes);
    // Every slot is emptied even when the row count stays the same, or a row would go on showing
    // the texts of the change it held before.
    texts_.assign(changes_.size(), std::nullopt);
    endResetModel();
}

QString ActionChangesModel::changeText(const JSONValue& value, bool* cut)
{
    bool more = false;
    QString text;
    if (value.isString()) {
        text = textPrefix(value.stringView(), textLines, textBytes, &more);
    } else if (value.isArray() || value.isObject()) {
        // Written as the full text is, but only as far as the lines need.
        JSONWriteOptions o;
        o.pretty = true;
        o.escapeSlash = true;
        o.stopAfterBytes = textBytes;
        const JSONWriteResult r = value.write(o);
        if (!r.ok || !r.validUtf8) {
            text = value.preview();
        } else {
            const QString written = QString::fromUtf8(r.bytes);
            text = textPrefix(written, textLines, textBytes, &more);
            // textPrefix sees only what was written, so a value stopped at the byte budget could
            // look whole to it; the writer's own flag still marks it as cut.
            more = more || r.truncated;
        }
    } else {
        text = value.preview();
    }
    if (cut)
        *cut = more;
    return text;
}

const ActionChangesModel::Texts& ActionChangesModel::texts(int row) const
{
    std::optional<Texts>& t = texts_[size_t(row)];
    if (!t) {
        const StateChange& c = changes_[size_t(row)];
        Texts made;
        // A missing value leaves its text unset, which sets it apart from a JSON null, whose
        // preview is a text.
        if (c.oldValue)
            made.old = changeText(*c.oldValue, &made.oldCut);
        if (c.newValue)
            made.now = changeText(*c.newValue, &made.nowCut);
        t = std::move(made);
    }
    return *t;
}

int ActionChangesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(changes_.size());
}

QVariant ActionChangesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const StateChange& c = changes_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case PathRole:
        return c.path.isEmpty() ? QStringLiteral("$") : c.path;
    case OldRole:
        if (const auto& old = texts(index.row()).old)
            return QStringLiteral("\u2212 ") + *old;
        return {};
    case NewRole:
        if (const auto& now = texts(index.row()).now)
            return QStringLiteral("+ ") + *now;
        return L10n::tr("− removed", "− удалено");
    case RemovedRole:
        // Read from the change itself, so asking for this role writes no texts.
        return !c.newValue.has_value();
    case OldCutRole:
        return texts(index.row()).oldCut;
    case NewCutRole:
        return texts(index.row()).nowCut;
    default:
        return {};
    }
}

} // namespace mirelto
