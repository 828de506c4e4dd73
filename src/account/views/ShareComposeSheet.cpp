/*
 * Takes a draft from sign-in through composing to the finished share in one dialog, and has a
 * presenter that opens and closes this dialog as the account's draft changes. Input is stored in
 * plain fields, from which refresh() derives the page, the visible rows and the enabled buttons.
 * Lookups and sending are coroutines handed to the account; they hold a guarded pointer to the
 * sheet and report through looked() or sent() if it still exists. Secrets are searched for twice
 * in the background: first to list the findings, then at sending, with the ids the user chose to
 * keep.
 */
#include "account/views/ShareComposeSheet.h"

#include "account/AccountDates.h"
#include "account/EmailCheck.h"
#include "account/ShareCrypto.h"
#include "account/ShareLists.h"
#include "account/views/AccountAuthForm.h"
#include "account/views/AccountViewParts.h"
#include "api/ApiText.h"
#include "localisation/L10n.h"
#include "platform/Background.h"
#include "ui/AppearanceSettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirelto {

using AccountViewParts::caption;

namespace {

QLabel* icon(const char* symbol, int size, std::function<QColor()> tint, QWidget* parent)
{
    return AccountViewParts::symbolLabel(QString::fromLatin1(symbol), size, std::move(tint), parent);
}

// Standard controls take the theme's colours, which the application
// palette need not share, and follow its changes.
template <typename W>
W* themed(W* widget)
{
    GlassPaint::applyPalette(widget);
    // The widget is the connection's context, so the captured pointer is not used after the widget
    // is gone.
    QObject::connect(&Theme::settings(), &AppearanceSettings::changed, widget,
                     [widget] { GlassPaint::applyPalette(widget); });
    return widget;
}

QCheckBox* checkBox(const QString& text, QWidget* parent)
{
    auto* box = themed(new QCheckBox(text, parent));
    box->setFont(Theme::systemFont(12));
    return box;
}

// The findings box: orange at a low opacity on rounded corners.
class FindingsBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::orange();
        fill.setAlphaF(0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

const std::vector<std::pair<qint64, QString>>& ShareComposeSheet::expiries()
{
    // Built at the first call, so the titles are translated once and later sheets share them. The
    // seconds become the combo box's item data: 604800 is 7 times 86400.
    static const std::vector<std::pair<qint64, QString>> list = {
        {3600, L10n::tr("1 hour", "1 час")},
        {86400, L10n::tr("1 day", "1 день")},
        {604800, L10n::tr("7 days", "7 дней")},
        {2592000, L10n::tr("30 days", "30 дней")},
    };
    return list;
}

ShareComposeSheet::ShareComposeSheet(ShareDraft draft, Account& account, QWidget* parent)
    : QDialog(parent), draft_(std::move(draft)), account_(account)
{
    // Blocks input to the window the sheet belongs to, not to the whole application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(L10n::tr("Share securely", "Поделиться защищённо"));
    setFixedWidth(sheetWidth);
    // The widgets have to exist before the signals, the scan and refresh() below, which all lead
    // to code that uses them.
    build();
    // The page depends on whether the account is signed in, so a sign-in made on the first page
    // brings up the compose page through these signals.
    for (auto signal : {&Account::userChanged, &Account::loadedChanged})
        connect(&account_, signal, this, &ShareComposeSheet::refresh);
    startScrub();
    refresh();
}

ShareComposeSheet::~ShareComposeSheet() = default;

// Creates the three pages at once, whatever the account's state; refresh() chooses among them
// later, so their widgets can be updated even while hidden.
void ShareComposeSheet::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(buildHeader());

    signInPage_ = new QWidget(this);
    auto* signIn = new QVBoxLayout(signInPage_);
    signIn->setContentsMargins(0, 0, 0, 0);
    signIn->setSpacing(14);
    signIn->addWidget(caption(L10n::tr("Sign in to share. Recipients need a MirelTo account too.",
                                       "Войдите, чтобы поделиться. Получателям тоже нужен аккаунт MirelTo."),
                              signInPage_, true));
    authForm_ = new AccountAuthForm(account_, signInPage_);
    signIn->addWidget(authForm_);
    composePage_ = buildCompose();
    donePage_ = buildDone();
    pages_ = new AccountViewParts::PageColumn({signInPage_, composePage_, donePage_}, this);
    column->addWidget(pages_);

    auto* close = new QHBoxLayout;
    close->addStretch(1);
    closeButton_ = new StyledButton(L10n::tr("Cancel", "Отмена"), QString(), GlassButtonStyle{28}, this);
    // The button reads "Cancel" or "Done" depending on the result, but both end in reject(), so
    // the presenter's finished() handler runs either way.
    connect(closeButton_, &QAbstractButton::clicked, this, &QDialog::reject);
    close->addWidget(closeButton_);
    column->addLayout(close);
}

QWidget* ShareComposeSheet::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(icon(shareKindSymbol(draft_.item.kind()), 24, &Theme::accent, header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new ThemedLabel(L10n::tr("Share securely", "Поделиться защищённо"), ThemedLabel::primary(),
                                  [] { return Theme::systemFont(15, QFont::DemiBold); }, header);
    titles->addWidget(title);
    const QString subtitle = shareKindTitle(draft_.item.kind()) + QStringLiteral(" · ") + draft_.item.title();
    ThemedLabel* sub = caption(QString(), header);
    // simplified() folds line breaks and runs of blanks in the title into single spaces before it
    // is cut, so the subtitle stays on one line of at most 330 points.
    sub->setText(sub->fontMetrics().elidedText(subtitle.simplified(), Qt::ElideRight, 330));
    // Qt shows a tooltip that looks like HTML as markup, so the title is escaped to appear as
    // written.
    sub->setToolTip(subtitle.toHtmlEscaped());
    titles->addWidget(sub);
    row->addLayout(titles, 1);
    row->addWidget(icon("lock.fill", 12, &Theme::green, header));
    row->addWidget(caption(L10n::tr("End-to-end encrypted", "Сквозное шифрование"), header));
    return header;
}

QWidget* ShareComposeSheet::buildCompose()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    findingsBox_ = new FindingsBox(page);
    auto* box = new QVBoxLayout(findingsBox_);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(6);
    auto* boxTitle = new QHBoxLayout;
    boxTitle->setSpacing(6);
    boxTitle->addWidget(icon("eye.slash", 14, &Theme::text, findingsBox_));
    boxTitle->addWidget(new ThemedLabel(L10n::tr("Secrets are removed before sending", "Секреты удаляются перед отправкой"),
                                        ThemedLabel::primary(), [] { return Theme::systemFont(12, QFont::Medium); },
                                        findingsBox_),
                        1);
    box->addLayout(boxTitle);
    findingsList_ = themed(new QListWidget(findingsBox_));
    findingsList_->setFrameShape(QFrame::NoFrame);
    findingsList_->setMaximumHeight(110);
    findingsList_->setSpacing(2);
    findingsList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With equal row heights, the first row's height can stand for the others when
    // refreshFindings() sizes the list.
    findingsList_->setUniformItemSizes(true);
    findingsList_->setAttribute(Qt::WA_TranslucentBackground);
    findingsList_->viewport()->setAutoFillBackground(false);
    findingsList_->setFont(Theme::monoFont(11));
    // A tick adds the finding's id to keep_, which send() passes on as the values to leave in
    // place. The signal also fires for changes made by code, which is why refreshFindings() blocks
    // it while filling the list.
    connect(findingsList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const QString id = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked)
            keep_.insert(id);
        else
            keep_.remove(id);
    });
    box->addWidget(findingsList_);
    box->addWidget(caption(L10n::tr("Tick only what you really want to send. Ticked values go out as they are, "
                                    "still encrypted.",
                                    "Отмечайте только то, что действительно нужно отправить. Отмеченные значения "
                                    "уйдут как есть, но зашифрованными."),
                           findingsBox_, true));
    column->addWidget(findingsBox_);

    modes_ = new SegmentedPills({{false, L10n::tr("To people", "Людям")}, {true, L10n::tr("By link", "По ссылке")}},
                                false, page);
    modes_->setAccessibleName(L10n::tr("Mode", "Способ"));
    // The values of the two pills are the link_ flag itself: false for people, true for a link.
    connect(modes_, &SegmentedPills::selectionChanged, this, [this](const QVariant& value) {
        link_ = value.toBool();
        refresh();
    });
    column->addWidget(modes_, 0, Qt::AlignLeft);

    linkRows_ = new QWidget(page);
    auto* link = new QVBoxLayout(linkRows_);
    link->setContentsMargins(0, 0, 0, 0);
    link->setSpacing(8);
    link->addWidget(caption(L10n::tr("The decryption key is in the part of the link after #, which never reaches the "
                                     "server. Anyone with the full link can open it, so send it through a private "
                                     "channel.",
                                     "Ключ расшифровки — в части ссылки после #, она никогда не попадает на сервер. "
                                     "Открыть ссылку может любой, у кого она есть целиком, поэтому отправляйте её "
                                     "по закрытому каналу."),
                            linkRows_, true));
    requireLoginSwitch_ = checkBox(L10n::tr("Only people signed in to MirelTo can open it",
                                            "Открыть могут только вошедшие в MirelTo"),
                                   linkRows_);
    requireLoginSwitch_->setChecked(requireLogin_);
    // The choice counts in link mode; for people, send() passes true whatever is ticked here.
    connect(requireLoginSwitch_, &QCheckBox::toggled, this, [this](bool on) { requireLogin_ = on; });
    link->addWidget(requireLoginSwitch_);
    column->addWidget(linkRows_);

    peopleRows_ = new QWidget(page);
    auto* people = new QVBoxLayout(peopleRows_);
    people->setContentsMargins(0, 0, 0, 0);
    people->setSpacing(8);
    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    address_ = new GlassField(QStringLiteral("colleague@company.com"), false, false, peopleRows_);
    address_->setAccessibleName(L10n::tr("Recipient's email", "Почта получателя"));
    connect(address_, &QLineEdit::textChanged, this, &ShareComposeSheet::refresh);
    connect(address_, &QLineEdit::returnPressed, this, &ShareComposeSheet::add);
    addRow->addWidget(address_, 1);
    addButton_ = new StyledButton(L10n::tr("Add", "Добавить"), QString(), GlassButtonStyle{28}, peopleRows_);
    connect(addButton_, &QAbstractButton::clicked, this, &ShareComposeSheet::add);
    addRow->addWidget(addButton_);
    people->addLayout(addRow);
    auto* scroll = new QScrollArea(peopleRows_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(180);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    recipients_ = new QWidget(scroll);
    recipientsLayout_ = new QVBoxLayout(recipients_);
    recipientsLayout_->setContentsMargins(0, 0, 0, 0);
    recipientsLayout_->setSpacing(6);
    // This stretch keeps the rows at the top. It must stay the last item, because
    // refreshRecipients() removes rows until one item is left.
    recipientsLayout_->addStretch(1);
    // From here on the scroll area's viewport is the parent of recipients_, and
    // refreshRecipients() relies on that to find the scroll area.
    scroll->setWidget(recipients_);
    scroll->viewport()->setAutoFillBackground(false);
    recipients_->setAutoFillBackground(false);
    people->addWidget(scroll);
    column->addWidget(peopleRows_);

    auto* expiryRow = new QHBoxLayout;
    expiryRow->setSpacing(8);
    expiryRow->addWidget(new ThemedLabel(L10n::tr("Expires in", "Срок"), ThemedLabel::primary(),
                                         [] { return Theme::systemFont(12); }, page));
    expiry_ = themed(new QComboBox(page));
    for (const auto& [seconds, title] : expiries())
        expiry_->addItem(title, seconds);
    // Selects the row whose seconds equal expires_. A starting value outside expiries() would give
    // -1 and leave the box without a selection while still being sent.
    expiry_->setCurrentIndex(expiry_->findData(expires_));
    expiry_->setFixedWidth(150);
    // activated() reports choices made by the user, so selecting the starting row in code does not
    // come through here.
    connect(expiry_, &QComboBox::activated, this, [this](int i) { expires_ = expiry_->itemData(i).toLongLong(); });
    expiryRow->addWidget(expiry_);
    expiryRow->addStretch(1);
    limit_ = checkBox(L10n::tr("Limit opens", "Ограничить открытия"), page);
    connect(limit_, &QCheckBox::toggled, this, [this](bool on) {
        limitViews_ = on;
        refresh();
    });
    expiryRow->addWidget(limit_);
    stepper_ = themed(new QSpinBox(page));
    stepper_->setRange(1, 100);
    stepper_->setValue(maxViews_);
    stepper_->setFixedWidth(70);
    // The number is kept while the limit is off: with 5 in the box and no tick, send() passes no
    // limit, and a new tick brings the 5 back.
    connect(stepper_, &QSpinBox::valueChanged, this, [this](int v) { maxViews_ = v; });
    expiryRow->addWidget(stepper_);
    column->addLayout(expiryRow);

    errorLine_ = new ThemedLabel(QString(), &Theme::red, [] { return Theme::systemFont(11); }, page);
    // Failure texts are shown as written, not read as markup.
    errorLine_->setTextFormat(Qt::PlainText);
    errorLine_->setWordWrap(true);
    column->addWidget(errorLine_);

    auto* sendRow = new QHBoxLayout;
    sendRow->addStretch(1);
    spinner_ = new Spinner(14, page);
    sendRow->addWidget(spinner_);
    sendButton_ = new StyledButton(L10n::tr("Send", "Отправить"), QString(), AccentGlassButtonStyle{28}, page);
    connect(sendButton_, &QAbstractButton::clicked, this, &ShareComposeSheet::send);
    sendRow->addWidget(sendButton_);
    column->addLayout(sendRow);
    return page;
}

// Lays out the page for both outcomes with empty texts; refreshDone() fills it and hides the rows
// that do not apply once there is a result.
QWidget* ShareComposeSheet::buildDone()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    doneIcon_ = icon("checkmark.circle.fill", 16, &Theme::green, page);
    title->addWidget(doneIcon_);
    doneTitle_ = new ThemedLabel(QString(), &Theme::green, [] { return Theme::systemFont(13, QFont::DemiBold); }, page);
    doneTitle_->setTextFormat(Qt::PlainText);
    title->addWidget(doneTitle_, 1);
    column->addLayout(title);

    linkText_ = new QPlainTextEdit(page);
    linkText_->setLayoutDirection(Qt::LeftToRight);
    linkText_->setReadOnly(true);
    // Hides the caret in the read-only text, which can still be selected.
    linkText_->setCursorWidth(0);
    linkText_->setFrameShape(QFrame::NoFrame);
    linkText_->setWordWrapMode(QTextOption::WrapAnywhere);
    linkText_->setFont(Theme::monoFont(11));
    linkText_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    linkText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for three lines plus 12 for margins: a line spacing of 14 gives 54. A longer link
    // scrolls vertically, as it wraps at any character.
    linkText_->setFixedHeight(3 * linkText_->fontMetrics().lineSpacing() + 12);
    linkText_->viewport()->setAutoFillBackground(false);
    linkText_->setAutoFillBackground(false);
    column->addWidget(linkText_);
    linkRow_ = new QWidget(page);
    auto* linkRow = new QHBoxLayout(linkRow_);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(10);
    copyButton_ = new StyledButton(L10n::tr("Copy link", "Скопировать ссылку"), Symbols::name("doc.on.doc"),
                                   AccentGlassButtonStyle{28}, linkRow_);
    connect(copyButton_, &QAbstractButton::clicked, this, [this] {
        // A share sent to people has a result but no link, so both are checked before the link is
        // read.
        if (!result_ || !result_->link)
            return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(*result_->link);
    });
    linkRow->addWidget(copyButton_);
    linkRow->addWidget(caption(L10n::tr("Shown once: MirelTo does not keep the key.",
                                        "Показывается один раз: MirelTo не хранит ключ."),
                               linkRow_),
                       1);
    column->addWidget(linkRow_);
    peopleNote_ = caption(L10n::tr("Recipients will find it in API client → Shared.",
                                   "Получатели найдут это в API-клиенте → Общие."),
                          page, true);
    column->addWidget(peopleNote_);
    expiryLine_ = caption(QString(), page, true);
    column->addWidget(expiryLine_);
    column->addStretch(1);
    return page;
}

void ShareComposeSheet::startScrub()
{
    // A large item is read off the main thread; the list fills when it is done.
    QPointer<ShareComposeSheet> self(this);
    // The lambda captures nothing and takes its data as parameters, because a coroutine keeps its
    // parameters in its own frame, while captures would go with the temporary lambda at the first
    // suspension.
    tasks_.spawn([](QPointer<ShareComposeSheet> self, ShareItem item) -> Task<void> {
        auto scrubbing = inBackground<std::vector<ScrubFinding>>(
            [item = std::move(item)] { return SecretScrubber::scrub(item).findings; });
        std::vector<ScrubFinding> found = co_await std::move(scrubbing);
        // The sheet may have been deleted during the wait; the guarded pointer is then null and
        // the findings are dropped.
        if (!self)
            co_return;
        self->findings_ = std::move(found);
        self->refreshFindings();
    }(self, draft_.item));
}

QWidget* ShareComposeSheet::currentPage() const
{
    return pages_->current();
}

// Has to follow a change to any field it reads, as the fields do not announce changes themselves.
// It can be repeated freely, since it sets the widgets from the current state and keeps none of
// its own.
void ShareComposeSheet::refresh()
{
    // Being signed out comes first, even with a result: signing out after sending shows the
    // sign-in page, and signing in again returns to the done page, since result_ is kept.
    pages_->setCurrent(!account_.signedIn() ? signInPage_ : result_ ? donePage_ : composePage_);
    closeButton_->setText(result_ ? L10n::tr("Done", "Готово") : L10n::tr("Cancel", "Отмена"));

    linkRows_->setVisible(link_);
    peopleRows_->setVisible(!link_);
    stepper_->setVisible(limitViews_);
    addButton_->setEnabled(!working_ && validEmail(address_->text()));
    sendButton_->setText(link_ ? L10n::tr("Create link", "Создать ссылку") : L10n::tr("Send", "Отправить"));
    // A link can be created without recipients, while sending to people needs at least one.
    sendButton_->setEnabled(!working_ && (link_ || !people_.empty()));
    spinner_->setVisible(working_);
    errorLine_->setText(error_);
    errorLine_->setVisible(!error_.isEmpty());
    refreshDone();
    // Applies the rows just shown or hidden to the layout first, so that adjustSize() measures the
    // new content and not the old.
    layout()->activate();
    adjustSize();
}

void ShareComposeSheet::refreshFindings()
{
    // Without this, setting an item's id would reach the itemChanged handler while the item is
    // still unticked, and the handler would remove that id from keep_ before the tick is read from
    // it.
    const QSignalBlocker block(findingsList_);
    findingsList_->clear();
    // findings_ has no value until the scan ends; that state and an empty result both hide the
    // box.
    const bool any = findings_ && !findings_->empty();
    findingsBox_->setVisible(any);
    if (!any) {
        adjustSize();
        return;
    }
    for (const ScrubFinding& f : *findings_) {
        auto* item = new QListWidgetItem(f.place + QStringLiteral(" → ") + f.what, findingsList_);
        item->setData(Qt::UserRole, f.id);
        // Rows can be ticked but not selected, since the selectable flag is left out.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(keep_.contains(f.id) ? Qt::Checked : Qt::Unchecked);
        item->setToolTip((f.place + QStringLiteral(" → ") + f.what).toHtmlEscaped());
    }
    const int rows = std::min<int>(int(findings_->size()), 5);
    // Five rows at most, and no more than 110: a row hint of 16 with 8 findings gives 5 * (16 + 4)
    // + 6 = 106, and a hint of 20 gives 126, cut to 110. The other findings are reached by
    // scrolling.
    findingsList_->setFixedHeight(std::min(110, rows * (findingsList_->sizeHintForRow(0) + 4) + 6));
    adjustSize();
}

// Rebuilds the rows from people_ instead of patching them, so it has to run after each change to
// that list. It ends in refresh(), because the send button depends on whether the list is empty.
void ShareComposeSheet::refreshRecipients()
{
    while (recipientsLayout_->count() > 1) {
        // takeAt() gives up the layout item but deletes neither it nor its widget, so both are
        // deleted here.
        QLayoutItem* item = recipientsLayout_->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const Account::Recipient& r : people_) {
        auto* row = new QWidget(recipients_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(icon("person.crop.circle", 16, &Theme::accent, row), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* who = new ThemedLabel(r.name.isEmpty() ? r.email : r.name + QStringLiteral(" · ") + r.email,
                                    ThemedLabel::primary(), [] { return Theme::systemFont(12); }, row);
        who->setTextFormat(Qt::PlainText);
        // Cutting in the middle keeps the start of the name and the end of the address readable.
        who->setText(who->fontMetrics().elidedText(who->text(), Qt::ElideMiddle, 440));
        texts->addWidget(who);
        for (const AccountDeviceKey& key : r.keys) {
            auto* device = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(10); }, row);
            device->setTextFormat(Qt::PlainText);
            const QString name = key.name.isEmpty() ? QStringLiteral("—") : key.name;
            // The name is shortened before the fingerprint is added, so a long device name cannot
            // push the fingerprint out of the line.
            device->setText(device->fontMetrics().elidedText(name, Qt::ElideRight, 160) + QStringLiteral("  ") +
                            ShareCrypto::fingerprint(key.encKey, key.signKey));
            texts->addWidget(device);
        }
        line->addLayout(texts, 1);
        auto* remove = new QToolButton(row);
        remove->setAutoRaise(true);
        remove->setIcon(Symbols::icon(Symbols::name("xmark"), Theme::secondaryText()));
        remove->setAccessibleName(L10n::tr("Remove", "Удалить"));
        // The handler keeps its own copy of the address, because r refers into people_, whose
        // entries move or go when one is erased.
        const QString email = r.email;
        connect(remove, &QToolButton::clicked, this, [this, email] { removeRecipient(email); });
        line->addWidget(remove, 0, Qt::AlignTop);
        // Inserting at a rising index keeps the order of people_ and leaves the stretch last.
        recipientsLayout_->insertWidget(at++, row);
    }
    // Two steps up from recipients_, past the viewport, is the scroll area; hiding it keeps an
    // empty list from taking space.
    recipients_->parentWidget()->parentWidget()->setVisible(!people_.empty());
    refresh();
}

void ShareComposeSheet::refreshDone()
{
    if (!result_)
        return;
    doneTitle_->setText(link_ ? L10n::tr("Link created", "Ссылка создана") : L10n::tr("Sent", "Отправлено"));
    const bool hasLink = result_->link.has_value();
    linkText_->setVisible(hasLink);
    linkRow_->setVisible(hasLink);
    peopleNote_->setVisible(!hasLink);
    // refresh() comes here often, and setting the text again would lose the user's selection and
    // scroll position, so an equal link is left alone.
    if (hasLink && linkText_->toPlainText() != *result_->link)
        linkText_->setPlainText(*result_->link);
    expiryLine_->setText(L10n::tr("Expires ", "Истекает ") + AccountDates::abbreviated(result_->expires) +
                         L10n::tr(". You can revoke it any time in Shared → Sent.",
                                  ". Отозвать можно в любой момент: Общие → Отправленные."));
}

void ShareComposeSheet::setWorking(bool on)
{
    working_ = on;
    refresh();
}

void ShareComposeSheet::setError(const QString& text)
{
    error_ = text;
    refresh();
}

void ShareComposeSheet::removeRecipient(const QString& email)
{
    std::erase_if(people_, [&](const Account::Recipient& r) { return r.email == email; });
    refreshRecipients();
}

void ShareComposeSheet::add()
{
    // Return in the field while a lookup runs would add the person twice.
    if (working_)
        return;
    const QString email = trimBlanks(address_->text()).toString().toLower();
    if (!validEmail(email))
        return;
    // A person already on the list is not looked up again, and the typed address stays in the
    // field.
    if (std::any_of(people_.begin(), people_.end(), [&](const Account::Recipient& r) { return r.email == email; }))
        return;
    error_.clear();
    // Set before the task starts: if the lookup ended at once, looked() would clear the flag, and
    // the reverse order would then leave the sheet busy.
    setWorking(true);
    account_.detach(lookupTask(account_, this, email));
}

// Works on its parameters alone, so it does not depend on the sheet during the lookup. Exceptions
// are turned into a text here, and the sheet is checked again after the wait.
Task<void> ShareComposeSheet::lookupTask(Account& account, QPointer<ShareComposeSheet> sheet, QString email)
{
    std::optional<Account::Recipient> found;
    QString failure;
    try {
        found = co_await account.lookup(email);
    } catch (...) {
        failure = Account::describe(std::current_exception());
    }
    if (sheet)
        sheet->looked(email, std::move(found), failure);
}

void ShareComposeSheet::looked(const QString&, std::optional<Account::Recipient> found, const QString& failure)
{
    if (found) {
        people_.push_back(std::move(*found));
        // Clearing the field runs refresh() through textChanged while working_ is still set;
        // refreshRecipients() below runs it again with the final state.
        address_->clear();
        working_ = false;
        refreshRecipients();
        return;
    }
    // The address is left in the field after a failure, so it can be corrected and tried again.
    error_ = failure;
    setWorking(false);
}

void ShareComposeSheet::send()
{
    // Repeats the conditions of the send button, so a call that does not come from a click cannot
    // start a second share or one without recipients.
    if (working_ || (!link_ && people_.empty()))
        return;
    error_.clear();
    setWorking(true);
    // Puts the device keys of the recipients into one list: two people with 2 and 3 keys give 5.
    std::vector<AccountDeviceKey> keys;
    for (const Account::Recipient& r : people_)
        keys.insert(keys.end(), r.keys.begin(), r.keys.end());
    // The task gets copies of the item and the choices, so changes in the sheet while it runs do
    // not alter what is sent.
    account_.detach(sendTask(account_, this, draft_.item, keep_, std::move(keys), link_, expires_,
                             limitViews_ ? std::optional<qint64>(maxViews_) : std::nullopt,
                             link_ ? requireLogin_ : true));
}

Task<void> ShareComposeSheet::sendTask(Account& account, QPointer<ShareComposeSheet> sheet, ShareItem item,
                                       QSet<QString> keep, std::vector<AccountDeviceKey> recipients, bool link,
                                       qint64 expires, std::optional<qint64> maxViews, bool requireLogin)
{
    std::optional<Account::ShareResult> result;
    QString failure;
    try {
        // The ids in keep come from the first scan of the same item, so scrub() has to give a
        // finding the same id in both runs.
        auto scrubbing = inBackground<ShareItem>(
            [item = std::move(item), keep = std::move(keep)] { return SecretScrubber::scrub(item, keep).item; });
        // Sharing waits for the scrubbed copy and sends that one. If scrubbing throws, the catch
        // below is reached and nothing is shared.
        ShareItem scrubbed = co_await std::move(scrubbing);
        result = co_await account.share(std::move(scrubbed), std::move(recipients), link, expires, maxViews,
                                        requireLogin);
    } catch (...) {
        failure = Account::describe(std::current_exception());
    }
    if (sheet)
        sheet->sent(std::move(result), failure);
}

// A result makes refresh(), called by setWorking(), switch to the done page. A failure leaves the
// compose page with its recipients and choices, so the user can send again.
void ShareComposeSheet::sent(std::optional<Account::ShareResult> result, const QString& failure)
{
    if (result)
        result_ = std::move(result);
    else
        error_ = failure;
    setWorking(false);
}

void ShareComposeSheet::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        // The address field and the sign-in form answer Return themselves.
        if (pages_->current() == composePage_ && focusWidget() != address_ && sendButton_->isEnabled())
            send();
        // Accepted even when nothing was sent, so that QDialog does not answer the key by clicking
        // a default button.
        event->accept();
        return;
    }
    // Other keys keep the dialog's own behaviour, such as Escape, which rejects it.
    QDialog::keyPressEvent(event);
}

ShareComposePresenter::ShareComposePresenter(Account& account, QWidget* window)
    : QObject(window), account_(account), window_(window)
{
    connect(&account_, &Account::draftChanged, this, &ShareComposePresenter::follow);
    // A draft may already be set when the presenter is created, and draftChanged() would not
    // report it.
    follow();
}

// Brings the sheet in line with the draft: the same id leaves it open, another id replaces it, and
// no draft closes it. Comparing ids keeps the user's input when the signal comes for the draft
// already shown.
void ShareComposePresenter::follow()
{
    const std::optional<ShareDraft>& draft = account_.draft();
    if (sheet_ && (!draft || sheet_->draft().id != draft->id)) {
        // Closed here rather than by the user: the draft is already the new one.
        ShareComposeSheet* old = sheet_;
        sheet_ = nullptr;
        // close() makes the dialog emit finished(), and the handler connected below would then
        // clear the new draft.
        old->disconnect(this);
        old->close();
        // The sheet also deletes itself on close; Qt allows deleteLater() to be called more than
        // once.
        old->deleteLater();
    }
    if (!draft || sheet_)
        return;
    sheet_ = new ShareComposeSheet(*draft, account_, window_);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet_, &QDialog::finished, this, [this] {
        // Cleared before the draft, so that if setDraft() leads back into follow(), it finds
        // neither a sheet nor a draft and returns.
        sheet_ = nullptr;
        account_.setDraft(std::nullopt);
    });
    sheet_->show();
}

} // namespace mirelto
