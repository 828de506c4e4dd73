// The one main of the db views' benchmarks; each *_bench.cpp of this
// folder registers its own.

#include "support/ViewBenchMain.h"

int main(int argc, char** argv)
{
    return mirelto::test::runViewBenchmarks(argc, argv);
}
