#pragma once

#include "ui/views/GlassBackdrop.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

namespace mirelto::test {

// Writes a picture of the widget into $MIRELTO_SCREENSHOTS, when set, for a
// look by eye: over the window backdrop and without a top-level window's own
// background, as the widget stands in its window. For view tests only.
inline void screenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("MIRELTO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    GlassBackdrop::paint(painter, QRectF(QPointF(), QSizeF(w.size())), false);
    const QPalette own = w.palette();
    QPalette clear = own;
    clear.setColor(QPalette::Window, Qt::transparent);
    w.setPalette(clear);
    painter.drawPixmap(0, 0, w.grab());
    w.setPalette(own);
    painter.end();
    img.save(dir + u'/' + name + QStringLiteral(".png"));
}

inline void screenshot(QWidget& w, const char* name)
{
    screenshot(w, QString::fromLatin1(name));
}

} // namespace mirelto::test
