/*
 * Shows one network request in full: a summary with actions, four measured values, and tabs for
 * the response body, the request body and the headers. The constructor builds the widgets once;
 * setEntry then copies a request into entry_, hands the bodies to their views and calls refresh(),
 * which writes the remaining fields. Buttons and menu read entry_ when they are used, so they act
 * on the request shown at that moment. tab_ holds the chosen page, and setTab also goes through
 * refresh().
 */
#include "network/views/NetInspector.h"

#include "localisation/L10n.h"
#include "network/NetFilter.h"
#include "network/views/BodyView.h"
#include "network/views/HeaderList.h"
#include "network/views/MetricTile.h"
#include "network/views/NetRowDelegate.h"
#include "network/views/RuleBadge.h"
#include "panels/PanelClipboard.h"
#include "ui/LineText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassIconMenu.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/InsetBox.h"
#include "ui/views/Pill.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemeFollow.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// The "GraphQL" chip of the request rows.
class OperationChip : public QWidget {
public:
    explicit OperationChip(QWidget* parent) : QWidget(parent)
    {
        // toSize rounds to the nearest pixel and may round down, so one pixel is added: a chip
        // 48.4 wide gets a widget of 49 rather than 48 and is not clipped.
        setFixedSize(NetRowDelegate::chipSize(text()).toSize() + QSize(1, 1));
    }
    static QString text() { return QStringLiteral("GraphQL"); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Painted at the exact fractional size by the delegate of the rows, so both chips look
        // alike.
        NetRowDelegate::paintChip(p, QRectF(QPointF(), NetRowDelegate::chipSize(text())), text());
    }
};

// Bodies are compared by their data first: the same text is shared, and a
// body of megabytes is not read to learn that.
bool sameText(const QString& a, const QString& b)
{
    // Two strings that share a buffer have equal data pointers, which settles the answer without
    // reading a character. Only texts of the same length in different buffers are compared in
    // full.
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// Decides whether setEntry may skip its work. A field that the inspector shows or its actions use
// has to be compared here, or a change in that field alone would leave the old request in place.
bool sameRequest(const NetEntry& a, const NetEntry& b)
{
    return a.id == b.id && a.device == b.device && a.method == b.method && a.url == b.url &&
           a.requestHeaders == b.requestHeaders && sameText(a.requestBody, b.requestBody) && a.status == b.status &&
           a.responseHeaders == b.responseHeaders && sameText(a.responseBody, b.responseBody) &&
           a.durationMs == b.durationMs && a.size == b.size && a.error == b.error && a.done == b.done &&
           a.rule == b.rule && a.operation == b.operation;
}

// An empty body means something different before and after the request is done, so the text is set
// again with each new state of the entry.
QString waitingText(const NetEntry& entry)
{
    return entry.done ? L10n::tr("Empty response body", "Пустое тело ответа")
                      : L10n::tr("Waiting for response", "Ожидание ответа");
}

} // namespace

NetInspector::NetInspector(AppStore& store, RequestMenu::Drafts drafts, QWidget* parent)
    : QWidget(parent), store_(store), drafts_(std::move(drafts))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    header->setSpacing(10);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    method_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::monoFont(12, QFont::DemiBold); }, this);
    title->addWidget(method_);
    status_ = new Pill(QString(), Theme::secondaryText(), std::nullopt, this);
    title->addWidget(status_);
    measurement_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, this);
    title->addWidget(measurement_);
    rule_ = new RuleBadge(QString(), this);
    title->addWidget(rule_);
    title->addStretch(1);
    menu_ = new QMenu(this);
    // Filled on each opening from entry_, so the menu needs no update when the request changes.
    connect(menu_, &QMenu::aboutToShow, this, [this] { RequestMenu::fill(menu_, store_, entry_, drafts_); });
    menuButton_ = new GlassIconMenu(Symbols::name("ellipsis"), 26, 8, std::nullopt, menu_, this);
    title->addWidget(menuButton_);
    header->addLayout(title);

    url_ = new QPlainTextEdit(this);
    // A URL reads from left to right even when the interface runs the other way.
    url_->setLayoutDirection(Qt::LeftToRight);
    url_->setReadOnly(true);
    url_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    url_->setFrameShape(QFrame::NoFrame);
    url_->setFont(Theme::monoFont(12.5));
    // URLs have few spaces to break at, and with both scroll bars off a line that did not wrap
    // would run out of view.
    url_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    url_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    url_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without the document's own margin the URL starts level with the labels around it, and
    // refresh() can work out the height from the lines alone.
    url_->document()->setDocumentMargin(0);
    url_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QPalette up = url_->palette();
    up.setColor(QPalette::Text, Theme::text());
    url_->setPalette(up);
    header->addWidget(url_);

    operationRow_ = new QWidget(this);
    auto* operation = new QHBoxLayout(operationRow_);
    operation->setContentsMargins(0, 0, 0, 0);
    operation->setSpacing(6);
    operation->addWidget(new OperationChip(operationRow_));
    operation_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::monoFont(12); }, operationRow_);
    operation->addWidget(operation_, 1);
    header->addWidget(operationRow_);

    error_ = new ThemedLabel(QString(), [] { return Theme::red(); }, [] { return Theme::monoFont(11); }, this);
    error_->setWordWrap(true);
    // Keeps QLabel from reading an error text that looks like HTML as rich text.
    error_->setTextFormat(Qt::PlainText);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(error_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    repeat_ = new StyledButton(L10n::tr("Repeat", "Повторить"), Symbols::name("arrow.clockwise"), GlassButtonStyle{28}, this);
    connect(repeat_, &QAbstractButton::clicked, this, [this] { RequestActions::repeat(store_, entry_); });
    edit_ = new StyledButton(L10n::tr("Edit", "Изменить"), Symbols::name("pencil"), GlassButtonStyle{28}, this);
    connect(edit_, &QAbstractButton::clicked, this, [this] { RequestMenu::editAndRepeat(entry_, drafts_); });
    mock_ = new StyledButton(L10n::tr("Mock", "Подменить"), Symbols::name("flask"), GlassButtonStyle{28}, this);
    connect(mock_, &QAbstractButton::clicked, this, [this] { RequestMenu::mock(entry_, drafts_); });
    curl_ = new StyledButton(QStringLiteral("cURL"), Symbols::name("terminal"), GlassButtonStyle{28}, this);
    connect(curl_, &QAbstractButton::clicked, this, &NetInspector::copyCurl);
    share_ = new StyledButton(QString(), Symbols::name("square.and.arrow.up"), GlassButtonStyle{28}, this);
    // The button has only an icon, so the tooltip says what it does.
    share_->setToolTip(L10n::tr("Share as image", "Поделиться картинкой"));
    connect(share_, &QAbstractButton::clicked, this, [this] { RequestMenu::share(entry_, drafts_); });
    for (StyledButton* b : {repeat_, edit_, mock_, curl_, share_})
        actions->addWidget(b);
    actions->addStretch(1);
    header->addLayout(actions);
    column->addLayout(header);
    column->addWidget(new GlassDivider(this));

    auto* metrics = new QHBoxLayout;
    metrics->setContentsMargins(12, 12, 12, 12);
    metrics->setSpacing(8);
    // The order is fixed: refresh() writes total, size, encoding and type to the tiles by index.
    const QString labels[] = {L10n::tr("Total", "Всего"), L10n::tr("Size", "Размер"), L10n::tr("Encoding", "Сжатие"),
                              L10n::tr("Type", "Тип")};
    for (int i = 0; i < 4; ++i) {
        tiles_[size_t(i)] = new MetricTile(QStringLiteral("\u2014"), labels[i], this);
        metrics->addWidget(tiles_[size_t(i)], 1);
    }
    column->addLayout(metrics);
    column->addWidget(new GlassDivider(this));

    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(14, 10, 14, 0);
    // The positions are the values of tab_: 0 is the response, 1 the request and 2 the headers.
    // refresh() maps them to pages, so a new or moved tab has to change there too.
    tabs_ = new GlassTabs({L10n::tr("Response", "Ответ"), L10n::tr("Request", "Запрос"), L10n::tr("Headers", "Заголовки")},
                          0, this);
    connect(tabs_, &GlassTabs::selectionChanged, this, &NetInspector::setTab);
    tabRow->addWidget(tabs_);
    column->addLayout(tabRow);
    column->addWidget(new GlassDivider(this));

    content_ = new QStackedWidget(this);
    response_ = new BodyView(waitingText(entry_), content_);
    request_ = new BodyView(L10n::tr("No request body", "Нет тела запроса"), content_);
    headers_ = new QWidget(content_);
    auto* headersPad = new QVBoxLayout(headers_);
    headersPad->setContentsMargins(12, 12, 12, 12);
    auto* box = new InsetBox(12, headers_);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    // Gives the lists the width of the viewport, so long header values wrap. With the horizontal
    // scroll bar off, wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ThemeFollow::styleSheet(scroll, [] {
        return QStringLiteral("QScrollArea { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
    scroll->viewport()->setAutoFillBackground(false);
    auto* lists = new QWidget(scroll);
    lists->setAutoFillBackground(false);
    auto* listsColumn = new QVBoxLayout(lists);
    listsColumn->setContentsMargins(12, 12, 12, 12);
    listsColumn->setSpacing(12);
    requestHeaders_ = new HeaderList(L10n::tr("Request", "Запрос"), {}, lists);
    responseHeaders_ = new HeaderList(L10n::tr("Response", "Ответ"), {}, lists);
    listsColumn->addWidget(requestHeaders_);
    listsColumn->addWidget(responseHeaders_);
    listsColumn->addStretch(1);
    scroll->setWidget(lists);
    boxLayout->addWidget(scroll);
    headersPad->addWidget(box);
    content_->addWidget(response_);
    content_->addWidget(request_);
    content_->addWidget(headers_);
    column->addWidget(content_, 1);
    // Comes last because it writes to nearly every widget made above. entry_ is still a default
    // one here, and hasEntry_ stays false until setEntry is called.
    refresh();
}

// Takes a new request or a later state of the shown one. When request 7 gains its response, the id
// is unchanged and the body views get setText; moving on to request 8 goes through reset.
void NetInspector::setEntry(const NetEntry& entry)
{
    // Without hasEntry_, a first request equal to the default entry would be taken for one already
    // shown.
    if (hasEntry_ && sameRequest(entry, entry_))
        return;
    // Worked out before entry_ is overwritten, since afterwards the two ids would always match.
    const bool fresh = !hasEntry_ || entry.id != entry_.id;
    entry_ = entry;
    hasEntry_ = true;
    response_->setEmptyText(waitingText(entry_));
    // Each request's bodies are new identities: mode and find start afresh.
    if (fresh) {
        response_->reset(entry_.responseBody);
        request_->reset(entry_.requestBody);
    } else {
        response_->setText(entry_.responseBody);
        request_->setText(entry_.requestBody);
    }
    refresh();
}

void NetInspector::setTab(int tab)
{
    if (tab == tab_)
        return;
    // Set before setSelection, so that a selectionChanged sent back by the tabs ends at the check
    // above instead of running this again.
    tab_ = tab;
    tabs_->setSelection(tab);
    refresh();
}

void NetInspector::copyCurl()
{
    PanelClipboard::copy(entry_.curl());
    // Every press has its own timer; the first one's reset ends the mark.
    copied_ = true;
    curl_->setIcon(Symbols::name("checkmark"));
    // After presses at 0 and 1000 ms the mark goes at 1500, and the second timer at 2500 sets the
    // same icon once more. With `this` as the context, a timer still running is dropped when the
    // inspector is destroyed.
    QTimer::singleShot(1500, this, [this] {
        copied_ = false;
        curl_->setIcon(Symbols::name("terminal"));
    });
}

// Defined here because turning a ThemedLabel pointer into a QLabel pointer needs the full class.
// The same holds for the two getters below.
QLabel* NetInspector::methodLabel() const
{
    return method_;
}

QLabel* NetInspector::measurementLabel() const
{
    return measurement_;
}

QLabel* NetInspector::errorLabel() const
{
    return error_;
}

// The page that refresh() last chose: the response view, the request view or the headers.
QWidget* NetInspector::shownContent() const
{
    return content_->currentWidget();
}

// Writes the whole entry again, even for a mere change of tab. That stays cheap and keeps
// selections, because the header lists, the tiles and the URL field skip values that have not
// changed.
void NetInspector::refresh()
{
    const NetEntry& e = entry_;
    method_->setText(LineText::plain(e.method, 40));
    // The role holds its own copy of the method, so it does not depend on entry_, which the next
    // setEntry replaces.
    method_->setColorRole([m = e.method] { return Theme::method(m); });
    status_->setText(NetStatus::text(e));
    status_->setColor(RequestActions::statusColor(e));
    const QString measured = RequestActions::measurement(e);
    measurement_->setText(measured);
    measurement_->setVisible(!measured.isEmpty());
    // An optional part is hidden when it is not set, and its widget keeps the old text until the
    // next value arrives. The operation and the error below work the same way.
    rule_->setVisible(e.rule.has_value());
    if (e.rule) {
        rule_->setText(RuleBadge::label(*e.rule));
        rule_->setColor(RuleBadge::color(*e.rule));
    }
    const QString url = LineText::plain(e.url, 2000);
    // setPlainText drops the selection and moves the cursor to the start, so a response arriving
    // for the same URL must not set it again.
    if (url_->toPlainText() != url)
        url_->setPlainText(url);
    // At most three lines of it; the rest stays selectable by keyboard.
    const QFontMetrics fm(url_->font());
    // At least 1, so that a viewport without width does not lead to a division by zero.
    const int width = std::max(1, url_->viewport()->width());
    // Integer division plus one: a URL 900 wide in a viewport of 400 gives 900 / 400 = 2, so 3
    // lines, and one of 300 gives a single line. Wrapping at word boundaries can need more lines
    // than this estimate.
    const int lines = std::clamp(int(fm.horizontalAdvance(url) / width) + 1, 1, 3);
    url_->setFixedHeight(lines * fm.lineSpacing() + 4);
    operationRow_->setVisible(e.operation.has_value());
    if (e.operation)
        operation_->setText(LineText::plain(*e.operation, 200));
    error_->setVisible(e.error.has_value());
    if (e.error)
        error_->setText(LineText::plain(*e.error, 2000));
    const RequestActions::Tiles t = RequestActions::tiles(e);
    tiles_[0]->setValue(t.total);
    tiles_[1]->setValue(t.size);
    tiles_[2]->setValue(t.encoding);
    tiles_[3]->setValue(t.type);
    requestHeaders_->setHeaders(e.requestHeaders);
    responseHeaders_->setHeaders(e.responseHeaders);
    // Picks the page by pointer, so the order in which the pages were added to the stack does not
    // matter. A value other than 0 or 1 shows the headers.
    content_->setCurrentWidget(tab_ == 0 ? static_cast<QWidget*>(response_) : tab_ == 1 ? request_ : headers_);
}

} // namespace mirelto
