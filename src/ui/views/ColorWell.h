#pragma once

#include <QAbstractButton>

#include <optional>

namespace mirelto {

// A colour sample that opens the colour chooser (no opacity) and reports
// the chosen colour.
class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

    // "#RRGGBB" of a colour in sRGB, each channel × 255 truncated; none when
    // the colour cannot be expressed in sRGB.
    static std::optional<QString> hexText(const QColor& color);

    QSize sizeHint() const override { return {44, 24}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void colorPicked(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose();
    QColor color_;
};

} // namespace mirelto
