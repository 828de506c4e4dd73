#pragma once

#include <QWidget>

namespace mirelto {

// The coloured label of an HTTP method: "DEL" and "OPT" for exactly
// "DELETE" and "OPTIONS", else the method as stored, in bold code font in
// the method's colour, leading-aligned in a frame of the caller's width.
class ApiMethodTag : public QWidget {
    Q_OBJECT
public:
    ApiMethodTag(const QString& method, double width, QWidget* parent = nullptr);

    QString method() const { return method_; }
    void setMethod(const QString& method);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont font();
    static double height();
    // Draws the label into `rect`, vertically centred, cut at its width.
    static void paint(QPainter& painter, const QRectF& rect, const QString& method);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString method_;
    double width_;
};

} // namespace mirelto
