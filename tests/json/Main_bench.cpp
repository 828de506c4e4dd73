// The one main of the JSON benchmarks; each *_bench.cpp of this folder
// registers its own.

#include "support/BenchMain.h"

int main(int argc, char** argv)
{
    return mirelto::test::runBenchmarks(argc, argv);
}
