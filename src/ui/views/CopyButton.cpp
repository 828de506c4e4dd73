/*
 * Each click copies the text held at that moment, turns the icon into a check mark and starts a
 * timer that turns it back. copied_ decides which icon and colour are painted. Both the click and
 * the timer change it through setCopied, which repaints and tells listeners.
 */
#include "ui/views/CopyButton.h"

#include "localisation/L10n.h"
#include "ui/FrameClock.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

namespace mirelto {

CopyButton::CopyButton(const QString& text, QWidget* parent) : QAbstractButton(parent), text_(text)
{
    // Reachable with Tab, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QString tip = L10n::tr("Copy", "Скопировать");
    setToolTip(tip);
    setAccessibleName(tip);
    connect(this, &QAbstractButton::clicked, this, &CopyButton::copy);
}

void CopyButton::copy()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text_);
    setCopied(true);
    // Every click starts its own timer; the first one to fire clears the mark.
    FrameClock::after(kRevertMs, this, [this] { setCopied(false); });
}

// Only a real change repaints and emits. With two quick clicks the second finds the mark already
// set, and its timer finds it already cleared if no further click came, so listeners get one true
// and one false.
void CopyButton::setCopied(bool copied)
{
    if (copied == copied_)
        return;
    copied_ = copied;
    update();
    Q_EMIT copiedChanged(copied_);
}

void CopyButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (isDown())
        p.setOpacity(0.7);
    GlassPaint::symbol(p, r, copied_ ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 11,
                       copied_ ? Theme::green() : Theme::secondaryText());
    if (hasFocus())
        GlassPaint::focusRing(p, r, 6);
}

} // namespace mirelto
