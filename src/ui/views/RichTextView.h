#pragma once

#include <QColor>
#include <QWidget>

namespace mirelto {

// One paragraph of help text (code spans, key chips, bold) wrapped at the
// widget's width; its height follows the width.
class RichTextView : public QWidget {
    Q_OBJECT
public:
    RichTextView(const QString& source, double size, QWidget* parent = nullptr);

    QString source() const { return source_; }
    void setSource(const QString& source);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString source_;
    double size_;
};

} // namespace mirelto
