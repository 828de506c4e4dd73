/*
 * Gives each UI test its own Defaults and AppearanceSettings and points Theme at them while the
 * test runs.
 */
#pragma once

#include "platform/Defaults.h"
#include "ui/AppearanceSettings.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <memory>

namespace mirelto::test {

// Fresh settings over an in-memory store, installed as the ones the theme
// roles read.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults = std::make_unique<Defaults>();
        settings = std::make_unique<AppearanceSettings>(*defaults, std::nullopt);
        Theme::setSettingsForTesting(settings.get());
    }
    void TearDown() override
    {
        // Theme holds a plain pointer, so it is cleared before the settings it points to are
        // destroyed.
        Theme::setSettingsForTesting(nullptr);
        settings.reset();
    }

    // Declared before the settings, which are built on it, so it is destroyed after them.
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<AppearanceSettings> settings;
};

// Packs a colour as 0xRRGGBB; alpha is dropped.
inline std::uint32_t hex(const QColor& c)
{
    return (std::uint32_t(c.red()) << 16) | (std::uint32_t(c.green()) << 8) | std::uint32_t(c.blue());
}

} // namespace mirelto::test
