#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>

namespace mirelto::test {

// The scroll area whose viewport `w` is, if it is one.
inline const QAbstractScrollArea* scrollAreaOf(const QWidget* w)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w ? area : nullptr;
}

// What a scroll area's viewport can bring into view, in its coordinates: a
// bar the user cannot reach (turned off) brings nothing.
inline QRect reach(const QAbstractScrollArea& area)
{
    QRect room = area.viewport()->rect();
    const QScrollBar* h = area.horizontalScrollBar();
    const QScrollBar* v = area.verticalScrollBar();
    if (area.horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        room.adjust(-(h->value() - h->minimum()), 0, h->maximum() - h->value(), 0);
    if (area.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        room.adjust(0, -(v->value() - v->minimum()), 0, v->maximum() - v->value());
    return room;
}

// The widgets under `page` that stick out of an ancestor (up to `top`) by
// more than a pixel where no scroll bar reaches them; only the outermost
// of a widget and its children. For view tests only.
inline QStringList outside(QWidget* page, QWidget* top)
{
    std::map<const QWidget*, QString> stuck;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(top) || w->width() <= 0 || w->height() <= 0)
            continue;
        // A card's shadow falls past the card by design and holds nothing to reach.
        if (w->objectName() == u"cardShadow")
            continue;
        QRect r(QPoint(), w->size());
        const QWidget* child = w;
        for (const QWidget* a = w->parentWidget(); a; child = a, a = a->parentWidget()) {
            r.translate(child->pos());
            const QAbstractScrollArea* area = scrollAreaOf(a);
            const QRect room = area ? reach(*area) : a->rect();
            if (!room.adjusted(-1, -1, 1, 1).contains(r)) {
                const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                : w->objectName();
                stuck[w] = QStringLiteral("%1 %2x%3 at (%4,%5) in %6 %7x%8")
                               .arg(name)
                               .arg(r.width())
                               .arg(r.height())
                               .arg(r.x())
                               .arg(r.y())
                               .arg(QString::fromLatin1(a->metaObject()->className()))
                               .arg(room.width())
                               .arg(room.height());
                break;
            }
            r = r.intersected(a->rect());
            if (a == top || r.isEmpty())
                break;
        }
    }
    QStringList faults;
    for (const auto& [w, text] : stuck) {
        bool inner = false;
        for (const QWidget* a = w->parentWidget(); a && !inner; a = a->parentWidget())
            inner = stuck.count(a) > 0;
        if (!inner)
            faults << text;
    }
    return faults;
}

} // namespace mirelto::test
