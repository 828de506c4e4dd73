/*
 * Shows a list of name/value pairs as a table of rows or as plain text, and turns user input into
 * writes on a binding. A keystroke, toggle or click in a row goes to edit() or remove(), which
 * read the list afresh, change it, write it back and call refresh(). refresh() matches pairs to
 * existing rows by id, so a field being typed in keeps its widget, focus and cursor. In bulk mode
 * or while hidden it only sets tableStale_, and setBulk() or showEvent() catches up later. rows_
 * owns the Row records, order_ borrows them in display order, and the widgets belong to their Qt
 * parents.
 */
#include "api/views/ApiPairsEditor.h"

#include "api/ApiEditing.h"
#include "api/views/ApiTextWell.h"
#include "localisation/L10n.h"
#include "platform/FilePanels.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/StyledButton.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>

namespace mirelto {

namespace {

// The file name of a file row on the well's plate, without its outline.
class FileNameWell : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // This painter has to end before QLabel::paintEvent opens its own, because Qt allows
            // one active painter per widget. The inner block sees to that, and the text lands on
            // top of the plate.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            ApiTextWell::paintWell(p, QRectF(rect()), false);
        }
        QLabel::paintEvent(event);
    }
};

// Keeps its place in the row while invisible (the ghost row's checkbox and
// delete button).
void setPresent(QWidget* w, bool present)
{
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
    w->setVisible(present);
    w->setEnabled(present);
}

} // namespace

ApiPairsEditor::ApiPairsEditor(ApiBinding<std::vector<ApiPair>> pairs, QString keyHint, QString valueHint, bool files,
                               QWidget* parent)
    : QWidget(parent),
      pairs_(std::move(pairs)),
      keyHint_(std::move(keyHint)),
      valueHint_(std::move(valueHint)),
      files_(files),
      ghost_(ApiPair::make())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(14, 6, 14, 0);
    modeRow->addStretch(1);
    mode_ = new QPushButton(this);
    mode_->setFlat(true);
    mode_->setCursor(Qt::PointingHandCursor);
    connect(mode_, &QPushButton::clicked, this, [this] { setBulk(!bulk_); });
    modeRow->addWidget(mode_);
    column->addLayout(modeRow);

    stack_ = new QStackedWidget(this);
    scroll_ = new QScrollArea(stack_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsHost_ = new QWidget(scroll_);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* hostColumn = new QVBoxLayout(rowsHost_);
    hostColumn->setContentsMargins(12, 4, 12, 4);
    hostColumn->setSpacing(0);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(4);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    hostColumn->addLayout(rowsLayout_);
    hostColumn->addStretch(1);
    scroll_->setWidget(rowsHost_);
    // The scroll area fills its widget; the rows stand on the pane.
    rowsHost_->setAutoFillBackground(false);
    // The table is page 0 and the bulk editor page 1; setBulk() selects them by these numbers, so
    // the order of the two addWidget() calls matters.
    stack_->addWidget(scroll_);

    auto* bulkHost = new QWidget(stack_);
    auto* bulkColumn = new QVBoxLayout(bulkHost);
    bulkColumn->setContentsMargins(12, 0, 12, 10);
    bulkEditor_ = new CodeEditor(nullptr, bulkHost);
    bulkEditor_->setTabMovesFocus(true);
    bulkColumn->addWidget(bulkEditor_);
    connect(bulkEditor_, &CodeEditor::textEdited, this, &ApiPairsEditor::bulkEdited);
    stack_->addWidget(bulkHost);
    column->addWidget(stack_, 1);

    // A binding may come without an observer. The table then follows its own edits only, which is
    // one reason edit() and remove() call refresh() themselves.
    if (pairs_.observe)
        pairs_.observe(this, [this] { refresh(); });
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &ApiPairsEditor::refreshLook);
    refreshLook();
    // Forced, because a widget under construction is not visible yet and a plain refresh() would
    // merely mark the table stale.
    refresh(true);
}

ApiPairsEditor::~ApiPairsEditor() = default;

// The predicate is consulted in showRow(), so the rows are gone through again at once, even while
// hidden. In bulk mode the table is only marked stale.
void ApiPairsEditor::setLost(std::function<bool(const ApiPair&)> lost)
{
    lost_ = std::move(lost);
    refresh(true);
}

void ApiPairsEditor::refreshLook()
{
    mode_->setText(bulk_ ? L10n::tr("Table", "Таблица") : L10n::tr("Bulk edit", "Текстом"));
    mode_->setFont(Theme::systemFont(11));
    mode_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0; }")
                             .arg(ApiTextWell::accentInk().name()));
    // Icons are drawn in a fixed colour, so a theme change has to make them anew. `kind` and
    // `fileName` exist only when the editor was built with files_.
    for (Row* r : order_) {
        r->remove->setIcon(Symbols::icon(QStringLiteral("xmark"), Theme::secondaryText()));
        if (r->kind)
            r->kind->setIcon(r->file ? Symbols::icon(QStringLiteral("doc.fill"), ApiTextWell::accentInk())
                                     : Symbols::icon(QStringLiteral("textformat"), Theme::secondaryText()));
        if (r->fileName)
            r->fileName->setFont(Theme::monoFont(12));
    }
}

void ApiPairsEditor::setBulk(bool on)
{
    // Without this return, a repeated setBulk(true) would replace the text being edited.
    if (on == bulk_)
        return;
    // The flag changes before refresh() is called below; with bulk_ still true, refresh() would
    // return early and leave the table stale.
    bulk_ = on;
    if (on)
        bulkEditor_->setText(ApiEditing::bulkText(pairs_.read()));
    stack_->setCurrentIndex(on ? 1 : 0);
    refreshLook();
    if (!on && tableStale_)
        refresh();
}

// Gives null for an unknown id. The pointer lasts until a refresh() drops the row, so callers
// should not keep it.
const ApiPairsEditor::Row* ApiPairsEditor::row(const QString& id) const
{
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second.get();
}

QLineEdit* ApiPairsEditor::keyField(const QString& id) const
{
    const Row* r = row(id);
    return r ? r->key : nullptr;
}

QLineEdit* ApiPairsEditor::valueField(const QString& id) const
{
    const Row* r = row(id);
    return r ? r->value : nullptr;
}

QAbstractButton* ApiPairsEditor::modeButton() const { return mode_; }

// Lists the rows as last built, not the model, so the result can lag behind the list while the
// table is stale.
QStringList ApiPairsEditor::rowIds() const
{
    QStringList out;
    for (const Row* r : order_)
        out << r->id;
    return out;
}

// Builds the widgets of one row without its content, which showRow() fills in. The handlers
// capture the id by value rather than a position or a Row, so a row that moves still edits its own
// pair.
ApiPairsEditor::Row* ApiPairsEditor::makeRow(const QString& id)
{
    auto owned = std::make_unique<Row>();
    Row* r = owned.get();
    r->id = id;
    r->widget = new QWidget(rowsHost_);
    auto* line = new QHBoxLayout(r->widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);

    r->enabled = new QCheckBox(r->widget);
    r->enabled->setAccessibleName(L10n::tr("Enabled", "Включено"));
    connect(r->enabled, &QCheckBox::toggled, this, [this, id](bool on) { edit(id, [on](ApiPair& p) { p.enabled = on; }); });
    line->addWidget(r->enabled);

    r->key = new ApiTextWell(keyHint_, 26, false, r->widget);
    r->key->setMaximumWidth(260);
    // textEdited is emitted for user input but not for setText(), so showing model text in a field
    // does not write it back.
    connect(r->key, &QLineEdit::textEdited, this,
            [this, id](const QString& text) { edit(id, [&text](ApiPair& p) { p.key = text; }); });
    line->addWidget(r->key, 1);

    if (files_) {
        r->kind = new QToolButton(r->widget);
        r->kind->setAutoRaise(true);
        r->kind->setFixedSize(22, 26);
        r->kind->setIconSize(QSize(13, 13));
        // Flips the flag of the pair as it is in the list now. The value is left alone, so text
        // typed before the switch is then read as a path, and the other way round.
        connect(r->kind, &QToolButton::clicked, this, [this, id] { edit(id, [](ApiPair& p) { p.file = !p.file; }); });
        line->addWidget(r->kind);
    }

    r->value = new ApiTextWell(valueHint_, 26, false, r->widget);
    connect(r->value, &QLineEdit::textEdited, this,
            [this, id](const QString& text) { edit(id, [&text](ApiPair& p) { p.value = text; }); });
    line->addWidget(r->value, 2);

    if (files_) {
        r->fileArea = new QWidget(r->widget);
        auto* area = new QHBoxLayout(r->fileArea);
        area->setContentsMargins(0, 0, 0, 0);
        area->setSpacing(6);
        r->fileName = new FileNameWell(r->fileArea);
        r->fileName->setMinimumHeight(26);
        r->fileName->setContentsMargins(8, 0, 8, 0);
        // Ignoring the label's width hint keeps a long file name from widening the row.
        r->fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        area->addWidget(r->fileName, 1);
        r->choose = new StyledButton(L10n::tr("Choose…", "Выбрать…"), QString(), GlassButtonStyle {26}, r->fileArea);
        connect(r->choose, &QAbstractButton::clicked, this, [this, id] { choose(id); });
        area->addWidget(r->choose);
        // The same stretch as the value field. One of the two is visible at a time, so switching
        // between text and file keeps the columns in place.
        line->addWidget(r->fileArea, 2);
        r->fileArea->hide();
    }

    r->remove = new QToolButton(r->widget);
    r->remove->setAutoRaise(true);
    r->remove->setFixedSize(20, 26);
    r->remove->setIconSize(QSize(10, 10));
    r->remove->setAccessibleName(L10n::tr("Delete", "Удалить"));
    connect(r->remove, &QToolButton::clicked, this, [this, id] { remove(id); });
    line->addWidget(r->remove);

    rows_.emplace(id, std::move(owned));
    return r;
}

void ApiPairsEditor::showRow(Row& r, const ApiPair& pair, bool isGhost)
{
    // A new Row already has ghost == false, so the comparison alone would skip the first set-up of
    // an ordinary row. The "shown" property records that it was done.
    if (r.ghost != isGhost || !r.widget->property("shown").toBool()) {
        r.ghost = isGhost;
        setPresent(r.enabled, !isGhost);
        setPresent(r.remove, !isGhost);
        r.widget->setProperty("shown", true);
    }
    if (r.enabled->isChecked() != pair.enabled) {
        // Unlike textEdited, toggled also fires for setChecked(), so without the blocker showing a
        // pair would call edit() and write to the model.
        const QSignalBlocker quiet(r.enabled);
        r.enabled->setChecked(pair.enabled);
    }
    r.key->showText(pair.key);
    const bool faded = !isGhost && !pair.enabled;
    if (faded != r.faded) {
        r.faded = faded;
        if (faded) {
            // The widget takes ownership of the effect, and setting null below deletes it. Doing
            // this only on a change avoids a new effect at every refresh.
            auto* effect = new QGraphicsOpacityEffect(r.widget);
            effect->setOpacity(0.5);
            r.widget->setGraphicsEffect(effect);
        } else {
            r.widget->setGraphicsEffect(nullptr);
        }
    }
    const bool file = files_ && pair.file;
    if (files_) {
        // Row::file starts as false, so a first text row shows no change; the missing icon is what
        // triggers its set-up.
        if (file != r.file || r.kind->icon().isNull()) {
            r.file = file;
            r.kind->setToolTip(file ? L10n::tr("File", "Файл") : L10n::tr("Text", "Текст"));
            r.kind->setIcon(file ? Symbols::icon(QStringLiteral("doc.fill"), ApiTextWell::accentInk())
                                 : Symbols::icon(QStringLiteral("textformat"), Theme::secondaryText()));
            r.fileArea->setVisible(file);
            r.value->setVisible(!file);
        }
        if (file) {
            // A value of "docs/a.txt" shows as "a.txt" with the whole path in the tooltip.
            const bool none = pair.value.isEmpty();
            const QString name = none ? L10n::tr("No file", "Нет файла") : QFileInfo(pair.value).fileName();
            if (r.fileName->text() != name)
                r.fileName->setText(name);
            r.fileName->setToolTip(pair.value);
            r.fileName->setFont(Theme::monoFont(12));
            QPalette pal = r.fileName->palette();
            pal.setColor(QPalette::WindowText, none ? Theme::secondaryText() : Theme::text());
            r.fileName->setPalette(pal);
        }
    }
    if (!file) {
        r.value->showText(pair.value);
        // Asked only for an ordinary row with an empty value. The test of lost_ must precede the
        // call, since calling an empty std::function throws.
        r.value->setLost(!isGhost && pair.value.isEmpty() && lost_ && lost_(pair));
    }
    if (r.remove->icon().isNull())
        r.remove->setIcon(Symbols::icon(QStringLiteral("xmark"), Theme::secondaryText()));
}

void ApiPairsEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // isVisible() is already true during a show event, so this refresh goes through. In bulk mode
    // the table stays stale until setBulk(false).
    if (tableStale_)
        refresh();
}

void ApiPairsEditor::refresh(bool force)
{
    // `force` overrides the visibility test but not bulk mode.
    if (bulk_ || (!force && !isVisible())) {
        // The table is hidden (a pasted bulk text of many lines would build
        // all its rows); it catches up when it is shown again.
        tableStale_ = true;
        return;
    }
    tableStale_ = false;
    const std::vector<ApiPair> list = pairs_.read();
    std::vector<Row*> wanted;
    wanted.reserve(list.size() + 1);
    QSet<QString> placed;
    auto place = [&](const ApiPair& pair, bool isGhost) {
        // A second pair with an id already shown gets no row of its own.
        if (placed.contains(pair.id))
            return;
        placed.insert(pair.id);
        auto it = rows_.find(pair.id);
        Row* r = it == rows_.end() ? makeRow(pair.id) : it->second.get();
        showRow(*r, pair, isGhost);
        wanted.push_back(r);
    };
    for (const ApiPair& p : list)
        place(p, false);
    // The ghost goes last, so a listed pair with the same id takes the row and no blank row
    // appears in that pass.
    place(ghost_, true);

    for (auto it = rows_.begin(); it != rows_.end();) {
        if (placed.contains(it->first)) {
            ++it;
            continue;
        }
        rowsLayout_->removeWidget(it->second->widget);
        it->second->widget->hide();
        // Deletion is delayed because this may run inside a signal of a button in the very row,
        // whose handler still holds the id. order_ keeps pointers to erased rows until it is
        // replaced below, so nothing in between may read it.
        it->second->widget->deleteLater();
        it = rows_.erase(it);
    }
    // Positions before i are final. With [a, b, c] in the layout and [a, c, b] wanted, a stays, c
    // is taken out and put at 1, and b then already stands at 2. Rows in place are not touched.
    for (int i = 0; i < int(wanted.size()); ++i) {
        QLayoutItem* at = rowsLayout_->itemAt(i);
        if (at && at->widget() == wanted[size_t(i)]->widget)
            continue;
        rowsLayout_->removeWidget(wanted[size_t(i)]->widget);
        rowsLayout_->insertWidget(i, wanted[size_t(i)]->widget);
        wanted[size_t(i)]->widget->show();
    }
    order_ = std::move(wanted);
}

void ApiPairsEditor::edit(const QString& id, const std::function<void(ApiPair&)>& change)
{
    std::vector<ApiPair> list = pairs_.read();
    ApiPair p = ApiEditing::readRow(list, ghost_, id);
    // A pair with another id than the one asked for means the row was not found, so a late signal
    // changes nothing.
    if (p.id != id && id != ghost_.id)
        return; // the row is being removed
    change(p);
    if (ApiEditing::writeRow(list, ghost_, p))
        pairs_.write(list);
    // Runs even when nothing was written, so the fields go back to what the list and the ghost
    // hold. If the write already refreshed through the observer, this pass finds every row in
    // place.
    refresh();
}

void ApiPairsEditor::remove(const QString& id)
{
    std::vector<ApiPair> list = pairs_.read();
    if (ApiEditing::removeRow(list, id))
        pairs_.write(list);
    refresh();
}

void ApiPairsEditor::choose(const QString& id)
{
    FilePanels::Open request;
    const QStringList chosen = FilePanels::shared().open(request);
    if (chosen.isEmpty())
        return;
    const QString path = chosen.front();
    // edit() reads the list only now, after the panel has closed, so changes made to it meanwhile
    // are kept. An empty choice has returned above and leaves the old path.
    edit(id, [&path](ApiPair& p) { p.value = path; });
}

// Writes at each text edit, so leaving bulk mode has nothing left to commit.
void ApiPairsEditor::bulkEdited(const QString& text) { pairs_.write(ApiEditing::parseBulk(text, pairs_.read())); }

} // namespace mirelto
