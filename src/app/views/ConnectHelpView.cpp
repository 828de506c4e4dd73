/*
 * Shows a scrollable waiting page with a picture, the listening state, an optional notice and a
 * row of setup cards. The public constructor supplies texts and a card source to the protected
 * one, which builds the widgets first, then fills them and connects to the store. From then on
 * store signals rewrite the notice and listener labels, and showing the page asks the card source
 * again. Labels that wrap are kept in wrapped_, and fitTexts() must run after their text, maximum
 * width or the viewport width changes.
 */
#include "app/views/ConnectHelpView.h"

#include "app/LocalAddress.h"
#include "app/views/ConnectCard.h"
#include "guide/views/IllustrationView.h"
#include "store/AppStore.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace mirelto {

namespace {

ThemedLabel* centredText(const QString& text, ThemedLabel::ColorRole color, double size, int maxWidth,
                         QWidget* parent)
{
    auto* label = new ThemedLabel(text, std::move(color), [size] { return Theme::systemFont(size); }, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    // fitTexts() reads this maximum back as the label's width limit.
    label->setMaximumWidth(maxWidth);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// `w` at most `maxWidth` wide, centred in the column; unlike an alignment,
// this keeps wrapped text and card heights following the width they get.
QWidget* centred(QWidget* w, int maxWidth, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    w->setMaximumWidth(maxWidth);
    w->setSizePolicy(QSizePolicy::Expanding, w->sizePolicy().verticalPolicy());
    line->addStretch(1);
    // The large stretch gives `w` nearly the whole row until its maximum stops it, and the side
    // stretches share the rest. In a row of 860 a maximum of 460 leaves 200 on either side; in a
    // row of 400 the widget gets almost everything.
    line->addWidget(w, 1000);
    line->addStretch(1);
    return row;
}

} // namespace

// The listening text takes the port once, here, while the card source reads port and address on
// every call. Without an `address` function the lookup falls back to LocalAddress::ipv4.
ConnectHelpView::ConnectHelpView(AppStore& store, AddressLookup address, QWidget* parent)
    : ConnectHelpView(store, Texts{ConnectHelp::appTitle(), ConnectHelp::appListening(store.port()), 460, 940, {}},
                      [&store, lookup = address ? std::move(address) : AddressLookup(&LocalAddress::ipv4)] {
                          return ConnectHelp::appCards(store.port(), ConnectHelp::shownAddress(lookup()));
                      },
                      parent)
{
}

ConnectHelpView::ConnectHelpView(AppStore& store, Texts texts, CardList cards, QWidget* parent)
    : QScrollArea(parent), store_(store), cardList_(std::move(cards)), texts_(std::move(texts))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // Has to come before the three calls below, which write to the labels and the card row it
    // creates. It gets texts_, since the parameter has been moved from.
    build(texts_);
    fillCards();
    showNotice();
    showListener();
    connect(&store_, &AppStore::connectNoticeChanged, this, &ConnectHelpView::showNotice);
    connect(&store_, &AppStore::serverOKChanged, this, &ConnectHelpView::showListener);
    connect(&store_, &AppStore::serverErrorChanged, this, &ConnectHelpView::showListener);
}

void ConnectHelpView::showListener()
{
    // The link does not try again, so a failure stays until the next start.
    const bool failed = !store_.serverOK() && !store_.serverError().isEmpty();
    // Both outcomes set title, text and colour, so a later success also undoes the failure look.
    // Not listening with an empty error counts as no failure and keeps the normal texts.
    title_->setText(failed ? ConnectHelp::listenerFailedTitle() : texts_.title);
    listening_->setText(failed ? ConnectHelp::listenerFailed(store_.port(), store_.serverError()) : texts_.listening);
    listening_->setColorRole(failed ? ThemedLabel::ColorRole([] { return Theme::red(); }) : ThemedLabel::secondary());
    fitTexts();
}

void ConnectHelpView::build(const Texts& texts)
{
    body_ = new QWidget(this);
    body_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addSpacing(30);
    // Together with the stretch at the end, this centres the content vertically when the page is
    // taller than it needs.
    column->addStretch(1);

    auto* art = new IllustrationView(QStringLiteral("waiting"), 220, QStringLiteral("connect"), body_);
    column->addWidget(art, 0, Qt::AlignHCenter);

    title_ = new ThemedLabel(texts.title, ThemedLabel::primary(), [] { return Theme::systemFont(22, QFont::DemiBold); },
                             body_);
    title_->setObjectName(QStringLiteral("connectTitle"));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setContentsMargins(0, 4, 0, 0);
    column->addWidget(title_, 0, Qt::AlignHCenter);

    listening_ = centredText(texts.listening, ThemedLabel::secondary(), 13, texts.listeningWidth, body_);
    listening_->setObjectName(QStringLiteral("connectListening"));
    column->addWidget(centred(listening_, texts.listeningWidth, body_));
    // From here on fitTexts() sets this label's height.
    wrapped_.push_back(listening_);

    auto* noticeBox = new QWidget(body_);
    auto* noticeLine = new QHBoxLayout(noticeBox);
    noticeLine->setContentsMargins(0, 0, 0, 0);
    noticeLine->setSpacing(6);
    auto* lock = new QLabel(noticeBox);
    lock->setPixmap(Symbols::pixmap(Symbols::name("lock.trianglebadge.exclamationmark"), 13, Theme::orange(),
                                    devicePixelRatioF()));
    lock->setAlignment(Qt::AlignTop);
    noticeLine->addStretch(1);
    noticeLine->addWidget(lock, 0, Qt::AlignTop);
    notice_ = centredText(QString(), [] { return Theme::orange(); }, 12, 500, noticeBox);
    notice_->setObjectName(QStringLiteral("connectNotice"));
    notice_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    noticeLine->addWidget(notice_, 1000);
    noticeLine->addStretch(1);
    wrapped_.push_back(notice_);
    // The row is kept so that showNotice() can hide text and symbol together, leaving no gap in
    // the column.
    noticeRow_ = centred(noticeBox, 520, body_);
    column->addWidget(noticeRow_);

    auto* cardsBox = new QWidget(body_);
    cardsBox->setMaximumWidth(texts.cardsWidth);
    cardRow_ = new QHBoxLayout(cardsBox);
    cardRow_->setContentsMargins(0, 16, 0, 0);
    cardRow_->setSpacing(12);
    column->addWidget(centred(cardsBox, texts.cardsWidth, body_));

    // The public constructor passes no note; a subclass can give one through the protected
    // constructor.
    if (!texts.note.isEmpty()) {
        auto* note = centredText(texts.note, ThemedLabel::secondary(), 11.5, 560, body_);
        note->setObjectName(QStringLiteral("connectNote"));
        note->setContentsMargins(0, 6, 0, 0);
        column->addWidget(centred(note, 560, body_));
        wrapped_.push_back(note);
    }
    column->addStretch(1);
    column->addSpacing(30);
    setWidget(body_);
    // The scroll area fills its page by default; this one shows the card below.
    body_->setAutoFillBackground(false);
}

void ConnectHelpView::fillCards()
{
    const std::vector<ConnectHelp::Card> specs = cardList_();
    std::vector<QStringList> lines;
    for (const ConnectHelp::Card& c : specs)
        lines.push_back(c.lines);
    // Just the lines are compared. If they are equal the present cards stay, and so do the
    // pointers handed out by cards().
    if (lines == shownLines_)
        return;
    // A rebuild deletes the old cards at once, so pointers taken from cards() earlier are no
    // longer valid.
    for (ConnectCard* card : cards_) {
        cardRow_->removeWidget(card);
        delete card;
    }
    cards_.clear();
    for (const ConnectHelp::Card& c : specs) {
        auto* card = new ConnectCard(c.icon, c.tint, c.title, c.lines, cardRow_->parentWidget());
        // Equal stretch shares the width evenly: three cards in 940 lose 24 to the two gaps and
        // get about 305 each.
        cardRow_->addWidget(card, 1);
        cards_.push_back(card);
    }
    shownLines_ = std::move(lines);
}

void ConnectHelpView::showNotice()
{
    const QString notice = store_.connectNotice();
    notice_->setText(notice);
    // A short notice stands right beside its symbol; a long one wraps.
    const int textWidth = notice_->fontMetrics().horizontalAdvance(notice) + 2;
    // A text 180 wide gets a limit of 182, while one 700 wide is held at 500 and wraps. This has
    // to be set before fitTexts(), which measures at that limit.
    notice_->setMaximumWidth(std::min(textWidth, 500));
    fitTexts();
    noticeRow_->setVisible(!notice.isEmpty());
}

// The 48 is the column's left and right margin of 24 each. A viewport of 400 leaves 352, so a
// label limited to 460 is measured at 352; a viewport of 600 leaves 552 and the label's own 460
// counts. The floor of 80 keeps the width usable while the viewport is still tiny.
void ConnectHelpView::fitTexts()
{
    // A wrapped label is as high as its lines at the width it will get; the
    // box layouts would give it the height of its default wrap instead.
    const int room = std::max(80, viewport()->width() - 48);
    for (ThemedLabel* label : wrapped_) {
        const int width = std::min(label->maximumWidth(), room);
        // An empty label has no height for a width (-1).
        label->setFixedHeight(std::max(0, label->heightForWidth(width)));
    }
}

// A scroll area also receives its viewport's resizes here, so the heights are fitted again when a
// scroll bar narrows the viewport.
void ConnectHelpView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fitTexts();
}

// The constructor has already filled the cards, so with unchanged lines this costs one call of the
// card source and a comparison.
void ConnectHelpView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // The address can change while the page is away (another network).
    fillCards();
}

} // namespace mirelto
