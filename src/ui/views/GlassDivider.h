#pragma once

#include <QWidget>

namespace mirelto {

// The one-point separator line; takes the width it is offered.
class GlassDivider : public QWidget {
    Q_OBJECT
public:
    explicit GlassDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mirelto
