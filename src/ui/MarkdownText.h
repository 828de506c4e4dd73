#pragma once

#include "ui/StyledText.h"

#include <QColor>
#include <QString>

#include <vector>

namespace mirelto::MarkdownText {

// One block of a small Markdown subset; every non-empty line is one block.
struct Block {
    enum class Kind { heading, bullet, paragraph };
    Kind kind = Kind::paragraph;
    int level = 0;
    QString text;
    bool operator==(const Block&) const = default;
};

// A piece of a block's text after inline Markdown.
struct InlineRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool code = false;
    bool strike = false;
    QString link;
    bool operator==(const InlineRun&) const = default;
};

std::vector<Block> blocks(const QString& text);

// Inline Markdown only (emphasis, code, links); block syntax and raw HTML
// stay literal text, so text from outside cannot turn into markup of its own.
std::vector<InlineRun> inlineRuns(const QString& text);

// The inline runs styled on a base font and colour: bold and italic on the
// base, code in the code font, links in the accent.
StyledText styled(const QString& text, const QFont& base, const QColor& color);

// The font and colour of a block as the Markdown view draws it.
QFont blockFont(const Block& block);
QColor blockColor(const Block& block);

} // namespace mirelto::MarkdownText
