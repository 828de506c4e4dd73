#include "network/views/RuleEditorSheet.h"

#include "guide/GuideCenter.h"
#include "guide/views/IdleHintsModifier.h"
#include "localisation/L10n.h"
#include "network/RulesListModel.h"
#include "network/views/HeldText.h"
#include "network/views/SheetCaption.h"
#include "store/AppStore.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/ReturnKey.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/GlassField.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "ui/views/WholeNumberField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace mirelto {

namespace {

ThemedLabel* fieldTitle(const QString& text, QWidget* parent)
{
    return new ThemedLabel(text, ThemedLabel::primary(), [] { return Theme::systemFont(12); }, parent);
}

} // namespace

const QStringList& RuleEditorSheet::methods()
{
    static const QStringList list{"*", "GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"};
    return list;
}

RuleEditorSheet::RuleEditorSheet(AppStore& store, NetRule rule, bool isNew, QWidget* parent)
    : RuleEditorSheet(store, std::move(rule), isNew, GuideCenter::shared(), parent)
{
}

RuleEditorSheet::RuleEditorSheet(AppStore& store, NetRule rule, bool isNew, GuideCenter& guide, QWidget* parent)
    : QDialog(parent), store_(store), guide_(guide), rule_(std::move(rule)), isNew_(isNew)
{
    setWindowModality(Qt::WindowModal);
    // Its tips win over the rules page's behind it.
    hints_ = new IdleHintsModifier(this, hintContext, rule_.idleHints(), Qt::AlignTop, 1, guide_);
    setWindowTitle(isNew_ ? L10n::tr("New rule", "Новое правило") : L10n::tr("Edit rule", "Изменить правило"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);

    title_ = new ThemedLabel(windowTitle(), ThemedLabel::primary(), [] { return Theme::systemFont(15, QFont::Bold); },
                             this);
    column->addWidget(title_);

    form_ = new QFormLayout;
    form_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form_->setVerticalSpacing(4);
    column->addLayout(form_);

    name_ = new GlassField(QString(), false, false, this);
    HeldText::show(name_, rule_.name);
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { rule_.name = t; });
    form_->addRow(fieldTitle(L10n::tr("Name", "Название"), this), name_);

    action_ = new QComboBox(this);
    for (NetRule::Action a : NetRule::allActions)
        action_->addItem(NetRule::actionTitle(a), NetRule::rawValue(a));
    action_->setCurrentIndex(action_->findData(NetRule::rawValue(rule_.action)));
    form_->addRow(fieldTitle(L10n::tr("Action", "Действие"), this), action_);
    guideText_ = sheetCaption(NetRule::actionGuideText(rule_.action), this);
    form_->addRow(QString(), guideText_);

    method_ = new QComboBox(this);
    fillMethods();
    connect(method_, &QComboBox::activated, this, [this](int i) {
        rule_.method = method_->itemData(i).toString();
        fillMethods();
    });
    form_->addRow(fieldTitle(L10n::tr("Method", "Метод"), this), method_);

    url_ = new GlassField(QString(), true, false, this);
    HeldText::show(url_, rule_.url);
    connect(url_, &QLineEdit::textEdited, this, [this](const QString& t) {
        rule_.url = t;
        offerHints();
    });
    // The field's title is the same in every language.
    form_->addRow(fieldTitle(QStringLiteral("URL"), this), url_);
    form_->addRow(QString(), sheetCaption(L10n::tr("Part of the URL, a pattern with * or /regular expression/.",
                                              "Часть URL, шаблон с * или /регулярным выражением/."),
                                     this));

    status_ = new WholeNumberField(rule_.status, this);
    connect(status_, &WholeNumberField::valueEdited, this, [this](qint64 v) { rule_.status = v; });
    form_->addRow(fieldTitle(L10n::tr("Status", "Статус"), this), status_);
    onRequest_ = new QCheckBox(L10n::tr("Stop before sending the request", "Остановить перед отправкой запроса"), this);
    onRequest_->setChecked(rule_.onRequest);
    connect(onRequest_, &QCheckBox::toggled, this, [this](bool on) { rule_.onRequest = on; });
    form_->addRow(QString(), onRequest_);
    onResponse_ = new QCheckBox(
        L10n::tr("Stop before the app gets the response", "Остановить до того, как приложение получит ответ"), this);
    onResponse_->setChecked(rule_.onResponse);
    connect(onResponse_, &QCheckBox::toggled, this, [this](bool on) { rule_.onResponse = on; });
    form_->addRow(QString(), onResponse_);
    error_ = new GlassField(QString(), false, false, this);
    HeldText::show(error_, rule_.error);
    connect(error_, &QLineEdit::textEdited, this, [this](const QString& t) { rule_.error = t; });
    form_->addRow(fieldTitle(L10n::tr("Error", "Ошибка"), this), error_);
    delay_ = new WholeNumberField(rule_.delayMs, this);
    connect(delay_, &WholeNumberField::valueEdited, this, [this](qint64 v) { rule_.delayMs = v; });
    form_->addRow(fieldTitle(L10n::tr("Delay, ms", "Задержка, мс"), this), delay_);

    mockPart_ = new QWidget(this);
    auto* mock = new QVBoxLayout(mockPart_);
    mock->setContentsMargins(0, 0, 0, 0);
    mock->setSpacing(4);
    mock->addWidget(sheetCaption(L10n::tr("Response headers, one per line", "Заголовки ответа, по одному в строке"), this));
    headers_ =
        HeldText::addEditor(mock, mockPart_, rule_.headers, 70, 0, [this](const QString& t) { rule_.headers = t; });
    headers_->setFixedHeight(70);
    headers_->setTabMovesFocus(true);
    mock->addWidget(sheetCaption(L10n::tr("Response body", "Тело ответа"), this));
    // 160 leaves the taller fields of this desktop no room in 620 points.
    body_ = HeldText::addEditor(mock, mockPart_, rule_.body, 140, 1, [this](const QString& t) { rule_.body = t; });
    column->addWidget(mockPart_, 1);
    filler_ = new QWidget(this);
    filler_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(filler_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (!isNew_) {
        delete_ = new StyledButton(L10n::tr("Delete", "Удалить"), QString(), OutlineButtonStyle{Theme::red()}, this);
        connect(delete_, &QAbstractButton::clicked, this, &RuleEditorSheet::deleteRule);
        buttons->addWidget(delete_);
    }
    buttons->addStretch(1);
    cancel_ = new StyledButton(L10n::tr("Cancel", "Отмена"), QString(), OutlineButtonStyle{}, this);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    save_ = new StyledButton(L10n::tr("Save", "Сохранить"), QString(), PrimaryButtonStyle{}, this);
    connect(save_, &QAbstractButton::clicked, this, &RuleEditorSheet::save);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    connect(action_, &QComboBox::activated, this, [this](int i) {
        if (const auto a = NetRule::actionFromRaw(action_->itemData(i).toString()))
            rule_.action = *a;
        actionChanged();
    });
    actionChanged();
}

RuleEditorSheet::~RuleEditorSheet() = default;

QLabel* RuleEditorSheet::titleLabel() const
{
    return title_;
}

void RuleEditorSheet::fillMethods()
{
    // A method the picker does not offer (an import's "TRACE", a tool's
    // "get") stays the rule's until another is picked.
    method_->clear();
    for (const QString& m : methods())
        method_->addItem(m == u"*" ? L10n::tr("Any", "Любой") : m, m);
    int at = method_->findData(rule_.method);
    if (at < 0) {
        method_->addItem(rule_.method, rule_.method);
        at = method_->count() - 1;
    }
    method_->setCurrentIndex(at);
}

void RuleEditorSheet::actionChanged()
{
    const NetRule::Action a = rule_.action;
    guideText_->setText(NetRule::actionGuideText(a));
    form_->setRowVisible(status_, a == NetRule::Action::mock);
    form_->setRowVisible(onRequest_, a == NetRule::Action::breakpoint);
    form_->setRowVisible(onResponse_, a == NetRule::Action::breakpoint);
    form_->setRowVisible(error_, a == NetRule::Action::fail);
    mockPart_->setVisible(a == NetRule::Action::mock);
    filler_->setVisible(a != NetRule::Action::mock);
    setFixedSize(sheetWidth, a == NetRule::Action::mock ? mockHeight : otherHeight);
    offerHints();
}

void RuleEditorSheet::offerHints()
{
    if (hints_)
        hints_->setHints(rule_.idleHints());
}

void RuleEditorSheet::save()
{
    RulesListModel::saveInto(store_, rule_);
    accept();
}

void RuleEditorSheet::deleteRule()
{
    RulesListModel::removeIdFrom(store_, rule_.id);
    accept();
}

void RuleEditorSheet::keyPressEvent(QKeyEvent* event)
{
    // Return reaches the sheet only from single-line fields and pickers; the
    // code editors keep it as a line break.
    if (isPlainReturn(event)) {
        save();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace mirelto
