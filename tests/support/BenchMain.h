#pragma once

#include "support/TestMain.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace mirelto::test {

// The main() of a benchmark executable: the tests' throwaway environment,
// an application object, then every registered benchmark.
inline int runBenchmarks(int argc, char** argv)
{
    prepareEnvironment();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace mirelto::test
