#include "network/views/RuleRowDelegate.h"

#include "localisation/L10n.h"
#include "network/RulesListModel.h"
#include "network/views/RuleBadge.h"
#include "ui/AppearanceSettings.h"
#include "ui/BidiText.h"
#include "ui/LineText.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/views/ButtonStyles.h"
#include "ui/views/GlassPaint.h"
#include "ui/views/Pill.h"

#include <QFontMetricsF>
#include <QPainter>

namespace mirelto {

namespace {

constexpr double insetX = 10;
constexpr double insetY = 4;
constexpr double padX = 10;
constexpr double spacing = 8;
constexpr double toggleW = 32;
constexpr double toggleH = 18;
constexpr double methodW = 44;
constexpr double editH = 24;
constexpr double handleW = 14;

QString editText()
{
    return L10n::tr("Edit", "Изменить");
}

double editWidth()
{
    const ButtonLook::Metrics m = ButtonLook::metrics(OutlineButtonStyle{});
    return std::max(m.minWidth, QFontMetricsF(m.font).horizontalAdvance(editText()) + 2 * m.paddingX);
}

void paintToggle(QPainter& p, const QRectF& r, bool on)
{
    const QRectF track = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? Theme::accent() : GlassPaint::alpha(Theme::fg(), 0.18));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = track.height() - 4;
    const QRectF knob(on ? track.right() - 2 - d : track.left() + 2, track.top() + 2, d, d);
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
}

} // namespace

RuleRowDelegate::RuleRowDelegate(RulesListModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model)
{
}

QFont RuleRowDelegate::rowFont()
{
    return Theme::monoFont(12);
}

QString RuleRowDelegate::methodLabel(const QString& method)
{
    if (method == u"*")
        return L10n::tr("ANY", "ЛЮБОЙ");
    return LineText::plain(method, 24);
}

RuleRowDelegate::Parts RuleRowDelegate::parts(const QRectF& item, const NetRule& rule)
{
    Parts p;
    p.plate = item.adjusted(insetX, insetY, -insetX, -insetY);
    const QRectF in = p.plate.adjusted(padX, 0, -padX, 0);
    const double cy = in.center().y();
    double x = in.left();
    auto take = [&](double w, double h) {
        const QRectF r(x, cy - h / 2, w, h);
        x += w + spacing;
        return r;
    };
    p.toggle = take(toggleW, toggleH);
    const QSizeF badge = RuleBadge::size(NetRule::rawValue(rule.action));
    p.badge = take(badge.width(), badge.height());
    const QSizeF pill = Pill::size(methodLabel(rule.method), methodW);
    p.method = take(pill.width(), pill.height());

    double right = in.right();
    p.handle = QRectF(right - handleW, cy - handleW / 2, handleW, handleW);
    right -= handleW + spacing;
    const double ew = editWidth();
    p.edit = QRectF(right - ew, cy - editH / 2, ew, editH);
    right -= ew + spacing;

    const double free = std::max(0.0, right - x);
    const QFontMetricsF fm(rowFont());
    const QString summary = LineText::plain(RulesListModel::summary(rule), 400);
    // The summary takes what it needs, but never more than half the room.
    const double sw = summary.isEmpty() ? 0 : std::min(fm.horizontalAdvance(summary), free / 2);
    p.summary = QRectF(right - sw, in.top(), sw, in.height());
    p.title = QRectF(x, in.top(), std::max(0.0, free - sw - (sw > 0 ? spacing : 0)), in.height());
    return p;
}

QSize RuleRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight);
}

void RuleRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const NetRule* rule = model_.rule(index.row());
    if (!rule)
        return;
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(rule->enabled ? 1.0 : 0.45);
    const Parts at = parts(option.rect, *rule);
    const bool dark = GlassPaint::dark();

    const double radius = Theme::settings().radius();
    const QPainterPath plate = GlassPaint::continuousRect(at.plate, radius);
    p.fillPath(plate, dark ? GlassPaint::alpha(Theme::fg(), 0.025) : GlassPaint::white(0.35));
    if (option.state & QStyle::State_Selected)
        p.fillPath(plate, GlassPaint::alpha(Theme::accent(), 0.16));
    p.setPen(QPen(GlassPaint::alpha(Theme::fg(), dark ? 0.08 : 0.10), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(GlassPaint::continuousRect(at.plate.adjusted(0.5, 0.5, -0.5, -0.5), radius));
    p.setClipPath(plate);

    paintToggle(p, at.toggle, rule->enabled);
    RuleBadge::paint(p, at.badge, NetRule::rawValue(rule->action));
    Pill::paint(p, at.method, methodLabel(rule->method), Theme::method(rule->method));

    const QFont font = rowFont();
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(Theme::text());
    const QString title = fm.elidedText(LineText::plain(rule->title()), Qt::ElideMiddle, at.title.width());
    p.drawText(at.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               BidiText::shown(title, p.layoutDirection()));
    if (at.summary.width() > 0) {
        p.setPen(Theme::secondaryText());
        const QString summary =
            fm.elidedText(LineText::plain(RulesListModel::summary(*rule), 400), Qt::ElideRight, at.summary.width());
        p.drawText(at.summary, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   BidiText::shown(summary, p.layoutDirection()));
    }

    const OutlineButtonStyle edit{};
    const ButtonLook::Metrics m = ButtonLook::metrics(edit);
    ButtonLook::paintBackground(p, at.edit, edit, false);
    p.setFont(m.font);
    p.setPen(m.labelColor);
    p.drawText(at.edit, Qt::AlignCenter | Qt::TextSingleLine, BidiText::shown(editText(), p.layoutDirection()));

    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.setOpacity(p.opacity() * 0.6);
    p.drawPixmap(at.handle.topLeft(),
                 Symbols::pixmap(Symbols::name("line.3.horizontal"), int(handleW), Theme::secondaryText(), dpr));
    p.restore();
}

} // namespace mirelto
