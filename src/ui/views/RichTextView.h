#pragma once

#include "ui/StyledText.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace mirelto {

// One paragraph of help text (code spans, key chips, bold) wrapped at the
// widget's width; its height follows the width.
class RichTextView : public QWidget {
    Q_OBJECT
public:
    RichTextView(const QString& source, double size, QWidget* parent = nullptr);

    QString source() const { return source_; }
    void setSource(const QString& source);
    // Cuts a longer text after this many lines with "…"; 0 shows it all.
    void setMaximumLines(int lines);
    // The text colour, the palette's main text colour by default.
    void setColor(std::function<QColor()> color);
    void setAlignment(Qt::Alignment alignment);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color() const;
    StyledText text() const;

    QString source_;
    double size_;
    int maxLines_ = 0;
    std::function<QColor()> color_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

} // namespace mirelto
