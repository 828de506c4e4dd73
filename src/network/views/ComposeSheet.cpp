/*
 * Edits a copy of a captured request and hands it over. Changes in the fields and editors are
 * written straight into draft_, so send needs no gathering step: it passes draft_ to
 * RequestActions and accepts the dialog. Cancel and Escape reject it, and nothing is sent.
 */
#include "network/views/ComposeSheet.h"

#include "localisation/L10n.h"
#include "network/views/HeldText.h"
#include "network/views/SheetCaption.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/ReturnKey.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/GlassField.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace mirelto {

ComposeSheet::ComposeSheet(AppStore& store, ComposeDraft draft, QWidget* parent)
    : QDialog(parent), store_(store), draft_(std::move(draft))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::tr("Edit and repeat", "Изменить и повторить"));
    setFixedSize(sheetWidth, sheetHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // windowTitle() reads back the title set above, so that call has to stay ahead of this one.
    column->addWidget(new ThemedLabel(windowTitle(), ThemedLabel::primary(),
                                      [] { return Theme::systemFont(15, QFont::Bold); }, this));

    auto* line = new QHBoxLayout;
    method_ = new GlassField(QString(), false, false, this);
    method_->setFixedWidth(80);
    HeldText::show(method_, draft_.method);
    // Only the user's edits fire textEdited; a field left alone keeps the draft's string exactly
    // as it was given.
    connect(method_, &QLineEdit::textEdited, this, [this](const QString& t) { draft_.method = t; });
    line->addWidget(method_);
    url_ = new GlassField(QStringLiteral("URL"), false, false, this);
    HeldText::show(url_, draft_.url);
    connect(url_, &QLineEdit::textEdited, this, [this](const QString& t) { draft_.url = t; });
    line->addWidget(url_, 1);
    column->addLayout(line);

    column->addWidget(sheetCaption(L10n::tr("Headers, one per line", "Заголовки, по одному в строке"), this));
    headers_ =
        HeldText::addEditor(column, this, draft_.headers, 90, 0, [this](const QString& t) { draft_.headers = t; });
    // Tab moves on from the headers to the next control; the body is not given this setting.
    headers_->setTabMovesFocus(true);
    column->addWidget(sheetCaption(L10n::tr("Body", "Тело"), this));
    body_ = HeldText::addEditor(column, this, draft_.body, 180, 1, [this](const QString& t) { draft_.body = t; });
    column->addWidget(sheetCaption(L10n::tr("The request is sent from the app, so its cookies and session are used.",
                                       "Запрос отправляет приложение, поэтому используются его cookie и сессия."),
                              this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new StyledButton(L10n::tr("Cancel", "Отмена"), QString(), OutlineButtonStyle{}, this);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    send_ = new StyledButton(L10n::tr("Send", "Отправить"), QString(), PrimaryButtonStyle{}, this);
    connect(send_, &QAbstractButton::clicked, this, &ComposeSheet::send);
    buttons->addWidget(send_);
    column->addLayout(buttons);
}

void ComposeSheet::send()
{
    // The draft is passed on as it stands, blank fields included, and the sheet closes without
    // looking at an outcome.
    RequestActions::send(store_, draft_);
    accept();
}

void ComposeSheet::keyPressEvent(QKeyEvent* event)
{
    // Return reaches the sheet only from the method and URL fields; the code
    // editors keep it as a line break.
    if (isPlainReturn(event)) {
        // Same path as the Send button, taken before QDialog can treat Return as a press of its
        // default button.
        send();
        return;
    }
    // Escape ends up in reject from here, just as Cancel does.
    QDialog::keyPressEvent(event);
}

} // namespace mirelto
