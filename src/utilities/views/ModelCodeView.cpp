/*
 * Shows generated code in a read-only text view and colours it one line at a time. setCode stores
 * the text, loads it into the document and then decides by line count whether the highlighter is
 * attached. The attachment is itself the record of that decision, and highlighted() reads it back.
 */
#include "utilities/views/ModelCodeView.h"

#include "ui/CodeHighlight.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/ThemeFollow.h"

#include <QSyntaxHighlighter>

namespace mirelto {

class CodeLineHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override
    {
        // Formats take positions within the line, so the offset advances by each run's length. The
        // runs must therefore follow the text in order and without gaps.
        int at = 0;
        for (const TextRun& run : CodeHighlight::attributed(text, 12)) {
            QTextCharFormat format;
            format.setFont(run.font);
            format.setForeground(run.color);
            if (run.background)
                format.setBackground(*run.background);
            setFormat(at, int(run.text.size()), format);
            at += int(run.text.size());
        }
    }
};

ModelCodeView::ModelCodeView(QWidget* parent) : QPlainTextEdit(parent), highlighter_(new CodeLineHighlighter(this))
{
    setLayoutDirection(Qt::LeftToRight);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursorWidth(0);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    setFont(Theme::monoFont(12));
    document()->setDocumentMargin(12);
    ThemeFollow::styleSheet(this, [] {
        return QStringLiteral("QPlainTextEdit { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Theme::text());
    setPalette(palette);
}

void ModelCodeView::setCode(const QString& code)
{
    // Setting the same code again keeps the reader's selection and scroll position.
    if (code == code_ && !document()->isEmpty())
        return;
    code_ = code;
    // Detached while the text changes, so the text is coloured once.
    highlighter_->setDocument(nullptr);
    setPlainText(code);
    // A final newline doesn't start another line: "a\nb" and "a\nb\n" both count as 2.
    if (code.count(u'\n') + (code.endsWith(u'\n') ? 0 : 1) <= highlightLimit)
        highlighter_->setDocument(document());
}

bool ModelCodeView::highlighted() const
{
    return highlighter_->document() != nullptr;
}

} // namespace mirelto
