/*
 * Shows the body of a request as a kind picker above a stack of four pages: a note, a text editor
 * and two field tables. The handlers here read the whole request from request_, change one member
 * and write it back, while refresh() carries the stored request to the widgets. The error line
 * lives in error_, outside the request, so beautify() calls refresh() itself to show it.
 */
#include "api/views/ApiBodyEditor.h"

#include "api/ApiEditing.h"
#include "api/views/ApiPairsEditor.h"
#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/StyledButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>

namespace mirelto {

namespace {

// Order of the combo entries. It is not the order of the stack: json, text and xml share one page,
// so six kinds map to four pages in refresh().
constexpr ApiBodyKind kinds[] = {ApiBodyKind::none, ApiBodyKind::json, ApiBodyKind::text,
                                 ApiBodyKind::xml,  ApiBodyKind::form, ApiBodyKind::multipart};

} // namespace

ApiBodyEditor::ApiBodyEditor(ApiBinding<ApiRequest> request, QWidget* parent) : QWidget(parent), request_(std::move(request))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* kindRow = new QHBoxLayout;
    kindRow->setContentsMargins(14, 8, 14, 0);
    kindRow->setSpacing(8);
    kind_ = new QComboBox(this);
    kind_->setFixedWidth(210);
    for (ApiBodyKind k : kinds)
        kind_->addItem(apiBodyKindTitle(k), int(k));
    // Only a choice by the user arrives here; setCurrentIndex() in refresh() does not emit
    // activated, so showing a request never writes it.
    connect(kind_, &QComboBox::activated, this, [this](int index) {
        ApiRequest r = request_.read();
        r.bodyKind = ApiBodyKind(kind_->itemData(index).toInt());
        request_.write(r);
        refresh();
    });
    kindRow->addWidget(kind_);
    kindRow->addStretch(1);
    errorLabel_ = new QLabel(this);
    kindRow->addWidget(errorLabel_);
    beautifyButton_ = new StyledButton(L10n::tr("Beautify", "Форматировать"), QString(), GlassButtonStyle {26}, this);
    connect(beautifyButton_, &QAbstractButton::clicked, this, &ApiBodyEditor::beautify);
    kindRow->addWidget(beautifyButton_);
    column->addLayout(kindRow);

    // refresh() selects pages by number, so the order of the addWidget() calls is fixed: 0 note, 1
    // text, 2 form, 3 multipart.
    stack_ = new QStackedWidget(this);
    auto* noneHost = new QWidget(stack_);
    auto* noneColumn = new QVBoxLayout(noneHost);
    noneColumn->setContentsMargins(14, 0, 14, 0);
    none_ = new QLabel(L10n::tr("This request has no body", "У этого запроса нет тела"), noneHost);
    noneColumn->addWidget(none_);
    noneColumn->addStretch(1);
    stack_->addWidget(noneHost);

    auto* textHost = new QWidget(stack_);
    auto* textColumn = new QVBoxLayout(textHost);
    textColumn->setContentsMargins(12, 0, 12, 10);
    text_ = new CodeEditor(nullptr, textHost);
    text_->allowLongText();
    textColumn->addWidget(text_);
    // Stores the text without a refresh of its own, since the editor already shows it.
    connect(text_, &CodeEditor::textEdited, this, [this](const QString& text) {
        ApiRequest r = request_.read();
        r.body = text;
        request_.write(r);
    });
    stack_->addWidget(textHost);

    // Both tables are bound to the same list, so a field entered under form also appears under
    // multipart. The last flag is what sets the two editors apart.
    const ApiBinding<std::vector<ApiPair>> form = request_.field(&ApiRequest::form);
    form_ = new ApiPairsEditor(form, L10n::tr("Field", "Поле"), L10n::tr("Value", "Значение"), false, stack_);
    multipart_ = new ApiPairsEditor(form, L10n::tr("Field", "Поле"), L10n::tr("Value", "Значение"), true, stack_);
    stack_->addWidget(form_);
    stack_->addWidget(multipart_);
    column->addWidget(stack_, 1);

    if (request_.observe)
        request_.observe(this, [this] { refresh(); });
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &ApiBodyEditor::refreshLook);
    refreshLook();
    refresh();
}

// Starts from each label's present palette and replaces the text colour alone. Runs once in the
// constructor and again on every appearance change.
void ApiBodyEditor::refreshLook()
{
    errorLabel_->setFont(Theme::systemFont(11));
    QPalette red = errorLabel_->palette();
    red.setColor(QPalette::WindowText, Theme::red());
    errorLabel_->setPalette(red);
    none_->setFont(Theme::systemFont(12));
    QPalette secondary = none_->palette();
    secondary.setColor(QPalette::WindowText, Theme::secondaryText());
    none_->setPalette(secondary);
}

// Brings the picker, the error line and the visible page into line with the stored request. The
// text editor is filled only for the three text kinds; under other kinds it may hold older text,
// which is replaced when a text kind is chosen again.
void ApiBodyEditor::refresh()
{
    const ApiRequest r = request_.read();
    const int index = kind_->findData(int(r.bodyKind));
    if (kind_->currentIndex() != index)
        kind_->setCurrentIndex(index);
    const bool json = r.bodyKind == ApiBodyKind::json;
    beautifyButton_->setVisible(json);
    errorLabel_->setText(error_);
    // The message outlives a change of kind but is hidden outside JSON: after a failed Beautify,
    // going to text and back to JSON shows it again.
    errorLabel_->setVisible(json && !error_.isEmpty());
    switch (r.bodyKind) {
    case ApiBodyKind::none:
        stack_->setCurrentIndex(0);
        break;
    case ApiBodyKind::json:
    case ApiBodyKind::text:
    case ApiBodyKind::xml:
        // After a keystroke the stored body already equals the editor's text, so a refresh caused
        // by that edit leaves the editor alone.
        if (text_->text() != r.body)
            text_->setText(r.body);
        stack_->setCurrentIndex(1);
        break;
    case ApiBodyKind::form:
        stack_->setCurrentIndex(2);
        break;
    case ApiBodyKind::multipart:
        stack_->setCurrentIndex(3);
        break;
    }
}

// Works on the stored body, not on the editor's text. error_ is set before the write, so a refresh
// triggered by the write already sees the new state. The body is written only when a result came
// back, which leaves the request untouched otherwise.
void ApiBodyEditor::beautify()
{
    ApiRequest r = request_.read();
    ApiEditing::Beautified result = ApiEditing::beautify(r.body);
    error_ = result.invalid ? L10n::tr("Not valid JSON", "Некорректный JSON") : QString();
    if (result.body) {
        r.body = std::move(*result.body);
        request_.write(r);
    }
    refresh();
}

} // namespace mirelto
