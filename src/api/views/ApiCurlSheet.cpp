/*
 * Builds a fixed-size, window-modal dialog that reads a curl command and opens it as a draft
 * request. Each edit copies the editor's text into text_, and refresh enables the Import button
 * while that text is not blank. The button and a plain Return both end in import, which parses
 * text_ and either hands the request to the client and accepts the dialog, or shows the error line
 * and leaves the text for another try.
 */
#include "api/views/ApiCurlSheet.h"

#include "api/ApiClient.h"
#include "api/ApiCurl.h"
#include "localisation/L10n.h"
#include "ui/Theme.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirelto {

ApiCurlSheet::ApiCurlSheet(ApiClient& client, QWidget* parent) : QDialog(parent), client_(client)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::tr("Import cURL", "Импорт cURL"));
    setFixedSize(620, 400);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(new ThemedLabel(windowTitle(), ThemedLabel::primary(),
                                      [] { return Theme::systemFont(15, QFont::Bold); }, this));
    column->addWidget(new ThemedLabel(L10n::tr("Paste a command copied from a browser DevTools, docs or a terminal.",
                                               "Вставьте команду, скопированную из DevTools браузера, документации "
                                               "или терминала."),
                                      ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, this));
    editor_ = new CodeEditor(nullptr, this);
    editor_->setMinimumHeight(220);
    connect(editor_, &CodeEditor::textEdited, this, [this](const QString& text) {
        text_ = text;
        refresh();
    });
    // Key presses go to the inner text view that has the focus, so the filter sits there to see
    // Return before the text does.
    editor_->textView()->installEventFilter(this);
    column->addWidget(editor_, 1);
    error_ = new ThemedLabel(L10n::tr("Could not read this command. It should start with curl and contain a URL.",
                                      "Не удалось прочитать команду. Она должна начинаться с curl и содержать URL."),
                             [] { return Theme::red(); }, [] { return Theme::systemFont(11.5); }, this);
    error_->setVisible(false);
    column->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(L10n::tr("Cancel", "Отмена"), this);
    // An auto-default button in a QDialog becomes the default while it has focus; turning that off
    // keeps Import the default.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    import_ = new QPushButton(L10n::tr("Import", "Импортировать"), this);
    import_->setDefault(true);
    connect(import_, &QPushButton::clicked, this, &ApiCurlSheet::import);
    buttons->addWidget(import_);
    column->addLayout(buttons);
    // text_ is still empty here, so this first call disables Import. It has to come after import_
    // is made.
    refresh();
    editor_->textView()->setFocus();
}

void ApiCurlSheet::import()
{
    // Return gets here without going through the button, so its state is checked again: blank text
    // ends here with no error shown.
    if (!import_->isEnabled())
        return;
    std::optional<ApiRequest> request = ApiCurl::parse(text_);
    if (!request) {
        failed_ = true;
        error_->setVisible(true);
        return;
    }
    client_.openDraft(*request);
    accept();
}

void ApiCurlSheet::refresh() { import_->setEnabled(!text_.trimmed().isEmpty()); }

// Return is the sheet's default action even in the text; Shift+Return
// breaks a line.
bool ApiCurlSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            import();
            // The key is consumed even when import did nothing, so Return on blank text adds no
            // line break.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mirelto
