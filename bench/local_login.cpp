// The database work of one Local login, from "Entrar" to the start of the panel, on
// platform databases of 2,000 and 200,000 users (fake window, shell, dialogs and a
// clock whose waits return at once). Goal: under 50 ms at 200,000 users and less than
// 2x the time at 2,000. The integrity check of the open is measured on its own too.
#include <benchmark/benchmark.h>

#include "TimeReporter.h"

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "LocalInstallation.h"
#include "core/PlatformContext.h"
#include "db/SqlCipherEngine.h"

namespace {

using namespace vx;
using namespace vx::test;

constexpr double kLimitMs = 50.0;
constexpr double kGrowthLimit = 2.0;
using bench::Installation;
using bench::kLarge;
using bench::kSmall;

// One installation at a time: the fakes and the context are process-wide.
std::unique_ptr<Installation> current;
int currentUsers = 0;

Installation& installation(int users) {
    if (!current || currentUsers != users) {
        current.reset();
        current = std::make_unique<Installation>(users);
        currentUsers = users;
    }
    return *current;
}

void BM_LocalLogin(benchmark::State& state) {
    Installation& inst = installation(int(state.range(0)));
    std::mt19937 rng(7);
    for (auto _ : state) {
        state.PauseTiming();
        inst.prepare();
        state.ResumeTiming();
        if (!inst.login(rng)) {
            state.SkipWithError("the login did not start the panel");
            break;
        }
    }
}
BENCHMARK(BM_LocalLogin)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

// PRAGMA quick_check, which every open of the platform database runs.
void BM_QuickCheck(benchmark::State& state) {
    Installation& inst = installation(int(state.range(0)));
    db::Connection c;
    c.setConnectionString(db::jetConnectionString(inst.platformPath(), inst.password()));
    c.open();
    auto* engine = static_cast<db::SqlCipherEngine*>(c.engine());
    for (auto _ : state) engine->checkIntegrity();
}
// Only at the large size, on the installation the login benchmark left.
BENCHMARK(BM_QuickCheck)->Arg(kLarge)->Unit(benchmark::kMillisecond);


std::string name(const char* benchmark, int users) { return std::string(benchmark) + "/" + std::to_string(users); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimeReporter reporter;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup failed: %s\n", e.what());
        current.reset();
        return 1;
    }
    benchmark::Shutdown();
    current.reset();  // while the application object lives

    const auto& t = reporter.timePerIteration;
    const auto small = t.find(name("BM_LocalLogin", kSmall));
    const auto large = t.find(name("BM_LocalLogin", kLarge));
    if (small == t.end() || large == t.end()) {
        std::printf("local login: not measured (filtered or failed)\n");
        return 1;
    }
    const double growth = large->second / small->second;
    std::printf("local login at %d users: %.2f ms (limit %.0f ms)\n", kLarge, large->second, kLimitMs);
    std::printf("local login %d -> %d users: x%.2f (limit x%.2f)\n", kSmall, kLarge, growth, kGrowthLimit);
    const auto check = t.find(name("BM_QuickCheck", kLarge));
    if (check != t.end())
        std::printf("integrity check on open at %d users: %.2f ms (%.0f%% of the login)\n", kLarge, check->second,
                    100.0 * check->second / large->second);
    return large->second < kLimitMs && growth < kGrowthLimit ? 0 : 1;
}
