#pragma once

#include "ui/Theme.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace mirelto::test {

// The widget shown, then drawn over the palette's surface into
// $MIRELTO_RENDER_DIR/<name>.png when that is set, for a look by eye.
inline void renderOnSurface(QWidget& w, const QString& name)
{
    w.show();
    QTest::qWait(30);
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&img);
        painter.fillRect(img.rect(), Theme::solidSurface());
        // Only the window role is set, and only for the grab: a whole copy
        // of the palette would pin this theme's colours for the next render.
        QPalette clear;
        clear.setColor(QPalette::Window, Qt::transparent);
        w.setPalette(clear);
        painter.drawPixmap(0, 0, w.grab());
        w.setPalette(QPalette());
    }
    EXPECT_FALSE(img.isNull());
    const QString dir = qEnvironmentVariable("MIRELTO_RENDER_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        img.save(dir + u'/' + name + QStringLiteral(".png"));
    }
}

} // namespace mirelto::test
