#pragma once

#include "ui/views/Pill.h"

namespace mirelto {

// The small coloured label of a rule action, as an app reported it on a
// request or as a rule stores it.
class RuleBadge : public Pill {
    Q_OBJECT
public:
    explicit RuleBadge(const QString& action, QWidget* parent = nullptr);

    // "MOCK", "BP", "DELAY", "FAIL", else the action upper-cased.
    static QString label(const QString& action);
    static QColor color(const QString& action);
    static QSizeF size(const QString& action);
    static void paint(QPainter& painter, const QRectF& rect, const QString& action);
};

} // namespace mirelto
