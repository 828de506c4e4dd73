#pragma once

#include "guide/GuideCenter.h"
#include "platform/Defaults.h"
#include "service/Telemetry.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace mirelto::test {

// A guide center over an in-memory store, with its own clock and a
// switchable "application is active"; ticks are called by hand at chosen
// moments.
struct GuideFixture : ::testing::Test {
    Defaults defaults;
    std::unique_ptr<Telemetry> telemetry = std::make_unique<Telemetry>(defaults);
    qint64 nowMs = 5'000'000;
    bool active = true;
    std::unique_ptr<GuideCenter> center;

    void SetUp() override
    {
        // The tour would hold the tips back once it opens.
        defaults.setBool("guide.tourDone", true);
        make();
    }

    // A new center on the same store, as after a relaunch.
    void make()
    {
        center = std::make_unique<GuideCenter>(defaults, *telemetry);
        center->setClock([this] { return nowMs; });
        center->setApplicationActive([this] { return active; });
    }
    // Moves the clock on in steps of one tick, ticking at each.
    void idle(double seconds)
    {
        const qint64 end = nowMs + qint64(seconds * 1000);
        while (nowMs + 1500 <= end) {
            nowMs += 1500;
            center->tick();
        }
        nowMs = end;
    }
    void later(double seconds) { nowMs += qint64(seconds * 1000); }
    QString shown() const { return center->hint() ? center->hint()->id : QString(); }
    QStringList trackedTips() const
    {
        QStringList ids;
        for (const Telemetry::Event& e : telemetry->queue()) {
            if (e.name == u"guide.hint")
                ids << e.props.value(u"id").toString();
        }
        return ids;
    }
};

} // namespace mirelto::test
