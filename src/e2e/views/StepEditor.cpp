/*
 * Builds the form of one test step, picking the fields once, in the constructor, from the kind the
 * step has at that moment. Each control starts with the value read through the binding and writes
 * the user's changes back through it at once, so there is no separate save. The pick menus are
 * made anew at each click from what the store holds then, while the store's signals only decide
 * whether the screen and command buttons show. The body checks are the one part torn down and
 * built again while the form is open, because their number can change.
 */
#include "e2e/views/StepEditor.h"

#include "e2e/StepChoices.h"
#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/GlassField.h"
#include "ui/views/ThemedLabel.h"
#include "ui/views/WholeNumberField.h"
#include "ui/views/PopupPlace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListView>
#include <QStringListModel>
#include <QWidgetAction>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace mirelto {

namespace {

// Shared by row() and hint(): a hint is indented by label plus spacing, 104 + 10 = 114 pixels, so
// its text starts where the fields start.
constexpr int labelWidth = 104;
constexpr int rowSpacing = 10;
constexpr int numberWidth = 90;

using Kind = TestStep::Kind;

// The order is also the order of the items in opPicker(), which turns an item index back into an
// operator by its position here. Item 2, for instance, is contains.
const CheckOp operators[] = {CheckOp::equals, CheckOp::notEquals, CheckOp::contains, CheckOp::exists};

// The whole number of a step field, read through a member pointer.
template <typename T>
T read(const StepBinding& b, T TestStep::*member)
{
    // T is deduced from the member pointer: QString for field(), qint64 for number(). The value is
    // returned as a copy, so it does not depend on how long the step stays where it is.
    return b.get().*member;
}

} // namespace

StepEditor::StepEditor(AppStore* store, StepBinding step, QWidget* parent)
    : QWidget(parent), store_(store), step_(std::move(step))
{
    form_ = new QVBoxLayout(this);
    form_->setContentsMargins(0, 0, 0, 0);
    form_->setSpacing(8);
    build();
    // Without a store the form still edits the step; only the offers are missing.
    if (store_) {
        // The id of the sender's change is ignored: refreshMenus() reads the store afresh, so a
        // change that does not matter here costs a check and alters nothing.
        const auto menus = [this](const QUuid&) { refreshMenus(); };
        connect(store_, &AppStore::navsChanged, this, menus);
        connect(store_, &AppStore::commandsChanged, this, menus);
        connect(store_, &AppStore::devicesChanged, this, [this] { refreshMenus(); });
        connect(store_, &AppStore::selectedDeviceChanged, this, [this] { refreshMenus(); });
    }
    // Must come after build(), which creates the two buttons that this call shows or hides.
    refreshMenus();
}

// Searches all levels below the editor and gives null when the current kind builds no such
// control. Names inside a check line repeat from line to line, so with two checks "path" alone is
// ambiguous: get the "check:<id>" line first and search in that.
QWidget* StepEditor::control(const QString& name) const
{
    return findChild<QWidget*>(name);
}

// Makes a line of three layout items: label at 0, content at 1, trailing stretch at 2. build()
// relies on these positions for the JSON body. The line is not added to the form here, the caller
// does that, and the content becomes a child of the line.
QWidget* StepEditor::row(const QString& label, QWidget* content)
{
    auto* line = new QWidget(this);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(rowSpacing);
    auto* title = new ThemedLabel(label, ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, line);
    title->setFixedWidth(labelWidth);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(title, 0, Qt::AlignVCenter);
    if (content) {
        content->setParent(line);
        h->addWidget(content, 0, Qt::AlignVCenter);
    }
    h->addStretch(1);
    return line;
}

// Sets the items side by side in the order given, so the order in the list is what the user sees,
// whatever order they were created in. Null items are skipped.
QWidget* StepEditor::group(std::initializer_list<QWidget*> items)
{
    auto* box = new QWidget(this);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    for (QWidget* w : items) {
        if (!w)
            continue;
        w->setParent(box);
        h->addWidget(w, 0, Qt::AlignVCenter);
    }
    return box;
}

// The object name is more than a label for lookups: chooseTestID() and the screen and command
// menus find the field by it to show the picked text.
GlassField* StepEditor::field(const QString& name, const QString& placeholder, QString TestStep::*member)
{
    auto* f = new GlassField(placeholder, true, false, this);
    f->setObjectName(name);
    f->setFont(Theme::monoFont(12));
    f->setText(read(step_, member));
    f->setMinimumWidth(220);
    // textEdited comes from the user's typing only, not from setText(). Filling the field from
    // code therefore does not write the step, and code that picks a value has to do both itself.
    connect(f, &QLineEdit::textEdited, this, [this, member](const QString& text) {
        step_.edit([&](TestStep& s) { s.*member = text; });
    });
    return f;
}

// The counterpart of field() for whole numbers; the member pointer is captured by value, so the
// handler outlives this call without trouble.
WholeNumberField* StepEditor::number(const QString& name, qint64 TestStep::*member)
{
    auto* f = new WholeNumberField(read(step_, member), this);
    f->setObjectName(name);
    f->setFixedWidth(numberWidth);
    connect(f, &WholeNumberField::valueEdited, this, [this, member](qint64 v) {
        step_.edit([&](TestStep& s) { s.*member = v; });
    });
    return f;
}

// Unlike row(), this adds itself to the form, so the place of the call decides where the text
// stands. The label returned sits inside an indenting widget: to hide a hint with its space, hide
// the label's parent.
QLabel* StepEditor::hint(const QString& text)
{
    // Under the fields, past the label column.
    auto* indent = new QWidget(this);
    auto* h = new QHBoxLayout(indent);
    h->setContentsMargins(labelWidth + rowSpacing, 0, 0, 0);
    auto* label = new ThemedLabel(text, ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, indent);
    label->setWordWrap(true);
    h->addWidget(label);
    form_->addWidget(indent);
    return label;
}

// Shows the operators and calls write with the one the user picks. The signal used is activated,
// which setCurrentIndex() does not emit, so setting up the picker writes nothing. With contains as
// current, find stops at the third entry and index 2 is selected; picking item 0 then writes
// equals.
QComboBox* StepEditor::opPicker(const QString& name, CheckOp current, std::function<void(CheckOp)> write)
{
    auto* picker = new QComboBox(this);
    picker->setObjectName(name);
    picker->setFixedWidth(100);
    for (CheckOp op : operators)
        picker->addItem(checkOpLabel(op));
    picker->setCurrentIndex(int(std::find(std::begin(operators), std::end(operators), current) - std::begin(operators)));
    connect(picker, &QComboBox::activated, this, [write = std::move(write)](int i) {
        if (i >= 0 && i < int(std::size(operators)))
            write(operators[i]);
    });
    return picker;
}

// The request row shared by mock and waitForRequest. Items stand in the order of
// StepChoices::methods(), and the choice is written by index rather than by text, because "*" is
// shown under a translated word that must not end up in the step.
QWidget* StepEditor::methodURL()
{
    auto* method = new QComboBox(this);
    method->setObjectName(QStringLiteral("method"));
    method->setFixedWidth(96);
    for (const QString& m : StepChoices::methods())
        method->addItem(m == u"*" ? L10n::tr("Any", "Любой") : m);
    // A method not in the list shows none and stays as it is until one is picked.
    method->setCurrentIndex(int(StepChoices::methods().indexOf(step_.get().method)));
    connect(method, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < StepChoices::methods().size())
            step_.edit([&](TestStep& s) { s.method = StepChoices::methods()[i]; });
    });
    return row(L10n::tr("Request", "Запрос"),
               group({method, field(QStringLiteral("url"), QStringLiteral("https://api.example.com/v1/orders"),
                                    &TestStep::url)}));
}

// Takes a function that makes the menu, not a menu, so each click shows what the store knows at
// that moment and nothing has to be kept up to date in between.
QToolButton* StepEditor::listMenu(const QString& name, const QString& tooltip,
                                  std::function<std::unique_ptr<QMenu>()> make)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setIcon(Symbols::icon(Symbols::name("list.bullet"), Theme::secondaryText()));
    connect(button, &QToolButton::clicked, this, [button, make = std::move(make)] {
        const std::unique_ptr<QMenu> menu = make();
        // exec() runs its own event loop and returns when the menu has closed; only after that
        // does the pointer delete the menu with its actions.
        menu->exec(PopupPlace::below(*button, menu->sizeHint()));
    });
    return button;
}

// Has three forms: no ids gives one disabled line, up to menuItems gives an action for each id,
// more gives a single list. So 200 ids make 200 actions and 201 make the list. The refresh action
// follows in all three, which keeps the menu useful when it is empty.
std::unique_ptr<QMenu> StepEditor::testIDMenu()
{
    auto menu = std::make_unique<QMenu>();
    const QStringList ids = store_ ? StepChoices::testIDs(*store_) : QStringList();
    if (ids.isEmpty()) {
        menu->addAction(L10n::tr("No testIDs yet, refresh the layout", "testID пока нет, обновите разметку"))
            ->setEnabled(false);
    } else if (ids.size() <= menuItems) {
        for (const QString& id : ids)
            menu->addAction(id, this, [this, id] { chooseTestID(id); });
    } else {
        // A screen of thousands of elements: one scrolling list instead of
        // thousands of menu items, which take long to make and to use.
        auto* list = new QListView;
        list->setObjectName(QStringLiteral("testIDList"));
        list->setUniformItemSizes(true);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setFixedSize(280, 320);
        list->setFont(Theme::monoFont(11.5));
        // The list is the model's parent, so both go together when the menu is deleted.
        auto* model = new QStringListModel(ids, list);
        list->setModel(model);
        // The unique_ptr is moved out to the caller, but the menu itself stays at the same
        // address, so the handler keeps a plain pointer to it. The list lives inside that menu and
        // cannot outlast it.
        QMenu* owner = menu.get();
        // A click in an embedded list does not trigger a menu action, so the menu would stay open
        // unless it is closed here.
        connect(list, &QListView::clicked, this, [this, owner](const QModelIndex& at) {
            chooseTestID(at.data().toString());
            owner->close();
        });
        // The widget action takes ownership of the list, and the menu owns the action.
        auto* item = new QWidgetAction(menu.get());
        item->setDefaultWidget(list);
        menu->addAction(item);
    }
    menu->addSeparator();
    // Only sends the request. This menu is not filled again; ids that arrive later are seen when
    // it is next opened. The store is checked again in the handler because it may have been
    // deleted while the menu was open.
    QAction* refresh = menu->addAction(Symbols::icon(Symbols::name("arrow.clockwise"), Theme::secondaryText()),
                                       L10n::tr("Refresh from layout", "Обновить из разметки"), this, [this] {
        if (store_)
            store_->send(JSONValue::object({{QStringLiteral("t"), QStringLiteral("layout.refresh")}}));
    });
    refresh->setObjectName(QStringLiteral("refreshLayout"));
    return menu;
}

// Writes the step and the field separately, since setText() does not set off the field's own
// write. Without the second part the form would go on showing the old id.
void StepEditor::chooseTestID(const QString& id)
{
    step_.edit([&](TestStep& s) { s.testID = id; });
    if (auto* f = findChild<QLineEdit*>(QStringLiteral("testID")))
        f->setText(id);
}

// Empty without a store or known screens; refreshMenus() hides the button in those cases. A pick
// writes both the step and the field, as in chooseTestID().
std::unique_ptr<QMenu> StepEditor::screenMenu()
{
    auto menu = std::make_unique<QMenu>();
    for (const QString& name : store_ ? StepChoices::screens(*store_) : QStringList()) {
        menu->addAction(name, this, [this, name] {
            step_.edit([&](TestStep& s) { s.name = name; });
            if (auto* f = findChild<QLineEdit*>(QStringLiteral("name")))
                f->setText(name);
        });
    }
    return menu;
}

// Items show the command's title, but the step stores its name.
std::unique_ptr<QMenu> StepEditor::commandMenu()
{
    auto menu = std::make_unique<QMenu>();
    for (const CommandInfo& c : store_ ? StepChoices::commands(*store_) : std::vector<CommandInfo>()) {
        // A copy, because the handler runs long after the loop, when the list that c refers into
        // may be gone.
        const QString name = c.name;
        menu->addAction(StepChoices::commandTitle(c), this, [this, name] {
            step_.edit([&](TestStep& s) { s.name = name; });
            if (auto* f = findChild<QLineEdit*>(QStringLiteral("name")))
                f->setText(name);
        });
    }
    return menu;
}

// Touches only the buttons, never an open menu or a field. Both pointers stay null for kinds that
// do not build them. The testID button is left out on purpose of its menu: it always has the
// refresh action to offer, even with no ids.
void StepEditor::refreshMenus()
{
    if (screenButton_)
        screenButton_->setVisible(store_ && !StepChoices::screens(*store_).isEmpty());
    if (commandButton_)
        commandButton_->setVisible(store_ && !StepChoices::commands(*store_).empty());
}

QWidget* StepEditor::testIDRow()
{
    return row(QStringLiteral("testID"),
               group({field(QStringLiteral("testID"), QStringLiteral("checkout.pay"), &TestStep::testID),
                      listMenu(QStringLiteral("testIDMenu"),
                               L10n::tr("Pick a testID from the current screen", "Выбрать testID с текущего экрана"),
                               [this] { return testIDMenu(); })}));
}

// Used by each kind that waits for something to come true: command, waitForRequest, waitForScreen,
// expectState and expectLog. The wait kind has its own field, ms.
QWidget* StepEditor::timeoutRow()
{
    return row(L10n::tr("Timeout, ms", "Таймаут, мс"), number(QStringLiteral("timeout"), &TestStep::timeoutMs));
}

// The expected status is optional: no value means that any status will do, shown by the word in
// place of the number. Ticking the box gives 200; typing 404 stores 404; clearing the box drops
// it, so the next tick starts from 200 again, not from 404.
QWidget* StepEditor::statusRow()
{
    const std::optional<qint64> expected = step_.get().expectStatus;
    auto* on = new QCheckBox(this);
    on->setObjectName(QStringLiteral("expectStatus"));
    on->setChecked(expected.has_value());
    auto* value = new WholeNumberField(expected.value_or(200), this);
    value->setObjectName(QStringLiteral("expectStatusValue"));
    value->setFixedWidth(numberWidth);
    value->setVisible(expected.has_value());
    auto* any = new ThemedLabel(L10n::tr("any", "любой"), ThemedLabel::secondary(), [] { return Theme::systemFont(12); },
                                this);
    any->setObjectName(QStringLiteral("any"));
    any->setVisible(!expected.has_value());
    connect(on, &QCheckBox::toggled, this, [this, value, any](bool checked) {
        // value_or keeps a status the step already has and falls back to 200 only when there is
        // none.
        step_.edit([&](TestStep& s) { s.expectStatus = checked ? std::optional<qint64>(s.expectStatus.value_or(200)) : std::nullopt; });
        // Read back after the edit, so a number left in the hidden field from before does not
        // appear next to a step that holds 200.
        value->setValue(step_.get().expectStatus.value_or(200));
        value->setVisible(checked);
        any->setVisible(!checked);
    });
    connect(value, &WholeNumberField::valueEdited, this, [this](qint64 v) {
        step_.edit([&](TestStep& s) { s.expectStatus = v; });
    });
    return row(L10n::tr("Status", "Статус"), group({on, value, any}));
}

// checks_ needs its layout before rebuildChecks() runs, which takes that layout for a QVBoxLayout
// without checking.
QWidget* StepEditor::checksRow()
{
    checks_ = new QWidget(this);
    auto* stack = new QVBoxLayout(checks_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    rebuildChecks();
    return row(L10n::tr("Body checks", "Проверки тела"), checks_);
}

// Deletes every check line and the add button, then makes them again from the step. It runs after
// a check is added or removed; edits within a line do not need it, so the cursor stays in the
// field while typing. Handlers of the controls it deletes must queue the call instead of making it
// directly.
void StepEditor::rebuildChecks()
{
    auto* stack = static_cast<QVBoxLayout*>(checks_->layout());
    // takeAt() hands over the layout item only. Deleting the item does not delete its widget, so
    // both are deleted, the widget first, while the item can still name it.
    while (QLayoutItem* item = stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const TestStep step = step_.get();
    for (const BodyCheck& check : step.checks) {
        const QString id = check.id;
        // Every control writes the check with this id, wherever it stands now.
        const auto edit = [this, id](const std::function<void(BodyCheck&)>& change) {
            // Looks the check up at the time of the edit. If it has been removed meanwhile, no id
            // matches and nothing changes.
            step_.edit([&](TestStep& s) {
                for (BodyCheck& c : s.checks)
                    if (c.id == id)
                        change(c);
            });
        };
        auto* line = new QWidget(checks_);
        line->setObjectName(QStringLiteral("check:") + id);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* target = new QComboBox(line);
        target->setObjectName(QStringLiteral("target"));
        target->setFixedWidth(96);
        target->addItem(BodyCheck::targetTitle(BodyCheck::Target::response));
        target->addItem(BodyCheck::targetTitle(BodyCheck::Target::request));
        // Item 0 is response and item 1 is request, in the order they were added above; the
        // handler below uses the same numbers.
        target->setCurrentIndex(check.target == BodyCheck::Target::request ? 1 : 0);
        connect(target, &QComboBox::activated, this, [edit](int i) {
            edit([&](BodyCheck& c) { c.target = i == 1 ? BodyCheck::Target::request : BodyCheck::Target::response; });
        });
        auto* path = new GlassField(QStringLiteral("data.items[0].id"), true, false, line);
        path->setObjectName(QStringLiteral("path"));
        path->setText(check.path);
        connect(path, &QLineEdit::textEdited, this, [edit](const QString& t) { edit([&](BodyCheck& c) { c.path = t; }); });
        auto* value = new GlassField(L10n::tr("value", "значение"), true, false, line);
        value->setObjectName(QStringLiteral("value"));
        value->setFixedWidth(140);
        value->setText(check.value);
        // exists compares with nothing, so the value is hidden. Its text stays in the check, and
        // choosing another operator brings it back.
        value->setVisible(check.op != CheckOp::exists);
        connect(value, &QLineEdit::textEdited, this, [edit](const QString& t) { edit([&](BodyCheck& c) { c.value = t; }); });
        // Created after the value field because its handler shows and hides that field; the loop
        // below still places it to the left of it.
        QComboBox* op = opPicker(QStringLiteral("op"), check.op, [edit, value](CheckOp o) {
            edit([&](BodyCheck& c) { c.op = o; });
            value->setVisible(o != CheckOp::exists);
        });
        // opPicker() makes the picker a child of the editor. Under the line it is deleted with it
        // and can be told from the "op" of other lines.
        op->setParent(line);
        auto* remove = new QToolButton(line);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setAutoRaise(true);
        remove->setIcon(Symbols::icon(Symbols::name("minus.circle"), Theme::secondaryText()));
        connect(remove, &QToolButton::clicked, this, [this, id] {
            step_.edit([&](TestStep& s) { std::erase_if(s.checks, [&](const BodyCheck& c) { return c.id == id; }); });
            // Queued, because the rebuild deletes the very button whose click is being handled. It
            // runs once the click has returned to the event loop.
            QMetaObject::invokeMethod(this, [this] { rebuildChecks(); }, Qt::QueuedConnection);
        });
        for (QWidget* w : {static_cast<QWidget*>(target), static_cast<QWidget*>(path), static_cast<QWidget*>(op),
                           static_cast<QWidget*>(value), static_cast<QWidget*>(remove)})
            h->addWidget(w, 0, Qt::AlignVCenter);
        stack->addWidget(line);
    }
    // Lives in the same stack as the lines and is rebuilt with them, which keeps it below the last
    // check.
    auto* add = new QToolButton(checks_);
    add->setObjectName(QStringLiteral("addCheck"));
    add->setAutoRaise(true);
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setText(L10n::tr("Add check", "Добавить проверку"));
    add->setFont(Theme::systemFont(11.5));
    add->setIcon(Symbols::icon(Symbols::name("plus"), Theme::accent()));
    QPalette p = add->palette();
    p.setColor(QPalette::ButtonText, Theme::accent());
    add->setPalette(p);
    connect(add, &QToolButton::clicked, this, [this] {
        step_.edit([](TestStep& s) { s.checks.push_back(BodyCheck::make()); });
        // Queued for the same reason as on removal: this button is among the widgets deleted.
        QMetaObject::invokeMethod(this, [this] { rebuildChecks(); }, Qt::QueuedConnection);
    });
    stack->addWidget(add, 0, Qt::AlignLeft);
}

// Runs once, from the constructor. The copy of the step only supplies starting values; the
// handlers go through step_, so they act on the step as it is when the user edits it. A later
// change of kind does not alter the fields of an editor already built.
void StepEditor::build()
{
    const TestStep step = step_.get();
    switch (step.kind) {
    case Kind::mock: {
        form_->addWidget(methodURL());
        form_->addWidget(row(L10n::tr("Status", "Статус"), number(QStringLiteral("status"), &TestStep::status)));
        form_->addWidget(row(L10n::tr("Delay, ms", "Задержка, мс"), number(QStringLiteral("delay"), &TestStep::delayMs)));
        auto* body = new CodeEditor(nullptr, this);
        body->setObjectName(QStringLiteral("body"));
        body->setText(step.body);
        body->setFixedHeight(120);
        body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QWidget* bodyRow = row(L10n::tr("JSON body", "Тело JSON"), body);
        // The editor takes the width the row offers.
        static_cast<QHBoxLayout*>(bodyRow->layout())->setStretch(1, 1);
        // Takes the share of the trailing stretch that row() added, which would otherwise get half
        // of the free width.
        static_cast<QHBoxLayout*>(bodyRow->layout())->setStretch(2, 0);
        form_->addWidget(bodyRow);
        plainHint_ = hint(L10n::tr("The body is not JSON, it is sent as plain text.",
                                   "Тело не JSON, оно будет отправлено как обычный текст."));
        plainHint_->setObjectName(QStringLiteral("plainHint"));
        // Hides the indenting widget around the hint, not just the label, so no empty gap is left
        // in the form. The same test runs again on each edit of the body.
        plainHint_->parentWidget()->setVisible(StepChoices::plainBody(step.body));
        connect(body, &CodeEditor::textEdited, this, [this](const QString& t) {
            step_.edit([&](TestStep& s) { s.body = t; });
            plainHint_->parentWidget()->setVisible(StepChoices::plainBody(t));
        });
        break;
    }
    case Kind::clearMocks:
        hint(L10n::tr("Removes the mocks added by earlier steps. They are also removed when the test ends.",
                      "Убирает подмены, добавленные предыдущими шагами. Они также убираются в конце теста."));
        break;
    case Kind::deeplink:
        form_->addWidget(row(QStringLiteral("URL"), field(QStringLiteral("url"), QStringLiteral("myapp://product/42"),
                                                          &TestStep::url)));
        break;
    case Kind::command:
        // Kept in a member so that refreshMenus() can hide it while there are no commands; its
        // first visibility is set at the end of the constructor.
        commandButton_ = listMenu(QStringLiteral("commandMenu"), QString(), [this] { return commandMenu(); });
        form_->addWidget(row(L10n::tr("Command", "Команда"),
                             group({field(QStringLiteral("name"), QStringLiteral("logout"), &TestStep::name),
                                    commandButton_})));
        form_->addWidget(row(L10n::tr("Argument", "Аргумент"), field(QStringLiteral("arg"), QString(), &TestStep::arg)));
        form_->addWidget(timeoutRow());
        break;
    case Kind::tap:
        form_->addWidget(testIDRow());
        hint(L10n::tr("Calls the nearest onPress of the element with this testID.",
                      "Вызывает ближайший onPress элемента с этим testID."));
        break;
    case Kind::type: {
        form_->addWidget(testIDRow());
        form_->addWidget(row(L10n::tr("Text", "Текст"), field(QStringLiteral("text"), QString(), &TestStep::text)));
        auto* submit = new QCheckBox(L10n::tr("Submit after typing (onSubmitEditing)",
                                              "Отправить после ввода (onSubmitEditing)"),
                                     this);
        submit->setObjectName(QStringLiteral("submit"));
        submit->setChecked(step.submit);
        // toggled also fires when code changes the box, so it is connected after setChecked() to
        // keep the starting state from being written back.
        connect(submit, &QCheckBox::toggled, this, [this](bool on) { step_.edit([&](TestStep& s) { s.submit = on; }); });
        // The empty label keeps the box in line with the fields above.
        form_->addWidget(row(QString(), submit));
        break;
    }
    case Kind::wait:
        form_->addWidget(row(L10n::tr("Wait, ms", "Ждать, мс"), number(QStringLiteral("ms"), &TestStep::ms)));
        break;
    case Kind::waitForRequest:
        form_->addWidget(methodURL());
        form_->addWidget(timeoutRow());
        form_->addWidget(statusRow());
        form_->addWidget(checksRow());
        hint(L10n::tr("Waits for the next new request that matches. The URL is a part of the URL, a pattern with * or "
                      "/regex/. Paths look like data.items[0].id.",
                      "Ждёт следующий новый подходящий запрос. URL — часть адреса, шаблон с * или /regex/. Пути "
                      "выглядят как data.items[0].id."));
        break;
    case Kind::waitForScreen:
        screenButton_ = listMenu(QStringLiteral("screenMenu"), QString(), [this] { return screenMenu(); });
        form_->addWidget(row(L10n::tr("Screen", "Экран"),
                             group({field(QStringLiteral("name"), QStringLiteral("Checkout"), &TestStep::name),
                                    screenButton_})));
        form_->addWidget(timeoutRow());
        hint(L10n::tr("Needs mirelto.trackNavigation(navigationRef) in the app.",
                      "Нужен mirelto.trackNavigation(navigationRef) в приложении."));
        break;
    case Kind::expectState: {
        form_->addWidget(row(L10n::tr("Path", "Путь"), field(QStringLiteral("path"), QStringLiteral("redux.user.name"),
                                                             &TestStep::path)));
        // Made before the operator picker, whose handler needs it, though group() then puts the
        // picker first.
        GlassField* value = field(QStringLiteral("value"), L10n::tr("value, JSON or text", "значение, JSON или текст"),
                                  &TestStep::value);
        value->setVisible(step.op != CheckOp::exists);
        QComboBox* op = opPicker(QStringLiteral("op"), step.op, [this, value](CheckOp o) {
            step_.edit([&](TestStep& s) { s.op = o; });
            value->setVisible(o != CheckOp::exists);
        });
        form_->addWidget(row(L10n::tr("Check", "Проверка"), group({op, value})));
        form_->addWidget(timeoutRow());
        hint(L10n::tr("The first part of the path is the store name as on the State tab. The state is refreshed until "
                      "the check passes or the time runs out.",
                      "Первая часть пути — имя хранилища, как на вкладке «Состояние». Состояние обновляется, пока "
                      "проверка не пройдёт или не выйдет время."));
        break;
    }
    case Kind::expectLog: {
        form_->addWidget(row(L10n::tr("Contains", "Содержит"),
                             field(QStringLiteral("text"), QStringLiteral("Payment done"), &TestStep::text)));
        auto* level = new QComboBox(this);
        level->setObjectName(QStringLiteral("level"));
        level->setFixedWidth(120);
        for (const QString& l : StepChoices::levels())
            level->addItem(l.isEmpty() ? L10n::tr("Any", "Любой") : l);
        // The position in levels() is both the item shown and the value written. An empty level
        // stands for any level and is shown as a word. A level missing from the list gives -1,
        // which selects nothing and leaves the step as it is.
        level->setCurrentIndex(int(StepChoices::levels().indexOf(step.level)));
        connect(level, &QComboBox::activated, this, [this](int i) {
            if (i >= 0 && i < StepChoices::levels().size())
                step_.edit([&](TestStep& s) { s.level = StepChoices::levels()[i]; });
        });
        form_->addWidget(row(L10n::tr("Level", "Уровень"), level));
        form_->addWidget(timeoutRow());
        break;
    }
    case Kind::expectNoErrors:
        hint(L10n::tr("Fails if the app reported an error or an unhandled rejection since the test started.",
                      "Не проходит, если с начала теста приложение сообщило об ошибке или необработанном отказе."));
        break;
    }
}

} // namespace mirelto
