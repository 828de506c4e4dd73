/*
 * Lays out the editor of one request, with its name, method, URL, preview, tabs and response, and
 * keeps it in step with the client. No request is stored here: a handler fetches a copy by
 * requestId_, changes one field and hands it back, or passes the input to ApiEditorRules. The
 * client's signals then lead to refresh(), refreshPreview() or refreshSending(), which set the
 * widgets from the client's state. The tab editors are made on demand by makeTab() and work on a
 * binding to the same request. The constructor builds all permanent widgets before the first
 * refresh, because the refresh methods use them without null checks.
 */
#include "api/views/ApiRequestEditor.h"

#include "api/ApiBinding.h"
#include "api/ApiClient.h"
#include "api/ApiEditorRules.h"
#include "api/ApiKeptSecrets.h"
#include "api/views/ApiAuthEditor.h"
#include "api/views/ApiBodyEditor.h"
#include "api/views/ApiChecksEditor.h"
#include "api/views/ApiPairsEditor.h"
#include "api/views/ApiResponseView.h"
#include "localisation/L10n.h"
#include "panels/PanelClipboard.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassControl.h"
#include "ui/views/GlassDivider.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/GlassTabs.h"
#include "ui/views/StyledButton.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace mirelto {

namespace {

// The rounded plate of the method menu and the URL field.
class AddressBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        using namespace GlassPaint;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool d = dark();
        const QRectF r(rect());
        fill(p, r, 11, d ? black(0.25) : white(0.55));
        hairline(p, r, 11, d ? white(0.12) : black(0.10));
    }
};

class OutlineBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), GlassPaint::dark() ? GlassPaint::white(0.12) : GlassPaint::black(0.10));
    }
};

// The URL field: a paste hands the whole clipboard text to the paste rule,
// newlines and all, before the field lays anything out, so a long command
// never becomes a line of the field.
class URLField : public QLineEdit {
public:
    // Receives the whole new text after typing or a paste. It may be empty, so it is tested before
    // each call.
    std::function<void(const QString&)> entered;

    explicit URLField(QWidget* parent) : QLineEdit(parent)
    {
        // QLineEdit stops at 32767 characters by default and would silently cut a longer URL.
        setMaxLength(std::numeric_limits<int>::max());
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (entered)
                entered(text);
        });
    }

    // Works out what the field would hold after the paste and passes it to `entered`; it does not
    // insert anything itself. The text comes back through the model when the owner sets it.
    void pasteText()
    {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QString clip = clipboard ? clipboard->text() : QString();
        // An empty clipboard still goes on when text is selected; the selection is then replaced
        // by nothing.
        if (clip.isEmpty() && !hasSelectedText())
            return;
        const QString current = text();
        qsizetype start = cursorPosition();
        qsizetype length = 0;
        if (hasSelectedText()) {
            start = selectionStart();
            length = selectedText().size();
        }
        // With "abcd" in the field, "bc" selected and "XY" on the clipboard, start is 1 and length
        // is 2, which gives "a" + "XY" + "d".
        const QString next = current.left(start) + clip + current.mid(start + length);
        if (entered)
            entered(next);
        // The field holds `next` only if the text was taken as it is; the cursor then goes behind
        // the pasted part, to 1 + 2 = 3 in the example "aXYd". If the paste was turned into
        // something else, the cursor is left where it is.
        if (text() == next)
            setCursorPosition(int(start + clip.size()));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Taken before the base class sees the key, which would otherwise insert the text
        // directly. A read-only field falls through to the normal handling.
        if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
            pasteText();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu* menu = createStandardContextMenu();
        for (QAction* action : menu->actions()) {
            // Qt gives its standard paste action this object name. Its own connection is dropped
            // first, or one click would paste twice, once past the paste rule.
            if (action->objectName() == QLatin1String("edit-paste")) {
                action->disconnect();
                connect(action, &QAction::triggered, this, [this] { pasteText(); });
            }
        }
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
};

// A one-line label whose text is cut to its width, in the middle or at the end.
class CutLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text, Qt::TextElideMode mode)
    {
        full_ = text;
        mode_ = mode;
        cut();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        cut();
    }

private:
    void cut()
    {
        // Past a few thousand characters no width shows more; cutting the
        // rest first keeps a huge URL from being measured whole.
        const QString head = full_.size() > 8192 ? full_.left(4096) + full_.right(4096) : full_;
        // Before the first layout the width can be 0 and the text stays uncut; resizeEvent() cuts
        // it once a real width is known.
        const QString shown = width() > 0 ? fontMetrics().elidedText(head, mode_, width()) : head;
        if (text() != shown)
            setText(shown);
    }
    QString full_;
    Qt::TextElideMode mode_ = Qt::ElideMiddle;
};

// Strips spaces and tabs only, where QString::trimmed() would also take newlines. "\t a b " gives
// "a b", and a text of blanks alone gives an empty string because both ends meet.
QString removeEdgeBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// A newline would make the label several lines high, so the preview shows a space in its place.
// The full text keeps its newlines for the tooltip.
QString onlyLine(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

} // namespace

ApiRequestEditor::ApiRequestEditor(ApiClient& client, const QString& requestId, QWidget* parent)
    : QWidget(parent), client_(client), requestId_(requestId)
{
    // The timer has the editor as its context object, so work still pending when the editor is
    // destroyed is dropped.
    schedule_ = [this](int ms, std::function<void()> work) { QTimer::singleShot(ms, this, std::move(work)); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(makeURLBar());
    column->addWidget(makePreview());

    split_ = new QSplitter(Qt::Vertical, this);
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    QWidget* requestPane = makeRequestPane();
    requestPane->setMinimumHeight(140);
    response_ = new ApiResponseView(client_, requestId_, split_);
    response_->setMinimumHeight(180);
    split_->addWidget(requestPane);
    split_->addWidget(response_);
    // The stretch factors repeat the initial sizes, so a resized window keeps the 260 to 380
    // proportion between request and response.
    split_->setStretchFactor(0, 260);
    split_->setStretchFactor(1, 380);
    split_->setSizes({260, 380});
    column->addWidget(split_, 1);

    // The Send button's shortcut: it sends wherever the focus is in the
    // window (the sidebar, a tab strip, nowhere), not only from the editor.
    for (const char* keys : {"Ctrl+Return", "Ctrl+Enter"}) {
        auto* sendKey = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        sendKey->setContext(Qt::WindowShortcut);
        connect(sendKey, &QShortcut::activated, this, &ApiRequestEditor::sendShortcut);
    }
    // Escape belongs to the editor only while Cancel is shown.
    cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelKey_->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancelKey_, &QShortcut::activated, this, &ApiRequestEditor::cancel);

    connect(&client_, &ApiClient::collectionsChanged, this, &ApiRequestEditor::refresh);
    connect(&client_, &ApiClient::draftChanged, this, &ApiRequestEditor::refresh);
    // Environments affect only the values of variables, so the preview is enough here and the
    // fields are left alone.
    connect(&client_, &ApiClient::environmentsChanged, this, &ApiRequestEditor::refreshPreview);
    connect(&client_, &ApiClient::activeEnvironmentChanged, this, &ApiRequestEditor::refreshPreview);
    connect(&client_, &ApiClient::sendingChanged, this, &ApiRequestEditor::refreshSending);
    connect(&client_, &ApiClient::responsesChanged, this, [this] {
        // checks_ is null until its tab is first opened. makeTab() gives it the current response
        // then, so a response that arrives earlier is not missed.
        if (checks_)
            checks_->setResponse(client_.response(requestId_));
    });
    connect(&Theme::settings(), &AppearanceSettings::changed, this, &ApiRequestEditor::refreshLook);
    // The method text is still empty during refreshLook(); refresh() then fills it and sets its
    // colour. refreshSending() is needed too, because a new QShortcut is enabled and would catch
    // Escape with nothing being sent.
    refreshLook();
    refresh();
    refreshSending();
}

ApiRequestEditor::~ApiRequestEditor() = default;

QWidget* ApiRequestEditor::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 14, 6);
    row->setSpacing(8);

    name_ = new QLineEdit(header);
    name_->setFrame(false);
    name_->setPlaceholderText(L10n::tr("Request name", "Название запроса"));
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // A fresh copy is taken at each edit, so changes made elsewhere to other fields are not
        // overwritten. If the request is gone, the edit is dropped.
        std::optional<ApiRequest> r = client_.request(requestId_);
        if (!r)
            return;
        r->name = text;
        client_.update(*r);
    });
    row->addWidget(name_, 1);

    auto* plate = new GlassControl(10, false, header);
    auto* plateRow = new QHBoxLayout(plate);
    plateRow->setContentsMargins(4, 0, 4, 0);
    saveButton_ = new QToolButton(plate);
    saveButton_->setText(L10n::tr("Save", "Сохранить"));
    saveButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    saveButton_->setPopupMode(QToolButton::InstantPopup);
    saveButton_->setAutoRaise(true);
    saveButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0 6px; background: transparent; }"
                                              "QToolButton::menu-indicator { image: none; width: 0; }"));
    saveMenu_ = new QMenu(saveButton_);
    // The entries are built each time the menu opens, so it follows collections that were added,
    // renamed or removed.
    connect(saveMenu_, &QMenu::aboutToShow, this, &ApiRequestEditor::fillSaveMenu);
    saveButton_->setMenu(saveMenu_);
    plateRow->addWidget(saveButton_);
    plate->setFixedHeight(28);
    // refresh() hides the plate rather than the button, which would leave an empty plate behind.
    saveHost_ = plate;
    row->addWidget(plate);

    curl_ = new StyledButton(QStringLiteral("cURL"), QStringLiteral("doc.on.doc"), GlassButtonStyle {28}, header);
    curl_->setToolTip(L10n::tr("Copy as cURL with variables substituted", "Копировать как cURL с подставленными переменными"));
    connect(curl_, &QAbstractButton::clicked, this, &ApiRequestEditor::copyCurl);
    row->addWidget(curl_);
    return header;
}

QWidget* ApiRequestEditor::makeURLBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 0, 14, 8);
    row->setSpacing(8);

    addressBox_ = new AddressBox(bar);
    auto* address = new QHBoxLayout(addressBox_);
    address->setContentsMargins(0, 0, 0, 0);
    address->setSpacing(0);
    method_ = new QToolButton(addressBox_);
    method_->setPopupMode(QToolButton::InstantPopup);
    method_->setAutoRaise(true);
    method_->setFixedHeight(32);
    auto* methods = new QMenu(method_);
    for (const QString& m : ApiEditorRules::methods()) {
        methods->addAction(m, this, [this, m] {
            std::optional<ApiRequest> r = client_.request(requestId_);
            // Picking the method already set is not an edit, so nothing is sent to the client.
            if (!r || r->method == m)
                return;
            r->method = m;
            client_.update(*r);
        });
    }
    method_->setMenu(methods);
    address->addWidget(method_);
    auto* separator = new OutlineBar(addressBox_);
    separator->setFixedSize(1, 18);
    address->addWidget(separator, 0, Qt::AlignVCenter);
    auto* url = new URLField(addressBox_);
    url->setFrame(false);
    url->setFixedHeight(32);
    url->setTextMargins(10, 0, 10, 0);
    url->setPlaceholderText(L10n::tr("Enter URL or paste a cURL command", "Введите URL или вставьте команду cURL"));
    // The text is not simply stored as the URL: the field also takes a pasted cURL command, so the
    // rule decides what becomes of it.
    url->entered = [this](const QString& text) { ApiEditorRules::enterURL(client_, requestId_, text); };
    connect(url, &QLineEdit::returnPressed, this, &ApiRequestEditor::send);
    url_ = url;
    address->addWidget(url_, 1);
    row->addWidget(addressBox_, 1);

    // A stacked widget takes the size of its largest page, so the URL field does not change width
    // when Send and Cancel swap.
    sendStack_ = new QStackedWidget(bar);
    sendButton_ = new StyledButton(L10n::tr("Send", "Отправить"), QStringLiteral("paperplane.fill"),
                                   AccentGlassButtonStyle {32}, sendStack_);
    sendButton_->setToolTip(QStringLiteral("Ctrl+Return"));
    connect(sendButton_, &QAbstractButton::clicked, this, &ApiRequestEditor::send);
    cancelButton_ =
        new StyledButton(L10n::tr("Cancel", "Отмена"), QStringLiteral("xmark"), GlassButtonStyle {32}, sendStack_);
    connect(cancelButton_, &QAbstractButton::clicked, this, &ApiRequestEditor::cancel);
    sendStack_->addWidget(sendButton_);
    sendStack_->addWidget(cancelButton_);
    sendStack_->setFixedHeight(32);
    row->addWidget(sendStack_);
    return bar;
}

QWidget* ApiRequestEditor::makePreview()
{
    preview_ = new QWidget(this);
    auto* row = new QHBoxLayout(preview_);
    row->setContentsMargins(18, 0, 18, 6);
    row->setSpacing(6);
    previewIcon_ = new QLabel(preview_);
    row->addWidget(previewIcon_);
    auto* text = new CutLabel(preview_);
    // Without this the label would ask for the width of the whole URL and push the window wider;
    // now it takes the space left over and cuts its text to that.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // refreshPreview() casts this member back to CutLabel without a check, so it must not hold
    // another kind of label.
    previewText_ = text;
    row->addWidget(previewText_, 1);
    preview_->setVisible(false);
    return preview_;
}

QWidget* ApiRequestEditor::makeRequestPane()
{
    auto* pane = new QWidget(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QWidget(pane);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(14, 2, 14, 0);
    // These titles of an empty request are placeholders until refresh() sets those of the real
    // one.
    tabs_ = new GlassTabs(ApiEditorRules::tabTitles(ApiRequest {}), 0, strip);
    stripRow->addWidget(tabs_);
    column->addWidget(strip);
    column->addWidget(new GlassDivider(pane));
    pages_ = new QStackedWidget(pane);
    // All pages exist from the start, still empty, so a page's index matches its tab whichever
    // editor is made first.
    for (size_t i = 0; i < pageHosts_.size(); ++i) {
        pageHosts_[i] = new QWidget(pages_);
        auto* host = new QVBoxLayout(pageHosts_[i]);
        host->setContentsMargins(0, 0, 0, 0);
        host->setSpacing(0);
        pages_->addWidget(pageHosts_[i]);
    }
    column->addWidget(pages_, 1);
    connect(tabs_, &GlassTabs::selectionChanged, this, [this](int index) { setTab(index); });
    // The first tab is on show without a selection change, so its editor has to be made by hand,
    // after the hosts above exist.
    makeTab(0);
    return pane;
}

// Each tab's editor is made when the tab is first shown, so opening a
// request with a large body does not lay the body out behind Params.
void ApiRequestEditor::makeTab(int tab)
{
    QWidget* host = pageHosts_[size_t(tab)];
    // The cast holds because makeRequestPane() gives each host a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(host->layout());
    const ApiBinding<ApiRequest> request = requestBinding(client_, requestId_);
    switch (tab) {
    case 0:
        // A set pointer means the editor was made earlier, so coming back to a tab keeps its
        // widgets and their state. The other cases do the same.
        if (params_)
            return;
        {
            ApiBinding<std::vector<ApiPair>> params = request.field(&ApiRequest::params);
            // Parameters are written through setParams() instead of plain assignment to the field.
            // The closures are copied in, so they outlive this method, and reading the request
            // again at each write keeps its other fields current.
            params.write = [read = request.read, write = request.write](const std::vector<ApiPair>& pairs) {
                ApiRequest r = read();
                r.setParams(pairs);
                write(r);
            };
            params_ = new ApiPairsEditor(params, L10n::tr("Query parameter", "Параметр запроса"),
                                         L10n::tr("Value", "Значение"), false, host);
            layout->addWidget(params_, 1);
        }
        break;
    case 1:
        if (headers_)
            return;
        headers_ = new ApiPairsEditor(request.field(&ApiRequest::headers), L10n::tr("Header", "Заголовок"),
                                      L10n::tr("Value", "Значение"), false, host);
        // A lost secret is looked up by request and header row id, so the mark follows the row
        // when its key is edited or its place changes.
        headers_->setLost([this](const ApiPair& row) {
            return client_.secretLost(requestId_, ApiKeptSecrets::headerField(row.id));
        });
        layout->addWidget(headers_, 1);
        headersNote_ = new QLabel(L10n::tr("Content-Type and Authorization are added from Body and Auth unless set here.",
                                           "Content-Type и Authorization добавляются из Тела и Авторизации, если не заданы здесь."),
                                  host);
        headersNote_->setWordWrap(true);
        headersNote_->setContentsMargins(14, 0, 14, 8);
        layout->addWidget(headersNote_);
        // The note was created after the constructor's refreshLook(), which skips it while it is
        // null, so its font and colour are set now.
        refreshLook();
        break;
    case 2:
        if (body_)
            return;
        body_ = new ApiBodyEditor(request, host);
        layout->addWidget(body_, 1);
        break;
    case 3:
        if (auth_)
            return;
        auth_ = new ApiAuthEditor(request.field(&ApiRequest::auth), host);
        auth_->setLost([this](const QString& field) { return client_.secretLost(requestId_, field); });
        layout->addWidget(auth_, 1);
        break;
    default:
        if (checks_)
            return;
        checks_ = new ApiChecksEditor(request, host);
        // Hands over a response that may already be there, since responsesChanged reports later
        // changes only.
        checks_->setResponse(client_.response(requestId_));
        layout->addWidget(checks_, 1);
        break;
    }
}

int ApiRequestEditor::tab() const { return tabs_->selection(); }

void ApiRequestEditor::setTab(int tab)
{
    // Any index outside 0 to 3 leads to the last page: 2 stays 2, while 4, 7 and -1 all give 4.
    // This keeps the access to pageHosts_ within its range.
    const int page = tab >= 0 && tab < 4 ? tab : 4;
    // The editor is made before the page is switched, so the user does not see an empty page
    // first.
    makeTab(page);
    pages_->setCurrentIndex(page);
    // When the call comes from the tab strip the selection already matches, which ends the round
    // trip between setTab() and selectionChanged.
    if (tabs_->selection() != tab)
        tabs_->setSelection(tab);
}

void ApiRequestEditor::fillSaveMenu()
{
    saveMenu_->clear();
    const auto& collections = client_.collections();
    for (const ApiCollection& c : collections) {
        QString title = c.name;
        // A single ampersand in a menu title marks a shortcut letter and disappears, so "R&D" is
        // passed as "R&&D" to be shown as "R&D".
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        // The action keeps a copy of the id, because a reference into the collections could dangle
        // if the list changes while the menu is open.
        const QString id = c.id;
        saveMenu_->addAction(title, this, [this, id] { client_.saveDraft(id); });
    }
    if (!collections.empty())
        saveMenu_->addSeparator();
    saveMenu_->addAction(Symbols::icon(QStringLiteral("folder.badge.plus"), Theme::text()),
                         L10n::tr("New collection", "Новая коллекция"), this, [this] {
                             // The request may have stopped being a draft while the menu was open;
                             // without this test a needless empty collection would be created.
                             if (!client_.isDraft(requestId_))
                                 return;
                             client_.newCollection();
                             if (!client_.collections().empty())
                                 client_.saveDraft(client_.collections().back().id);
                         });
}

void ApiRequestEditor::send() { client_.send(requestId_); }

// The shortcut works across the window even while Send is hidden or disabled, so it repeats the
// conditions the button enforces by itself: no second send while one is running, and none for a
// blank URL.
void ApiRequestEditor::sendShortcut()
{
    if (client_.sending().contains(requestId_) || !sendButton_->isEnabled())
        return;
    send();
}

void ApiRequestEditor::cancel()
{
    // Without a running task there is no number to cancel, and the call does nothing.
    if (const std::optional<quint64> task = client_.task(requestId_))
        client_.cancelTask(*task);
}

void ApiRequestEditor::copyCurl()
{
    // A request that is gone gives nothing to copy, so nothing says "Copied".
    const std::optional<QString> text = ApiEditorRules::curlText(client_, requestId_);
    if (!text)
        return;
    PanelClipboard::copy(*text);
    showCopied(true);
    // The guarded pointer becomes null when the editor is destroyed, so the delayed reset does not
    // depend on how schedule_ treats pending work.
    QPointer<ApiRequestEditor> self(this);
    schedule_(ApiEditorRules::copiedMs, [self] {
        if (self)
            self->showCopied(false);
    });
}

void ApiRequestEditor::showCopied(bool on)
{
    copiedShown_ = on;
    curl_->setText(on ? L10n::tr("Copied", "Скопировано") : QStringLiteral("cURL"));
    curl_->setIcon(on ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

void ApiRequestEditor::refresh()
{
    const std::optional<ApiRequest> found = client_.request(requestId_);
    // A request that no longer exists is shown as an empty one: the fields are cleared and Send is
    // disabled.
    const ApiRequest r = found ? *found : ApiRequest {};
    // setText() moves the cursor to the end and clears the undo history. While the user types, the
    // model returns the same text, so the comparison leaves the field undisturbed; the URL below
    // is treated alike.
    if (name_->text() != r.name)
        name_->setText(r.name);
    if (method_->text() != r.method) {
        method_->setText(r.method);
        QPalette p = method_->palette();
        p.setColor(QPalette::ButtonText, Theme::method(r.method));
        method_->setPalette(p);
    }
    if (url_->text() != r.url)
        url_->setText(r.url);
    // A URL of spaces or tabs alone counts as empty here.
    sendButton_->setEnabled(!removeEdgeBlanks(r.url).isEmpty());
    saveHost_->setVisible(client_.isDraft(requestId_));
    tabs_->setItems(ApiEditorRules::tabTitles(r));
    refreshPreview();
}

void ApiRequestEditor::refreshSending()
{
    // The signal names no request, so the editor looks for its own id in the set; another request
    // being sent does not show Cancel here.
    const bool sending = client_.sending().contains(requestId_);
    sendStack_->setCurrentWidget(sending ? cancelButton_ : sendButton_);
    cancelKey_->setEnabled(sending);
}

void ApiRequestEditor::refreshPreview()
{
    const std::optional<ApiRequest> found = client_.request(requestId_);
    const QString url = found ? found->url : QString();
    const ApiEditorRules::Preview preview = ApiEditorRules::preview(url, client_.variables(requestId_));
    using Form = ApiEditorRules::Preview::Form;
    preview_->setVisible(preview.form != Form::none);
    if (preview.form == Form::none) {
        // Cleared so that the text of an earlier preview does not linger while the row is hidden.
        previewFull_.clear();
        return;
    }
    const bool warning = preview.form == Form::warning;
    const QColor ink = warning ? Theme::orange() : Theme::secondaryText();
    // A warning lists the missing variables; otherwise the line shows the URL with its variables
    // filled in.
    previewFull_ = warning ? ApiEditorRules::missingText(preview.missing) : preview.resolved;
    // The symbol's colour is part of the pixmap, so it is drawn again for each form and theme, at
    // the screen's pixel ratio to stay sharp.
    previewIcon_->setPixmap(Symbols::pixmap(warning ? QStringLiteral("exclamationmark.triangle")
                                                    : QStringLiteral("arrow.turn.down.right"),
                                            11, ink, devicePixelRatioF()));
    QPalette p = previewText_->palette();
    p.setColor(QPalette::WindowText, ink);
    previewText_->setPalette(p);
    auto* label = static_cast<CutLabel*>(previewText_);
    previewText_->setTextInteractionFlags(warning ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
    // A URL is cut in the middle so that its start and its end stay readable; a warning reads from
    // the start and loses its end.
    label->setFullText(onlyLine(previewFull_), warning ? Qt::ElideRight : Qt::ElideMiddle);
    // The tooltip holds at most 2048 characters, which keeps a huge URL from becoming a huge
    // tooltip. The warning gets none.
    previewText_->setToolTip(warning ? QString() : previewFull_.left(2048));
}

void ApiRequestEditor::refreshLook()
{
    name_->setFont(Theme::systemFont(14, QFont::DemiBold));
    GlassField::applyPalette(*name_);
    url_->setFont(Theme::monoFont(12.5));
    GlassField::applyPalette(*url_);
    method_->setFont(Theme::monoFont(12, QFont::Bold));
    QPalette mp = method_->palette();
    // refresh() colours the method only when its text changes, so a new theme's colour for the
    // same method has to be applied here.
    mp.setColor(QPalette::ButtonText, Theme::method(method_->text()));
    method_->setPalette(mp);
    method_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0 10px; background: transparent; }"
                                          "QToolButton::menu-indicator { image: none; width: 0; }"));
    saveButton_->setIcon(Symbols::icon(QStringLiteral("tray.and.arrow.down"), Theme::text()));
    QPalette sp = saveButton_->palette();
    sp.setColor(QPalette::ButtonText, Theme::text());
    saveButton_->setPalette(sp);
    previewText_->setFont(Theme::monoFont(10.5));
    if (headersNote_) {
        headersNote_->setFont(Theme::systemFont(10.5));
        QPalette p = headersNote_->palette();
        p.setColor(QPalette::WindowText, Theme::secondaryText());
        headersNote_->setPalette(p);
    }
    // The preview's icon and ink depend on the theme and are set there, so a change of look ends
    // with it.
    refreshPreview();
}

void ApiRequestEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
}

} // namespace mirelto
