#include "ui/views/GlassCard.h"

#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/Glass.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/PiecedPicture.h"
#include "ui/views/ShapeShadowEffect.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace mirelto {

namespace detail {

namespace {
constexpr double shadowBlur = 24;
constexpr QPointF shadowOffset(0, 14);
} // namespace

// The card's drop shadow, a widget of its own just below the card among the
// card's siblings. A graphics effect on the card would repaint the whole
// card, its shadow and the window behind them whenever anything inside
// changes (a live table); this one repaints only the part that was covered,
// from a picture made once per size and appearance.
class CardShadow : public QWidget {
public:
    explicit CardShadow(GlassCard* card) : QWidget(card->parentWidget()), card_(card)
    {
        setObjectName(QStringLiteral("cardShadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        connect(&Theme::settings(), &AppearanceSettings::changed, this, qOverload<>(&QWidget::update));
    }

    static int margin() { return ShapeShadowEffect::margin(shadowBlur); }

    // Follows the card's parent, place, size, visibility and stacking.
    void follow()
    {
        if (!card_)
            return;
        if (parentWidget() != card_->parentWidget()) {
            setParent(card_->parentWidget());
            key_.clear();
        }
        if (!parentWidget()) {
            hide();
            return;
        }
        const int m = margin();
        const QRect at = card_->geometry().translated(shadowOffset.toPoint()).adjusted(-m, -m, m, m);
        if (geometry() != at)
            setGeometry(at);
        const QObjectList& siblings = parentWidget()->children();
        if (siblings.indexOf(this) + 1 != siblings.indexOf(card_))
            stackUnder(card_);
        setVisible(!card_->isHidden());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!card_)
            return;
        const QColor color = card_->shadowColor();
        if (color.alpha() == 0)
            return;
        const qreal dpr = devicePixelRatioF();
        const QString key = QString::number(card_->width()) + u'x' + QString::number(card_->height()) + u'@'
            + QString::number(dpr) + u'|' + Theme::settings().revision();
        if (key != key_) {
            picture_ = picture(card_->size(), dpr, card_->radius(), color);
            key_ = key;
        }
        // Inside the card's rounded outline the shadow is knocked out: what
        // lies there is not drawn at all.
        const int m = margin();
        const QRect inner = QRect(QPoint(m, m) - shadowOffset.toPoint(), card_->size());
        const int r = int(std::ceil(card_->radius()));
        const QRegion clear = QRegion(inner.adjusted(r, 0, -r, 0)) + QRegion(inner.adjusted(0, r, 0, -r));
        QPainter p(this);
        p.setOpacity(color.alphaF());
        p.setClipRegion(event->region() - clear);
        picture_.draw(p);
    }

private:
    // The shadow of a card of `size`. Away from its corners a rounded
    // rectangle's shadow is the same all along each side, so a large one is
    // drawn in pieces of the shadow of a small card, blurred once per
    // appearance: its corners as they are, its middle row and column
    // stretched. A resize costs no blur, and no picture as large as the card
    // is kept.
    static PiecedPicture picture(QSize size, qreal dpr, double radius, const QColor& color)
    {
        // Beyond the corner's radius, the blur's reach and the offset from
        // the middle, the small card's sides are straight and even.
        const int half = int(std::ceil(radius + shadowBlur * 1.5 + std::abs(shadowOffset.y()) + std::abs(shadowOffset.x())));
        const int small = 2 * half + 1;
        if (size.width() <= small || size.height() <= small)
            return PiecedPicture(ShapeShadowEffect::shapeShadow(size, dpr, radius, color, shadowBlur, shadowOffset, true));
        static QImage tile;
        static QString tileKey;
        const QString key = QString::number(dpr) + u'|' + QString::number(radius) + u'|' + QString::number(color.rgb());
        if (key != tileKey) {
            tile = ShapeShadowEffect::shapeShadow(QSize(small, small), dpr, radius, color, shadowBlur, shadowOffset, true);
            tileKey = key;
        }
        const int m = margin();
        // In device pixels: the small picture's middle line.
        const int mid = (tile.width() - int(dpr)) / 2;
        return PiecedPicture::grown(tile, (size + QSize(2 * m, 2 * m)) * dpr, mid);
    }

    QPointer<GlassCard> card_;
    PiecedPicture picture_;
    QString key_;
};

} // namespace detail

GlassCard::GlassCard(double radius, bool shadow, QWidget* parent)
    : SurfaceFrame(parent), radius_(radius), shadow_(shadow)
{
    // Its look follows only its size and the appearance.
    setCachedLook(true);
    if (shadow_) {
        shadowWidget_ = new detail::CardShadow(this);
        shadowWidget_->follow();
    }
}

GlassCard::~GlassCard()
{
    delete shadowWidget_;
}

QColor GlassCard::shadowColor() const
{
    if (!shadow_)
        return QColor(0, 0, 0, 0);
    return GlassPaint::black(GlassPaint::dark() ? 0.35 : 0.10);
}

bool GlassCard::event(QEvent* event)
{
    const bool done = SurfaceFrame::event(event);
    if (shadowWidget_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            shadowWidget_->follow();
            break;
        default:
            break;
        }
    }
    return done;
}

void GlassCard::paintSurface(QPainter& painter, const QRectF& rect)
{
    Glass::cardFill(painter, rect, radius_);
}

void GlassCard::paintRim(QPainter& painter, const QRectF& rect)
{
    Glass::cardRims(painter, rect, radius_);
}

} // namespace mirelto
