/*
 * Shows the state of one request: a sending note, a hint to send, or its response with a summary
 * over an error or four tabs. follow() is the way in: it runs at construction and on the client's
 * two signals, picks the pane, and calls showResponse() when the stored response differs from the
 * copy in shown_. Headers, checks and timing are built when their tab is opened. Bodies above a
 * size limit are prepared on the thread pool, and generation_ keeps an outdated result from being
 * shown. Widgets are touched on the GUI thread only.
 */
#include "api/views/ApiResponseView.h"

#include "api/ApiClient.h"
#include "api/views/ApiResponseParts.h"
#include "api/views/ApiTextWell.h"
#include "localisation/L10n.h"
#include "network/views/BodyView.h"
#include "ui/BidiText.h"
#include "ui/Pretty.h"
#include "ui/Theme.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/Pill.h"
#include "ui/views/SectionLabel.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemeFollow.h"
#include "ui/views/ThemedLabel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

namespace mirelto {

using ApiResponseRules::Pane;

namespace {

// A symbol drawn at a point size in a colour.
class SymbolView : public QWidget {
public:
    // The colour comes as a function and is asked for at every paint, so a repaint after a theme
    // change uses the new one.
    SymbolView(const QString& symbol, double points, std::function<QColor()> tint, QWidget* parent)
        : QWidget(parent), symbol_(symbol), points_(points), tint_(std::move(tint))
    {
        const int px = GlassPaint::symbolPixels(points);
        setFixedSize(px, px);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        GlassPaint::symbol(p, QRectF(rect()), symbol_, points_, tint_());
    }

private:
    QString symbol_;
    double points_;
    std::function<QColor()> tint_;
};

// The checks' outcome in the summary; a click opens the Checks tab.
class ChecksButton : public QAbstractButton {
public:
    ChecksButton(const QString& text, const QString& symbol, QColor color, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol), color_(color)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // A click does not take the keyboard focus from the field being edited.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override
    {
        // Icon, a gap of 4 and the text: the same sum paintEvent() uses to place the text, so both
        // must change together.
        const QFontMetricsF fm(Theme::systemFont(11));
        return QSize(int(std::ceil(GlassPaint::symbolPixels(11) + 4 + fm.horizontalAdvance(text()))),
                     int(std::ceil(fm.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int icon = GlassPaint::symbolPixels(11);
        GlassPaint::symbol(p, QRectF(0, (height() - icon) / 2.0, icon, icon), symbol_, 11, color_);
        p.setFont(Theme::systemFont(11));
        p.setPen(color_);
        p.drawText(QRectF(icon + 4, 0, width() - icon - 4, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   BidiText::shown(text(), p.layoutDirection()));
    }

private:
    QString symbol_;
    QColor color_;
};

QLabel* label(const QString& text, std::function<QFont()> font, ThemedLabel::ColorRole color, QWidget* parent)
{
    auto* l = new ThemedLabel(text, std::move(color), std::move(font), parent);
    // Error messages and URLs go through here; as plain text, any markup in them is shown
    // literally.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A centred column filling the pane: a symbol over a text.
QWidget* notePane(QWidget* top, const QString& text, int spacing, QWidget* parent, QLabel** textOut = nullptr)
{
    auto* pane = new QWidget(parent);
    auto* column = new QVBoxLayout(pane);
    column->setSpacing(spacing);
    column->addStretch(1);
    // The symbol may be made without a parent; from here on the pane owns it.
    top->setParent(pane);
    column->addWidget(top, 0, Qt::AlignHCenter);
    QLabel* l = label(text, [] { return Theme::systemFont(12.5); }, ThemedLabel::secondary(), pane);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    column->addWidget(l);
    column->addStretch(1);
    if (textOut)
        *textOut = l;
    return pane;
}

QScrollArea* scroller(QWidget* parent)
{
    auto* s = new QScrollArea(parent);
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    ThemeFollow::styleSheet(s, [] {
        return QStringLiteral("QScrollArea { background: transparent; }") + GlassPaint::thinScrollBarStyle();
    });
    s->viewport()->setAutoFillBackground(false);
    return s;
}

// Puts a page into a scroll area over the pane's own background (the area
// would fill it with the window colour).
void place(QScrollArea* area, QWidget* page)
{
    // The order matters: QScrollArea::setWidget() turns the page's background fill on, so it is
    // turned off afterwards. setWidget() also deletes the page that was there before, which is how
    // the lists of an earlier response go away.
    area->setWidget(page);
    page->setAutoFillBackground(false);
}

// Empties a layout and deletes its widgets at once. Items taken out belong to the caller, so they
// are deleted too; for a stretch, widget() is null and only the item goes. Pointers kept to the
// deleted widgets must be reset by the caller.
void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Whether two responses are the same one (the store hands out equal copies).
bool same(const ApiResponse& a, const ApiResponse& b)
{
    // Bodies are compared by buffer address and size, not by content, so the test stays cheap for
    // large ones. Copies sharing one buffer count as equal; the same bytes in another buffer count
    // as different and merely cause a rebuild. The copy in shown_ holds on to its buffer, so that
    // address is not reused for other data in the meantime.
    return a.date == b.date && a.status == b.status && a.ms == b.ms && a.error == b.error
        && a.data.constData() == b.data.constData() && a.data.size() == b.data.size() && a.checks == b.checks
        && a.captured == b.captured && a.headers == b.headers && a.timing == b.timing && a.url == b.url;
}

} // namespace

ApiResponseView::ApiResponseView(ApiClient& client, const QString& requestId, QWidget* parent)
    : QWidget(parent), client_(client), requestId_(requestId)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new GlassDivider(this));
    // The stacks are nested: panes_ picks sending, hint or response; detail_ picks error or tabs;
    // tabPages_ picks the tab; bodyPages_ picks text, image or binary.
    panes_ = new QStackedWidget(this);
    column->addWidget(panes_, 1);

    auto* spinner = new Spinner(18);
    sendingPane_ = notePane(spinner, L10n::tr("Sending…", "Отправка…"), 10, panes_);
    nonePane_ = notePane(new SymbolView(QStringLiteral("paperplane"), 26, [] { return Theme::secondaryText(); }, nullptr),
                         L10n::tr("Press Send or Ctrl+Return to see the response",
                                  "Нажмите «Отправить» или Ctrl+Return, чтобы увидеть ответ"),
                         8, panes_);

    responsePane_ = new QWidget(panes_);
    auto* response = new QVBoxLayout(responsePane_);
    response->setContentsMargins(0, 0, 0, 0);
    response->setSpacing(0);
    summary_ = new QWidget(responsePane_);
    auto* summaryRow = new QHBoxLayout(summary_);
    summaryRow->setContentsMargins(14, 8, 14, 8);
    summaryRow->setSpacing(10);
    response->addWidget(summary_);
    detail_ = new QStackedWidget(responsePane_);
    response->addWidget(detail_, 1);

    // The error view: no tabs.
    errorPane_ = new QWidget(detail_);
    auto* error = new QVBoxLayout(errorPane_);
    error->setContentsMargins(20, 20, 20, 20);
    error->setSpacing(8);
    error->addStretch(1);
    error->addWidget(new SymbolView(QStringLiteral("bolt.horizontal.circle"), 26, [] { return Theme::red(); }, errorPane_),
                     0, Qt::AlignHCenter);
    errorText_ = label(QString(), [] { return Theme::systemFont(12.5); }, ThemedLabel::primary(), errorPane_);
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error->addWidget(errorText_);
    errorURL_ = label(QString(), [] { return Theme::monoFont(10.5); }, ThemedLabel::secondary(), errorPane_);
    errorURL_->setAlignment(Qt::AlignCenter);
    errorURL_->setWordWrap(true);
    errorURL_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error->addWidget(errorURL_);
    error->addStretch(1);
    detail_->addWidget(errorPane_);

    tabbedPane_ = new QWidget(detail_);
    auto* tabbed = new QVBoxLayout(tabbedPane_);
    tabbed->setContentsMargins(0, 0, 0, 0);
    tabbed->setSpacing(0);
    tabStrip_ = new QWidget(tabbedPane_);
    auto* strip = new QHBoxLayout(tabStrip_);
    strip->setContentsMargins(14, 0, 14, 0);
    tabbed->addWidget(tabStrip_);
    tabPages_ = new QStackedWidget(tabbedPane_);
    tabbed->addWidget(tabPages_, 1);
    detail_->addWidget(tabbedPane_);

    bodyPages_ = new QStackedWidget(tabPages_);
    bodyView_ = new BodyView(L10n::tr("Empty body", "Пустое тело"), bodyPages_);
    imageScroll_ = scroller(bodyPages_);
    image_ = new QLabel;
    image_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image_->setContentsMargins(14, 14, 14, 14);
    place(imageScroll_, image_);
    binaryPane_ = new QWidget(bodyPages_);
    auto* binary = new QVBoxLayout(binaryPane_);
    binary->setSpacing(8);
    binary->addStretch(1);
    binary->addWidget(new SymbolView(QStringLiteral("doc.zipper"), 26, [] { return Theme::secondaryText(); }, binaryPane_),
                      0, Qt::AlignHCenter);
    binaryText_ = label(QString(), [] { return Theme::systemFont(12.5); }, ThemedLabel::secondary(), binaryPane_);
    binaryText_->setAlignment(Qt::AlignCenter);
    binary->addWidget(binaryText_);
    auto* saveFile = new StyledButton(L10n::tr("Save to file…", "Сохранить в файл…"), QString(), GlassButtonStyle{30},
                                      binaryPane_);
    // The response is looked up by request id at the click, so the button needs no copy of it and
    // can outlive many responses.
    connect(saveFile, &QAbstractButton::clicked, this, [this] { client_.saveResponse(requestId_); });
    binarySave_ = saveFile;
    binary->addWidget(saveFile, 0, Qt::AlignHCenter);
    binary->addStretch(1);
    bodyPages_->addWidget(bodyView_);
    bodyPages_->addWidget(imageScroll_);
    bodyPages_->addWidget(binaryPane_);

    headersScroll_ = scroller(tabPages_);
    checksScroll_ = scroller(tabPages_);
    timingScroll_ = scroller(tabPages_);
    // The order gives the tab numbers: 0 body, 1 headers, 2 checks, 3 timing. setTab(), fillTab()
    // and the checks button rely on them.
    tabPages_->addWidget(bodyPages_);
    tabPages_->addWidget(headersScroll_);
    tabPages_->addWidget(checksScroll_);
    tabPages_->addWidget(timingScroll_);

    panes_->addWidget(sendingPane_);
    panes_->addWidget(nonePane_);
    panes_->addWidget(responsePane_);

    // Only these two change what the pane shows; edits of the request do not.
    connect(&client_, &ApiClient::sendingChanged, this, &ApiResponseView::follow);
    connect(&client_, &ApiClient::responsesChanged, this, &ApiResponseView::follow);
    // The signals only report later changes, so the present state is read once here. This has to
    // come last, as it uses the panes built above.
    follow();
}

ApiResponseView::~ApiResponseView() = default;

void ApiResponseView::follow()
{
    const Pane next = ApiResponseRules::pane(client_, requestId_);
    // Sending leaves shown_ and the response's widgets as they are. If the send ends with the old
    // response still stored, it reappears without being rebuilt, on the same tab.
    if (next == Pane::sending) {
        pane_ = next;
        panes_->setCurrentWidget(sendingPane_);
        return;
    }
    const ApiResponse* r = client_.response(requestId_);
    if (!r) {
        pane_ = Pane::none;
        shown_.reset();
        // Makes a body still being prepared for the removed response arrive too late to be shown.
        ++generation_;
        panes_->setCurrentWidget(nonePane_);
        return;
    }
    // Signals can arrive without a change to this request's response. Skipping the rebuild then
    // keeps the scroll position, selection and opened pages.
    if (!shown_ || !same(*shown_, *r))
        showResponse(*r);
    pane_ = next;
    panes_->setCurrentWidget(responsePane_);
}

// Rebuilds everything for a new response. shown_ is set first because fillTab() and showBody()
// read it. A response with an error has no body to prepare, so it only raises generation_, which
// stops a body from the previous response, and ends without bodyReady().
void ApiResponseView::showResponse(const ApiResponse& response)
{
    ++remakes_;
    shown_ = response;
    makeSummary(response);
    if (response.error) {
        ++generation_;
        bodyPrepared_ = false;
        errorText_->setText(*response.error);
        errorURL_->setText(response.url);
        detail_->setCurrentWidget(errorPane_);
        return;
    }
    makeTabs(response);
    detail_->setCurrentWidget(tabbedPane_);
    prepareBody(response);
}

void ApiResponseView::makeSummary(const ApiResponse& r)
{
    auto* row = static_cast<QHBoxLayout*>(summary_->layout());
    // Deletes the old summary widgets, so the pointers to them are cleared next. The checks
    // button, captured text and save button are not made for every response, and their pointers
    // stay null then.
    clear(row);
    pill_ = nullptr;
    checksButton_ = nullptr;
    captured_ = nullptr;
    save_ = nullptr;
    row->addWidget(new SectionLabel(L10n::tr("Response", "Ответ"), summary_));
    // A failed request is marked ERR in place of a status, and further down it gets no save
    // button.
    pill_ = r.error ? new Pill(QStringLiteral("ERR"), Theme::red(), std::nullopt, summary_)
                    : new Pill(r.statusText(), Theme::status(r.status, false), std::nullopt, summary_);
    row->addWidget(pill_);
    duration_ = label(ApiResponseRules::duration(r.ms), [] { return Theme::monoFont(11); }, ThemedLabel::secondary(),
                      summary_);
    row->addWidget(duration_);
    size_ = label(Pretty::bytes(r.data.size()), [] { return Theme::monoFont(11); }, ThemedLabel::secondary(), summary_);
    row->addWidget(size_);
    if (const std::optional<QString> checks = ApiResponseRules::checksLabel(r)) {
        const bool failed = ApiResponseRules::anyCheckFailed(r);
        checksButton_ = new ChecksButton(*checks, failed ? QStringLiteral("xmark.octagon.fill")
                                                         : QStringLiteral("checkmark.circle.fill"),
                                         failed ? Theme::red() : Theme::green(), summary_);
        // On a failed request the error pane stays in front, but the choice is remembered and the
        // next response opens on Checks.
        connect(checksButton_, &QAbstractButton::clicked, this, [this] { setTab(2); });
        row->addWidget(checksButton_);
    }
    if (const std::optional<QString> saved = ApiResponseRules::capturedText(r)) {
        captured_ = label(*saved, [] { return Theme::monoFont(10.5); }, [] { return ApiTextWell::accentInk(); },
                          summary_);
        row->addWidget(captured_);
    }
    row->addStretch(1);
    if (!r.error) {
        auto* save = new StyledButton(QString(), QStringLiteral("square.and.arrow.down"), GlassIconButtonStyle{26},
                                      summary_);
        save->setToolTip(L10n::tr("Save response to file", "Сохранить ответ в файл"));
        connect(save, &QAbstractButton::clicked, this, [this] { client_.saveResponse(requestId_); });
        save_ = save;
        row->addWidget(save);
    }
}

void ApiResponseView::makeTabs(const ApiResponse& r)
{
    clear(tabStrip_->layout());
    // The strip is made anew because its titles are computed from the response. tab_ is carried
    // over, so the user stays on the same tab from one response to the next.
    tabs_ = new GlassTabs(ApiResponseRules::tabTitles(r), std::min(tab_, 3), tabStrip_);
    tabStrip_->layout()->addWidget(tabs_);
    connect(tabs_, &GlassTabs::selectionChanged, this, [this](int index) { setTab(index); });
    // Marks the pages as out of date without deleting them. An old page stays in its scroll area
    // until its tab is opened again and a new page replaces it.
    headersMade_ = checksMade_ = timingMade_ = false;
    fillTab(tab_);
}

// Stores the number as given and limits it only where it is used: 7 selects strip entry 3 and page
// 3, and a negative number also leads to the Timing page. Before the first tabbed response there
// is no strip yet, so only the number and the page are set, and makeTabs() picks them up later.
void ApiResponseView::setTab(int tab)
{
    tab_ = tab;
    if (tabs_)
        tabs_->setSelection(std::min(tab, 3));
    tabPages_->setCurrentIndex(tab >= 0 && tab <= 3 ? tab : 3);
    fillTab(tab);
}

void ApiResponseView::fillTab(int tab)
{
    // Without a response, or with a failed one, there is nothing to build; makeTabs() calls again
    // once there is.
    if (!shown_ || shown_->error)
        return;
    // The test for Timing below uses the same limits as this line, so the page that is filled is
    // the one in front. Tab 0 needs no step here, as prepareBody() fills it.
    tabPages_->setCurrentIndex(tab >= 0 && tab <= 3 ? tab : 3);
    // The other tabs are made when first opened for a response.
    if (tab == 1 && !headersMade_) {
        headersMade_ = true;
        place(headersScroll_, new ApiHeadersList(shown_->headers));
    } else if (tab == 2 && !checksMade_) {
        checksMade_ = true;
        place(checksScroll_, new ApiChecksList(shown_->checks));
    } else if ((tab < 0 || tab > 2) && !timingMade_) {
        timingMade_ = true;
        timing_ = new ApiTimingChart(*shown_);
        place(timingScroll_, timing_);
    }
}

// Small bodies are prepared and shown before this returns; larger ones go to a pool thread so that
// the window does not freeze. generation_ is raised in both cases, since a small body must also
// override a large one still in work. If a job starts as generation 5 and another response makes
// it 6, the job's result is dropped on arrival.
void ApiResponseView::prepareBody(const ApiResponse& response)
{
    bodyPrepared_ = false;
    const quint64 generation = ++generation_;
    if (response.data.size() <= ApiResponseRules::inlineBytes) {
        showBody(ApiResponseRules::prepare(response));
        return;
    }
    QPointer<ApiResponseView> self(this);
    // The lambda holds its own copy of the response, because the client may replace the stored one
    // while the thread runs.
    QThreadPool::globalInstance()->start([self, generation, response] {
        // The result is shared, so handing it to the GUI thread does not copy a large text or
        // image.
        auto body = std::make_shared<ApiResponseRules::Body>(ApiResponseRules::prepare(response));
        // Queued on the application object, which lives on the GUI thread, and not on the view,
        // which may be gone by then. The view is checked and used only inside the queued call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, body] {
                // A view that went, or a response that was replaced, drops it.
                if (!self || generation != self->generation_)
                    return;
                self->showBody(*body);
            },
            Qt::QueuedConnection);
    });
}

// Runs on the GUI thread, which QPixmap needs; that is why the prepared body carries a QImage. The
// flag is set and bodyReady() emitted last, when the right page is already in front.
void ApiResponseView::showBody(const ApiResponseRules::Body& body)
{
    switch (body.kind) {
    case ApiResponseRules::Body::Kind::image: {
        const QPixmap pm = QPixmap::fromImage(body.image);
        // Images are only made smaller: one of 1800 by 1200 is shown as 900 by 600, one 400 wide
        // keeps its size.
        const int w = std::min(pm.width(), 900);
        image_->setPixmap(w < pm.width() ? pm.scaledToWidth(w, Qt::SmoothTransformation) : pm);
        bodyPages_->setCurrentWidget(imageScroll_);
        break;
    }
    case ApiResponseRules::Body::Kind::binary:
        binaryText_->setText(ApiResponseRules::binaryText(shown_ ? shown_->mime() : QString()));
        bodyPages_->setCurrentWidget(binaryPane_);
        break;
    case ApiResponseRules::Body::Kind::text:
        // Each response starts the viewer afresh.
        bodyView_->reset(body.text, body.utf8);
        bodyPages_->setCurrentWidget(bodyView_);
        break;
    }
    bodyPrepared_ = true;
    Q_EMIT bodyReady();
}

// Null until the Headers tab is first opened for a response. After a new response it is still the
// previous page until that tab is filled again.
QWidget* ApiResponseView::headersPage() const
{
    return headersScroll_->widget();
}

QWidget* ApiResponseView::checksPage() const
{
    return checksScroll_->widget();
}

QWidget* ApiResponseView::currentTabPage() const
{
    return tabPages_->currentWidget();
}

// One of the text, image and binary pages. While a large body is being prepared this is still the
// page of the body before it.
QWidget* ApiResponseView::currentBodyPage() const
{
    return bodyPages_->currentWidget();
}

} // namespace mirelto
