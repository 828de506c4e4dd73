#pragma once

#include <QWidget>

namespace mirelto {

// A small box of one measured value over its label.
class MetricTile : public QWidget {
    Q_OBJECT
public:
    MetricTile(const QString& value, const QString& label, QWidget* parent = nullptr);

    QString value() const { return value_; }
    void setValue(const QString& value);
    QString label() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString value_;
    QString label_;
};

} // namespace mirelto
