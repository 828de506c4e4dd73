/*
 * Builds the navigation page once in the constructor and afterwards updates its widgets from the
 * NavigationModel. Clicks and edits go to the model, and its signals come back to the refresh
 * methods: a new snapshot redraws the path, the form and the detail, a selection change the
 * detail, a form change the form. Nested stacks decide what is seen: the empty state or the body,
 * and within the body a selection hint or the route's detail. Their pages are addressed by number,
 * so the order in which they are added matters.
 */
#include "panels/views/NavigationInspectorView.h"

#include "localisation/L10n.h"
#include "panels/NavigationModel.h"
#include "panels/views/JSONTreeView.h"
#include "panels/views/NavigationRows.h"
#include "panels/views/PanelLists.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassField.h"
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

// The values are positions in stack_, so the empty page must be added before the body.
enum Page { emptyPage = 0, bodyPage = 1 };

// Adds a caption with side margins of its own, since the left column that takes it has none.
SectionLabel* section(const QString& text, QWidget* parent, QVBoxLayout* column)
{
    auto* label = new SectionLabel(text, parent);
    label->setContentsMargins(12, 14, 12, 6);
    column->addWidget(label);
    return label;
}

} // namespace

// Widgets come first, then the connections, so no signal reaches a method whose widgets do not
// exist yet. The closing refresh() brings the blank labels, fields and stacks to the model's
// present state.
NavigationInspectorView::NavigationInspectorView(AppStore& store, QWidget* parent)
    : QWidget(parent), model_(new NavigationModel(store, this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    // Two empty states: the tracking hint without a snapshot, a blank hint
    // for a snapshot without routes or error.
    empty_ = new QStackedWidget(stack_);
    const QString title = L10n::tr("Navigation is not tracked", "Навигация не отслеживается");
    empty_->addWidget(new EmptyState(Symbols::name("map"), title,
                                     L10n::tr("Call mirelto.trackNavigation(navigationRef) in the app.",
                                              "Вызовите в приложении mirelto.trackNavigation(navigationRef)."),
                                     QStringLiteral("navigation"), empty_));
    empty_->addWidget(new EmptyState(Symbols::name("map"), title, QString(), QStringLiteral("navigation"), empty_));
    stack_->addWidget(empty_);

    auto* body = new QWidget(stack_);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    header->setSpacing(8);
    header->addWidget(new ThemedLabel(L10n::tr("Current", "Сейчас"), ThemedLabel::secondary(),
                                      [] { return Theme::systemFont(11); }, body));
    path_ = new ThemedLabel(QString(), [] { return Theme::accent(); }, [] { return Theme::monoFont(12); }, body);
    // Route names come from the app; without a fixed format the label would guess, and could
    // render a name that looks like markup as rich text.
    path_->setTextFormat(Qt::PlainText);
    path_->setMinimumWidth(40);
    // Ignored takes the text's own width out of the layout, so a long path cannot widen the page.
    // The label gets what the header has left, but at least 40 pixels.
    path_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(path_, 1);
    back_ = new StyledButton(L10n::tr("Back", "Назад"), Symbols::name("chevron.left"), OutlineButtonStyle{}, body);
    refresh_ = new StyledButton(QString(), Symbols::name("arrow.clockwise"), GlassIconButtonStyle{28}, body);
    refresh_->setToolTip(L10n::tr("Refresh", "Обновить"));
    refresh_->setAccessibleName(L10n::tr("Refresh", "Обновить"));
    header->addWidget(back_);
    header->addWidget(refresh_);
    column->addLayout(header);
    column->addWidget(new GlassDivider(body));

    QSplitter* split = PanelLists::split(body);
    auto* left = new QWidget(split);
    left->setMinimumWidth(380);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 6, 0, 6);
    leftColumn->setSpacing(0);
    routes_ = new QListView(left);
    routes_->setModel(model_->routes());
    routes_->setItemDelegate(new RouteRowDelegate(routes_));
    PanelLists::configure(routes_);
    // RouteRowDelegate::sizeHint ignores the index, so the list may ask for one height and use it
    // for every row. A height that varied by row would break this.
    routes_->setUniformItemSizes(true);
    // The routes and the history below share the spare height 3 to 2, so 500 pixels would split
    // into about 300 and 200.
    leftColumn->addWidget(routes_, 3);
    section(L10n::tr("Navigate", "Перейти"), left, leftColumn);
    auto* form = new QHBoxLayout;
    form->setContentsMargins(12, 0, 12, 0);
    form->setSpacing(8);
    target_ = new GlassField(L10n::tr("Screen name", "Имя экрана"), false, false, left);
    target_->setFixedWidth(180);
    params_ = new GlassField(L10n::tr("Params JSON (optional)", "Параметры JSON (необязательно)"), true, false, left);
    go_ = new StyledButton(L10n::tr("Go", "Перейти"), QString(), PrimaryButtonStyle{}, left);
    form->addWidget(target_);
    form->addWidget(params_, 1);
    form->addWidget(go_);
    leftColumn->addLayout(form);
    error_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::systemFont(11); }, left);
    error_->setTextFormat(Qt::PlainText);
    error_->setContentsMargins(12, 4, 12, 0);
    leftColumn->addWidget(error_);
    section(L10n::tr("History", "История"), left, leftColumn);
    history_ = new QListView(left);
    history_->setModel(model_->history());
    history_->setItemDelegate(new NavHistoryDelegate(history_));
    PanelLists::configure(history_);
    history_->setUniformItemSizes(true);
    history_->setSelectionMode(QAbstractItemView::NoSelection);
    leftColumn->addWidget(history_, 2);

    detailStack_ = new QStackedWidget(split);
    detailStack_->setMinimumWidth(240);
    // Page 0 of detailStack_; the detail added further down is page 1, as showsDetail() and
    // refreshDetail() expect.
    detailStack_->addWidget(new EmptyState(Symbols::name("rectangle.stack"),
                                           L10n::tr("Select a screen", "Выберите экран"), QString(), std::nullopt,
                                           detailStack_));
    auto* detail = new QWidget(detailStack_);
    auto* detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(12, 12, 12, 12);
    detailColumn->setSpacing(6);
    name_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(14, QFont::DemiBold); },
                            detail);
    name_->setTextFormat(Qt::PlainText);
    name_->setWordWrap(true);
    info_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(11); }, detail);
    info_->setTextFormat(Qt::PlainText);
    info_->setWordWrap(true);
    detailColumn->addWidget(name_);
    detailColumn->addWidget(info_);
    detailColumn->addSpacing(8);
    detailColumn->addWidget(new SectionLabel(L10n::tr("Params", "Параметры"), detail));
    paramsStack_ = new QStackedWidget(detail);
    auto* none = new ThemedLabel(L10n::tr("No params", "Нет параметров"), ThemedLabel::secondary(),
                                 [] { return Theme::systemFont(11); }, paramsStack_);
    none->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tree_ = new JSONTreeView(paramsStack_);
    // The note must stay page 0 and the tree page 1, since showsNoParams() and refreshDetail() use
    // these numbers.
    paramsStack_->addWidget(none);
    paramsStack_->addWidget(tree_);
    detailColumn->addWidget(paramsStack_, 1);
    detailColumn->addSpacing(8);
    auto* useRow = new QHBoxLayout;
    use_ = new StyledButton(L10n::tr("Use in Navigate", "В форму перехода"), QString(), OutlineButtonStyle{}, detail);
    useRow->addWidget(use_);
    useRow->addStretch(1);
    detailColumn->addLayout(useRow);
    detailStack_->addWidget(detail);

    split->addWidget(left);
    split->addWidget(detailStack_);
    // With stretch 1 and 0 a wider window gives its extra width to the left pane, while the detail
    // keeps the width it has.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({560, 320});
    column->addWidget(split, 1);
    stack_->addWidget(body);

    connect(refresh_, &QAbstractButton::clicked, model_, &NavigationModel::refresh);
    connect(back_, &QAbstractButton::clicked, model_, &NavigationModel::back);
    connect(go_, &QAbstractButton::clicked, model_, &NavigationModel::go);
    connect(use_, &QAbstractButton::clicked, model_, &NavigationModel::useInNavigate);
    // The text is stored before refreshForm() runs, so the comparison there finds field and model
    // equal and writes nothing back. The call is needed to enable or disable the Go button as the
    // name changes.
    connect(target_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->target = text;
        refreshForm();
    });
    // Only stored: an edit of the params leaves the Go button and the error line as they are until
    // the next refresh of the form.
    connect(params_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->params = text; });
    // A click on the row that is already current does not change the current row, so the click has
    // its own connection. A click on another row reaches select() through both, with the same id.
    connect(routes_, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        model_->select(i.data(NavRoutesModel::IdRole).toString());
    });
    // Covers moves by keyboard. It must follow setModel(), which gives the list a new selection
    // model. An invalid index means that the current row was cleared, and the model's selection is
    // then left alone.
    connect(routes_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (i.isValid())
            model_->select(i.data(NavRoutesModel::IdRole).toString());
    });
    connect(model_, &NavigationModel::snapshotChanged, this, &NavigationInspectorView::refresh);
    connect(model_, &NavigationModel::selectionChanged, this, &NavigationInspectorView::refreshDetail);
    connect(model_, &NavigationModel::formChanged, this, &NavigationInspectorView::refreshForm);
    refresh();
}

// Runs the same refresh as the button each time the program shows the page. Spontaneous show
// events come from the window system, as when a minimised window is restored, and are passed over.
void NavigationInspectorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        model_->refresh();
}

bool NavigationInspectorView::showsEmptyState() const
{
    return stack_->currentIndex() == emptyPage;
}

// The cast holds because empty_ is given EmptyState pages and nothing else. The page is kept in
// step with the snapshot even while the body is shown.
QString NavigationInspectorView::emptyHint() const
{
    const ThemedLabel* hint = static_cast<EmptyState*>(empty_->currentWidget())->hintLabel();
    return hint ? hint->text() : QString();
}

bool NavigationInspectorView::showsDetail() const
{
    return detailStack_->currentIndex() == 1;
}

bool NavigationInspectorView::showsNoParams() const
{
    return paramsStack_->currentIndex() == 0;
}

// Decides between the empty state and the body, then updates everything in the body. A snapshot
// with an error but no routes still opens the body.
void NavigationInspectorView::refresh()
{
    const NavSnapshot* s = model_->snapshot();
    const bool empty = !s || (s->routes.empty() && s->error.isEmpty());
    // Page 0 holds the tracking hint and page 1 the blank one, in the order they were added.
    empty_->setCurrentIndex(s ? 1 : 0);
    stack_->setCurrentIndex(empty ? emptyPage : bodyPage);
    // Bounds the text the label has to lay out, however long the path is.
    path_->setText(model_->pathText().left(4096));
    path_->setToolTip(model_->pathText().left(4096));
    refreshForm();
    refreshDetail();
}

void NavigationInspectorView::refreshForm()
{
    const bool connected = model_->connected();
    back_->setEnabled(connected);
    go_->setEnabled(model_->canGo());
    // Written only on a difference: setText() moves the cursor to the end, which would disturb
    // someone typing in the middle, and it fires textChanged, which leads back here.
    if (target_->text() != model_->target)
        target_->setText(model_->target);
    if (params_->text() != model_->params)
        params_->setText(model_->params);
    error_->setText(model_->error());
    // A hidden label gives up its place in the column, so no gap is left while there is no error.
    error_->setVisible(!model_->error().isEmpty());
}

// Marks the selected route in the list, then fills the detail. The id is turned into a row on each
// call because a new snapshot can move the route; an id that is not in the list gives an invalid
// index.
void NavigationInspectorView::refreshDetail()
{
    const std::optional<QString> selected = model_->selected();
    const std::optional<int> row = selected ? model_->routes()->rowOfId(*selected) : std::nullopt;
    PanelLists::showSelection(routes_, row ? model_->routes()->index(*row) : QModelIndex());
    const NavRoute* route = model_->detail();
    if (!route) {
        // treeRoute_ is left as it is, so the tree keeps its opened lines if the same route is
        // selected next.
        detailStack_->setCurrentIndex(0);
        return;
    }
    name_->setText(route->name.left(4096));
    info_->setText(route->id.left(1024) + QStringLiteral(" · ") + route->navigator.left(1024));
    if (route->params.isNull()) {
        paramsStack_->setCurrentIndex(0);
    } else {
        // The same route keeps what was opened across snapshots.
        if (treeRoute_ != route->id) {
            treeRoute_ = route->id;
            tree_->reset(QStringLiteral("params"), route->params);
        } else {
            tree_->setValue(route->params);
        }
        paramsStack_->setCurrentIndex(1);
    }
    detailStack_->setCurrentIndex(1);
}

} // namespace mirelto
