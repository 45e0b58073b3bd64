// The main of the benchmarks: the built-in kinds and formats are registered first, as
// every entry point of the program does.
#include "app/builtins.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
