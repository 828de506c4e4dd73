/*
 * Builds a page with two cards, one to compose and send a test push and one to open deep links,
 * over a PushModel that holds the state. What the user types or picks goes to the model, and the
 * model's signals bring it back through refresh, refreshLinks and the url handler. As the fields
 * both feed the model and are fed by it, they are rewritten only when their text differs from the
 * model's. The constructor connects the signals last and then fills the page once by hand.
 */
#include "panels/views/PushView.h"

#include "guide/views/IllustrationView.h"
#include "localisation/FeatureStrings.h"
#include "localisation/L10n.h"
#include "panels/PushModel.h"
#include "platform/Defaults.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/Card.h"
#include "ui/views/CodeEditor.h"
#include "ui/views/GlassField.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/SegmentedPills.h"
#include "ui/views/Spinner.h"
#include "ui/views/ScrollPage.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"
#include "ui/views/PopupPlace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

namespace mirelto {

namespace {

QWidget* heading(const QString& icon, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* glyph = new QLabel(row);
    // The pixmap is rendered for the row's device pixel ratio, so that it stays sharp on a dense
    // screen.
    glyph->setPixmap(Symbols::pixmap(icon, 14, Theme::text(), row->devicePixelRatioF()));
    layout->addWidget(glyph);
    layout->addWidget(
        new ThemedLabel(text, ThemedLabel::primary(), [] { return Theme::systemFont(13, QFont::DemiBold); }, row));
    layout->addStretch(1);
    return row;
}

// A small secondary label that wraps, so that long explanations grow downwards instead of widening
// the card.
ThemedLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new ThemedLabel(text, ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Uses the standard defaults; the other constructor lets the caller supply the settings the model
// works with.
PushView::PushView(AppStore& store, QWidget* parent) : PushView(store, Defaults::standard(), parent) { }

// The model is created in the initialiser list because the mode pills and the editor take their
// first values from it.
PushView::PushView(AppStore& store, Defaults& defaults, QWidget* parent)
    : QWidget(parent), model_(new PushModel(store, defaults, this))
{
    QWidget* page = ScrollPage::install(this);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(18, 16, 18, 16);
    auto* columnHost = new QWidget(page);
    // The column takes the offered width up to 820, and what is left goes to the stretch after it.
    // A page 1200 wide leaves 1164 between its margins: 820 for the cards and 344 empty.
    columnHost->setMaximumWidth(820);
    pageRow->addWidget(columnHost, 1);
    pageRow->addStretch(0);
    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new IllustrationView(QStringLiteral("push"), 150, std::nullopt, columnHost), 0, Qt::AlignHCenter);

    // The test push card.
    auto* pushCard = new Card(12, columnHost);
    auto* push = new QVBoxLayout;
    push->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(heading(Symbols::name("bell.badge"), L10n::tr("Test push", "Тестовый пуш"), pushCard));
    header->addStretch(1);
    mode_ = new SegmentedPills({{QStringLiteral("handler"), QStringLiteral("onPush")},
                                {QStringLiteral("system"), PL::t("System push", "Системный пуш")}},
                               model_->mode() == PushModel::Mode::system ? QStringLiteral("system")
                                                                         : QStringLiteral("handler"),
                               pushCard);
    // The pills are held at the width they ask for, and the stretch before them keeps them at the
    // far end of the header.
    mode_->setFixedWidth(mode_->sizeHint().width());
    header->addWidget(mode_);
    push->addLayout(header);
    // Created empty; the text depends on the mode and is set by refresh, as are the note and the
    // target below.
    explanation_ = caption(QString(), pushCard);
    push->addWidget(explanation_);
    auto* samplesRow = new QHBoxLayout;
    samplesRow->setSpacing(8);
    samples_ = new StyledButton(PL::t("Samples", "Примеры"), Symbols::name("doc.on.doc"), GlassButtonStyle{26}, pushCard);
    menu_ = new QMenu(samples_);
    samplesRow->addWidget(samples_);
    hint_ = caption(PL::t("The app can add its own samples with mirelto.pushSamples([...]).",
                          "Приложение может добавить свои примеры через mirelto.pushSamples([...])."),
                    pushCard);
    samplesRow->addWidget(hint_, 1);
    push->addLayout(samplesRow);
    editor_ = new CodeEditor(nullptr, pushCard);
    editor_->setFixedHeight(170);
    editor_->setText(model_->payload());
    push->addWidget(editor_);
    auto* sendRow = new QHBoxLayout;
    sendRow->setSpacing(8);
    send_ = new StyledButton(L10n::tr("Send push", "Отправить пуш"), QString(), PrimaryButtonStyle{}, pushCard);
    sendRow->addWidget(send_, 0, Qt::AlignTop);
    spinner_ = new Spinner(14, pushCard);
    sendRow->addWidget(spinner_, 0, Qt::AlignTop);
    note_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::systemFont(11); }, pushCard);
    note_->setWordWrap(true);
    // The result can be selected with the mouse, so an error text can be copied.
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sendRow->addWidget(note_, 1);
    sendRow->addStretch(0);
    push->addLayout(sendRow);
    target_ = new ThemedLabel(QString(), ThemedLabel::secondary(), [] { return Theme::monoFont(12); }, pushCard);
    target_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    push->addWidget(target_);
    pushCard->setContent(push);
    column->addWidget(pushCard);

    // The deep link card.
    auto* linkCard = new Card(12, columnHost);
    auto* deep = new QVBoxLayout;
    deep->setSpacing(8);
    deep->addWidget(heading(Symbols::name("link"), L10n::tr("Deep link", "Диплинк"), linkCard));
    deep->addWidget(new ThemedLabel(
        L10n::tr("Opened inside the app with Linking.openURL.", "Открывается внутри приложения через Linking.openURL."),
        ThemedLabel::secondary(), [] { return Theme::systemFont(12); }, linkCard));
    auto* input = new QHBoxLayout;
    input->setSpacing(8);
    link_ = new GlassField(QStringLiteral("myapp://product/42"), true, false, linkCard);
    link_->setFont(Theme::monoFont(12));
    input->addWidget(link_, 1);
    open_ = new StyledButton(L10n::tr("Open", "Открыть"), QString(), PrimaryButtonStyle{}, linkCard);
    input->addWidget(open_);
    deep->addLayout(input);
    links_ = new QListWidget(linkCard);
    links_->setFrameShape(QFrame::NoFrame);
    links_->setFont(Theme::monoFont(12));
    QPalette listPalette = links_->palette();
    listPalette.setColor(QPalette::Text, Theme::text());
    links_->setPalette(listPalette);
    links_->setSelectionMode(QAbstractItemView::NoSelection);
    // Both scroll bars can stay off because refreshLinks makes the list as high as its rows; the
    // page around it does the scrolling.
    links_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    links_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    links_->viewport()->setAutoFillBackground(false);
    links_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; } QListWidget::item { padding: 2px 0; }"));
    deep->addWidget(links_);
    linkCard->setContent(deep);
    column->addWidget(linkCard);
    column->addStretch(1);

    connect(mode_, &SegmentedPills::selectionChanged, this, [this](const QVariant& v) {
        // A value other than "system" selects the handler mode, so the strings here must match the
        // ids given to the pills above.
        model_->setMode(v.toString() == u"system" ? PushModel::Mode::system : PushModel::Mode::handler);
    });
    connect(samples_, &QAbstractButton::clicked, this, [this] {
        // The menu is filled anew at each click, so it has the latest samples and history. This
        // must come before popup, since the menu's size hint is used to place it.
        fillMenu();
        menu_->popup(PopupPlace::below(*samples_, menu_->sizeHint()));
    });
    connect(editor_, &CodeEditor::textEdited, model_, &PushModel::setPayload);
    connect(send_, &QAbstractButton::clicked, model_, &PushModel::send);
    // textChanged also fires for setText, so a link clicked in the list reaches the model in the
    // same way as a typed one.
    connect(link_, &QLineEdit::textChanged, model_, &PushModel::setUrl);
    connect(link_, &QLineEdit::returnPressed, this, [this] { model_->open(link_->text()); });
    connect(open_, &QAbstractButton::clicked, this, [this] { model_->open(model_->url()); });
    // A click puts the link into the field and a double click opens it. Qt reports the first click
    // of a double click as well, so the field then holds the opened link too.
    connect(links_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { link_->setText(item->text()); });
    connect(links_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { model_->open(item->text()); });
    connect(model_, &PushModel::changed, this, &PushView::refresh);
    connect(model_, &PushModel::focusChanged, this, &PushView::refresh);
    connect(model_, &PushModel::urlChanged, this, [this] {
        // The comparison ends the circle between field and model: typing changes the model, its
        // signal comes back here, the texts are equal and the field with its cursor is left alone.
        if (link_->text() != model_->url())
            link_->setText(model_->url());
        open_->setEnabled(model_->canOpen());
    });
    connect(model_, &PushModel::linksChanged, this, &PushView::refreshLinks);
    // The model's state from before the connections were made sent no signal to this page, so each
    // part is filled once here.
    fillMenu();
    refresh();
    refreshLinks();
}

// Rebuilds the menu in up to three sections: the app's samples, the fixed examples and the recent
// payloads. The first and the last are left out when empty, while the examples are always there,
// so the menu is never blank.
void PushView::fillMenu()
{
    menu_->clear();
    const std::vector<PushSample> samples = model_->samples();
    const auto item = [this](const QString& title, const QString& payload) {
        // The payload is captured by value, because the action may be triggered long after the
        // local list of samples is gone.
        menu_->addAction(title, this, [this, payload] { model_->use(payload); });
    };
    if (!samples.empty()) {
        menu_->addSection(PL::t("From the app", "Из приложения"));
        for (const PushSample& s : samples)
            item(s.name, s.payload);
    }
    menu_->addSection(PL::t("Examples", "Примеры"));
    item(PL::t("Title, body and data", "Заголовок, текст и data"), PushModel::titleBodyAndData());
    item(PL::t("APNs payload with aps", "APNs payload с aps"), PushModel::apnsWithAps());
    const QStringList history = model_->history();
    if (!history.isEmpty()) {
        menu_->addSection(PL::t("Recently sent", "Недавно отправленные"));
        for (const QString& payload : history)
            item(PushModel::summary(payload), payload);
    }
}

// Reads the model's state again for the push card and the Open button. It runs on changes of the
// model and of the focus, so it must bear being called with nothing new.
void PushView::refresh()
{
    const bool system = model_->mode() == PushModel::Mode::system;
    explanation_->setText(
        system ? PL::t("A real notification with a banner that goes through the app's own notification code: xcrun "
                       "simctl push for the iOS Simulator, an FCM message over adb for an Android emulator. title and "
                       "body become the alert, keys from data go to the top level, as FCM sends them. A payload with "
                       "aps is sent as is.",
                       "Настоящее уведомление с баннером, которое проходит через собственный код уведомлений "
                       "приложения: xcrun simctl push для симулятора iOS, FCM-сообщение через adb для эмулятора "
                       "Android. title и body становятся текстом уведомления, ключи из data уходят на верхний уровень, "
                       "как их присылает FCM. Payload с aps отправляется как есть.")
               : L10n::tr("The payload goes to handlers registered with mirelto.onPush(handler) in the app, the same "
                          "way your notification handler would get it.",
                          "Payload уходит в обработчики, зарегистрированные в приложении через "
                          "mirelto.onPush(handler), так же, как его получил бы ваш обработчик уведомлений."));
    // While the user types, the model already holds the same text, so the editor is not touched. A
    // sample chosen from the menu differs and is written into it.
    if (editor_->text() != model_->payload())
        editor_->setText(model_->payload());
    // The advice about adding samples shows only as long as the app has given none.
    hint_->setVisible(model_->samples().empty());
    send_->setEnabled(model_->canSend());
    spinner_->setVisible(model_->sending());
    const auto& note = model_->note();
    note_->setVisible(note.has_value());
    if (note) {
        note_->setText(note->text);
        // The flag is copied into the colour function, which the label may call after this note
        // has been replaced. Returning the colour from a function, not as a fixed value, lets it
        // be asked for again under another theme.
        const bool ok = note->ok;
        note_->setColorRole([ok] { return ok ? Theme::green() : Theme::red(); });
    }
    // An empty target hides its label, so no blank line is left at the foot of the card.
    target_->setVisible(!model_->target().isEmpty());
    target_->setText(model_->target());
    open_->setEnabled(model_->canOpen());
}

// Replaces the whole list and fits its height to the number of links; an empty list is hidden.
void PushView::refreshLinks()
{
    links_->clear();
    const QStringList links = model_->links();
    links_->addItems(links);
    links_->setVisible(!links.isEmpty());
    // The first row's height stands for the others. sizeHintForRow gives -1 when there is no row,
    // and 20 is used then. Three links in rows of 18 make the list 58 high, 3 times 18 plus 4.
    const int row = links_->sizeHintForRow(0) > 0 ? links_->sizeHintForRow(0) : 20;
    links_->setFixedHeight(row * int(links.size()) + 4);
}

} // namespace mirelto
