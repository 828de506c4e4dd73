#pragma once

#include "ui/ThemePalette.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace mirelto {

// A miniature window drawn entirely in one palette: a sidebar of bars and a
// table of four request rows, the third one selected. It fills its space.
class ThemeMini : public QWidget {
    Q_OBJECT
public:
    ThemeMini(const ThemePalette& palette, const QColor& accent, QWidget* parent = nullptr);

    static void paint(QPainter& painter, const QRectF& rect, const ThemePalette& palette, const QColor& accent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemePalette palette_;
    QColor accent_;
};

// The lower-right triangle below the diagonal from the top-right to the
// bottom-left corner.
namespace DiagonalHalf {
QPainterPath path(const QRectF& rect);
}

} // namespace mirelto
