/*
 * Shows one result text in a read-only box under a title. setResult() is the single way in: it
 * keeps the result, picks the colour, fills the box with the text or a preview of it, and arms the
 * copy button. The constructor ends by sending an empty result the same way, so a new box is in
 * the same state as a cleared one.
 */
#include "utilities/views/UtilityOutput.h"

#include "ui/LargeText.h"
#include "ui/Theme.h"
#include "ui/views/CopyButton.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/InsetBox.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/ThemeFollow.h"
#include "utilities/views/UtilityParts.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace mirelto {

UtilityOutput::UtilityOutput(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionLabel(title, this));
    header->addStretch(1);
    copy_ = new CopyButton(QString(), this);
    copy_->hide();
    header->addWidget(copy_);
    column->addLayout(header);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    // Keyboard selection would bring a caret into the read-only text; a width of zero keeps it
    // from being drawn.
    text_->setCursorWidth(0);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(Theme::monoFont(12));
    text_->document()->setDocumentMargin(10);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ThemeFollow::styleSheet(text_, [] {
        return QStringLiteral("QPlainTextEdit { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
    // An empty box keeps the height of one line.
    text_->setMinimumHeight(QFontMetrics(Theme::monoFont(12)).lineSpacing() + 22);
    column->addWidget(UtilityParts::well(text_, this), 1);
    // Comes last because setResult() uses both the text box and the copy button.
    setResult({});
}

void UtilityOutput::setResult(const UtilityResult& result)
{
    // The whole result is kept, so for a very large text result() holds more than textView()
    // shows.
    result_ = result;
    QPalette palette = text_->palette();
    // Set on each call, so that a good result after an error leaves the red behind.
    palette.setColor(QPalette::Text, result.error ? Theme::red() : Theme::text());
    text_->setPalette(palette);
    // Megabytes, or a line of many thousand characters, would take the
    // layout seconds: such a text shows its beginning, and copies whole.
    text_->setPlainText(LargeText::editable(result.text)
                            ? result.text
                            : LargeText::preview(result.text, 64 * 1024, LargeText::maxEditableLine));
    copy_->setCopyText(result.text);
    copy_->setVisible(!result.text.isEmpty() && !result.error);
}

} // namespace mirelto
