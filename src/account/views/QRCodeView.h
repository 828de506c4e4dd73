#pragma once

#include <QImage>
#include <QWidget>

namespace mirelto {

// A text drawn as a QR code (error correction M, the text's UTF-8 bytes),
// each module 3 by 3 points with sharp edges, on white with 8 points of
// padding and rounded corners. Shows nothing when the text cannot be encoded.
class QRCodeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int modulePixels = 6;
    static constexpr int padding = 8;

    explicit QRCodeView(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The code at 6 pixels a module, or a null image.
    const QImage& image() const { return image_; }
    // The code of `text`, or a null image when it has none.
    static QImage encode(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QImage image_;
};

} // namespace mirelto
