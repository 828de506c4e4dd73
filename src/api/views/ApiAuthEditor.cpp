/*
 * Shows an ApiAuth value as a kind combo and four pages of fields, one page visible at a time.
 * Each handler reads the whole value from auth_, changes one member and writes it back, so the
 * members of the other kinds are kept. Data goes the other way through refresh(), which the
 * binding's observer, the two pickers and setLost() call. pages_ must be filled in the order of
 * kinds, because the combo index also picks the page.
 */
#include "api/views/ApiAuthEditor.h"

#include "api/views/ApiTextWell.h"
#include "localisation/L10n.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/SegmentedPills.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace mirelto {

namespace {

// The switch has no default, and a value outside the enumerators falls through to an empty title.
QString kindTitle(ApiAuthKind kind)
{
    switch (kind) {
    case ApiAuthKind::none:
        return L10n::tr("No auth", "Без авторизации");
    case ApiAuthKind::bearer:
        return QStringLiteral("Bearer token");
    case ApiAuthKind::basic:
        return QStringLiteral("Basic auth");
    case ApiAuthKind::apiKey:
        return QStringLiteral("API key");
    }
    return {};
}

// Order of the combo entries. The page() calls in the constructor follow the same order: index 2
// is basic here and in pages_.
constexpr ApiAuthKind kinds[] = {ApiAuthKind::none, ApiAuthKind::bearer, ApiAuthKind::basic, ApiAuthKind::apiKey};

// Appends an empty page to both the column and the list; its position in the list is what
// refresh() and currentFields() select by. Callers reach the inner layout through layout().
QWidget* page(QWidget* parent, QVBoxLayout* column, std::vector<QWidget*>& pages)
{
    auto* w = new QWidget(parent);
    auto* inner = new QVBoxLayout(w);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    column->addWidget(w);
    pages.push_back(w);
    return w;
}

} // namespace

ApiAuthEditor::ApiAuthEditor(ApiBinding<ApiAuth> auth, QWidget* parent) : QWidget(parent), auth_(std::move(auth))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(content);
    // QScrollArea::setWidget() turns the background fill of its widget on, so this has to come
    // after it.
    content->setAutoFillBackground(false);

    kind_ = new QComboBox(content);
    kind_->setFixedWidth(210);
    for (ApiAuthKind k : kinds)
        kind_->addItem(kindTitle(k), int(k));
    // activated is emitted for the user's choice and not for setCurrentIndex(), so refresh() can
    // move the combo without writing the value back.
    connect(kind_, &QComboBox::activated, this, [this](int index) {
        ApiAuth a = auth_.read();
        a.kind = ApiAuthKind(kind_->itemData(index).toInt());
        auth_.write(a);
        // Called directly so that the page changes even when the binding has no observer.
        refresh();
    });
    column->addWidget(kind_);

    QWidget* none = page(content, column, pages_);
    note_ = new QLabel(L10n::tr("No Authorization header is added.", "Заголовок Authorization не добавляется."), none);
    none->layout()->addWidget(note_);

    QWidget* bearer = page(content, column, pages_);
    // The field has no parent until labeled() puts it into its row.
    token_ = field(QStringLiteral("{{token}}"), false, &ApiAuth::token);
    bearer->layout()->addWidget(labeled(bearer, L10n::tr("Token", "Токен"), token_));

    QWidget* basic = page(content, column, pages_);
    username_ = field(QString(), false, &ApiAuth::username);
    password_ = field(QString(), true, &ApiAuth::password);
    basic->layout()->addWidget(labeled(basic, L10n::tr("Username", "Пользователь"), username_));
    basic->layout()->addWidget(labeled(basic, L10n::tr("Password", "Пароль"), password_));

    QWidget* key = page(content, column, pages_);
    keyName_ = field(QStringLiteral("X-API-Key"), false, &ApiAuth::keyName);
    keyValue_ = field(QStringLiteral("{{apiKey}}"), false, &ApiAuth::keyValue);
    key->layout()->addWidget(labeled(key, L10n::tr("Key", "Ключ"), keyName_));
    key->layout()->addWidget(labeled(key, L10n::tr("Value", "Значение"), keyValue_));
    auto* addToRow = new QWidget(key);
    auto* addToLine = new QHBoxLayout(addToRow);
    addToLine->setContentsMargins(0, 0, 0, 0);
    addToLine->setSpacing(10);
    auto* addToLabel = new QLabel(L10n::tr("Add to", "Добавить в"), addToRow);
    addToLabel->setFixedWidth(90);
    // This row is built by hand because it holds pills instead of a text field; its label must
    // join labels_ to get the font and colour from refreshLook().
    labels_ << addToLabel;
    addToLine->addWidget(addToLabel);
    addTo_ = new SegmentedPills({{false, L10n::tr("Header", "Заголовок")}, {true, L10n::tr("Query params", "Параметры запроса")}},
                                false, addToRow);
    addTo_->setFixedWidth(300);
    connect(addTo_, &SegmentedPills::activated, this, [this](const QVariant& value) {
        ApiAuth a = auth_.read();
        a.inQuery = value.toBool();
        auth_.write(a);
        refresh();
    });
    addToLine->addWidget(addTo_);
    addToLine->addStretch(1);
    key->layout()->addWidget(addToRow);

    footer_ = new QLabel(L10n::tr("Variables like {{token}} work in every field.",
                                  "Переменные вроде {{token}} работают в каждом поле."),
                         content);
    column->addWidget(footer_);
    column->addStretch(1);

    // observe is optional in a binding; without it, outside changes do not reach the widgets by
    // themselves.
    if (auth_.observe)
        auth_.observe(this, [this] { refresh(); });
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &ApiAuthEditor::refreshLook);
    refreshLook();
    refresh();
}

// Makes a field that edits one string member, chosen by a member pointer, so a single handler
// serves all five fields. textEdited is emitted for typing but not for setText(), and the value is
// read afresh on each keystroke, so changes made elsewhere in the meantime are not overwritten.
ApiTextWell* ApiAuthEditor::field(const QString& hint, bool secure, QString ApiAuth::*member)
{
    auto* f = new ApiTextWell(hint, 28, secure);
    f->setMaximumWidth(480);
    connect(f, &QLineEdit::textEdited, this, [this, member](const QString& text) {
        ApiAuth a = auth_.read();
        a.*member = text;
        auth_.write(a);
    });
    return f;
}

// Puts a label and a field on one line and takes the field over as a child of the row. The caller
// adds the returned row to the page's layout. The label width of 90 matches the "Add to" row,
// which lines the fields up.
QWidget* ApiAuthEditor::labeled(QWidget* page, const QString& label, ApiTextWell* field)
{
    auto* row = new QWidget(page);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* l = new QLabel(label, row);
    l->setFixedWidth(90);
    labels_ << l;
    line->addWidget(l);
    field->setParent(row);
    line->addWidget(field, 1);
    return row;
}

// Null when the combo has no current entry, as after refresh() met a kind that is not in the list.
QWidget* ApiAuthEditor::currentFields() const
{
    const int index = kind_->currentIndex();
    return index >= 0 && index < int(pages_.size()) ? pages_[size_t(index)] : nullptr;
}

void ApiAuthEditor::refreshLook()
{
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, Theme::secondaryText());
    for (QLabel* l : labels_) {
        l->setFont(Theme::systemFont(12));
        l->setPalette(secondary);
    }
    note_->setFont(Theme::systemFont(12));
    note_->setPalette(secondary);
    footer_->setFont(Theme::systemFont(10.5));
    footer_->setPalette(secondary);
}

// Replaces the test and repaints the marks at once; an empty function clears them all.
void ApiAuthEditor::setLost(std::function<bool(const QString&)> lost)
{
    lost_ = std::move(lost);
    refresh();
}

// Copies the stored value into every field, including those on hidden pages, so a page is up to
// date before it is shown.
void ApiAuthEditor::refresh()
{
    const ApiAuth a = auth_.read();
    // findData() gives -1 for an unlisted kind: the combo then shows no entry, and the page loop
    // falls back to page 0, the "no auth" note.
    const int index = kind_->findData(int(a.kind));
    if (kind_->currentIndex() != index)
        kind_->setCurrentIndex(index);
    for (size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->setVisible(int(i) == std::max(index, 0));
    token_->showText(a.token);
    username_->showText(a.username);
    password_->showText(a.password);
    keyName_->showText(a.keyName);
    keyValue_->showText(a.keyValue);
    // A field counts as lost only while it is empty. With token "" the test for "token" is asked;
    // with token "a" the result is false without asking, so a new value removes the mark at the
    // next refresh.
    const auto lost = [this](const QString& value, const char* field) {
        return value.isEmpty() && lost_ && lost_(QString::fromLatin1(field));
    };
    token_->setLost(lost(a.token, "token"));
    password_->setLost(lost(a.password, "password"));
    keyValue_->setLost(lost(a.keyValue, "keyValue"));
    // An invalid QVariant also converts to false, so without the isValid() test pills with no
    // selection would pass for "Header" and stay unset.
    if (addTo_->selection().toBool() != a.inQuery || !addTo_->selection().isValid()) {
        const QSignalBlocker quiet(addTo_);
        addTo_->setSelection(a.inQuery);
    }
}

} // namespace mirelto
