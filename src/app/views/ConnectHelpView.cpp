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

namespace mirelto {

namespace {

ThemedLabel* centredText(const QString& text, ThemedLabel::ColorRole color, double size, int maxWidth,
                         QWidget* parent)
{
    auto* label = new ThemedLabel(text, std::move(color), [size] { return Theme::systemFont(size); }, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setMaximumWidth(maxWidth);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

ConnectHelpView::ConnectHelpView(AppStore& store, AddressLookup address, QWidget* parent)
    : ConnectHelpView(store, Texts{ConnectHelp::appTitle(), ConnectHelp::appListening(store.port()), 460, 940, {}},
                      [&store, lookup = address ? std::move(address) : AddressLookup(&LocalAddress::ipv4)] {
                          return ConnectHelp::appCards(store.port(), ConnectHelp::shownAddress(lookup()));
                      },
                      parent)
{
}

ConnectHelpView::ConnectHelpView(AppStore& store, Texts texts, CardList cards, QWidget* parent)
    : QScrollArea(parent), store_(store), cardList_(std::move(cards))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    build(texts);
    fillCards();
    showNotice();
    connect(&store_, &AppStore::connectNoticeChanged, this, &ConnectHelpView::showNotice);
}

void ConnectHelpView::build(const Texts& texts)
{
    body_ = new QWidget(this);
    body_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addSpacing(30);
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
    column->addWidget(listening_, 0, Qt::AlignHCenter);

    noticeRow_ = new QWidget(body_);
    noticeRow_->setMaximumWidth(520);
    auto* noticeLine = new QHBoxLayout(noticeRow_);
    noticeLine->setContentsMargins(0, 0, 0, 0);
    noticeLine->setSpacing(6);
    auto* lock = new QLabel(noticeRow_);
    lock->setPixmap(Symbols::pixmap(Symbols::name("lock.trianglebadge.exclamationmark"), 13, Theme::orange(),
                                    devicePixelRatioF()));
    lock->setAlignment(Qt::AlignTop);
    noticeLine->addWidget(lock, 0, Qt::AlignTop);
    notice_ = centredText(QString(), [] { return Theme::orange(); }, 12, 500, noticeRow_);
    notice_->setObjectName(QStringLiteral("connectNotice"));
    noticeLine->addWidget(notice_, 1);
    column->addWidget(noticeRow_, 0, Qt::AlignHCenter);

    auto* cardsBox = new QWidget(body_);
    cardsBox->setMaximumWidth(texts.cardsWidth);
    cardRow_ = new QHBoxLayout(cardsBox);
    cardRow_->setContentsMargins(0, 16, 0, 0);
    cardRow_->setSpacing(12);
    cardRow_->setAlignment(Qt::AlignTop);
    column->addWidget(cardsBox);
    column->setAlignment(cardsBox, Qt::AlignHCenter);

    if (!texts.note.isEmpty()) {
        auto* note = centredText(texts.note, ThemedLabel::secondary(), 11.5, 560, body_);
        note->setObjectName(QStringLiteral("connectNote"));
        note->setContentsMargins(0, 6, 0, 0);
        column->addWidget(note, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    column->addSpacing(30);
    setWidget(body_);
}

void ConnectHelpView::fillCards()
{
    const std::vector<ConnectHelp::Card> specs = cardList_();
    std::vector<QStringList> lines;
    for (const ConnectHelp::Card& c : specs)
        lines.push_back(c.lines);
    if (lines == shownLines_)
        return;
    for (ConnectCard* card : cards_) {
        cardRow_->removeWidget(card);
        delete card;
    }
    cards_.clear();
    for (const ConnectHelp::Card& c : specs) {
        auto* card = new ConnectCard(c.icon, c.tint, c.title, c.lines, cardRow_->parentWidget());
        cardRow_->addWidget(card, 1, Qt::AlignTop);
        cards_.push_back(card);
    }
    shownLines_ = std::move(lines);
}

void ConnectHelpView::showNotice()
{
    const QString notice = store_.connectNotice();
    notice_->setText(notice);
    noticeRow_->setVisible(!notice.isEmpty());
}

void ConnectHelpView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // The address can change while the page is away (another network).
    fillCards();
}

} // namespace mirelto
