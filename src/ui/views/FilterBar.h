#pragma once

#include <QWidget>


namespace mirelto {

class FlowRow;
class GlassSearchField;

// The search field at the top of a panel, with trailing controls; in a
// narrow panel the controls go on a line of their own below.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(const QString& placeholder, QWidget* parent = nullptr);

    GlassSearchField* searchField() const { return field_; }
    QString query() const;
    void setQuery(const QString& query);
    void addTrailing(QWidget* widget);

    // As tall as its lines at its width.
    QSize sizeHint() const override;

Q_SIGNALS:
    void queryChanged(const QString& query);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    GlassSearchField* field_;
    FlowRow* row_;
};

} // namespace mirelto
