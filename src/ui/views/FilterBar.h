#pragma once

#include <QWidget>

class QHBoxLayout;

namespace mirelto {

class GlassSearchField;

// The search field at the top of a panel, with trailing controls.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(const QString& placeholder, QWidget* parent = nullptr);

    GlassSearchField* searchField() const { return field_; }
    QString query() const;
    void setQuery(const QString& query);
    void addTrailing(QWidget* widget);

Q_SIGNALS:
    void queryChanged(const QString& query);

private:
    GlassSearchField* field_;
    QHBoxLayout* row_;
};

} // namespace mirelto
