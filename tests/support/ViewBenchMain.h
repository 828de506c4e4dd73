#pragma once

#include "support/TestMain.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace mirelto::test {

// The main() of a benchmark of views: the tests' throwaway environment, a
// widgets application on the offscreen platform, then every benchmark.
inline int runViewBenchmarks(int argc, char** argv)
{
    prepareEnvironment();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace mirelto::test
