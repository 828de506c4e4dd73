/*
 * Lays out a GraphQL workbench: a toolbar, a sidebar with schema, saved queries and history, the
 * query and variables editors, and the response. What the user types or presses goes to the client
 * object, whose change signals come back to the refresh methods, so widgets are brought in line
 * from the client and not from each other. The view itself holds just passing state, such as the
 * selected tab, the search text and the name being saved. Building has to finish before the
 * signals are connected and the first refresh runs, as the refresh methods use the widgets without
 * testing them for null.
 */
#include "backend/views/GraphQLView.h"

#include "api/ApiClient.h"
#include "backend/BackendFiles.h"
#include "backend/GQLExplorerModel.h"
#include "backend/GQLPageRules.h"
#include "backend/GQLSchema.h"
#include "backend/GraphQLClient.h"
#include "backend/views/GQLExplorerView.h"
#include "backend/views/HeadersPopover.h"
#include "backend/views/NameSheet.h"
#include "localisation/FeatureStrings.h"
#include "network/views/BodyView.h"
#include "ui/AppearanceSettings.h"
#include "ui/ByteSize.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/CodeBox.h"
#include "ui/views/CodeTextController.h"
#include "ui/views/CodeTextView.h"
#include "ui/views/EmptyState.h"
#include "ui/views/GlassControl.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/GlassSearchField.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/MiniTag.h"
#include "ui/views/NoticeList.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemeFollow.h"
#include "ui/views/ThemedLabel.h"

#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mirelto {

namespace {

QLabel* monoLabel(QWidget* parent, double size, QFont::Weight weight = QFont::Normal)
{
    auto* label = new QLabel(parent);
    label->setFont(Theme::monoFont(size, weight));
    return label;
}

// The colour is a fixed value put into the palette and does not follow a theme change. Labels
// coloured this way have to be coloured again, which refreshLook brings about through the methods
// it calls.
void colour(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

QWidget* host(QWidget* parent, QLayout* layout)
{
    auto* w = new QWidget(parent);
    // Setting the layout makes w the parent of the widgets in it, including those put in nested
    // layouts. That is why the builders may create widgets with no parent or with a temporary one:
    // they end up owned by the host.
    w->setLayout(layout);
    return w;
}

// Status 0 stands for a request without an HTTP status and shows as ERR; 200 shows as 200.
QString statusText(int status) { return status == 0 ? QStringLiteral("ERR") : QString::number(status); }

// The abbreviated date and the short time of the user's locale.
QString dateText(double referenceSeconds)
{
    // Shifts the stored seconds to the Unix epoch and goes to milliseconds before the cut to an
    // integer, so 1.5 seconds keep their half as 1500.
    const QDateTime when =
        QDateTime::fromMSecsSinceEpoch(qint64((referenceSeconds + ReferenceDate::unixOffset) * 1000.0)).toLocalTime();
    const QLocale locale;
    return locale.toString(when.date(), QStringLiteral("MMM d, yyyy")) + QLatin1Char(' ')
        + locale.toString(when.time(), QLocale::ShortFormat);
}

// The row of the saved list: the name over the query on one line.
QWidget* savedRow(const GQLSavedQuery& query, QWidget* parent)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(8, 2, 8, 2);
    column->setSpacing(2);
    auto* name = new ThemedLabel(query.name, ThemedLabel::primary(), [] { return Theme::systemFont(12.5, QFont::Medium); },
                                 parent);
    // The query is flattened to one line first and then cut to 300 characters, so a huge query
    // does not become a huge label.
    auto* text = new ThemedLabel(GQLPageRules::oneLine(query.query).left(300), ThemedLabel::secondary(),
                                 [] { return Theme::monoFont(10.5); }, parent);
    column->addWidget(name);
    column->addWidget(text);
    QWidget* row = host(parent, column);
    // A widget set on a list item would take the mouse events itself. Letting them through means
    // the list underneath still reports itemClicked and context menu requests.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

QWidget* historyRow(const GQLHistoryEntry& entry, QWidget* parent)
{
    auto* line = new QHBoxLayout;
    line->setContentsMargins(8, 3, 8, 3);
    line->setSpacing(8);
    QLabel* status = monoLabel(parent, 10.5, QFont::DemiBold);
    status->setText(statusText(int(entry.status)));
    // A fixed width makes the titles of the rows start at the same x, whatever the status is.
    status->setFixedWidth(30);
    colour(status, Theme::status(int(entry.status), entry.status == 0));
    line->addWidget(status);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(new ThemedLabel(GQLPageRules::historyTitle(entry), ThemedLabel::primary(),
                                      [] { return Theme::systemFont(12); }, parent));
    column->addWidget(new ThemedLabel(GraphQLView::historyLine(dateText(entry.date), entry.ms), ThemedLabel::secondary(),
                                      [] { return Theme::systemFont(10.5); }, parent));
    line->addLayout(column, 1);
    QWidget* row = host(parent, line);
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

QListWidget* sidebarList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    list->viewport()->setAutoFillBackground(false);
    return list;
}

} // namespace

// editor_ is made ahead of the body because buildCenter hands it to the query box. The order
// inside the body matters too: buildLeft creates model_, which the schema handler and the first
// setSchema below use.
GraphQLView::GraphQLView(GraphQLClient& client, ApiClient& api, QWidget* parent)
    : QWidget(parent), client_(client), api_(api), editor_(new CodeTextController(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(buildToolbar());
    // Under the toolbar, across the whole width, each notice whole; a click
    // removes them.
    notice_ = new NoticeList([] { return Theme::systemFont(11.5); }, this);
    notice_->setContentsMargins(12, 0, 12, 9);
    connect(notice_, &NoticeList::textClicked, &client_, &GraphQLClient::clearFileNotice);
    column->addWidget(notice_);
    column->addWidget(new GlassDivider(this));
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    QWidget* left = buildLeft();
    left->setMinimumWidth(220);
    left->setMaximumWidth(420);
    QWidget* center = buildCenter();
    center->setMinimumWidth(320);
    QWidget* response = buildResponse();
    response->setMinimumWidth(300);
    split->addWidget(left);
    split->addWidget(center);
    split->addWidget(response);
    // The sidebar gets no stretch, so extra width is shared between the editors and the response.
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 1);
    split->setSizes({270, 440, 420});
    // The three panes keep their least widths: a window narrower than they
    // are together scrolls them sideways.
    auto* sideways = new QScrollArea(this);
    sideways->setFrameShape(QFrame::NoFrame);
    // Resizable lets the splitter fill a wide window and still stops it at its least size. That is
    // about 842 pixels: 220, 320 and 300 for the panes plus two handles of 1.
    sideways->setWidgetResizable(true);
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThemeFollow::styleSheet(sideways->horizontalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(Qt::Horizontal); });
    sideways->viewport()->setAutoFillBackground(false);
    sideways->setWidget(split);
    column->addWidget(sideways, 1);
    buildSheet();

    auto* sendKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Return")), this);
    // The key acts while the focus is in this view or one of its children, so it does not fire
    // from elsewhere in the window.
    sendKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sendKey, &QShortcut::activated, this, [this] {
        // The shortcut calls the action directly and not through the button, so it has to respect
        // the disabled state itself. Otherwise the key could send with no endpoint or an empty
        // query.
        if (sendButton_->isEnabled())
            sendOrCancel();
    });
    auto* prettifyKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+B")), this);
    prettifyKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(prettifyKey, &QShortcut::activated, &client_, &GraphQLClient::prettify);

    // The endpoint and the query decide which buttons are enabled, so their changes refresh the
    // buttons as well as the fields. Variables and operation name have no such effect and refresh
    // the fields alone.
    connect(&client_, &GraphQLClient::endpointChanged, this, [this] {
        refreshEditors();
        refreshButtons();
    });
    connect(&client_, &GraphQLClient::queryChanged, this, [this] {
        refreshEditors();
        refreshButtons();
    });
    connect(&client_, &GraphQLClient::variablesChanged, this, &GraphQLView::refreshEditors);
    connect(&client_, &GraphQLClient::operationNameChanged, this, &GraphQLView::refreshEditors);
    connect(&client_, &GraphQLClient::headersChanged, this, &GraphQLView::refreshHeaders);
    connect(&client_, &GraphQLClient::schemaChanged, this, [this] {
        // The model gets the new schema before refreshSchema brings its page up, so the browser
        // does not appear with the old tree.
        model_->setSchema(client_.schema());
        refreshSchema();
    });
    connect(&client_, &GraphQLClient::schemaErrorChanged, this, &GraphQLView::refreshSchema);
    connect(&client_, &GraphQLClient::loadingSchemaChanged, this, [this] {
        refreshSchema();
        refreshButtons();
    });
    connect(&client_, &GraphQLClient::sendingChanged, this, [this] {
        refreshButtons();
        refreshResponse();
    });
    connect(&client_, &GraphQLClient::responseChanged, this, [this] {
        // refreshResponse also runs when sending starts or ends and when the look changes. The
        // counter is raised here alone, which lets it tell a new answer from a mere repaint.
        ++responseCount_;
        refreshResponse();
    });
    connect(&client_, &GraphQLClient::historyChanged, this, &GraphQLView::refreshHistory);
    connect(&client_, &GraphQLClient::savedChanged, this, &GraphQLView::refreshSaved);
    connect(&client_, &GraphQLClient::fileNoticeChanged, this, &GraphQLView::refreshNotice);
    connect(&api_, &ApiClient::activeEnvironmentChanged, this, &GraphQLView::refreshEnvironment);
    connect(&api_, &ApiClient::environmentsChanged, this, &GraphQLView::refreshEnvironment);
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &GraphQLView::refreshLook);

    // Signals report changes only, so the state the client already has is shown by this first
    // pass.
    model_->setSchema(client_.schema());
    refreshEditors();
    refreshHeaders();
    refreshEnvironment();
    refreshSchema();
    refreshSaved();
    refreshHistory();
    refreshResponse();
    refreshNotice();
    refreshButtons();
    refreshLook();
}

GraphQLView::~GraphQLView() = default;

QString GraphQLView::historyLine(const QString& date, double ms)
{
    return date + QStringLiteral(" · ") + GQLPageRules::milliseconds(ms) + QStringLiteral(" ms");
}

// Building.

QWidget* GraphQLView::buildToolbar()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    QWidget* bar = host(this, row);

    row->addWidget(new MiniTag(QStringLiteral("POST"), Theme::method(QStringLiteral("POST")), bar));
    endpoint_ = new GlassField(QStringLiteral("https://api.example.com/graphql"), true, false, bar);
    // textEdited reports typing and not setText. So when refreshEditors writes the client's value
    // into the field, nothing is sent back to the client and no loop arises.
    connect(endpoint_, &QLineEdit::textEdited, &client_, &GraphQLClient::setEndpoint);
    // Return loads the schema, also while the button is disabled; it never sends.
    connect(endpoint_, &QLineEdit::returnPressed, this, &GraphQLView::loadSchema);
    row->addWidget(endpoint_, 1);

    headersButton_ = new StyledButton(QString(), QStringLiteral("list.bullet.rectangle"), GlassButtonStyle {30}, bar);
    connect(headersButton_, &QAbstractButton::clicked, this, [this] { setShowHeaders(!showHeaders()); });
    row->addWidget(headersButton_);

    popover_ = new HeadersPopover(HeadersPopover::binding(client_), HeadersPopover::lostRows(client_), QSize(520, 280),
                                  this);
    // The popover can also close without setShowHeaders. Clearing the state here keeps the next
    // press of the button from being taken as a request to close.
    connect(popover_, &HeadersPopover::hidden, this, [this] { state_.showHeaders = false; });

    envTag_ = new GlassControl(10, true, bar);
    auto* env = new QHBoxLayout(envTag_);
    env->setContentsMargins(8, 0, 8, 0);
    env->setSpacing(5);
    auto* globe = new QLabel(envTag_);
    globe->setPixmap(Symbols::pixmap(QStringLiteral("globe"), 12, Theme::secondaryText(), devicePixelRatioF()));
    env->addWidget(globe);
    envName_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11.5); }, envTag_);
    env->addWidget(envName_);
    envTag_->setFixedHeight(30);
    envTag_->setToolTip(BL::t("{{variables}} come from the active environment of the HTTP client",
                              "{{variables}} берутся из активного окружения HTTP-клиента"));
    row->addWidget(envTag_);

    loadButton_ = new StyledButton(BL::t("Load schema", "Загрузить схему"), QStringLiteral("arrow.down.doc"),
                                   GlassButtonStyle {30}, bar);
    connect(loadButton_, &QAbstractButton::clicked, this, &GraphQLView::loadSchema);
    // The spinner lies in a layout on top of the button. refreshButtons empties the button's text
    // and icon while it shows, so the two do not overlap.
    auto* loadLine = new QHBoxLayout(loadButton_);
    loadLine->setContentsMargins(0, 0, 0, 0);
    loadSpinner_ = new Spinner(14, loadButton_);
    loadLine->addWidget(loadSpinner_, 0, Qt::AlignCenter);
    row->addWidget(loadButton_);

    // Text and icon start empty because refreshButtons sets both, depending on whether a request
    // is running.
    sendButton_ = new StyledButton(QString(), QString(), AccentGlassButtonStyle {30}, bar);
    sendButton_->setToolTip(QStringLiteral("Ctrl+Return"));
    connect(sendButton_, &QAbstractButton::clicked, this, &GraphQLView::sendOrCancel);
    row->addWidget(sendButton_);
    return bar;
}

QWidget* GraphQLView::buildLeft()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* pane = host(this, column);

    // The tabs come in the order in which the pages are added to leftStack_ below: 0 schema, 1
    // saved, 2 history. setLeftTab uses the tab number as the page index, so both orders have to
    // change together.
    tabs_ = new GlassTabs({BL::t("Schema", "Схема"), BL::t("Saved", "Сохранённые"), BL::t("History", "История")}, 0, pane);
    auto* tabsHost = new QHBoxLayout;
    tabsHost->setContentsMargins(12, 8, 12, 0);
    tabsHost->addWidget(tabs_);
    column->addLayout(tabsHost);
    connect(tabs_, &GlassTabs::selectionChanged, this, &GraphQLView::setLeftTab);
    leftStack_ = new QStackedWidget(pane);
    column->addWidget(leftStack_, 1);

    // Schema.
    schemaStack_ = new QStackedWidget(leftStack_);
    auto* spinnerColumn = new QVBoxLayout;
    schemaSpinner_ = new Spinner(18);
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(schemaSpinner_, 0, Qt::AlignCenter);
    spinnerColumn->addStretch(1);
    // Despite its name this page holds the spinner shown during loading; the message for a missing
    // or failed schema is on schemaEmptyNote_.
    schemaEmpty_ = host(schemaStack_, spinnerColumn);

    auto* note = new QVBoxLayout;
    note->setSpacing(10);
    note->addStretch(1);
    auto* icon = new QLabel;
    // refreshLook finds the icon by this name, since no member points to it. The label has no
    // picture until that method runs at the end of the constructor.
    icon->setObjectName(QStringLiteral("schemaIcon"));
    icon->setAlignment(Qt::AlignCenter);
    note->addWidget(icon);
    auto* title = new ThemedLabel(BL::t("No schema yet", "Схемы пока нет"), ThemedLabel::primary(),
                                  [] { return Theme::systemFont(13, QFont::DemiBold); });
    title->setAlignment(Qt::AlignCenter);
    note->addWidget(title);
    schemaMessage_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11.5); });
    schemaMessage_->setAlignment(Qt::AlignCenter);
    schemaMessage_->setWordWrap(true);
    schemaMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    schemaMessage_->setContentsMargins(16, 0, 16, 0);
    note->addWidget(schemaMessage_);
    note->addStretch(1);
    schemaEmptyNote_ = host(schemaStack_, note);

    auto* browser = new QVBoxLayout;
    browser->setContentsMargins(0, 0, 0, 0);
    browser->setSpacing(0);
    searchField_ = new GlassSearchField(BL::t("Search fields and types", "Поиск полей и типов"),
                                        QStringLiteral("magnifyingglass"));
    auto* searchHost = new QHBoxLayout;
    searchHost->setContentsMargins(10, 10, 10, 10);
    searchHost->addWidget(searchField_);
    browser->addLayout(searchHost);
    connect(searchField_, &GlassSearchField::textChanged, this, &GraphQLView::setSearch);
    // The view keeps a pointer to the model and connects to it in its constructor, so the model
    // has to exist first.
    model_ = new GQLExplorerModel(this);
    explorer_ = new GQLExplorerView(model_);
    connect(explorer_, &GQLExplorerView::insertRequested, this, &GraphQLView::insert);
    browser->addWidget(explorer_, 1);
    schemaBrowser_ = host(schemaStack_, browser);
    schemaStack_->addWidget(schemaEmpty_);
    schemaStack_->addWidget(schemaEmptyNote_);
    schemaStack_->addWidget(schemaBrowser_);
    leftStack_->addWidget(schemaStack_);

    // Saved.
    savedStack_ = new QStackedWidget(leftStack_);
    // refreshSaved picks pages by number: the note has to be page 0 and the list page 1. The
    // history stack below follows the same rule.
    savedStack_->addWidget(new EmptyNote(BL::t("Save a query to keep it here", "Сохраните запрос, чтобы он был здесь"),
                                         QStringLiteral("star")));
    savedList_ = sidebarList(savedStack_);
    savedList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(savedList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = savedList_->row(item);
        // Rows match the client's entries by position, as refreshSaved adds them in that order.
        // The bounds test covers a list that is momentarily longer than the client's data.
        if (row >= 0 && row < int(client_.saved().size()))
            client_.open(client_.saved()[size_t(row)]);
    });
    connect(savedList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = savedList_->itemAt(at);
        const int row = item ? savedList_->row(item) : -1;
        if (row < 0 || row >= int(client_.saved().size()))
            return;
        // A copy, not a reference: exec below runs an event loop, and the saved queries may change
        // while the menu is open. The actions then still work with the query that was clicked.
        const GQLSavedQuery query = client_.saved()[size_t(row)];
        QMenu menu(this);
        menu.addAction(Symbols::icon(QStringLiteral("arrow.up.forward.square"), Theme::text()), BL::t("Open", "Открыть"),
                       this, [this, query] { client_.open(query); });
        menu.addAction(Symbols::icon(QStringLiteral("trash"), Theme::red()), BL::t("Delete", "Удалить"), this,
                       [this, id = query.id] { client_.removeSaved(id); });
        // exec blocks until the menu closes, so a menu on the stack is enough here.
        menu.exec(savedList_->viewport()->mapToGlobal(at));
    });
    savedStack_->addWidget(savedList_);
    leftStack_->addWidget(savedStack_);

    // History.
    historyStack_ = new QStackedWidget(leftStack_);
    historyStack_->addWidget(new EmptyNote(BL::t("Sent queries appear here", "Отправленные запросы появятся здесь"),
                                           QStringLiteral("clock")));
    auto* historyColumn = new QVBoxLayout;
    historyColumn->setContentsMargins(0, 0, 0, 0);
    historyColumn->setSpacing(0);
    // The list is made without a parent and passes to historyHost_ when its column is installed
    // there.
    historyList_ = sidebarList(nullptr);
    connect(historyList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = historyList_->row(item);
        if (row >= 0 && row < int(client_.history().size()))
            client_.open(client_.history()[size_t(row)]);
    });
    historyColumn->addWidget(historyList_, 1);
    clearHistory_ = new StyledButton(BL::t("Clear history", "Очистить историю"), QString(), GlassButtonStyle {26});
    connect(clearHistory_, &QAbstractButton::clicked, &client_, &GraphQLClient::clearHistory);
    auto* clearHost = new QHBoxLayout;
    clearHost->setContentsMargins(8, 8, 8, 8);
    clearHost->addWidget(clearHistory_);
    historyColumn->addLayout(clearHost);
    // List and clear button share one page, so with an empty history the button disappears along
    // with the list.
    historyHost_ = host(historyStack_, historyColumn);
    historyStack_->addWidget(historyHost_);
    leftStack_->addWidget(historyStack_);
    return pane;
}

QWidget* GraphQLView::buildCenter()
{
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);

    auto* queryColumn = new QVBoxLayout;
    queryColumn->setContentsMargins(10, 10, 10, 10);
    queryColumn->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new SectionLabel(BL::t("Query", "Запрос")));
    header->addStretch(1);
    operationField_ = new GlassField(BL::t("Operation name", "Имя операции"), true);
    operationField_->setMaximumWidth(180);
    connect(operationField_, &QLineEdit::textEdited, &client_, &GraphQLClient::setOperationName);
    header->addWidget(operationField_);
    prettify_ = new StyledButton(BL::t("Prettify", "Форматировать"), QStringLiteral("text.alignleft"), GlassButtonStyle {28});
    prettify_->setToolTip(QStringLiteral("Ctrl+Shift+B"));
    connect(prettify_, &QAbstractButton::clicked, &client_, &GraphQLClient::prettify);
    header->addWidget(prettify_);
    star_ = new StyledButton(QString(), QStringLiteral("star"), GlassIconButtonStyle {28, false});
    star_->setToolTip(BL::t("Save query", "Сохранить запрос"));
    connect(star_, &QAbstractButton::clicked, this, &GraphQLView::openSaveSheet);
    header->addWidget(star_);
    queryColumn->addLayout(header);
    // The query box is tied to editor_, through which insert puts text picked in the explorer into
    // the query. The variables box gets no controller, as nothing is inserted there from outside.
    queryBox_ = new CodeBox(editor_, QStringLiteral("query {\n  me { id name }\n}"));
    connect(queryBox_, &CodeBox::textEdited, &client_, &GraphQLClient::setQuery);
    queryColumn->addWidget(queryBox_, 1);
    QWidget* queryPart = host(split, queryColumn);
    queryPart->setMinimumHeight(180);

    auto* variablesColumn = new QVBoxLayout;
    variablesColumn->setContentsMargins(10, 10, 10, 10);
    variablesColumn->setSpacing(6);
    variablesColumn->addWidget(new SectionLabel(BL::t("Variables (JSON)", "Переменные (JSON)")));
    variablesBox_ = new CodeBox(nullptr, QStringLiteral("{ \"id\": 1 }"));
    connect(variablesBox_, &CodeBox::textEdited, &client_, &GraphQLClient::setVariables);
    variablesColumn->addWidget(variablesBox_, 1);
    QWidget* variablesPart = host(split, variablesColumn);
    variablesPart->setMinimumHeight(90);

    split->addWidget(queryPart);
    split->addWidget(variablesPart);
    // The query takes the extra height; the variables part keeps its own unless the handle is
    // dragged.
    split->setStretchFactor(0, 1);
    split->setSizes({400, 140});
    return split;
}

QWidget* GraphQLView::buildResponse()
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* pane = host(this, column);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 12, 0);
    header->setSpacing(10);
    header->addWidget(new SectionLabel(BL::t("Response", "Ответ")));
    header->addStretch(1);
    status_ = monoLabel(pane, 11.5, QFont::DemiBold);
    header->addWidget(status_);
    errorsTag_ = new MiniTag(QStringLiteral("errors"), Theme::red(), pane);
    header->addWidget(errorsTag_);
    meta_ = monoLabel(pane, 11);
    header->addWidget(meta_);
    QWidget* headerHost = host(pane, header);
    headerHost->setFixedHeight(38);
    column->addWidget(headerHost);

    responseStack_ = new QStackedWidget(pane);
    auto* spinnerColumn = new QVBoxLayout;
    responseSpinner_ = new Spinner(18);
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(responseSpinner_, 0, Qt::AlignCenter);
    spinnerColumn->addStretch(1);
    // The spinner has to be the first page: refreshResponse selects it by index 0, while the other
    // pages are selected by their widget.
    responseStack_->addWidget(host(responseStack_, spinnerColumn));

    auto* errorColumn = new QVBoxLayout;
    errorColumn->setContentsMargins(16, 16, 16, 16);
    responseError_ = new QLabel;
    responseError_->setFont(Theme::systemFont(12.5));
    responseError_->setWordWrap(true);
    responseError_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    responseError_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    errorColumn->addWidget(responseError_);
    errorColumn->addStretch(1);
    responseErrorHost_ = host(responseStack_, errorColumn);
    responseStack_->addWidget(responseErrorHost_);

    body_ = new BodyView(BL::t("Empty response", "Пустой ответ"), responseStack_);
    responseStack_->addWidget(body_);
    responseEmpty_ = new EmptyState(QStringLiteral("paperplane"), BL::t("Press Send to run the query", "Нажмите «Отправить», чтобы выполнить запрос"),
                                    QStringLiteral("Ctrl+Return"), std::nullopt, responseStack_);
    responseStack_->addWidget(responseEmpty_);
    column->addWidget(responseStack_, 1);
    return pane;
}

void GraphQLView::buildSheet()
{
    auto* sheet = new NameSheet(BL::t("Save query", "Сохранить запрос"), this);
    sheet_ = sheet;
    saveField_ = sheet->field();
    // This follows typing alone. openSaveSheet fills the field with setText, which does not emit
    // textEdited, and therefore sets state_.saveName itself.
    connect(saveField_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.saveName = text; });
    connect(sheet, &NameSheet::saveRequested, this, &GraphQLView::saveFromSheet);
    // Escape rejects the sheet: its cancel.
    connect(sheet_, &QDialog::finished, this, [this] { state_.showSave = false; });
}

// Own state and actions.

void GraphQLView::setLeftTab(int tab)
{
    state_.leftTab = tab;
    // Needed when the change comes from code and not from a click on the tabs, as when
    // saveFromSheet moves to the saved queries.
    tabs_->setSelection(tab);
    // A number other than 1 or 2 falls back to the schema page, so tab 7 would show page 0 and not
    // leave the stack without a page.
    leftStack_->setCurrentIndex(tab == 1 || tab == 2 ? tab : 0);
}

void GraphQLView::setShowHeaders(bool on)
{
    state_.showHeaders = on;
    if (!on) {
        popover_->hide();
        return;
    }
    popover_->showBelow(headersButton_);
}

void GraphQLView::setSearch(const QString& text)
{
    // Stops the echo: if setText below makes the field report a change, the call that comes back
    // finds the text already stored and returns. For this, state_.search has to be set before the
    // field.
    if (text == state_.search)
        return;
    state_.search = text;
    if (searchField_->text() != text)
        searchField_->setText(text);
    model_->setSearch(text);
}

void GraphQLView::sendOrCancel()
{
    // One button and one key serve both actions; what they do depends on whether a request is
    // running at the moment of the press.
    if (client_.sending())
        client_.cancel();
    else
        client_.send(api_.environmentVariables());
}

void GraphQLView::loadSchema() { client_.loadSchema(api_.environmentVariables()); }

void GraphQLView::openSaveSheet()
{
    state_.saveName = GQLPageRules::suggestedSaveName(client_.operationName(), client_.query());
    saveField_->setText(state_.saveName);
    state_.showSave = true;
    // open shows the sheet as a modal dialog and returns at once, unlike exec, so the focus can be
    // set on the next line while the sheet is already up.
    sheet_->open();
    saveField_->setFocus();
}

void GraphQLView::saveFromSheet()
{
    // The name comes from state_, which holds the suggestion or what was typed over it. The query
    // is stored before the sheet closes, and then the saved tab comes up to show it.
    client_.saveCurrent(GQLPageRules::saveName(state_.saveName));
    sheet_->accept();
    setLeftTab(1);
}

void GraphQLView::insert(const QString& text) { editor_->insert(text); }

// Following the model.

void GraphQLView::refreshEditors()
{
    // Typing goes to the client, whose signal leads back here with the same text. Setting it again
    // would move the cursor to the end and drop the undo history, so a field is written only when
    // it differs.
    if (endpoint_->text() != client_.endpoint())
        endpoint_->setText(client_.endpoint());
    if (queryBox_->text() != client_.query())
        queryBox_->setText(client_.query());
    if (variablesBox_->text() != client_.variables())
        variablesBox_->setText(client_.variables());
    if (operationField_->text() != client_.operationName())
        operationField_->setText(client_.operationName());
}

void GraphQLView::refreshButtons()
{
    const bool noEndpoint = client_.endpoint().isEmpty();
    loadButton_->setEnabled(!noEndpoint && !client_.loadingSchema());
    loadSpinner_->setVisible(client_.loadingSchema());
    // During loading the label goes away and the spinner takes its place; both come back from the
    // same flag, so they cannot get out of step.
    loadButton_->setText(client_.loadingSchema() ? QString() : BL::t("Load schema", "Загрузить схему"));
    loadButton_->setIcon(client_.loadingSchema() ? QString() : QStringLiteral("arrow.down.doc"));
    if (client_.sending()) {
        sendButton_->setText(BL::t("Cancel", "Отмена"));
        sendButton_->setIcon(QStringLiteral("stop.fill"));
    } else {
        sendButton_->setText(BL::t("Send", "Отправить"));
        sendButton_->setIcon(QStringLiteral("paperplane.fill"));
    }
    // A query of blanks and line breaks alone trims to nothing and counts as empty, so it cannot
    // be sent.
    sendButton_->setEnabled(!noEndpoint && !client_.query().trimmed().isEmpty());
}

void GraphQLView::refreshHeaders()
{
    const int n = GQLPageRules::headersCount(client_.headers());
    // No count is shown for zero: 0 gives the plain word, 3 gives "Headers · 3".
    headersButton_->setText(n == 0 ? BL::t("Headers", "Заголовки")
                                   : BL::t(L10nText::of("Headers · {1}", n), L10nText::of("Заголовки · {1}", n)));
}

void GraphQLView::refreshEnvironment()
{
    const ApiEnvironment* env = api_.environment();
    // The pointer is null when no environment is active; the tag is then hidden and its old name
    // left as it is.
    envTag_->setVisible(env != nullptr);
    if (env)
        envName_->setText(env->name);
}

void GraphQLView::refreshSchema()
{
    // The order of the tests sets what wins. A schema already held stays on screen during a reload
    // and after a failed one, and the spinner and the message appear only when there is no schema
    // to show.
    if (client_.schema()) {
        schemaStack_->setCurrentWidget(schemaBrowser_);
        return;
    }
    if (client_.loadingSchema()) {
        schemaStack_->setCurrentWidget(schemaEmpty_);
        return;
    }
    const bool failed = !client_.schemaError().isEmpty();
    schemaMessage_->setText(failed ? client_.schemaError()
                                   : BL::t("Enter the endpoint and press Load schema to browse queries, mutations and types.",
                                           "Введите адрес и нажмите «Загрузить схему», чтобы смотреть запросы, мутации и типы."));
    // The role is set on both paths, so the red of an earlier failure does not stay on the plain
    // hint.
    schemaMessage_->setColorRole(failed ? ThemedLabel::ColorRole([] { return Theme::red(); }) : ThemedLabel::secondary());
    schemaStack_->setCurrentWidget(schemaEmptyNote_);
}

void GraphQLView::refreshSaved()
{
    // The list is rebuilt from scratch, which keeps row numbers equal to positions in saved(). The
    // click and menu handlers depend on that.
    savedList_->clear();
    for (const GQLSavedQuery& query : client_.saved()) {
        auto* item = new QListWidgetItem(savedList_);
        QWidget* row = savedRow(query, savedList_);
        // An item does not take its size from the widget set on it, so the height is copied over.
        // The width of 100 is nominal.
        item->setSizeHint(QSize(100, row->sizeHint().height()));
        item->setToolTip(query.name);
        savedList_->setItemWidget(item, row);
    }
    savedStack_->setCurrentIndex(client_.saved().empty() ? 0 : 1);
}

void GraphQLView::refreshHistory()
{
    historyList_->clear();
    for (const GQLHistoryEntry& entry : client_.history()) {
        auto* item = new QListWidgetItem(historyList_);
        // The row is built anew for each entry, which also fixes its status colour at this moment.
        QWidget* row = historyRow(entry, historyList_);
        item->setSizeHint(QSize(100, row->sizeHint().height()));
        historyList_->setItemWidget(item, row);
    }
    historyStack_->setCurrentIndex(client_.history().empty() ? 0 : 1);
}

void GraphQLView::refreshResponse()
{
    const std::optional<GQLResponse>& response = client_.response();
    // An answer counts as complete when it carries no error text of its own. Errors reported
    // inside the GraphQL body do not make it a failure: the body is still shown, with the errors
    // tag beside the status.
    const bool summary = response && response->error.isEmpty();
    status_->setVisible(summary);
    meta_->setVisible(summary);
    // summary comes first so that an absent response is not dereferenced.
    errorsTag_->setVisible(summary && response->hasGraphQLErrors());
    if (summary) {
        status_->setText(QString::number(response->status));
        colour(status_, Theme::status(response->status, response->status == 0));
        meta_->setText(GQLPageRules::milliseconds(response->ms) + QStringLiteral(" ms · ") + ByteSize::format(response->size));
        colour(meta_, Theme::secondaryText());
    }
    // Sending outranks a response the client may still hold, so the spinner covers the previous
    // answer until the request ends.
    if (client_.sending()) {
        responseStack_->setCurrentIndex(0);
    } else if (response && !response->error.isEmpty()) {
        responseError_->setText(response->error);
        colour(responseError_, Theme::red());
        responseStack_->setCurrentWidget(responseErrorHost_);
    } else if (response) {
        // A new answer starts the viewer afresh: tree view, no find text.
        if (shownResponse_ != responseCount_) {
            // If the third answer arrives while 2 is stored, the counts differ, the viewer is
            // loaded and 3 is stored. A later theme change finds 3 on both sides and leaves the
            // viewer's mode and find text alone.
            shownResponse_ = responseCount_;
            body_->reset(response->body);
        }
        responseStack_->setCurrentWidget(body_);
    } else {
        responseStack_->setCurrentWidget(responseEmpty_);
    }
}

void GraphQLView::refreshNotice()
{
    notice_->setNotices(client_.notices());
}

void GraphQLView::refreshLook()
{
    // A pixmap is painted in one colour, so the icon has to be drawn again when the accent
    // changes.
    if (auto* icon = findChild<QLabel*>(QStringLiteral("schemaIcon"))) {
        QColor accent = Theme::accent();
        accent.setAlphaF(0.8f);
        icon->setPixmap(
            Symbols::pixmap(QStringLiteral("point.3.filled.connected.trianglepath.dotted"), 30, accent, devicePixelRatioF()));
    }
    // These three bring back the fixed colours: the status, meta and error labels, the schema
    // message, and the status column of the history, whose rows are rebuilt for it. The response
    // is not loaded again, as its count has not moved.
    refreshResponse();
    refreshSchema();
    refreshHistory();
}

QLabel* GraphQLView::schemaMessage() const { return schemaMessage_; }

// This and the two methods after it give the page now on top of their stack, so a caller can
// compare it with a known widget without knowing page numbers.
QWidget* GraphQLView::schemaShown() const { return schemaStack_->currentWidget(); }

QWidget* GraphQLView::leftShown() const { return leftStack_->currentWidget(); }

QWidget* GraphQLView::responseShown() const { return responseStack_->currentWidget(); }

} // namespace mirelto
