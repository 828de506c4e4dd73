#pragma once

#include "panels/TextPrefix.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringView>
#include <QTextLayout>

class QPainter;

namespace mirelto::PanelText {

// The start of a text that rows of `lines` lines can show (textPrefix).
inline QString prefix(QStringView text, int lines, qsizetype chars, bool* cut = nullptr)
{
    return textPrefix(text, lines, chars, cut);
}

// Height of a text wrapped at `width`, at most `maxLines` lines (no limit
// when negative), line breaks kept.
int height(const QString& text, const QFont& font, int width, int maxLines);
// Draws it from the top left of `rect`; a cut text ends its last line in "…".
// `more` says the text continues beyond what was given.
void draw(QPainter& painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
          int maxLines, bool more = false);

// A text laid out once at one width, as `height` measures and `draw` draws
// it, then drawn as often as wanted without being shaped again: a row keeps
// one for as long as it is listed.
class Block {
public:
    Block(const QString& text, const QFont& font, int width, int maxLines, bool more = false);
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    int width() const { return width_; }
    // At least one line of the font, as `height` gives it.
    int height() const { return height_; }
    void draw(QPainter& painter, const QPoint& topLeft, const QColor& color) const;

private:
    QTextLayout layout_;
    // The last line when the text is cut: the rest of it on one line,
    // ending in "…".
    QTextLayout tail_;
    int lines_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool hasTail_ = false;
};

} // namespace mirelto::PanelText
