#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace mirelto {

// A coloured label chip (a method, a status, a kind) in a rounded rectangle
// of radius 4; one line, at least `width` wide when given.
class Pill : public QWidget {
    Q_OBJECT
public:
    Pill(const QString& text, const QColor& color, std::optional<double> width = std::nullopt,
         QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont font();
    // The size the chip takes for a text.
    static QSizeF size(const QString& text, std::optional<double> width);
    // Draws the chip with its text centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    std::optional<double> width_;
};

} // namespace mirelto
