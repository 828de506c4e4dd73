#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

namespace mirelto {

class CacheModel;
struct CacheRoot;

// The bar of kind buckets: a segment per bucket, its width by size (at
// least 2), its tooltip the kind and size; a click toggles the kind filter.
class CacheBar : public QWidget {
    Q_OBJECT
public:
    explicit CacheBar(CacheModel& model, QWidget* parent = nullptr);

    // The segments' rectangles at the bar's present width, in bucket order.
    std::vector<QRectF> segments() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    int segmentAt(QPointF point) const;

    CacheModel& model_;
};

// A filter chip: a dot of its colour, a semibold title, a code-font detail;
// the accent plate while active.
class CacheChip : public QAbstractButton {
    Q_OBJECT
public:
    CacheChip(const QString& title, const QString& detail, const QColor& color, bool active, QWidget* parent = nullptr);

    QString detail() const { return detail_; }
    bool active() const { return active_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString detail_;
    QColor color_;
    bool active_;
};

} // namespace mirelto
