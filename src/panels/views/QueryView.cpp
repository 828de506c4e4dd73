/*
 * Shows the query cache as a list beside the detail of one query, or an empty page when there is
 * nothing to list. The selection is kept as a hash, not as a row, so it outlives filtering and new
 * snapshots. A click or a move of the current row goes through select() to refreshDetail(), which
 * finds the query again in the model and hands it to QueryDetail::setQuery(). A new snapshot runs
 * refresh(), which rebuilds the pills and ends in refreshDetail(); a model reset or a focus change
 * runs refreshDetail() alone. The detail's buttons act through the model with the hash last shown.
 */
#include "panels/views/QueryView.h"

#include "localisation/L10n.h"
#include "panels/FocusWatch.h"
#include "panels/JSONTreeModel.h"
#include "ui/PanelClipboard.h"
#include "panels/QueryModel.h"
#include "panels/views/JSONTreeView.h"
#include "panels/views/PanelLists.h"
#include "panels/views/QueryRowDelegate.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Card.h"
#include "ui/views/EmptyState.h"
#include "ui/views/FilterBar.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/Pill.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Indexes into stack_, so they must match the order in which the constructor adds the two pages.
enum Page { emptyPage = 0, bodyPage = 1 };

const QString icon()
{
    return Symbols::name("arrow.triangle.2.circlepath");
}

} // namespace

// Builds the widgets empty; setQuery() fills them. The texts that come from the app are set to
// plain text, because a label left to detect the format could render a hash or an error as markup.
QueryDetail::QueryDetail(QueryModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    title_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::monoFont(12, QFont::DemiBold); },
                             this);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, this);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(status_);
    actions_ = new QWidget(this);
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(6);
    // The first string serves three times: as the action passed to the model, as the object name
    // that button() searches for, and to pick the primary style. The titles are the English and
    // Russian texts.
    const std::pair<const char*, std::pair<QString, QString>> buttons[] = {
        {"invalidate", {QStringLiteral("Invalidate"), QStringLiteral("Инвалидировать")}},
        {"refetch", {QStringLiteral("Refetch"), QStringLiteral("Перезапросить")}},
        {"reset", {QStringLiteral("Reset"), QStringLiteral("Сбросить")}},
        {"remove", {QStringLiteral("Remove"), QStringLiteral("Удалить")}},
    };
    for (const auto& [action, title] : buttons) {
        const QString name = QString::fromLatin1(action);
        auto* b = new StyledButton(L10n::tr(title.first, title.second), QString(),
                                   name == u"invalidate" ? ButtonStyle(PrimaryButtonStyle{})
                                                         : ButtonStyle(OutlineButtonStyle{}),
                                   actions_);
        b->setObjectName(name);
        // The name is captured but hash_ is read at the click, so one connection serves whichever
        // query is shown then.
        connect(b, &QAbstractButton::clicked, this, [this, name] { model_.act(name, hash_); });
        row->addWidget(b);
    }
    row->addStretch(1);
    column->addWidget(actions_);
    error_ = new Card(12, this);
    auto* errorLayout = new QVBoxLayout;
    errorText_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::monoFont(12); }, error_);
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addWidget(errorText_);
    error_->setContent(errorLayout);
    column->addWidget(error_);
    column->addSpacing(8);
    column->addWidget(new SectionLabel(L10n::tr("Key", "Ключ"), this));
    key_ = new JSONTreeView(this);
    // Of the spare height the key tree gets one part and the data tree, added below with 2, gets
    // two.
    column->addWidget(key_, 1);
    column->addSpacing(8);
    auto* dataRow = new QHBoxLayout;
    dataRow->addWidget(new SectionLabel(L10n::tr("Data", "Данные"), this));
    dataRow->addStretch(1);
    // Placed outside actions_, so copying still works when the actions are disabled for lack of a
    // connection.
    auto* copy = new StyledButton(L10n::tr("Copy", "Скопировать"), QString(), OutlineButtonStyle{}, this);
    copy->setObjectName(QStringLiteral("copy"));
    connect(copy, &QAbstractButton::clicked, this, &QueryDetail::copyData);
    dataRow->addWidget(copy);
    column->addLayout(dataRow);
    data_ = new JSONTreeView(this);
    column->addWidget(data_, 2);
}

// May be called again for the same query at each update. The empty label marks trees that were
// never filled: hash_ starts empty too, so without that test a first query with an empty hash
// would pass for the one already shown.
void QueryDetail::setQuery(const QueryInfo& q, bool connected)
{
    // Another query is a new pair of trees; the same one keeps what was opened.
    if (q.hash != hash_ || key_->label().isEmpty()) {
        key_->reset(QStringLiteral("queryKey"), q.key);
        data_->reset(QStringLiteral("data"), q.data);
    } else {
        key_->setValue(q.key);
        data_->setValue(q.data);
    }
    // Stored after the comparison above, which needs the previous hash.
    hash_ = q.hash;
    title_->setText(q.hash.left(4096));
    // With status success, fetch status idle and 2 observers the English line reads "success ·
    // idle · 2 observers". The number is put in after translation, so each language can place it
    // where it likes, and the replacement touches the translated part alone.
    status_->setText((q.status + QStringLiteral(" · ") + q.fetchStatus + QStringLiteral(" · ")
                      + L10n::tr("{1} observers", "{1} подписчиков").replace(QStringLiteral("{1}"),
                                                                          QString::number(q.observers)))
                         .left(4096));
    actions_->setEnabled(connected);
    error_->setVisible(!q.error.isEmpty());
    errorText_->setText(q.error.left(16384));
}

StyledButton* QueryDetail::button(const QString& action) const
{
    return findChild<StyledButton*>(action);
}

// Asks for the card's own hidden flag: isVisible() would also be false while a parent page is not
// on screen.
bool QueryDetail::showsError() const
{
    return !error_->isHidden();
}

// Looks the query up again by hash, so it copies what the model holds now, and does nothing once
// the query is gone.
void QueryDetail::copyData() const
{
    if (const QueryInfo* q = model_.find(hash_))
        PanelClipboard::copy(JSONTreeModel::fullText(q->data));
}

QueryView::QueryView(AppStore& store, QWidget* parent) : QWidget(parent), model_(new QueryModel(store, this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);
    // A stack within the stack: page 0 tells how to start tracking and page 1 has no hint.
    // refresh() picks between them by index.
    empty_ = new QStackedWidget(stack_);
    const QString title = L10n::tr("TanStack Query is not tracked", "TanStack Query не отслеживается");
    empty_->addWidget(new EmptyState(icon(), title,
                                     L10n::tr("Call mirelto.trackQueryClient(queryClient) in the app.",
                                              "Вызовите в приложении mirelto.trackQueryClient(queryClient)."),
                                     QStringLiteral("queries"), empty_));
    empty_->addWidget(new EmptyState(icon(), title, QString(), QStringLiteral("queries"), empty_));
    stack_->addWidget(empty_);

    auto* body = new QWidget(stack_);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    filter_ = new FilterBar(L10n::tr("Filter by query key", "Фильтр по ключу"), body);
    // Holds nothing but pills, which lets refresh() and pillTexts() find them as its direct
    // children.
    pills_ = new QWidget(filter_);
    pillRow_ = new QHBoxLayout(pills_);
    pillRow_->setContentsMargins(0, 0, 0, 0);
    pillRow_->setSpacing(4);
    invalidateAll_ =
        new StyledButton(L10n::tr("Invalidate all", "Инвалидировать всё"), QString(), OutlineButtonStyle{}, filter_);
    refresh_ = new StyledButton(QString(), Symbols::name("arrow.clockwise"), GlassIconButtonStyle{28}, filter_);
    refresh_->setToolTip(L10n::tr("Refresh", "Обновить"));
    refresh_->setAccessibleName(L10n::tr("Refresh", "Обновить"));
    filter_->addTrailing(pills_);
    filter_->addTrailing(invalidateAll_);
    filter_->addTrailing(refresh_);
    column->addWidget(filter_);
    column->addWidget(new GlassDivider(body));

    QSplitter* split = PanelLists::split(body);
    list_ = new QListView(split);
    // Must come before the connection to selectionModel() below, since setting a model gives the
    // view a new selection model.
    list_->setModel(model_);
    list_->setItemDelegate(new QueryRowDelegate(list_));
    PanelLists::configure(list_);
    list_->setUniformItemSizes(true);
    list_->setMinimumWidth(380);
    detailStack_ = new QStackedWidget(split);
    detailStack_->setMinimumWidth(280);
    detailStack_->addWidget(new EmptyState(icon(), L10n::tr("Select a query", "Выберите запрос"), QString(),
                                           std::nullopt, detailStack_));
    detail_ = new QueryDetail(*model_, detailStack_);
    detailStack_->addWidget(detail_);
    split->addWidget(list_);
    split->addWidget(detailStack_);
    // When the window grows, the list takes the extra width and the detail keeps its own.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({540, 400});
    column->addWidget(split, 1);
    stack_->addWidget(body);

    connect(filter_, &FilterBar::queryChanged, model_, &QueryModel::setQuery);
    connect(invalidateAll_, &QAbstractButton::clicked, model_, &QueryModel::invalidateAll);
    connect(refresh_, &QAbstractButton::clicked, model_, &QueryModel::refresh);
    // Needed beside the current-row signal, which stays silent when the clicked row is already
    // current. When both arrive, select() drops the second.
    connect(list_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { select(i.data(QueryModel::HashRole).toString()); });
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        // An invalid index means the current row was cleared, for instance because the filter
        // hides it; selection_ stays, and the detail with it.
        if (i.isValid())
            select(i.data(QueryModel::HashRole).toString());
    });
    connect(model_, &QueryModel::snapshotChanged, this, &QueryView::refresh);
    connect(model_, &QAbstractItemModel::modelReset, this, &QueryView::refreshDetail);
    connect(model_->focus(), &FocusWatch::changed, this, &QueryView::refreshDetail);
    // Last, because it touches the pills, the list and the detail created above.
    refresh();
}

// A spontaneous show comes from the window system, as when a minimised window is restored; a fresh
// snapshot is requested just when the application itself shows the page.
void QueryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        model_->refresh();
}

bool QueryView::showsEmptyState() const
{
    return stack_->currentIndex() == emptyPage;
}

// The cast holds because both pages of empty_ are EmptyState widgets. A page without a hint label
// gives an empty string.
QString QueryView::emptyHint() const
{
    const ThemedLabel* hint = static_cast<EmptyState*>(empty_->currentWidget())->hintLabel();
    return hint ? hint->text() : QString();
}

QStringList QueryView::pillTexts() const
{
    QStringList texts;
    for (const Pill* p : pills_->findChildren<Pill*>(Qt::FindDirectChildrenOnly))
        texts.append(p->text());
    return texts;
}

// An unset selection differs from every hash, even an empty one, so the first call always goes
// through. The hash need not be in the model: refreshDetail() then shows the placeholder.
void QueryView::select(const QString& hash)
{
    if (selection_ == hash)
        return;
    selection_ = hash;
    refreshDetail();
}

bool QueryView::showsDetail() const
{
    return detailStack_->currentIndex() == 1;
}

void QueryView::refresh()
{
    const QuerySnapshot* s = model_->snapshot();
    empty_->setCurrentIndex(s ? 1 : 0);
    // A snapshot with no queries but an error still gets the body page; without the error it gets
    // the empty page.
    stack_->setCurrentIndex(!s || (s->queries.empty() && s->error.isEmpty()) ? emptyPage : bodyPage);
    // The pills count every query, whatever the filter hides.
    for (Pill* p : pills_->findChildren<Pill*>(Qt::FindDirectChildrenOnly))
        delete p;
    // The old pills are deleted at once rather than later, so pillTexts() does not see them beside
    // the new ones. A state "stale" counted 3 times reads "stale 3".
    for (const auto& [state, count] : model_->pills())
        pillRow_->addWidget(new Pill(state + u' ' + QString::number(count), QueryModel::color(state), std::nullopt,
                                     pills_));
    invalidateAll_->setEnabled(model_->connected());
    refreshDetail();
}

void QueryView::refreshDetail()
{
    // Repeated from refresh(), because a focus change comes straight here.
    invalidateAll_->setEnabled(model_->connected());
    // The row is sought among the listed ones; a query the filter hides has none, and the invalid
    // index clears the highlight. Should this move the current row, select() receives the hash it
    // already holds and returns, so there is no loop.
    const std::optional<int> row = selection_ ? model_->rowOfHash(*selection_) : std::nullopt;
    PanelLists::showSelection(list_, row ? model_->index(*row) : QModelIndex());
    // Looked up among all queries: a filter that hides the row keeps the detail.
    const QueryInfo* q = selection_ ? model_->find(*selection_) : nullptr;
    // selection_ is kept, so the detail comes back if a later snapshot has the query again.
    if (!q) {
        detailStack_->setCurrentIndex(0);
        return;
    }
    // Filled before the page is switched, so the previous query's content does not show.
    detail_->setQuery(*q, model_->connected());
    detailStack_->setCurrentIndex(1);
}

} // namespace mirelto
