#pragma once

#include "platform/KeychainStore.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace mirelto::test {

// The keyring thread runs in order: once this marker has come back, every
// earlier call has been answered and its answer delivered.
inline void drainKeyring()
{
    bool done = false;
    QObject context;
    KeychainStore::runAsync<int>(&context, [] { return 0; }, [&](int) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    QCoreApplication::processEvents();
}

} // namespace mirelto::test
