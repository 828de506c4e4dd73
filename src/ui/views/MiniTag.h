#pragma once

#include <QColor>
#include <QWidget>

namespace mirelto {

// A small coloured tag in the code font on a faint plate of its colour.
class MiniTag : public QWidget {
    Q_OBJECT
public:
    MiniTag(const QString& text, const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

} // namespace mirelto
