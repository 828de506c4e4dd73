#pragma once

#include <QFont>
#include <QWidget>

namespace mirelto {

// A notice of at most two lines, the second cut with "…" when more follows;
// the whole text is its tooltip.
class TwoLineNote : public QWidget {
    Q_OBJECT
public:
    explicit TwoLineNote(QFont font, QColor colour, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    // The lines drawn at a width.
    QStringList lines(double width) const;
    QStringList shownLines() const { return lines(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // As tall as the lines it needs at the width: one short line takes one.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor colour_;
};

} // namespace mirelto
