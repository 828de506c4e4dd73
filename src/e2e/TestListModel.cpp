/*
 * Presents the test centre's draft and saved tests as the rows of one flat list. Signals from the
 * centre lead either to reload, which compares the row ids and resets the model when they differ,
 * or straight to redrawAll, which makes views ask for the data again. data turns a row number back
 * into the draft or a saved test and reads the centre at that moment. The centre is held by
 * reference and must outlive the model.
 */
#include "e2e/TestListModel.h"

#include "e2e/TestCenter.h"
#include "localisation/L10n.h"

namespace mirelto {

TestListModel::TestListModel(TestCenter& center, QObject* parent) : QAbstractListModel(parent), center_(center)
{
    connect(&center_, &TestCenter::testsChanged, this, &TestListModel::reload);
    connect(&center_, &TestCenter::draftChanged, this, &TestListModel::reload);
    // The braced list compiles only while the three signals share one signature.
    for (auto signal : {&TestCenter::runsChanged, &TestCenter::runningTestChanged, &TestCenter::selectedChanged})
        connect(&center_, signal, this, &TestListModel::redrawAll);
    reload();
}

void TestListModel::reload()
{
    QStringList ids;
    const bool draft = center_.draft().has_value();
    ids.reserve(qsizetype(center_.tests().size()) + (draft ? 1 : 0));
    if (draft)
        ids << center_.draft()->id;
    for (const E2ETest& t : center_.tests())
        ids << t.id;
    // The flag is compared too, because equal ids can mean different rows: a lone draft "a" and a
    // lone saved test "a" both give ["a"]. When nothing changed, a redraw spares the views a
    // reset, which would drop their selection.
    if (ids == ids_ && draft == draft_) {
        redrawAll();
        return;
    }
    beginResetModel();
    ids_ = std::move(ids);
    draft_ = draft;
    endResetModel();
}

void TestListModel::redrawAll()
{
    // With no rows the last index would be row -1, which is invalid.
    if (!ids_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(ids_.size()) - 1));
}

int TestListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ids_.size());
}

int TestListModel::rowOf(const QString& id) const
{
    // The draft wins when a saved test has the same id, in line with data. draft_ implies at least
    // one id, so first() has something to return.
    if (draft_ && ids_.first() == id)
        return 0;
    return int(ids_.indexOf(id, draft_ ? 1 : 0));
}

QString TestListModel::idAt(int row) const
{
    return row >= 0 && row < ids_.size() ? ids_[row] : QString();
}

bool TestListModel::isDraft(int row) const
{
    return draft_ && row == 0;
}

StepStatus TestListModel::status(const TestCenter& center, const QString& id)
{
    // Asked first, so that a result from an earlier run does not show while the test runs again.
    if (center.runningTest() == id)
        return StepStatus::running;
    if (const TestRun* run = center.runOf(id))
        return run->status();
    return StepStatus::pending;
}

QVariant TestListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= ids_.size())
        return {};
    const bool draft = isDraft(index.row());
    // Saved tests start after the draft: with a draft, row 3 is saved test 2. For the draft row
    // itself the subtraction wraps to a huge number, which is not used.
    const size_t at = size_t(index.row() - (draft_ ? 1 : 0));
    // The draft row shows the draft even when a saved test shares its id.
    const E2ETest* test = draft ? (center_.draft() ? &*center_.draft() : nullptr)
                                : (at < center_.tests().size() ? &center_.tests()[at] : nullptr);
    // The centre may already have changed while ids_ still has the old rows; such a row gives no
    // data.
    if (!test)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return test->name.isEmpty() ? L10n::tr("Untitled", "Без названия") : test->name;
    case Qt::ToolTipRole:
        return test->name.left(1000);
    case IdRole:
        return test->id;
    case NameRole:
        return test->name;
    case DraftRole:
        return draft;
    case StepsRole:
        return int(test->steps.size());
    case StepLineRole: {
        const int steps = int(test->steps.size());
        return draft ? L10n::tr(L10nText::of("Not saved · {1} steps", steps),
                                L10nText::of("Не сохранён · шагов: {1}", steps))
                     : L10n::tr(L10nText::of("{1} steps", steps), L10nText::of("Шагов: {1}", steps));
    }
    case StatusRole:
        return int(status(center_, test->id));
    case DurationRole: {
        if (center_.runningTest() == test->id)
            return {};
        const TestRun* run = center_.runOf(test->id);
        // A run without an end has no duration yet, so the cell stays empty.
        if (!run || !run->finished)
            return {};
        return TestFormat::duration(double(run->started.msecsTo(*run->finished)));
    }
    case SelectedRole:
        return center_.selected() == test->id;
    default:
        return {};
    }
}

QHash<int, QByteArray> TestListModel::roleNames() const
{
    // Starts from the base class's names so that the standard ones, such as "display", stay usable
    // beside the new ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(NameRole, "name");
    names.insert(DraftRole, "draft");
    names.insert(StepsRole, "steps");
    names.insert(StatusRole, "status");
    names.insert(DurationRole, "duration");
    names.insert(SelectedRole, "selected");
    names.insert(StepLineRole, "stepLine");
    return names;
}

} // namespace mirelto
