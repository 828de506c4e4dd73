#include "network/views/RuleBadge.h"

#include "ui/LineText.h"
#include "ui/Theme.h"

namespace mirelto {

RuleBadge::RuleBadge(const QString& action, QWidget* parent) : Pill(label(action), color(action), std::nullopt, parent)
{
}

QString RuleBadge::label(const QString& action)
{
    if (action == u"mock")
        return QStringLiteral("MOCK");
    if (action == u"breakpoint")
        return QStringLiteral("BP");
    if (action == u"delay")
        return QStringLiteral("DELAY");
    if (action == u"fail")
        return QStringLiteral("FAIL");
    // An app's own action name is shown, but never more than a badge's worth of it.
    return LineText::plain(action, 24).toUpper();
}

QColor RuleBadge::color(const QString& action)
{
    return Theme::rule(action);
}

QSizeF RuleBadge::size(const QString& action)
{
    return Pill::size(label(action), std::nullopt);
}

void RuleBadge::paint(QPainter& painter, const QRectF& rect, const QString& action)
{
    Pill::paint(painter, rect, label(action), color(action));
}

} // namespace mirelto
