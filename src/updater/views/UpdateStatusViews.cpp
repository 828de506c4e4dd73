/*
 * Paints and drives the small controls that report the updater's state: a sidebar chip offering a
 * waiting update, and a status row that swaps between a capsule and an install button. The updater
 * is the single source of truth. Its change signals lead to refresh(), which reads the state again
 * and sets text and visibility, and painting then uses what refresh() stored. Clicks go the other
 * way, as calls on the updater, whose signals bring the result back. The updater is held by
 * reference, so it has to outlive these widgets.
 */
#include "updater/views/UpdateStatusViews.h"

#include "app/views/MainWindow.h"
#include "localisation/L10n.h"
#include "ui/BidiText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Spinner.h"
#include "ui/views/StyledButton.h"
#include "updater/Updater.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

namespace mirelto {

namespace {

QFont chipFont()
{
    return Theme::systemFont(12, QFont::Medium);
}

QFont capsuleFont()
{
    return Theme::systemFont(11.5, QFont::DemiBold);
}

QString chipText(const Updater& updater)
{
    const QString version = updater.available() ? updater.available()->version : QString();
    return L10n::tr(L10nText::of("Update to {1}", version), L10nText::of("Обновить до {1}", version));
}

} // namespace

UpdateChip::UpdateChip(Updater& updater, QWidget* parent) : QAbstractButton(parent), updater_(updater)
{
    setObjectName(QStringLiteral("updateChip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { updater_.setShowUpdate(true); });
    connect(&updater_, &Updater::availableChanged, this, &UpdateChip::refresh);
    connect(&updater_, &Updater::showUpdateChanged, this, &UpdateChip::refresh);
    // The signals report later changes only, so this first call sets the text and visibility for
    // the state the updater already has.
    refresh();
}

void UpdateChip::refresh()
{
    setText(chipText(updater_));
    setToolTip(updater_.available() ? text().left(2000) : QString());
    // The chip and the update sheet exclude each other: pressing the chip sets showUpdate, which
    // hides the chip until the sheet closes.
    setVisible(updater_.available() && !updater_.showUpdate());
    // The size hint depends on the text just set, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize UpdateChip::sizeHint() const
{
    const QFontMetrics m(chipFont());
    // The sum mirrors paintEvent: outer margin 8, inner inset 10, symbol 16, gap 8, the text, then
    // 10 and 8 again. A text 100 pixels wide gives 160. Both caps keep a very long version string
    // from being measured whole or stretching the sidebar; paintEvent elides what does not fit.
    return {8 + 10 + 16 + 8 + std::min(m.horizontalAdvance(text().left(200)), 400) + 10 + 8, m.height() + 14};
}

void UpdateChip::paintEvent(QPaintEvent*)
{
    using namespace GlassPaint;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = QRectF(rect()).adjusted(8.5, 0.5, -8.5, -0.5);
    fill(p, chip, 6, alpha(Theme::accent(), isDown() ? 0.2 : 0.12));
    hairline(p, chip, 6, alpha(Theme::accent(), 0.35));
    const QRectF content = chip.adjusted(10, 7, -10, -7);
    const double glyph = symbolPixels(12);
    symbol(p, QRectF(content.left(), content.center().y() - glyph / 2, glyph, glyph), Symbols::name("sparkles"), 12,
           Theme::accent());
    p.setFont(chipFont());
    p.setPen(Theme::accent());
    // Takes back the vertical inset of 7, so the text is centred in the full chip height and its
    // ascenders and descenders have room.
    const QRectF label = content.adjusted(glyph + 8, -7, 0, 7);
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
               BidiText::shown(p.fontMetrics().elidedText(text().left(4000), Qt::ElideRight, int(label.width())),
                               p.layoutDirection()));
}

StatusCapsule::StatusCapsule(QWidget* parent) : QAbstractButton(parent), spin_(new QTimer(this))
{
    setObjectName(QStringLiteral("statusCapsule"));
    setFocusPolicy(Qt::NoFocus);
    spin_->setInterval(Spinner::interval);
    connect(spin_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// Replaces the whole look at once. With an empty symbol the timer repaints the capsule so that the
// spinner moves. The colour is kept as a function and called at each paint, so a repaint after a
// theme change picks up the new colour. This overload hides QWidget::show(), so callers change
// visibility with setVisible().
void StatusCapsule::show(const QString& symbol, const QString& text, std::function<QColor()> color, bool pressable)
{
    symbol_ = symbol;
    color_ = std::move(color);
    setText(text);
    // A disabled button emits no clicked signal, so this alone makes a capsule purely informative.
    setEnabled(pressable);
    setCursor(pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (symbol.isEmpty())
        spin_->start();
    else
        spin_->stop();
    updateGeometry();
    update();
}

QSize StatusCapsule::sizeHint() const
{
    const QFontMetrics m(capsuleFont());
    // Left margin 9, glyph 12, gap 5, text and right margin 9, the same numbers paintEvent uses: a
    // text of 60 pixels needs a width of 95.
    return {9 + 12 + 5 + m.horizontalAdvance(text()) + 9, 24};
}

void StatusCapsule::paintEvent(QPaintEvent*)
{
    using namespace GlassPaint;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = color_ ? color_() : Theme::secondaryText();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillPath(capsule(r), alpha(color, isDown() ? 0.22 : 0.14));
    p.setPen(QPen(alpha(color, 0.35), 1));
    // The pen is one pixel wide and centred on its path; the extra half pixel keeps the stroke
    // within the filled shape.
    p.drawPath(capsule(r.adjusted(0.5, 0.5, -0.5, -0.5)));
    const QRectF glyph(9, (height() - 12) / 2.0, 12, 12);
    if (symbol_.isEmpty())
        Spinner::paint(p, glyph, Spinner::phase());
    else
        GlassPaint::symbol(p, glyph, symbol_, 11.5, color);
    p.setFont(capsuleFont());
    p.setPen(color);
    p.drawText(QRectF(9 + 12 + 5, 0, width() - 9 - 12 - 5 - 9, height()), Qt::AlignLeft | Qt::AlignVCenter,
               BidiText::shown(text(), p.layoutDirection()));
}

UpdateStatusCapsule::UpdateStatusCapsule(Updater& updater, QWidget* parent)
    : QWidget(parent), updater_(updater), window_([]() -> QWidget* { return MainWindow::current(); })
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    capsule_ = new StatusCapsule(this);
    connect(capsule_, &QAbstractButton::clicked, this, [this] { updater_.check(true); });
    row->addWidget(capsule_);
    update_ = new StyledButton(QString(), Symbols::name("arrow.down.circle"), AccentGlassButtonStyle{24}, this);
    update_->setObjectName(QStringLiteral("updateAvailable"));
    update_->setFocusPolicy(Qt::NoFocus);
    connect(update_, &QAbstractButton::clicked, this, [this] {
        updater_.setShowUpdate(true);
        if (QWidget* w = window_ ? window_() : nullptr) {
            if (auto* main = qobject_cast<MainWindow*>(w)) {
                main->bringForward();
            } else {
                w->raise();
                w->activateWindow();
            }
        }
    });
    row->addWidget(update_);
    for (auto signal : {&Updater::checkingChanged, &Updater::availableChanged, &Updater::upToDateChanged})
        connect(&updater_, signal, this, &UpdateStatusCapsule::refresh);
    refresh();
}

void UpdateStatusCapsule::refresh()
{
    // A running check takes precedence over a known update, so the offer disappears while
    // checking. Exactly one of the two widgets is visible afterwards.
    const bool offer = !updater_.checking() && updater_.available();
    update_->setVisible(offer);
    capsule_->setVisible(!offer);
    if (updater_.checking()) {
        capsule_->show(QString(), L10n::tr("Checking…", "Проверяю…"), [] { return Theme::secondaryText(); }, false);
    } else if (offer) {
        const QString version = updater_.available()->version;
        // A version of 50 characters is cut to 40 plus an ellipsis, and the tooltip then carries
        // the longer form, itself limited to 2000 characters.
        const QString shown = version.size() > 40 ? version.left(40) + QStringLiteral("…") : version;
        update_->setText(L10n::tr(L10nText::of("Update {1} available", shown),
                                  L10nText::of("Доступно обновление {1}", shown)));
        update_->setToolTip(version.size() > 40 ? version.left(2000) : QString());
        update_->updateGeometry();
    } else if (updater_.upToDate()) {
        capsule_->show(Symbols::name("checkmark.circle"), L10n::tr("Up to date", "Последняя версия"),
                       [] { return Theme::green(); }, false);
    } else {
        // The one state in which the capsule can be pressed, so its click handler starts a check
        // from here and not during another one.
        capsule_->show(Symbols::name("arrow.clockwise"), L10n::tr("Check for updates", "Проверить обновления"),
                       [] { return Theme::secondaryText(); }, true);
    }
}

} // namespace mirelto
