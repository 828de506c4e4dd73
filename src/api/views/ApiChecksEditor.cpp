/*
 * Keeps two lists of rows, checks and captures, in step with one request. User actions read the
 * request, change the entry found by its id and write it back without touching the rows; the
 * binding's observer then calls refresh(), where follow() makes, fills, drops and orders them. The
 * maps own the rows by id, while checkOrder_ and captureOrder_ hold plain pointers in display
 * order. The last response is held as a copy, and its body is parsed when a schema row or the
 * schema preset first asks for it.
 */
#include "api/views/ApiChecksEditor.h"

#include "api/ApiChecksLogic.h"
#include "api/views/ApiTextWell.h"
#include "localisation/L10n.h"
#include "json/JSONValue.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/LinkButton.h"
#include "ui/views/SectionLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Order of the entries in the kind combo. Each entry carries the enum value as its data, and rows
// look entries up by that data, so this list can be reordered freely.
constexpr ApiCheckKind kinds[] = {ApiCheckKind::status, ApiCheckKind::time,     ApiCheckKind::header,
                                  ApiCheckKind::json,   ApiCheckKind::body,     ApiCheckKind::validate,
                                  ApiCheckKind::schema};
constexpr CheckOp ops[] = {CheckOp::equals, CheckOp::notEquals, CheckOp::contains, CheckOp::exists};

// The schema editor's plate: the input field's well around a text editor.
class WellBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Draws the plate behind the text editor, whose own background is made transparent in
    // makeCheckRow() so that this shows through.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ApiTextWell::paintWell(p, QRectF(rect()), true);
    }
};

// An index of -1, which findData() gives for an unknown value, leaves the combo without a current
// entry.
void setCombo(QComboBox* combo, int index)
{
    if (combo->currentIndex() != index)
        combo->setCurrentIndex(index);
}

// The flag belongs to the row and remembers the present state, so repeated refreshes do not build
// a new effect each time. The widget owns the effect, and setting null deletes it. Fading changes
// the look only: the controls of a disabled entry can still be edited.
void setFaded(QWidget* widget, bool& faded, bool on)
{
    if (faded == on)
        return;
    faded = on;
    if (on) {
        auto* effect = new QGraphicsOpacityEffect(widget);
        effect->setOpacity(0.5);
        widget->setGraphicsEffect(effect);
    } else {
        widget->setGraphicsEffect(nullptr);
    }
}

QToolButton* deleteButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFixedSize(20, 26);
    b->setIconSize(QSize(10, 10));
    b->setIcon(Symbols::icon(QStringLiteral("xmark"), Theme::secondaryText()));
    // The button shows just an icon, so screen readers need this name.
    b->setAccessibleName(L10n::tr("Delete", "Удалить"));
    return b;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Replaces a text editor's contents only when they differ, keeping the caret.
void showPlain(QPlainTextEdit* editor, const QString& text)
{
    // setPlainText() moves the caret to the start, drops the undo history and emits textChanged,
    // so it must not run for text that is already there, as after each keystroke.
    if (editor->toPlainText() != text)
        editor->setPlainText(text);
}

} // namespace

ApiChecksEditor::ApiChecksEditor(ApiBinding<ApiRequest> request, QWidget* parent)
    : QWidget(parent), request_(std::move(request))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto* checksHeader = new QHBoxLayout;
    checksHeader->addWidget(new SectionLabel(L10n::tr("Checks", "Проверки"), content));
    checksHeader->addStretch(1);
    presets_ = new QToolButton(content);
    presets_->setText(L10n::tr("Add check", "Добавить проверку"));
    presets_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    presets_->setPopupMode(QToolButton::InstantPopup);
    presets_->setAutoRaise(true);
    auto* menu = new QMenu(presets_);
    const auto& table = ApiChecksLogic::presets();
    // The action keeps the position in the preset table, and addPreset() looks the preset up again
    // by it.
    for (int i = 0; i < int(table.size()); ++i) {
        if (table[size_t(i)].dividerBefore)
            menu->addSeparator();
        menu->addAction(Symbols::icon(table[size_t(i)].icon, Theme::text()), table[size_t(i)].title, this,
                        [this, i] { addPreset(i); });
    }
    presets_->setMenu(menu);
    checksHeader->addWidget(presets_);
    column->addLayout(checksHeader);
    checksNote_ = note(L10n::tr("Checks run after every send and in collection runs: status, time, headers, JSON "
                                "fields by path (data.items[0].id).",
                                "Проверки выполняются после каждой отправки и в прогонах коллекций: статус, время, "
                                "заголовки, поля JSON по пути (data.items[0].id)."),
                       content);
    column->addWidget(checksNote_);
    // Rows get a layout of their own, so follow() can take them out and append them again without
    // disturbing the headers and notes around them.
    checksLayout_ = new QVBoxLayout;
    checksLayout_->setSpacing(8);
    column->addLayout(checksLayout_);

    auto* capturesHeader = new QHBoxLayout;
    capturesHeader->setContentsMargins(0, 10, 0, 0);
    capturesHeader->addWidget(new SectionLabel(L10n::tr("Save to variables", "Сохранить в переменные"), content));
    capturesHeader->addStretch(1);
    auto* add = new QToolButton(content);
    add->setText(L10n::tr("Add", "Добавить"));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setAutoRaise(true);
    connect(add, &QToolButton::clicked, this, &ApiChecksEditor::addCapture);
    addCapture_ = add;
    capturesHeader->addWidget(add);
    column->addLayout(capturesHeader);
    capturesNote_ = note(L10n::tr("Take a value from the response (for example a token after login) and store it as "
                                  "{{variable}} in the active environment.",
                                  "Возьмите значение из ответа (например, токен после входа) и сохраните его как "
                                  "{{variable}} в активном окружении."),
                         content);
    column->addWidget(capturesNote_);
    capturesLayout_ = new QVBoxLayout;
    capturesLayout_->setSpacing(8);
    column->addLayout(capturesLayout_);
    column->addStretch(1);

    // Rows depend on this: adding, editing and removing only write the request, and the lists on
    // screen change when the observer reports it.
    if (request_.observe)
        request_.observe(this, [this] { refresh(); });
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &ApiChecksEditor::refreshLook);
    // checkOrder_ is still empty here, so this styles the fixed parts; rows made by refresh() set
    // their own fonts.
    refreshLook();
    refresh();
}

ApiChecksEditor::~ApiChecksEditor() = default;

QAbstractButton* ApiChecksEditor::addCaptureButton() const { return addCapture_; }

// Takes a copy, so the caller's object need not outlive the call. A response with the same date,
// data and status as the held one is ignored, and so is null when none is held; this saves parsing
// the same body again. Null otherwise drops the held response.
void ApiChecksEditor::setResponse(const ApiResponse* response)
{
    const bool same = response && response_ && response->date == response_->date && response->data == response_->data
        && response->status == response_->status;
    if (same || (!response && !response_))
        return;
    response_ = response ? std::optional<ApiResponse>(*response) : std::nullopt;
    // The cache must be cleared before refresh(), because showCheck() may ask lastBody() about the
    // new response straight away.
    bodyRead_ = false;
    body_.reset();
    refresh();
}

// Parses the held response's body at most once. bodyRead_ is separate from the result, so a body
// that gave no JSON value is remembered too and not tried again. The returned reference is good
// until setResponse() accepts another response and resets body_.
const std::optional<JSONValue>& ApiChecksEditor::lastBody()
{
    if (!bodyRead_) {
        bodyRead_ = true;
        // Without a response the parser is given null.
        body_ = std::make_shared<std::optional<JSONValue>>(
            ApiChecksLogic::parsedBody(response_ ? &*response_ : nullptr));
    }
    return *body_;
}

void ApiChecksEditor::add(const ApiCheck& check)
{
    ApiRequest r = request_.read();
    r.checks.push_back(check);
    request_.write(r);
}

// An index outside the table is ignored. Only the schema preset asks for the parsed body, so
// adding any other one does not cost a parse of a large response.
void ApiChecksEditor::addPreset(int index)
{
    const auto& table = ApiChecksLogic::presets();
    if (index < 0 || index >= int(table.size()))
        return;
    const ApiChecksLogic::Preset& preset = table[size_t(index)];
    // A named object lets both branches of the conditional below yield a reference, so the parsed
    // body is not copied. It is static and stays empty.
    static const std::optional<JSONValue> none;
    add(ApiChecksLogic::presetCheck(preset, preset.kind == ApiCheckKind::schema ? lastBody() : none));
}

// A new capture starts as a working example: it is enabled and takes data.token from the JSON body
// into the variable token.
void ApiChecksEditor::addCapture()
{
    ApiRequest r = request_.read();
    ApiCapture c = ApiCapture::make();
    c.enabled = true;
    c.variable = QStringLiteral("token");
    c.path = QStringLiteral("data.token");
    c.fromHeader = false;
    r.captures.push_back(c);
    request_.write(r);
}

// Changes one check in a fresh copy of the request and writes the whole request back. Handlers
// hold an id instead of a position, so they still hit the right check after others were added or
// removed. When the id is gone nothing is written. Only the first match is changed, which is also
// the one follow() shows for a repeated id. The reference given to the callback is valid during
// the call only.
void ApiChecksEditor::editCheck(const QString& id, const std::function<void(ApiCheck&)>& change)
{
    ApiRequest r = request_.read();
    for (ApiCheck& c : r.checks) {
        if (c.id == id) {
            change(c);
            request_.write(r);
            return;
        }
    }
}

// The counterpart of editCheck() for captures, with the same rules for ids that are gone or
// repeated.
void ApiChecksEditor::editCapture(const QString& id, const std::function<void(ApiCapture&)>& change)
{
    ApiRequest r = request_.read();
    for (ApiCapture& c : r.captures) {
        if (c.id == id) {
            change(c);
            request_.write(r);
            return;
        }
    }
}

// Erases every check with this id, unlike editCheck(), which stops at the first. Comparing the
// sizes avoids a write, and the refresh it may cause, when nothing matched.
void ApiChecksEditor::removeCheck(const QString& id)
{
    ApiRequest r = request_.read();
    const auto before = r.checks.size();
    std::erase_if(r.checks, [&](const ApiCheck& c) { return c.id == id; });
    if (r.checks.size() != before)
        request_.write(r);
}

// Follows removeCheck(): all matches go, and no match means no write.
void ApiChecksEditor::removeCapture(const QString& id)
{
    ApiRequest r = request_.read();
    const auto before = r.captures.size();
    std::erase_if(r.captures, [&](const ApiCapture& c) { return c.id == id; });
    if (r.captures.size() != before)
        request_.write(r);
}

// Builds the controls for every kind of check at once; showCheck() then shows those the current
// kind needs, so a change of kind creates no widgets. The handlers and checkOrder_ keep plain
// pointers to the row, which works because the map holds it through a unique_ptr and its address
// does not move. The id must not have a row yet: emplace() would not store a second one.
ApiChecksEditor::CheckRow* ApiChecksEditor::makeCheckRow(const QString& id)
{
    auto owned = std::make_unique<CheckRow>();
    CheckRow* r = owned.get();
    r->id = id;
    r->widget = new QWidget(this);
    auto* column = new QVBoxLayout(r->widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    column->addLayout(line);

    r->enabled = new QCheckBox(r->widget);
    // clicked is emitted for the user's click but not for setChecked(), so filling the row from
    // the request does not write it back. toggled would fire in both cases.
    connect(r->enabled, &QCheckBox::clicked, this, [this, id](bool on) { editCheck(id, [on](ApiCheck& c) { c.enabled = on; }); });
    line->addWidget(r->enabled);

    r->kind = new QComboBox(r->widget);
    r->kind->setFixedWidth(120);
    for (ApiCheckKind k : kinds)
        r->kind->addItem(apiCheckKindTitle(k), int(k));
    // Changes the kind alone; path, operator and value stay in the check. All kinds share the one
    // value member, so text typed as a plain value is read as a schema after switching to schema.
    connect(r->kind, &QComboBox::activated, this, [this, id, r](int index) {
        const auto kind = ApiCheckKind(r->kind->itemData(index).toInt());
        editCheck(id, [kind](ApiCheck& c) { c.kind = kind; });
    });
    line->addWidget(r->kind);

    r->path = new ApiTextWell(QString(), 26, false, r->widget);
    r->path->setMaximumWidth(220);
    connect(r->path, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        editCheck(id, [&](ApiCheck& c) { c.path = text; });
    });
    line->addWidget(r->path, 1);

    r->op = new QComboBox(r->widget);
    r->op->setFixedWidth(100);
    for (CheckOp o : ops)
        r->op->addItem(checkOpLabel(o), int(o));
    connect(r->op, &QComboBox::activated, this, [this, id, r](int index) {
        const auto op = CheckOp(r->op->itemData(index).toInt());
        editCheck(id, [op](ApiCheck& c) { c.op = op; });
    });
    line->addWidget(r->op);

    r->validator = new QComboBox(r->widget);
    r->validator->setFixedWidth(170);
    // Casts positions 0 to size - 1 to ApiValidator, so the enum's values must run from 0 without
    // gaps and match the list of names.
    for (size_t v = 0; v < RawValues<ApiValidator>::names.size(); ++v)
        r->validator->addItem(apiValidatorTitle(ApiValidator(v)), int(v));
    // The value member holds the validator and its pattern together in one string. The present
    // pattern is therefore read out first and handed on with the new choice.
    connect(r->validator, &QComboBox::activated, this, [this, id, r](int index) {
        const auto validator = ApiValidator(r->validator->itemData(index).toInt());
        editCheck(id, [validator](ApiCheck& c) {
            c.value = ApiChecksLogic::writeValidator(validator, ApiChecksLogic::readValidator(c.value).pattern);
        });
    });
    line->addWidget(r->validator);

    r->pattern = new ApiTextWell(QStringLiteral("^[A-Z]{2}\\d+$"), 26, false, r->widget);
    // Rewrites the whole value from the pattern. The field is visible only while the regex
    // validator is chosen.
    connect(r->pattern, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        editCheck(id, [&](ApiCheck& c) { c.value = ApiChecksLogic::writePattern(text); });
    });
    line->addWidget(r->pattern, 2);

    r->value = new ApiTextWell(QString(), 26, false, r->widget);
    connect(r->value, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        editCheck(id, [&](ApiCheck& c) { c.value = text; });
    });
    line->addWidget(r->value, 2);

    // Stands in for the value or pattern field when neither is shown. With the same stretch of 2
    // it takes up the free width and keeps the delete button at the right edge.
    r->gap = new QWidget(r->widget);
    r->gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    line->addWidget(r->gap, 2);

    r->remove = deleteButton(r->widget);
    connect(r->remove, &QToolButton::clicked, this, [this, id] { removeCheck(id); });
    line->addWidget(r->remove);

    // The schema editor, under the line and indented past the toggle.
    r->schemaBox = new QWidget(r->widget);
    auto* schemaColumn = new QVBoxLayout(r->schemaBox);
    schemaColumn->setContentsMargins(26, 0, 0, 0);
    schemaColumn->setSpacing(4);
    auto* well = new WellBox(r->schemaBox);
    auto* wellLayout = new QVBoxLayout(well);
    wellLayout->setContentsMargins(6, 6, 6, 6);
    r->schema = new QPlainTextEdit(well);
    // A schema is JSON, so it reads left to right even if the interface runs right to left.
    r->schema->setLayoutDirection(Qt::LeftToRight);
    r->schema->setFrameShape(QFrame::NoFrame);
    r->schema->viewport()->setAutoFillBackground(false);
    r->schema->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    wellLayout->addWidget(r->schema);
    well->setMinimumHeight(90);
    well->setMaximumHeight(180);
    schemaColumn->addWidget(well);
    // QPlainTextEdit has no signal for typing alone: textChanged also fires when showPlain() fills
    // the editor. The loop below stops there if the check already holds this text. Without it,
    // showing a request would write it again, and the observer would start another refresh.
    connect(r->schema, &QPlainTextEdit::textChanged, this, [this, id, r] {
        const QString text = r->schema->toPlainText();
        const ApiRequest now = request_.read();
        for (const ApiCheck& c : now.checks)
            if (c.id == id && c.value == text)
                return;
        editCheck(id, [&](ApiCheck& c) { c.value = text; });
    });
    auto* status = new QHBoxLayout;
    status->setSpacing(10);
    r->schemaStatus = new QLabel(r->schemaBox);
    r->schemaStatus->setWordWrap(true);
    status->addWidget(r->schemaStatus, 1);
    r->fromLast = new LinkButton(L10n::tr("From last response", "Из последнего ответа"), r->schemaBox);
    connect(r->fromLast, &QAbstractButton::clicked, this, [this, id] {
        // The schema text is built before editCheck() runs, so the reference to the parsed body is
        // no longer needed once the write sets off a refresh.
        const std::optional<JSONValue>& body = lastBody();
        if (!body)
            return;
        const QString text = ApiChecksLogic::inferredSchemaText(*body);
        editCheck(id, [&](ApiCheck& c) { c.value = text; });
    });
    status->addWidget(r->fromLast);
    schemaColumn->addLayout(status);
    column->addWidget(r->schemaBox);
    // refreshLook() reaches only rows already in checkOrder_, so a new row sets the same fonts
    // here. Keep the sizes in both places equal.
    r->schema->setFont(Theme::monoFont(11.5));
    r->schemaStatus->setFont(Theme::systemFont(10.5));

    checkRows_.emplace(id, std::move(owned));
    return r;
}

// Builds the row of one capture: toggle, variable, arrow, source, path and delete button. As with
// checks, the signals used are those of user actions, and the id must not have a row yet.
ApiChecksEditor::CaptureRow* ApiChecksEditor::makeCaptureRow(const QString& id)
{
    auto owned = std::make_unique<CaptureRow>();
    CaptureRow* r = owned.get();
    r->id = id;
    r->widget = new QWidget(this);
    auto* line = new QHBoxLayout(r->widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    r->enabled = new QCheckBox(r->widget);
    connect(r->enabled, &QCheckBox::clicked, this,
            [this, id](bool on) { editCapture(id, [on](ApiCapture& c) { c.enabled = on; }); });
    line->addWidget(r->enabled);
    r->variable = new ApiTextWell(L10n::tr("variable", "переменная"), 26, false, r->widget);
    r->variable->setMaximumWidth(160);
    connect(r->variable, &QLineEdit::textEdited, this,
            [this, id](const QString& text) { editCapture(id, [&](ApiCapture& c) { c.variable = text; }); });
    line->addWidget(r->variable, 1);
    auto* arrow = new QLabel(QStringLiteral("←"), r->widget);
    arrow->setObjectName(QStringLiteral("arrow"));
    line->addWidget(arrow);
    r->source = new QComboBox(r->widget);
    r->source->setFixedWidth(110);
    // The order matters: the handler below and showCapture() both take index 0 for JSON and index
    // 1 for a header.
    r->source->addItem(QStringLiteral("JSON"), false);
    r->source->addItem(L10n::tr("Header", "Заголовок"), true);
    connect(r->source, &QComboBox::activated, this, [this, id](int index) {
        editCapture(id, [index](ApiCapture& c) { c.fromHeader = index == 1; });
    });
    line->addWidget(r->source);
    r->path = new ApiTextWell(QString(), 26, false, r->widget);
    connect(r->path, &QLineEdit::textEdited, this,
            [this, id](const QString& text) { editCapture(id, [&](ApiCapture& c) { c.path = text; }); });
    line->addWidget(r->path, 2);
    r->remove = deleteButton(r->widget);
    connect(r->remove, &QToolButton::clicked, this, [this, id] { removeCapture(id); });
    line->addWidget(r->remove);
    captureRows_.emplace(id, std::move(owned));
    return r;
}

// Fills a row from its check and shows the controls that fit. The kind decides on the path field
// and the schema box, and the tail computed by ApiChecksLogic decides on operator, value and
// validator. Hidden controls keep their old contents and are filled again when next shown. It runs
// for every row on each refresh, so its setters must not write to the request; the schema editor
// needs the guard in its handler for that.
void ApiChecksEditor::showCheck(CheckRow& r, const ApiCheck& check)
{
    using ApiChecksLogic::Tail;
    r.enabled->setChecked(check.enabled);
    setCombo(r.kind, r.kind->findData(int(check.kind)));
    const bool path = apiCheckKindNeedsPath(check.kind);
    r.path->setVisible(path);
    if (path) {
        r.path->setPlaceholderText(ApiChecksLogic::pathHint(check.kind));
        r.path->showText(check.path);
    }
    const Tail tail = ApiChecksLogic::tail(check);
    const bool withOp = tail == Tail::operatorAndValue || tail == Tail::operatorOnly;
    r.op->setVisible(withOp);
    if (withOp)
        setCombo(r.op, r.op->findData(int(check.op)));
    const bool withValue = tail == Tail::operatorAndValue || tail == Tail::timeValue;
    r.value->setVisible(withValue);
    if (withValue) {
        r.value->setPlaceholderText(tail == Tail::timeValue ? QStringLiteral("500") : L10n::tr("value", "значение"));
        r.value->showText(check.value);
    }
    const bool validator = tail == Tail::validator;
    r.validator->setVisible(validator);
    // Read for every check, but the result counts only when the tail is a validator; the tests
    // below look at that flag first, so a plain value is not taken for a pattern.
    const ApiChecksLogic::ValidatorChoice choice = ApiChecksLogic::readValidator(check.value);
    if (validator)
        setCombo(r.validator, r.validator->findData(int(choice.validator)));
    const bool pattern = validator && choice.validator == ApiValidator::regex;
    r.pattern->setVisible(pattern);
    if (pattern)
        r.pattern->showText(choice.pattern);
    // With an operatorOnly tail, for example, both the value and the pattern are hidden, so the
    // gap fills the line; with operatorAndValue the value field does.
    r.gap->setVisible(!withValue && !pattern);

    const bool schema = check.kind == ApiCheckKind::schema;
    r.schemaBox->setVisible(schema);
    if (schema) {
        showPlain(r.schema, check.value);
        // Only the status line depends on this: text that does not read stays in the editor and in
        // the check, so a half-typed schema is not lost.
        const bool reads = ApiChecksLogic::schemaReads(check.value);
        if (reads) {
            r.schemaStatus->setText(L10n::tr("Supported: type, required, properties, items, enum, const, "
                                             "min/maxLength, pattern, format, minimum, maximum, min/maxItems, "
                                             "additionalProperties: false",
                                             "Поддерживается: type, required, properties, items, enum, const, "
                                             "min/maxLength, pattern, format, minimum, maximum, min/maxItems, "
                                             "additionalProperties: false"));
        } else {
            r.schemaStatus->setText(L10n::tr("Not valid JSON", "Некорректный JSON"));
        }
        QPalette p = r.schemaStatus->palette();
        p.setColor(QPalette::WindowText, reads ? Theme::secondaryText() : Theme::orange());
        r.schemaStatus->setPalette(p);
        r.schemaStatus->setProperty("valid", reads);
        // Offered only when there is a body to infer a schema from. This is the point where
        // showing a schema row makes lastBody() parse the response.
        r.fromLast->setVisible(response_ && lastBody().has_value());
    }
    // Fades the whole row widget, the schema box included.
    setFaded(r.widget, r.faded, !check.enabled);
}

// Fills a capture's row. The source also picks the example in the empty path field: a header name
// or a JSON path.
void ApiChecksEditor::showCapture(CaptureRow& r, const ApiCapture& capture)
{
    r.enabled->setChecked(capture.enabled);
    r.variable->showText(capture.variable);
    setCombo(r.source, capture.fromHeader ? 1 : 0);
    r.path->setPlaceholderText(capture.fromHeader ? QStringLiteral("X-Request-Id") : QStringLiteral("data.token"));
    r.path->showText(capture.path);
    setFaded(r.widget, r.faded, !capture.enabled);
}

namespace {

// Brings the rows of a list into the model's order: new ids get rows, gone
// ids lose them, and the layout is rebuilt only when the order changed.
template <class Row, class Item, class Make, class Show>
void follow(const std::vector<Item>& items, std::map<QString, std::unique_ptr<Row>>& rows, std::vector<Row*>& order,
            QVBoxLayout* layout, Make make, Show show)
{
    // next collects the rows in the order of the items. An id seen before is skipped, so items a,
    // b, a give the two rows a and b, filled from the first a and from b.
    std::vector<Row*> next;
    next.reserve(items.size());
    QSet<QString> seen;
    for (const Item& item : items) {
        if (seen.contains(item.id))
            continue;
        seen.insert(item.id);
        auto it = rows.find(item.id);
        // An existing row is reused, so a field being typed in keeps its focus while the request
        // is refreshed around it.
        Row* row = it == rows.end() ? make(item.id) : it->second.get();
        show(*row, item);
        next.push_back(row);
    }
    for (auto it = rows.begin(); it != rows.end();) {
        if (!seen.contains(it->first)) {
            // The refresh may have been started by this row's own delete button, whose click
            // handler is still running. Deleting the widget now would destroy the sender in the
            // middle of its signal, so deletion waits for the event loop and the widget is hidden
            // meanwhile.
            it->second->widget->deleteLater();
            it->second->widget->hide();
            it = rows.erase(it);
        } else {
            ++it;
        }
    }
    // Compares pointers. order may still list rows erased just above, so its entries must not be
    // followed here. New rows are made before old ones are erased, so a new row cannot take a
    // freed address and look like the old one. When an edit leaves the order as it was, the layout
    // is not touched.
    if (next != order) {
        // addWidget() appends, so all rows are taken out first and then added in the new order.
        // For a move from a, b, c to c, a, b all three are added again.
        for (Row* row : next)
            layout->removeWidget(row->widget);
        for (Row* row : next) {
            layout->addWidget(row->widget);
            // A widget created under a parent that is already visible stays hidden until it is
            // shown.
            row->widget->show();
        }
        order = std::move(next);
    }
}

} // namespace

// Reads the request once and brings both lists in line with it. The explanatory notes take the
// place of a list while it is empty.
void ApiChecksEditor::refresh()
{
    const ApiRequest r = request_.read();
    checksNote_->setVisible(r.checks.empty());
    capturesNote_->setVisible(r.captures.empty());
    follow(
        r.checks, checkRows_, checkOrder_, checksLayout_, [this](const QString& id) { return makeCheckRow(id); },
        [this](CheckRow& row, const ApiCheck& c) { showCheck(row, c); });
    follow(
        r.captures, captureRows_, captureOrder_, capturesLayout_,
        [this](const QString& id) { return makeCaptureRow(id); },
        [this](CaptureRow& row, const ApiCapture& c) { showCapture(row, c); });
}

// Renews fonts and colours after an appearance change. It touches just the rows now in display
// order, and only the check rows, whose schema editor and status line have fonts set by hand.
void ApiChecksEditor::refreshLook()
{
    const QFont small = Theme::systemFont(11.5);
    for (QLabel* label : {checksNote_, capturesNote_}) {
        label->setFont(small);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Theme::secondaryText());
        label->setPalette(p);
    }
    presets_->setIcon(Symbols::icon(QStringLiteral("plus"), Theme::text()));
    QPalette ink = addCapture_->palette();
    ink.setColor(QPalette::ButtonText, ApiTextWell::accentInk());
    addCapture_->setPalette(ink);
    addCapture_->setIcon(Symbols::icon(QStringLiteral("plus"), ApiTextWell::accentInk()));
    for (CheckRow* row : checkOrder_) {
        row->schema->setFont(Theme::monoFont(11.5));
        row->schemaStatus->setFont(Theme::systemFont(10.5));
    }
}

// Null when the id has no row. The pointer is valid until a refresh finds the id gone and erases
// the row.
const ApiChecksEditor::CheckRow* ApiChecksEditor::checkRow(const QString& id) const
{
    const auto it = checkRows_.find(id);
    return it == checkRows_.end() ? nullptr : it->second.get();
}

// Null for an unknown id; the result has the same lifetime as that of checkRow().
const ApiChecksEditor::CaptureRow* ApiChecksEditor::captureRow(const QString& id) const
{
    const auto it = captureRows_.find(id);
    return it == captureRows_.end() ? nullptr : it->second.get();
}

// Lists the ids as displayed after the last refresh, not as stored in the request: a repeated id
// appears once.
QStringList ApiChecksEditor::checkIds() const
{
    QStringList ids;
    for (const CheckRow* row : checkOrder_)
        ids.append(row->id);
    return ids;
}

// Display order, like checkIds().
QStringList ApiChecksEditor::captureIds() const
{
    QStringList ids;
    for (const CaptureRow* row : captureOrder_)
        ids.append(row->id);
    return ids;
}

} // namespace mirelto
