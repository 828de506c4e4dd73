#pragma once

#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "store/AppStore.h"
#include "store/JSONValue.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"
#include "ui/views/GlassBackdrop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QUuid>
#include <QWidget>

#include <memory>

namespace mirelto::test {

// Writes a picture of the widget over the window backdrop into
// $MIRELTO_SCREENSHOTS, when set, for a look by eye.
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
    // Without the top-level window's own background, as the widget stands in
    // the main window.
    const QPalette own = w.palette();
    QPalette clear = own;
    clear.setColor(QPalette::Window, Qt::transparent);
    w.setPalette(clear);
    painter.drawPixmap(0, 0, w.grab());
    w.setPalette(own);
    painter.end();
    img.save(dir + u'/' + name + QStringLiteral(".png"));
}

inline JSONValue message(const QByteArray& json)
{
    JSONParseResult r = JSONValue::parseUtf8(json);
    EXPECT_TRUE(r) << json.constData();
    return r ? *r.value : JSONValue::object();
}

// A store that is not listening, with apps registered straight through its
// registry and fed straight through its intake; appearance over an
// in-memory settings store.
struct StoreViewTest : ::testing::Test {
    std::unique_ptr<Defaults> defaults = std::make_unique<Defaults>();
    std::unique_ptr<AppearanceSettings> settings = std::make_unique<AppearanceSettings>(*defaults, std::nullopt);
    AppStore store{AppStore::defaultPort};

    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        Theme::setSettingsForTesting(settings.get());
    }
    void TearDown() override { Theme::setSettingsForTesting(nullptr); }

    QUuid connect(const QByteArray& hello)
    {
        const QUuid conn = QUuid::createUuid();
        store.hello(conn, message(hello), false);
        return conn;
    }
    void feed(const QUuid& conn, const QByteArray& json) { store.handle(conn, message(json), false); }
    QUuid deviceOf(const QUuid& conn) const { return store.connToDevice().value(conn); }
};

} // namespace mirelto::test
