/*
 * Fills an editor or a line field with a text and returns whether the user may edit it.
 * LargeText::editable decides; a text it refuses is replaced by a shorter or plain form in a
 * widget made read-only. addEditor joins this with the note and the edit callback for a newly made
 * editor.
 */
#include "network/views/HeldText.h"

#include "localisation/L10n.h"
#include "ui/LargeText.h"
#include "ui/LineText.h"
#include "ui/Theme.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/ThemedLabel.h"

#include <QBoxLayout>
#include <QLineEdit>

namespace mirelto::HeldText {

bool show(CodeEditor* editor, const QString& text)
{
    if (LargeText::editable(text)) {
        editor->setText(text);
        return true;
    }
    // After a false return the widget's content stands only for display, so a caller must not read
    // it back as the text.
    editor->setText(LargeText::preview(text));
    editor->textView()->setReadOnly(true);
    return false;
}

bool show(QLineEdit* field, const QString& text)
{
    if (LargeText::editable(text)) {
        field->setText(text);
        // setText leaves the cursor at the end, which would scroll a long text to its tail.
        field->setCursorPosition(0);
        return true;
    }
    field->setText(LineText::plain(text));
    field->setCursorPosition(0);
    field->setReadOnly(true);
    field->setToolTip(L10n::tr(L10nText::of("{1} characters, too long to edit here", text.size()),
                               L10nText::of("{1} символов, слишком длинно для правки здесь", text.size())));
    return false;
}

QWidget* note(QWidget* parent)
{
    auto* label = new ThemedLabel(L10n::tr("Too large to edit here; it is kept as it is.",
                                           "Слишком велико для правки здесь; остаётся как есть."),
                                  ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, parent);
    return label;
}

CodeEditor* addEditor(QBoxLayout* layout, QWidget* parent, const QString& text, int minimumHeight, int stretch,
                      std::function<void(const QString&)> edited)
{
    auto* editor = new CodeEditor(nullptr, parent);
    editor->setMinimumHeight(minimumHeight);
    const bool editable = show(editor, text);
    // Connected after show(), so the first filling cannot reach `edited`. With `parent` as the
    // context, the connection ends when the parent is destroyed.
    QObject::connect(editor, &CodeEditor::textEdited, parent, std::move(edited));
    layout->addWidget(editor, stretch);
    if (!editable)
        layout->addWidget(note(parent));
    return editor;
}

} // namespace mirelto::HeldText
