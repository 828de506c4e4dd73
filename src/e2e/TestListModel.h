#pragma once

#include "api/StepStatus.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>

namespace mirelto {

class TestCenter;

// The rows of the tests page's list: the unsaved draft first, then the saved
// tests in list order, each with where its latest run stands. Holds nothing
// but the row ids; everything else is read from the test centre when drawn.
class TestListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        // The name as stored; DisplayRole says "Untitled" for an empty one.
        NameRole,
        DraftRole,
        // Steps, disabled ones included.
        StepsRole,
        // A StepStatus as int.
        StatusRole,
        // The finished run's duration text; none while running or never run.
        DurationRole,
        SelectedRole,
        // "Not saved · {1} steps" or "{1} steps".
        StepLineRole,
    };

    explicit TestListModel(TestCenter& center, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of a test id, or -1.
    int rowOf(const QString& id) const;
    QString idAt(int row) const;
    bool isDraft(int row) const;

    // Where a test stands in the list: running while it runs, else its
    // latest run's status, pending when it never ran.
    static StepStatus status(const TestCenter& center, const QString& id);

private:
    // Reads the row ids again: a reset when they changed, else every row
    // is redrawn in place.
    void reload();
    void redrawAll();

    TestCenter& center_;
    QStringList ids_;
    bool draft_ = false;
};

} // namespace mirelto
