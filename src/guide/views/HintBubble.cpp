/*
 * Shows one tip as a floating card and passes the user's answer to the guide center. The buttons
 * do not close the card themselves: they call closeHint or nextHint, and whoever owns the bubble
 * reacts to the center's hintChanged by replacing the text or removing the widget. The card and
 * its shadow are painted by hand inside a widget larger than the card, so layout margins, height
 * calculation and painting all have to agree on shadowMargin.
 */
#include "guide/views/HintBubble.h"

#include "guide/GuideCenter.h"
#include "guide/views/GuideGlyphs.h"
#include "localisation/L10n.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/Glass.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/RichTextView.h"
#include "ui/views/ShapeShadowEffect.h"
#include "ui/views/StyledButton.h"
#include "ui/views/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirelto {

namespace {

// Used for both the shadow's shape and the card's fill; the two outlines match only while they
// share it.
constexpr double kRadius = 14;
constexpr double kBlur = 10;
constexpr QPointF kShadowOffset(0, 5);

} // namespace

HintBubble::HintBubble(const IdleHint& hint, GuideCenter& guide, QWidget* parent)
    : QWidget(parent), hint_(hint), guide_(guide)
{
    setObjectName(QStringLiteral("hintBubble"));
    // The bubble appears while someone may be about to type on the screen below, so it must not
    // draw the keyboard focus to itself.
    setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    // Counted from the widget's edge, not the card's: 16 for the shadow plus 14 inside the card
    // makes 30.
    const int pad = shadowMargin + 14;
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(12);

    auto* icon = new GlyphBadge(Symbols::name("lightbulb"), 14, 30, GlyphBadge::Plate::circle, &GuideGlyphs::accent,
                                this);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(9);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new ThemedLabel(L10n::tr("Tip", "Подсказка"), ThemedLabel::secondary(),
                                      [] { return Theme::systemFont(11, QFont::DemiBold); }, this));
    header->addStretch(1);
    close_ = GuideGlyphs::closeButton(QString(), this);
    close_->setObjectName(QStringLiteral("hintClose"));
    // The close button and "Got it" both pass false; "Don't show again" is the one that passes
    // true.
    connect(close_, &QAbstractButton::clicked, this, [this] { guide_.closeHint(false); });
    header->addWidget(close_);
    column->addLayout(header);

    text_ = new RichTextView(hint_.text, 12.5, this);
    column->addWidget(text_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    gotIt_ = new StyledButton(L10n::tr("Got it", "Понятно"), QString(), AccentGlassButtonStyle{24}, this);
    gotIt_->setObjectName(QStringLiteral("hintGotIt"));
    another_ = new StyledButton(L10n::tr("Another tip", "Еще совет"), QString(), GlassButtonStyle{24}, this);
    another_->setObjectName(QStringLiteral("hintAnother"));
    never_ = new PlainTextButton(L10n::tr("Don't show again", "Больше не показывать"), Theme::systemFont(11), this);
    never_->setObjectName(QStringLiteral("hintNever"));
    // The casts give the list a single element type, since the loop needs one common base pointer.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(gotIt_), static_cast<QAbstractButton*>(another_)})
        b->setFocusPolicy(Qt::NoFocus);
    connect(gotIt_, &QAbstractButton::clicked, this, [this] { guide_.closeHint(false); });
    connect(another_, &QAbstractButton::clicked, this, [this] { guide_.nextHint(); });
    connect(never_, &QAbstractButton::clicked, this, [this] { guide_.closeHint(true); });
    buttons->addWidget(gotIt_);
    buttons->addWidget(another_);
    buttons->addSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(never_);
    column->addLayout(buttons);
    row->addLayout(column, 1);

    // Whether another tip exists can change with the registered contexts as well as with the
    // current tip, so both signals lead to refresh().
    connect(&guide_, &GuideCenter::contextsChanged, this, &HintBubble::refresh);
    connect(&guide_, &GuideCenter::hintChanged, this, &HintBubble::refresh);
    refresh();
}

void HintBubble::setHint(const IdleHint& hint)
{
    // The owner calls this on each hintChanged, even when the tip is the same; returning early
    // avoids setting the same text again.
    if (hint == hint_)
        return;
    hint_ = hint;
    text_->setSource(hint_.text);
    refresh();
}

// The center's hint may be empty or already a different one while this bubble still shows the old
// tip. Either makes the comparison false and hides the button.
void HintBubble::refresh()
{
    // "Another tip" exactly when the center has one to give.
    another_->setVisible(guide_.hint() == hint_ && guide_.hasAnotherHint());
}

int HintBubble::heightForCard(int cardWidth) const
{
    // Takes a card width but returns a widget height. For a card of 470 the layout is asked about
    // 502, and the result includes the 16 points of shadow room above and below.
    return layout()->heightForWidth(cardWidth + 2 * shadowMargin);
}

void HintBubble::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    const bool dark = GlassPaint::dark();
    const qreal dpr = devicePixelRatioF();
    // Blurring is costly, so the shadow is kept between paints and rebuilt when the card's size,
    // the theme's darkness or the screen's pixel ratio changes.
    if (shadow_.isNull() || shadowSize_ != card.size().toSize() || shadowDark_ != dark
        || shadow_.devicePixelRatio() != dpr) {
        // Sized in device pixels: a card of 470 by 100 on a screen with ratio 2 needs an image of
        // 940 by 200.
        QImage shape((card.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is used further. The scale is
            // applied by hand here, and the image gets its pixel ratio only afterwards; setting it
            // earlier would scale the drawing twice.
            QPainter s(&shape);
            s.setRenderHint(QPainter::Antialiasing);
            s.scale(dpr, dpr);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(0, 0), card.size()), kRadius, kRadius);
            s.fillPath(path, Qt::black);
        }
        shape.setDevicePixelRatio(dpr);
        shadow_ = ShapeShadowEffect::blurredAlpha(shape, kBlur, GlassPaint::black(dark ? 0.45 : 0.16));
        shadowSize_ = card.size().toSize();
        shadowDark_ = dark;
    }
    const int m = ShapeShadowEffect::margin(kBlur);
    // The image starts m points left of and above the card to leave room for the blur, then drops
    // by 5 so the shadow falls downwards.
    p.drawImage(card.topLeft() + kShadowOffset - QPointF(m, m), shadow_);

    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    // The shadow is a filled shape that also lies beneath the card, so this fill goes over it
    // before the glass layer is added.
    p.fillPath(path, Theme::solidElevated());
    Glass::cardFill(p, card, kRadius);
}

} // namespace mirelto
