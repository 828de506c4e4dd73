#pragma once

#include "localisation/L10n.h"
#include "platform/Defaults.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QWidget>

#include <cmath>
#include <memory>

namespace mirelto::test {

// A private settings instance over an in-memory store, used by every role
// and view for the length of one test.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L10n::setLanguageForTesting(QStringLiteral("en"));
        settings = std::make_unique<AppearanceSettings>(defaults, std::nullopt);
        Theme::setSettingsForTesting(settings.get());
    }
    void TearDown() override { Theme::setSettingsForTesting(nullptr); }

    Defaults defaults;
    std::unique_ptr<AppearanceSettings> settings;
};

// The widget drawn at scale 1 over a solid background.
inline QImage renderOver(QWidget& w, const QColor& background, QSize size = {})
{
    if (size.isValid())
        w.resize(size);
    else if (w.size() != w.sizeHint() && !w.testAttribute(Qt::WA_Resized))
        w.resize(w.sizeHint());
    w.ensurePolished();
    if (w.layout())
        w.layout()->activate();
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(1);
    img.fill(background);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// `color` at `opacity` over an opaque background.
inline QColor over(const QColor& background, const QColor& color, double opacity)
{
    auto mix = [&](int b, int c) { return int(std::lround(b + (c - b) * opacity)); };
    return QColor(mix(background.red(), color.red()), mix(background.green(), color.green()),
                  mix(background.blue(), color.blue()));
}

inline ::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 2)
{
    const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual.name().toStdString() << " expected "
                                         << expected.name().toStdString();
}

// Writes a render for a person to look at when MIRELTO_RENDER_DIR is set.
inline void keepRender(const QImage& img, const QString& name)
{
    const QByteArray dir = qgetenv("MIRELTO_RENDER_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    img.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline const QColor kGray(128, 128, 128);

} // namespace mirelto::test
