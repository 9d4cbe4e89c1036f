#pragma once
// The console report, keeping each benchmark's adjusted real time per iteration (in
// the benchmark's unit) for the goal checks that the benchmarks make after their run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

class TimeReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> timePerIteration;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                timePerIteration[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// Starts the benchmark library, prepares the fixture (a failure is printed) and runs the
// selected benchmarks into reporter; false when the run could not take place.
template <typename Setup>
bool runBenchmarks(int* argc, char** argv, TimeReporter& reporter, Setup&& setup) {
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
    try {
        setup();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup failed: %s\n", e.what());
        return false;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}
