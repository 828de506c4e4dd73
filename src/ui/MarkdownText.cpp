/*
 * Reads a small Markdown subset in two stages. blocks() sorts trimmed lines into headings, bullets
 * and paragraphs by how they begin. inlineRuns() passes one block's text through a QTextDocument
 * and turns the resulting fragments into runs, which styled() maps to fonts and colours.
 * blockFont() and blockColor() supply the base look for each kind of block.
 */
#include "ui/MarkdownText.h"

#include "ui/Theme.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

namespace mirelto::MarkdownText {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Strips spaces and tabs only; QString::trimmed() would also take no-break spaces.
QString trimBlanks(const QString& s)
{
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && isBlank(s.at(start)))
        ++start;
    while (end > start && isBlank(s.at(end - 1)))
        --end;
    return s.mid(start, end - start);
}

// The reader parses whole documents; what would open a block of its own at
// the start of the text is escaped so that only inline syntax remains.
QString inlineOnly(const QString& text)
{
    QString out = text;
    qsizetype lead = 0;
    while (lead < out.size() && out.at(lead) == QLatin1Char(' '))
        ++lead;
    // Leading spaces would open an indented code block; keep their width.
    for (qsizetype k = 0; k < lead; ++k)
        out[k] = QChar(0x00A0);
    if (lead < out.size()) {
        const QChar c = out.at(lead);
        static const QString openers = QStringLiteral("#>-+*=_~`|:");
        if (openers.contains(c)) {
            out.insert(lead, QLatin1Char('\\'));
        } else if (c.isDigit()) {
            qsizetype d = lead;
            while (d < out.size() && out.at(d).isDigit())
                ++d;
            // Digits open a numbered list only before a dot or bracket: "1. First" becomes "1\.
            // First", while "2024 notes" is left as it is.
            if (d < out.size() && (out.at(d) == QLatin1Char('.') || out.at(d) == QLatin1Char(')')))
                out.insert(d, QLatin1Char('\\'));
        }
    }
    return out;
}

// Release notes and shared items come from outside; a link may only open a
// web page or a mail, never a local file or another program's scheme.
bool isSafeLink(const QString& href)
{
    // A relative link such as docs/a.md has an empty scheme and is refused with the rest.
    const QString scheme = QUrl(href).scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") || scheme == QLatin1String("mailto");
}

} // namespace

std::vector<Block> blocks(const QString& text)
{
    std::vector<Block> out;
    QString source = text;
    // Removing each carriage return lets Windows line ends split like plain ones, with nothing
    // left over at the end of a line.
    source.remove(QLatin1Char('\r'));
    const QStringList lines = source.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& raw : lines) {
        const QString line = trimBlanks(raw);
        if (line.isEmpty())
            continue;
        // The space after the marker is required, so "*word*" stays a paragraph. A lone "- " has
        // lost its space to the trimming above and becomes a paragraph too.
        if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* "))) {
            out.push_back(Block{Block::Kind::bullet, 0, line.mid(2)});
        } else if (line.startsWith(QLatin1Char('#'))) {
            int level = 0;
            // The count has no upper limit and no space is needed after it: "##Title" is a heading
            // of level 2.
            while (level < line.size() && line.at(level) == QLatin1Char('#'))
                ++level;
            out.push_back(Block{Block::Kind::heading, level, trimBlanks(line.mid(level))});
        } else {
            out.push_back(Block{Block::Kind::paragraph, 0, line});
        }
    }
    return out;
}

std::vector<InlineRun> inlineRuns(const QString& text)
{
    std::vector<InlineRun> out;
    if (text.isEmpty())
        return out;
    QTextDocument doc;
    doc.setMarkdown(inlineOnly(text), QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                                      | QTextDocument::MarkdownNoHTML));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // Should the reader still produce several blocks, one space joins them so that their words
        // do not run together. Nothing is added ahead of the first run.
        if (block != doc.begin() && !out.empty()) {
            InlineRun space;
            space.text = QStringLiteral(" ");
            out.push_back(space);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            InlineRun run;
            run.text = fragment.text();
            // Undoes the no-break spaces that inlineOnly() put in for the indent; those written in
            // the text itself become plain spaces as well.
            run.text.replace(QChar(0x00A0), QLatin1Char(' '));
            run.bold = f.fontWeight() >= QFont::DemiBold;
            run.italic = f.fontItalic();
            // Either sign is enough to mark code: the fixed-pitch flag or a monospace family.
            run.code = f.fontFixedPitch() || f.fontFamilies().toStringList().contains(QStringLiteral("monospace"));
            run.strike = f.fontStrikeOut();
            // A refused link keeps its words and formatting, but its empty target makes styled()
            // draw it as ordinary text.
            if (f.isAnchor() && isSafeLink(f.anchorHref()))
                run.link = f.anchorHref();
            out.push_back(std::move(run));
        }
    }
    // The reader never fails outright, but text it swallowed whole is shown
    // as it was written.
    QString all;
    for (const auto& r : out)
        all += r.text;
    // Both sides are trimmed, so input of spaces alone does not count as swallowed. The fallback
    // returns the text as it came in, without the added escapes, in one plain run.
    if (all.trimmed().isEmpty() && !text.trimmed().isEmpty()) {
        InlineRun verbatim;
        verbatim.text = text;
        return {verbatim};
    }
    return out;
}

StyledText styled(const QString& text, const QFont& base, const QColor& color)
{
    StyledText out;
    for (const auto& run : inlineRuns(text)) {
        // `base` needs a size in points, because pointSizeF() gives -1 for a font sized in pixels.
        // Weight, slant and strike-out are applied after this choice, so bold code comes out bold
        // in the code font.
        QFont font = run.code ? Theme::monoFont(base.pointSizeF(), QFont::Normal) : base;
        if (run.bold)
            font.setWeight(QFont::DemiBold);
        if (run.italic)
            font.setItalic(true);
        if (run.strike)
            font.setStrikeOut(true);
        QColor c = color;
        // Links take the accent in place of `color`, whatever the block's own colour is.
        if (!run.link.isEmpty()) {
            c = Theme::accent();
            font.setUnderline(true);
        }
        out.push_back(TextRun{run.text, font, c, std::nullopt, 0});
    }
    return out;
}

QFont blockFont(const Block& block)
{
    // Levels 1 and 2 share the larger size. From level 3 on, a heading has the body size and
    // stands out by its weight and by the accent from blockColor().
    if (block.kind == Block::Kind::heading)
        return Theme::systemFont(block.level <= 2 ? 15 : 13, QFont::DemiBold);
    return Theme::systemFont(13);
}

QColor blockColor(const Block& block)
{
    if (block.kind == Block::Kind::heading && block.level >= 3)
        return Theme::accent();
    return Theme::text();
}

} // namespace mirelto::MarkdownText
