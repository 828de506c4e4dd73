#pragma once

#include <QWidget>

namespace mirelto {

// The one-point separator line; takes the width it is offered, or the
// height when it stands upright.
class GlassDivider : public QWidget {
    Q_OBJECT
public:
    explicit GlassDivider(QWidget* parent = nullptr);
    // A divider faded to `opacity` of its usual strength.
    GlassDivider(Qt::Orientation orientation, double opacity, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double opacity_ = 1;
};

} // namespace mirelto
