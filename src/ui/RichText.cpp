/*
 * Turns marked-up help text into styled runs, splitting on backticks first and on double asterisks
 * within the prose between them. Pieces at odd positions lie inside a pair of markers, so the
 * position alone picks the style.
 */
#include "ui/RichText.h"

#include "ui/Theme.h"

namespace mirelto::RichText {

namespace {

const QChar kThinSpace(0x2009);

bool isModifierGlyph(QChar c)
{
    return c == QChar(0x2318) || c == QChar(0x21E7) || c == QChar(0x2325) || c == QChar(0x2303);
}

// A shortcut as this desktop writes it ("Ctrl+K", "Ctrl+Shift+P") is a key
// chip too.
bool isShortcut(const QString& part)
{
    for (const char* prefix : {"Ctrl+", "Shift+", "Alt+", "Meta+"}) {
        // Something must follow the prefix: a bare "Ctrl+" is ordinary code.
        if (part.startsWith(QLatin1String(prefix)) && part.size() > qsizetype(qstrlen(prefix)))
            return true;
    }
    return false;
}

void appendProse(StyledText& out, const QString& part, double size, const QColor& color)
{
    // "a **b** c" splits into "a ", "b" and " c", and index 1 is the bold one.
    const QStringList segments = part.split(QStringLiteral("**"));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // Markers at the start or end of the text leave empty pieces.
        if (segments[i].isEmpty())
            continue;
        const bool bold = i % 2 == 1;
        out.push_back(TextRun{segments[i], Theme::systemFont(size, bold ? QFont::DemiBold : QFont::Normal),
                              bold ? Theme::text() : color, std::nullopt, 0});
    }
}

void appendCode(StyledText& out, const QString& part, double size)
{
    // The thin spaces carry the background a little past the text on both sides.
    const QString text = kThinSpace + part + kThinSpace;
    // The emptiness test must come first, as at(0) needs a character.
    if (!part.isEmpty() && (isModifierGlyph(part.at(0)) || isShortcut(part))) {
        QColor chip = Theme::fg();
        chip.setAlphaF(0.12f);
        out.push_back(TextRun{text, Theme::systemFont(size - 1, QFont::DemiBold), Theme::text(), chip, 0});
        return;
    }
    QColor tint = Theme::accent();
    tint.setAlphaF(0.13f);
    out.push_back(TextRun{text, Theme::monoFont(size - 1, QFont::Normal),
                          Theme::defaultAccent() ? Theme::brightCyan() : Theme::accent(), tint, 0.01});
}

} // namespace

StyledText attributed(const QString& source, double size, const QColor& color)
{
    StyledText out;
    const QStringList parts = source.split(QLatin1Char('`'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i % 2 == 0)
            appendProse(out, parts[i], size, color);
        else
            appendCode(out, parts[i], size);
    }
    return out;
}

} // namespace mirelto::RichText
