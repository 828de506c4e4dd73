/*
 * Shows the entries of one storage in a table beside an editor for the selected key or for a new
 * one. model_ holds the storage names, the selection and the draft: widgets pass user input to it,
 * and its signals come back to refreshStorages(), refreshEditor() or showDraft(). These form a
 * chain in which each calls the next, so a wider change also brings the narrower parts up to date.
 * loaded_ remembers each editor's text, which keeps typed text from being set again in the editor
 * it came from.
 */
#include "panels/views/StorageView.h"

#include "localisation/L10n.h"
#include "panels/StorageModel.h"
#include "panels/views/PanelConfirm.h"
#include "panels/views/PanelLists.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace mirelto {

namespace {

enum Page { emptyPage = 0, tablePage = 1 };
// Used as indices into both editor_ and loaded_, so the values must match the order in which the
// two panes are added.
enum Editor { keyPage = 0, newKeyPage = 1 };

} // namespace

StorageView::StorageView(AppStore& store, QWidget* parent) : QWidget(parent), model_(new StorageModel(store, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    filter_ = new FilterBar(L10n::tr("Filter keys", "Фильтр ключей"), this);
    chooser_ = new QComboBox(filter_);
    chooser_->setMaximumWidth(200);
    GlassPaint::applyPalette(chooser_);
    single_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, filter_);
    single_->setTextFormat(Qt::PlainText);
    refresh_ = new StyledButton(QString(), Symbols::name("arrow.clockwise"), GlassIconButtonStyle{28}, filter_);
    refresh_->setToolTip(L10n::tr("Refresh", "Обновить"));
    refresh_->setAccessibleName(L10n::tr("Refresh", "Обновить"));
    filter_->addTrailing(chooser_);
    filter_->addTrailing(single_);
    filter_->addTrailing(refresh_);
    column->addWidget(filter_);
    column->addWidget(new GlassDivider(this));

    stack_ = new QStackedWidget(this);
    stack_->addWidget(new EmptyNote(L10n::tr("No storage yet. Call mirelto.trackAsyncStorage(AsyncStorage) or "
                                             "mirelto.trackMMKV(storage).",
                                             "Хранилища пока нет. Вызовите mirelto.trackAsyncStorage(AsyncStorage) "
                                             "или mirelto.trackMMKV(storage)."),
                                    Symbols::name("tray"), QStringLiteral("storage"), stack_));
    QSplitter* split = PanelLists::split(stack_);
    table_ = new QTableView(split);
    table_->setModel(model_);
    table_->setItemDelegate(new PanelLists::CellDelegate(
        [](const QModelIndex& i) { return i.column() == 1 ? Theme::secondaryText() : Theme::text(); }, table_));
    PanelLists::configure(table_);
    table_->setMinimumWidth(300);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    editor_ = new QStackedWidget(split);
    editor_->setMinimumWidth(280);
    const auto draftEditor = [](QWidget* parent) {
        auto* e = new CodeEditor(nullptr, parent);
        e->setMinimumHeight(120);
        return e;
    };
    auto* keyPane = new QWidget(editor_);
    auto* keyColumn = new QVBoxLayout(keyPane);
    keyColumn->setContentsMargins(12, 12, 12, 12);
    keyColumn->setSpacing(8);
    key_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::monoFont(12, QFont::Bold); }, keyPane);
    key_->setTextFormat(Qt::PlainText);
    key_->setWordWrap(true);
    key_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keyDraft_ = draftEditor(keyPane);
    auto* keyButtons = new QHBoxLayout;
    save_ = new StyledButton(L10n::tr("Save", "Сохранить"), QString(), GlassButtonStyle{28}, keyPane);
    save_->setToolTip(QStringLiteral("Ctrl+S"));
    copy_ = new StyledButton(L10n::tr("Copy", "Скопировать"), QString(), GlassButtonStyle{28}, keyPane);
    delete_ = new StyledButton(L10n::tr("Delete", "Удалить"), QString(), OutlineButtonStyle{Theme::red()}, keyPane);
    keyButtons->addWidget(save_);
    keyButtons->addWidget(copy_);
    keyButtons->addStretch(1);
    keyButtons->addWidget(delete_);
    keyColumn->addWidget(key_);
    keyColumn->addWidget(keyDraft_, 1);
    keyColumn->addLayout(keyButtons);
    editor_->addWidget(keyPane);

    auto* newPane = new QWidget(editor_);
    auto* newColumn = new QVBoxLayout(newPane);
    newColumn->setContentsMargins(12, 12, 12, 12);
    newColumn->setSpacing(8);
    newColumn->addWidget(new ThemedLabel(L10n::tr("New key", "Новый ключ"), ThemedLabel::primary(),
                                         [] { return Theme::systemFont(13, QFont::DemiBold); }, newPane));
    newKey_ = new GlassField(L10n::tr("Key", "Ключ"), false, false, newPane);
    newDraft_ = draftEditor(newPane);
    auto* addRow = new QHBoxLayout;
    add_ = new StyledButton(L10n::tr("Add", "Добавить"), QString(), GlassButtonStyle{28}, newPane);
    addRow->addWidget(add_);
    addRow->addStretch(1);
    newColumn->addWidget(newKey_);
    newColumn->addWidget(newDraft_, 1);
    newColumn->addLayout(addRow);
    editor_->addWidget(newPane);

    split->addWidget(table_);
    split->addWidget(editor_);
    // Extra width goes to the table, while the editor keeps its own until the user drags the
    // handle.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({460, 400});
    stack_->addWidget(split);
    column->addWidget(stack_, 1);

    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The shortcut works while the focus is on this page or a widget inside it, so other pages in
    // the same window can have their own Ctrl+S.
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] {
        // Ctrl+S does nothing while the new-key pane or the empty note shows, as the Save button
        // is out of sight then too.
        if (showsKeyEditor())
            model_->save();
    });
    connect(filter_, &FilterBar::queryChanged, model_, &StorageModel::setQuery);
    connect(chooser_, &QComboBox::activated, this, [this](int i) { model_->pick(chooser_->itemText(i)); });
    connect(refresh_, &QAbstractButton::clicked, model_, &StorageModel::refresh);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& now) {
        // An invalid row means the table has lost its current row, not that the user chose
        // nothing. Ignoring it keeps the model's selection, from which refreshEditor() finds the
        // row again.
        if (now.isValid())
            model_->select(model_->keyAt(now.row()));
    });
    // Clicking the row that is already current emits no currentRowChanged, so clicks are handled
    // as well.
    connect(table_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { model_->select(model_->keyAt(i.row())); });
    for (int i : {int(keyPage), int(newKeyPage)}) {
        // i is captured by value because the handler outlives the loop; each editor then writes
        // its own entry of loaded_.
        connect(i == keyPage ? keyDraft_ : newDraft_, &CodeEditor::textEdited, this, [this, i](const QString& text) {
            // Recorded before the model hears of it. After typing "ab" the draft is "ab" too, so
            // showDraft() finds them equal and leaves the editor and its cursor alone.
            loaded_[i] = text;
            model_->editDraft(text);
        });
    }
    // The model follows the field on each change, so add() there needs no name passed to it. An
    // empty name cannot be added with the button.
    connect(newKey_, &QLineEdit::textChanged, this, [this](const QString& key) {
        model_->setNewKey(key);
        add_->setEnabled(!key.isEmpty());
    });
    connect(save_, &QAbstractButton::clicked, model_, &StorageModel::save);
    connect(copy_, &QAbstractButton::clicked, model_, &StorageModel::copy);
    connect(delete_, &QAbstractButton::clicked, model_, &StorageModel::remove);
    connect(add_, &QAbstractButton::clicked, this, &StorageView::add);
    connect(model_, &StorageModel::storagesChanged, this, &StorageView::refreshStorages);
    // The table is reset by every report and filter: the selection comes back by key.
    connect(model_, &QAbstractItemModel::modelReset, this, &StorageView::refreshEditor);
    connect(model_, &StorageModel::selectionChanged, this, &StorageView::refreshEditor);
    connect(model_, &StorageModel::draftChanged, this, &StorageView::showDraft);
    // The field starts out empty without a textChanged, so the button's first state is set by
    // hand.
    add_->setEnabled(false);
    // Fills the page from what the model holds already; later changes come through the signals
    // connected above.
    refreshStorages();
}

bool StorageView::showsEmptyNote() const
{
    return stack_->currentIndex() == emptyPage;
}

bool StorageView::showsKeyEditor() const
{
    // editor_ keeps its index while hidden behind the empty note, so the outer stack has to be
    // checked as well.
    return !showsEmptyNote() && editor_->currentIndex() == keyPage;
}

void StorageView::add()
{
    // Asks only when a value would be overwritten. On refusal the typed key and value stay as they
    // are, ready to be changed.
    if (model_->addReplaces()
        && !PanelConfirm::ask(this,
                              L10n::tr("This key already exists. Replace its value?",
                                       "Такой ключ уже есть. Заменить значение?"),
                              L10n::tr("Replace", "Заменить")))
        return;
    // Must come before the clear: emptying the field fires textChanged, which sets the model's new
    // key to empty and disables the Add button.
    model_->add();
    newKey_->clear();
}

void StorageView::refreshStorages()
{
    const QStringList& names = model_->names();
    {
        // Refilling the list and setting the index both move the current item; blocking keeps
        // those steps from going out as signals.
        QSignalBlocker block(chooser_);
        // Refills only on a real difference. With a, b in the chooser and a, c in the model the
        // counts match, but the second name differs, so the list is rebuilt; with equal lists the
        // items are not touched.
        if (chooser_->count() != names.size()
            || [&] {
                   for (int i = 0; i < names.size(); ++i)
                       if (chooser_->itemText(i) != names[i])
                           return true;
                   return false;
               }()) {
            chooser_->clear();
            chooser_->addItems(names);
        }
        if (model_->current())
            chooser_->setCurrentIndex(int(names.indexOf(*model_->current())));
    }
    // Two or more names need the chooser, exactly one is shown as plain text, and with none both
    // are hidden.
    chooser_->setVisible(names.size() >= 2);
    single_->setVisible(names.size() == 1);
    single_->setText(names.size() == 1 ? names.front() : QString());
    stack_->setCurrentIndex(model_->current() ? tablePage : emptyPage);
    // Runs even when the names are unchanged, because the current storage may have switched and
    // brought another selection and draft.
    refreshEditor();
}

void StorageView::refreshEditor()
{
    const std::optional<QString> selection = model_->selection();
    // A selected key may have no row in the table. The index is then invalid, so no row is shown
    // as selected, while the label below still names the key.
    const std::optional<int> row = selection ? model_->rowOfKey(*selection) : std::nullopt;
    PanelLists::showSelection(table_, row ? model_->index(*row, 0) : QModelIndex());
    editor_->setCurrentIndex(model_->editsSelection() ? keyPage : newKeyPage);
    // Keys of any length: the label shows a bounded part.
    key_->setText(selection ? selection->left(4096) : QString());
    // Has to follow the page switch above, since showDraft() chooses the editor by the current
    // index of editor_.
    showDraft();
}

void StorageView::showDraft()
{
    // Only the shown editor takes the draft: a large value is laid out once.
    const int shown = editor_->currentIndex();
    // Equal text is not set again, which would disturb the cursor. The hidden editor may fall
    // behind: if the draft turns from "a" to "b" on the new-key pane, loaded_[1] becomes "b" and
    // loaded_[0] stays "a" until the key pane is shown and compared in its turn.
    if (loaded_[shown] == model_->draft())
        return;
    loaded_[shown] = model_->draft();
    (shown == keyPage ? keyDraft_ : newDraft_)->setText(loaded_[shown]);
}

} // namespace mirelto
