/*
 * Runs the sheet in which a user opens shares and imports them, and shows or closes that sheet as
 * the account asks. Three pages take turns: sign-in, the lists and a preview; refresh() picks one
 * from the signed-in state and opened_. A row's button or a pasted link leads to open(), which
 * awaits the account in openTask() and comes back through opening(); the preview then ends in
 * importItem() or back(). While working_ is set no second open starts. The state is changed first,
 * and refresh() then brings the widgets in line with it.
 */
#include "account/views/SharesSheet.h"

#include "account/ShareCrypto.h"
#include "account/ShareLists.h"
#include "account/views/AccountAuthForm.h"
#include "account/views/AccountViewParts.h"
#include "account/views/ShareRowDelegate.h"
#include "localisation/L10n.h"
#include "store/AppStore.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemeFollow.h"
#include "ui/views/ThemedLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace mirelto {

using AccountViewParts::caption;
using AccountViewParts::setSymbol;
using AccountViewParts::symbolLabel;

namespace {

// The view takes ownership of neither the model nor the delegate, so both need an owner that
// outlives their use here; buildLists() parents them to the sheet.
QListView* listView(QAbstractItemModel* model, ShareRowDelegate* delegate, QWidget* parent)
{
    auto* view = new QListView(parent);
    view->setModel(model);
    view->setItemDelegate(delegate);
    // Every row has one height, so a long list is laid out without asking each.
    view->setUniformItemSizes(true);
    view->setFrameShape(QFrame::NoFrame);
    // Rows are acted on through their painted buttons alone, so the list needs no selection and
    // leaves the keyboard focus where it was.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setMouseTracking(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setMinimumHeight(240);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->viewport()->setAutoFillBackground(false);
    ThemeFollow::styleSheet(view->verticalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(); });
    return view;
}

// The rounded box behind the summary lines.
class SummaryFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is chosen on each paint, so a change between dark and light shows with the
        // next repaint.
        GlassPaint::fill(p, QRectF(rect()), 8, GlassPaint::dark() ? GlassPaint::black(0.25) : GlassPaint::white(0.55));
    }
};

} // namespace

// Paints plain lines itself instead of holding a label for each, so a long summary costs only the
// lines that need repainting. It sits in the preview's scroll area.
SummaryLines::SummaryLines(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// The step from one line to the next, with 3 of space below each. sizeHint() and paintEvent() both
// build on it and have to agree, or the last lines would be cut off.
int SummaryLines::lineHeight() const
{
    return QFontMetrics(Theme::monoFont(11)).height() + 3;
}

void SummaryLines::setLines(QStringList lines)
{
    lines_ = std::move(lines);
    // The scroll area has to learn of the new size, and the widget takes it at once; a repaint
    // alone would leave the old height.
    updateGeometry();
    adjustSize();
    update();
}

QSize SummaryLines::sizeHint() const
{
    // The space after the last line is taken off: three lines with a step of 17 need 48, not 51.
    // No lines would give -3, so the height stops at 0. The width is nominal, because the scroll
    // area stretches the widget and the lines are elided to fit.
    return {100, std::max<int>(0, int(lines_.size()) * lineHeight() - 3)};
}

void SummaryLines::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QFont font = Theme::monoFont(11);
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(Theme::text());
    const int step = lineHeight();
    const int first = std::max(0, event->rect().top() / step);
    const int last = std::min<int>(int(lines_.size()) - 1, event->rect().bottom() / step);
    for (int i = first; i <= last; ++i) {
        // A line's own breaks would make it several lines.
        QString line = lines_[i];
        line.replace(u'\n', u' ').replace(u'\r', u' ');
        p.drawText(QRect(0, i * step, width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   BidiText::shown(fm.elidedText(line, Qt::ElideRight, width()), p.layoutDirection()));
    }
}

SharesSheet::SharesSheet(AppStore& store, Account& account, QWidget* parent)
    : QDialog(parent), store_(store), account_(account)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::tr("Shared", "Общие"));
    setFixedSize(sheetWidth, sheetHeight);
    // The widgets come first, because refresh() and refreshTabs() use them unchecked. Both are
    // then called once by hand, as the signals tell only of later changes.
    build();
    for (auto signal : {&Account::userChanged, &Account::loadedChanged})
        connect(&account_, signal, this, &SharesSheet::refresh);
    connect(&account_, &Account::inboxChanged, this, &SharesSheet::refreshTabs);
    connect(&account_, &Account::sentChanged, this, &SharesSheet::refreshTabs);
    refreshTabs();
    refresh();
}

SharesSheet::~SharesSheet() = default;

QWidget* SharesSheet::currentPage() const
{
    return pages_->current();
}

QString SharesSheet::linkText() const
{
    return linkField_->text();
}

// Builds the frame around the pages: header, messages and the bottom row stay in place while the
// page between them changes.
void SharesSheet::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(new ThemedLabel(L10n::tr("Shared", "Общие"), ThemedLabel::primary(),
                                      [] { return Theme::systemFont(15, QFont::DemiBold); }, this));
    header->addStretch(1);
    email_ = caption(QString(), this);
    header->addWidget(email_);
    column->addLayout(header);

    auto* signIn = new QScrollArea(this);
    signIn->setFrameShape(QFrame::NoFrame);
    signIn->setWidgetResizable(true);
    signIn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    signIn->viewport()->setAutoFillBackground(false);
    // Made without a parent, as setWidget() hands it to the scroll area, which then owns it.
    authForm_ = new AccountAuthForm(account_);
    authForm_->setAutoFillBackground(false);
    signIn->setWidget(authForm_);
    signInPage_ = signIn;
    listsPage_ = buildLists();
    previewPage_ = buildPreview();
    pages_ = new AccountViewParts::PageColumn({signInPage_, listsPage_, previewPage_}, this);
    column->addWidget(pages_, 1);

    errorLine_ = new ThemedLabel(QString(), &Theme::red, [] { return Theme::systemFont(11); }, this);
    // Keeps the label from guessing the format, so a message that happens to contain markup is
    // shown as it is written.
    errorLine_->setTextFormat(Qt::PlainText);
    errorLine_->setWordWrap(true);
    column->addWidget(errorLine_);

    // A widget instead of a bare layout, so that the icon and the text can be hidden in one call.
    importedRow_ = new QWidget(this);
    auto* importedRow = new QHBoxLayout(importedRow_);
    importedRow->setContentsMargins(0, 0, 0, 0);
    importedRow->setSpacing(5);
    importedRow->addWidget(symbolLabel(Symbols::name("checkmark.circle"), 12, &Theme::green, importedRow_));
    importedLine_ = new ThemedLabel(QString(), &Theme::green, [] { return Theme::systemFont(11); }, importedRow_);
    importedLine_->setTextFormat(Qt::PlainText);
    importedRow->addWidget(importedLine_, 1);
    column->addWidget(importedRow_);

    auto* bottom = new QHBoxLayout;
    spinner_ = new Spinner(14, this);
    bottom->addWidget(spinner_);
    bottom->addStretch(1);
    closeButton_ = new StyledButton(L10n::tr("Close", "Закрыть"), QString(), GlassButtonStyle{28}, this);
    connect(closeButton_, &QAbstractButton::clicked, this, &QDialog::reject);
    bottom->addWidget(closeButton_);
    column->addLayout(bottom);
}

QWidget* SharesSheet::buildLists()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* linkRow = new QHBoxLayout;
    linkRow->setSpacing(8);
    linkField_ = new GlassField(QStringLiteral("mirelto://share/…"), false, false, page);
    // From here on a change of the text runs refresh(), which needs pages_ and other widgets made
    // later, so nothing may set the link while the sheet is being built.
    connect(linkField_, &QLineEdit::textChanged, this, &SharesSheet::refresh);
    connect(linkField_, &QLineEdit::returnPressed, this, &SharesSheet::openLink);
    linkRow->addWidget(linkField_, 1);
    openLinkButton_ = new StyledButton(L10n::tr("Open link", "Открыть ссылку"), QString(), GlassButtonStyle{28}, page);
    connect(openLinkButton_, &QAbstractButton::clicked, this, &SharesSheet::openLink);
    linkRow->addWidget(openLinkButton_);
    column->addLayout(linkRow);

    // The values 0 and 1 end up in tab_, where refreshTabs() takes 0 for received and anything
    // else for sent.
    tabs_ = new SegmentedPills({{0, L10n::tr("Received", "Полученные")}, {1, L10n::tr("Sent", "Отправленные")}}, 0,
                               page);
    connect(tabs_, &SegmentedPills::selectionChanged, this, [this](const QVariant& value) {
        tab_ = value.toInt();
        refreshTabs();
    });
    column->addWidget(tabs_, 0, Qt::AlignLeft);

    delegate_ = new ShareRowDelegate(this);
    // A row has no key to give, so open() gets none; a link brings its own. Dismiss and revoke go
    // straight to the account, and the tabs follow its inboxChanged and sentChanged signals.
    connect(delegate_, &ShareRowDelegate::pressed, this, [this](ShareRowDelegate::Button which, const QString& id) {
        switch (which) {
        case ShareRowDelegate::Button::open:
            open(id, std::nullopt);
            break;
        case ShareRowDelegate::Button::dismiss:
            account_.dismiss(id);
            break;
        case ShareRowDelegate::Button::revoke:
            account_.revoke(id);
            break;
        }
    });
    receivedModel_ = new ShareListModel(account_, ShareListModel::Side::received, this);
    sentModel_ = new ShareListModel(account_, ShareListModel::Side::sent, this);
    receivedList_ = listView(receivedModel_, delegate_, page);
    sentList_ = listView(sentModel_, delegate_, page);
    // Both lists share one place in the column, and refreshTabs() shows at most one of them. When
    // the chosen side is empty, both are hidden and the text below takes over.
    column->addWidget(receivedList_, 1);
    column->addWidget(sentList_, 1);
    emptyText_ = caption(QString(), page, true);
    emptyText_->setContentsMargins(0, 20, 0, 20);
    emptyText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(emptyText_);
    column->addStretch(0);
    return page;
}

// Builds the page empty; showPreview() fills the same widgets anew for each share, so whatever
// depends on the share must be set there.
QWidget* SharesSheet::buildPreview()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* sender = new QHBoxLayout;
    sender->setSpacing(10);
    kindIcon_ = symbolLabel(Symbols::name("doc"), 22, &Theme::accent, page);
    sender->addWidget(kindIcon_);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    senderTitle_ = new ThemedLabel(QString(), ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::DemiBold); },
                                   page);
    senderTitle_->setTextFormat(Qt::PlainText);
    // A label without word wrap asks for the width of its whole text as its minimum. A minimum of
    // 1 lets a long title shrink instead of pushing the row past the sheet's fixed width.
    senderTitle_->setMinimumWidth(1);
    lines->addWidget(senderTitle_);
    senderLine_ = caption(QString(), page);
    senderLine_->setMinimumWidth(1);
    lines->addWidget(senderLine_);
    sender->addLayout(lines, 1);
    auto* verified = new QHBoxLayout;
    verified->setSpacing(4);
    verified->addWidget(symbolLabel(Symbols::name("checkmark.shield"), 12, &Theme::green, page));
    verified_ = new ThemedLabel(L10n::tr("Signature verified", "Подпись проверена"), &Theme::green,
                                [] { return Theme::systemFont(11); }, page);
    verified->addWidget(verified_);
    sender->addLayout(verified);
    column->addLayout(sender);

    fingerprint_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(10.5); }, page);
    fingerprint_->setTextFormat(Qt::PlainText);
    fingerprint_->setWordWrap(true);
    // Selectable, so that the fingerprint can be copied and compared with one the sender gives by
    // other means.
    fingerprint_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(fingerprint_);

    hostsRow_ = new QWidget(page);
    auto* hosts = new QHBoxLayout(hostsRow_);
    hosts->setContentsMargins(0, 0, 0, 0);
    hosts->setSpacing(5);
    hosts->addWidget(symbolLabel(Symbols::name("network"), 12, &Theme::orange, hostsRow_), 0, Qt::AlignTop);
    // Any number of hosts wraps inside three lines and scrolls past them.
    hosts_ = new QPlainTextEdit(hostsRow_);
    // Host names read from left to right even when the interface runs the other way.
    hosts_->setLayoutDirection(Qt::LeftToRight);
    hosts_->setReadOnly(true);
    hosts_->setCursorWidth(0);
    hosts_->setFrameShape(QFrame::NoFrame);
    hosts_->setFont(Theme::systemFont(11));
    // A long host name may offer no place to break, and there is no horizontal scroll bar, so it
    // can be broken anywhere.
    hosts_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    hosts_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hosts_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // showPreview() works out the height from the text lines, so the document must add no margin
    // of its own.
    hosts_->document()->setDocumentMargin(0);
    hosts_->viewport()->setAutoFillBackground(false);
    hosts_->setAutoFillBackground(false);
    hosts_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    ThemeFollow::styleSheet(hosts_->verticalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(); });
    hosts->addWidget(hosts_, 1);
    column->addWidget(hostsRow_);

    summaryFrame_ = new SummaryFrame(page);
    auto* frame = new QVBoxLayout(summaryFrame_);
    frame->setContentsMargins(8, 8, 8, 8);
    summaryBox_ = new QScrollArea(summaryFrame_);
    summaryBox_->setFrameShape(QFrame::NoFrame);
    summaryBox_->setWidgetResizable(true);
    summaryBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summaryBox_->viewport()->setAutoFillBackground(false);
    ThemeFollow::styleSheet(summaryBox_->verticalScrollBar(), [] { return GlassPaint::thinScrollBarStyle(); });
    // Has no parent yet; the scroll area becomes its owner through setWidget().
    summary_ = new SummaryLines;
    summaryBox_->setWidget(summary_);
    frame->addWidget(summaryBox_);
    column->addWidget(summaryFrame_);

    note_ = caption(QString(), page, true);
    column->addWidget(note_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    backButton_ = new StyledButton(L10n::tr("Back", "Назад"), QString(), GlassButtonStyle{28}, page);
    connect(backButton_, &QAbstractButton::clicked, this, &SharesSheet::back);
    buttons->addWidget(backButton_);
    buttons->addStretch(1);
    importButton_ = new StyledButton(L10n::tr("Import", "Импортировать"), QString(), AccentGlassButtonStyle{28}, page);
    connect(importButton_, &QAbstractButton::clicked, this, &SharesSheet::importItem);
    buttons->addWidget(importButton_);
    column->addLayout(buttons);
    return page;
}

void SharesSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A widget can get several show events in its life, and only the first may take the link and
    // load the shares.
    if (appeared_)
        return;
    appeared_ = true;
    // A link that arrives while the sheet is up waits for its next showing.
    if (const std::optional<QString> link = account_.pendingLink()) {
        // The pending link is cleared once it is in the field, so a later sheet does not open it
        // again. A user who is signed out finds it still in the field after signing in and opens
        // it by hand.
        linkField_->setText(*link);
        account_.setPendingLink(std::nullopt);
        if (account_.signedIn())
            openLink();
    }
    account_.detach(account_.loadShares());
}

// Rebuilds what is shown from the state alone, so it can be called at any time and as often as
// needed. Each method that changes opened_, working_, error_ or imported_ has to call it, or the
// sheet keeps showing the old state.
void SharesSheet::refresh()
{
    const bool signedIn = account_.signedIn();
    // Being signed out outranks an opened share, so the preview is never shown without a user.
    pages_->setCurrent(!signedIn ? signInPage_ : opened_ ? previewPage_ : listsPage_);
    email_->setText(signedIn ? account_.user()->email : QString());
    email_->setVisible(signedIn);
    openLinkButton_->setEnabled(!linkField_->text().isEmpty() && !working_);
    // The delegate paints its buttons, so a changed flag shows only after a repaint. The received
    // list is enough, because open is the one button that depends on the flag and sent rows do not
    // have it.
    if (delegate_->working() != working_) {
        delegate_->setWorking(working_);
        receivedList_->viewport()->update();
    }
    spinner_->setVisible(working_);
    errorLine_->setText(error_);
    errorLine_->setVisible(!error_.isEmpty());
    importedLine_->setText(imported_);
    importedRow_->setVisible(!imported_.isEmpty());
}

// The title is put together from the bare word each time, so the number is replaced and not
// appended: three shares give the word followed by 3, and an empty inbox gives the word alone.
void SharesSheet::refreshTabs()
{
    const size_t received = account_.inbox().size();
    QString title = L10n::tr("Received", "Полученные");
    if (received > 0)
        title += u' ' + QString::number(received);
    tabs_->button(0)->setText(title);
    receivedList_->setVisible(tab_ == 0 && received > 0);
    sentList_->setVisible(tab_ != 0 && !account_.sent().empty());
    const bool empty = tab_ == 0 ? received == 0 : account_.sent().empty();
    emptyText_->setText(tab_ == 0 ? L10n::tr("Nothing yet. When a colleague shares something with your email, it "
                                             "appears here.",
                                             "Пока ничего. Когда коллега поделится чем-то с вашим адресом, это "
                                             "появится здесь.")
                                  : L10n::tr("Use “Share securely…” in the context menu of a collection, request, "
                                             "environment or rule.",
                                             "Используйте «Поделиться защищённо…» в контекстном меню коллекции, "
                                             "запроса, окружения или правила."));
    emptyText_->setVisible(empty);
}

void SharesSheet::openLink()
{
    // Return in the link field comes here even while the button is disabled, so the check is
    // repeated.
    if (working_)
        return;
    const std::optional<ShareCrypto::ParsedLink> link = ShareCrypto::parseLink(linkField_->text());
    if (!link) {
        error_ = L10n::tr("This is not a MirelTo share link.", "Это не ссылка MirelTo на общий элемент.");
        refresh();
        return;
    }
    open(link->id, link->key);
}

// Common entry for rows and links. The flag is set before the task starts and stays until
// opening() clears it, so a second press in between is ignored. Messages of the previous attempt
// go away at once.
void SharesSheet::open(const QString& id, std::optional<QByteArray> key)
{
    if (working_)
        return;
    working_ = true;
    error_.clear();
    imported_.clear();
    refresh();
    // On the account, so that no reply arrives at a sheet that has gone.
    account_.detach(openTask(account_, this, id, std::move(key)));
}

// The account can answer after the sheet has been closed and deleted, so the sheet is reached only
// through the QPointer, which is then null. The id and the key are taken by value and live in the
// coroutine while it waits; a reference to the caller's strings could dangle.
Task<void> SharesSheet::openTask(Account& account, QPointer<SharesSheet> sheet, QString id,
                                 std::optional<QByteArray> key)
{
    std::optional<OpenedShare> share;
    QString failure;
    try {
        share = co_await account.open(std::move(id), std::move(key));
    } catch (...) {
        // Turned into text here so that opening() is reached after a failure too; an exception
        // that escaped would leave working_ set and the sheet busy.
        failure = Account::describe(std::current_exception());
    }
    if (sheet)
        sheet->opening(std::move(share), failure);
}

// The end of each attempt, good or bad. A failed one leaves the link in its field, so that it can
// be corrected and tried again.
void SharesSheet::opening(std::optional<OpenedShare> share, const QString& failure)
{
    working_ = false;
    if (share) {
        // Set before the field is cleared, because clearing a filled field runs refresh() through
        // textChanged, and that picks the page from opened_ and working_.
        opened_ = std::move(share);
        linkField_->clear();
        showPreview();
    } else {
        error_ = failure;
    }
    refresh();
}

// May be called only while opened_ holds a share, as it is read without a check.
void SharesSheet::showPreview()
{
    const OpenedShare& share = *opened_;
    const ShareItem& item = share.item;
    setSymbol(kindIcon_, QString::fromLatin1(shareKindSymbol(item.kind())));
    const QString title = shareKindTitle(item.kind()) + QStringLiteral(" · ") + item.title();
    // simplified() turns line breaks and runs of spaces into single spaces, so a title that
    // contains them still fits the one line, which is cut at 400 pixels.
    senderTitle_->setText(senderTitle_->fontMetrics().elidedText(title.simplified(), Qt::ElideRight, 400));
    // Gives "From name · email (device)"; without a name the email stands alone, and without a
    // device the brackets are left out.
    QString from = share.senderName.isEmpty() ? share.senderEmail
                                              : share.senderName + QStringLiteral(" · ") + share.senderEmail;
    if (!share.senderDevice.isEmpty())
        from += QStringLiteral(" (") + share.senderDevice + u')';
    from = L10n::tr("From ", "От ") + from;
    senderLine_->setText(senderLine_->fontMetrics().elidedText(from.simplified(), Qt::ElideRight, 400));
    fingerprint_->setText(L10n::tr("Sender key fingerprint: ", "Отпечаток ключа отправителя: ") +
                          share.senderFingerprint);

    const QStringList hosts = item.hosts();
    hostsRow_->setVisible(!hosts.isEmpty());
    if (!hosts.isEmpty()) {
        hosts_->setPlainText(L10n::tr("Requests go to: ", "Запросы идут на: ") + hosts.join(QStringLiteral(", ")));
        QPalette palette = hosts_->palette();
        // Read from the theme again for each share, since the palette keeps the colour it was
        // given.
        palette.setColor(QPalette::Text, Theme::orange());
        hosts_->setPalette(palette);
        const QFontMetrics fm(hosts_->font());
        // The 40 matches the sheet's margins of 20 on both sides, and 17 the icon's 12 with the
        // spacing of 5. Another 20 makes the estimate narrower, so the height comes out too large
        // rather than too small.
        const int width = sheetWidth - 40 - 17 - 20;
        const int wanted = fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, hosts_->toPlainText()).height();
        // Between one and three lines high: with a spacing of 14, one line gives 18, while five
        // lines are held to 42 and give 46. The rest is reached by scrolling.
        hosts_->setFixedHeight(std::clamp(wanted, fm.lineSpacing(), 3 * fm.lineSpacing()) + 4);
    }

    QStringList lines = item.summary();
    if (lines.size() > maxSummaryLines)
        lines.resize(maxSummaryLines);
    // Comes before the height below, which is taken from the new lines. The 16 there are the
    // frame's insets of 8 above and below: with a step of 17, three lines make a box of 48, while
    // twenty would need 337 and are held to 184.
    summary_->setLines(std::move(lines));
    // At most 200 high with its insets, shorter for a short summary.
    summaryBox_->setFixedHeight(std::min(200 - 16, summary_->sizeHint().height()));
    // The scroll area is reused, so the position left from the previous share has to be reset.
    summaryBox_->verticalScrollBar()->setValue(0);

    note_->setText(item.kind() == ShareKind::rules
                       ? L10n::tr("Rules are imported switched off. Review each one before turning it on.",
                                  "Правила импортируются выключенными. Проверьте каждое, прежде чем включать.")
                       : L10n::tr("Nothing is sent until you press Send yourself. Secrets were removed by the "
                                  "sender unless they chose to keep them.",
                                  "Ничего не отправляется, пока вы сами не нажмёте «Отправить». Отправитель убрал "
                                  "секреты, если не решил их оставить."));
    importButton_->setFocus();
}

void SharesSheet::back()
{
    opened_.reset();
    refresh();
}

// The share is dropped once it has been imported, so a second press or Return finds none and does
// not import it twice. The text that importShare() returns goes to the line below the pages, which
// stays visible once the lists are back.
void SharesSheet::importItem()
{
    if (!opened_)
        return;
    imported_ = ShareImport::importShare(*opened_, store_);
    opened_.reset();
    refresh();
}

void SharesSheet::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        // Import is the preview's default; the link field and the sign-in
        // form answer Return themselves.
        if (pages_->current() == previewPage_)
            importItem();
        // Return ends here on the other pages too; passed on, it could make QDialog press its
        // default button. Other keys, such as Escape, go to the dialog as usual.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Keeps at most one sheet, in step with the account's showShares flag. The first follow() covers a
// flag that was already set before the connection was made.
SharesPresenter::SharesPresenter(AppStore& store, Account& account, QWidget* window)
    : QObject(window), store_(store), account_(account), window_(window)
{
    connect(&account_, &Account::showSharesChanged, this, &SharesPresenter::follow);
    follow();
}

// Works in both directions: a set flag brings the sheet up if there is none, a cleared one closes
// it. A call that finds nothing to change returns at once.
void SharesPresenter::follow()
{
    if (!account_.showShares()) {
        if (sheet_) {
            SharesSheet* old = sheet_;
            sheet_ = nullptr;
            // close() makes the dialog emit finished. Without the disconnect, the handler below
            // would run and write the flag again while this method is still acting on it.
            old->disconnect(this);
            old->close();
        }
        return;
    }
    if (sheet_)
        return;
    sheet_ = new SharesSheet(store_, account_, window_);
    // The sheet deletes itself when closed, so sheet_ must be cleared on each path that closes it,
    // here and above.
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet_, &QDialog::finished, this, [this] {
        // The pointer goes first: clearing the flag can bring follow() back in, and with sheet_
        // still set it would close a sheet that is already finishing.
        sheet_ = nullptr;
        account_.setShowShares(false);
    });
    // Returns at once, unlike exec(); the sheet's window modality is what blocks the parent
    // window.
    sheet_->show();
}

} // namespace mirelto
