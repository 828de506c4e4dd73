#pragma once

#include "panels/TextPrefix.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringView>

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

} // namespace mirelto::PanelText
