#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

namespace mirelto {

// A text shown whole over as many lines as its width needs, broken at word
// boundaries and inside words too long for a line (file paths), in a colour
// and font of the theme.
class WrappedText : public QWidget {
    Q_OBJECT
public:
    WrappedText(std::function<QColor()> colour, std::function<QFont()> font, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    // The lines drawn at a width.
    QStringList lines(int width) const;
    // The lines of a text at a width.
    static QStringList breakLines(const QString& text, const QFont& font, double width);
    QStringList shownLines() const { return lines(width()); }
    // The colour it draws in now.
    QColor colour() const { return colour_ ? colour_() : palette().color(QPalette::WindowText); }
    // Applies the theme's colour and font again.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height its lines take at a width. The layout is not asked by
    // width (a window would then grow to that height at any width it tries);
    // once laid out, the text keeps the height of its width as its minimum.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<QColor()> colour_;
    std::function<QFont()> font_;
    QString text_;
    bool keepPending_ = false;
};

} // namespace mirelto
