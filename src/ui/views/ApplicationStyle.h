#pragma once

#include <QProxyStyle>

namespace mirelto {

// The application's style over Fusion, for the standard controls it does
// not draw itself. Check boxes, switches and radio buttons are drawn with a
// rim at 3:1 against their ground and the accent when on; pickers, buttons
// and plain fields get the same rim. In a right-to-left layout the
// left-to-right runs of every text it draws (URLs, paths, code, numbers with
// their units) are isolated, so they keep their order; the texts themselves
// are not changed.
class ApplicationStyle : public QProxyStyle {
    Q_OBJECT
public:
    ApplicationStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

} // namespace mirelto
