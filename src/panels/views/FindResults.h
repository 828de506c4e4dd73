#pragma once

#include "json/JSONValue.h"

#include <QWidget>

class QListView;
class QMenu;
class QStackedWidget;

namespace mirelto {

class EmptyNote;
class FindHitsModel;

// The hits of a find in a body: one row per hit with its path (or line
// number) and value, or "Not found".
class FindResults : public QWidget {
    Q_OBJECT
public:
    explicit FindResults(QWidget* parent = nullptr);

    void setHits(const QList<JSONValue::Hit>& hits);
    const QList<JSONValue::Hit>& hits() const;
    QListView* list() const { return list_; }
    EmptyNote* notFound() const { return notFound_; }
    // The row menu: "Copy path", "Copy value".
    QMenu* menuFor(int row, QWidget* parent);

private:
    FindHitsModel* model_;
    QStackedWidget* stack_;
    QListView* list_;
    EmptyNote* notFound_;
};

} // namespace mirelto
