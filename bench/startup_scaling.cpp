// The start-up's own work before the login panel can take a login, on a platform
// database of 2,000 and of 200,000 users: the open of the platform database that Main
// makes, and the splash's end (the folder check, which waits for the database's
// integrity check, and the panel's first tick). Main's other steps do not depend on the
// school's size and are left out, which only makes the ratio stricter. The splash's
// fixed 2-second timer passes untimed between the two, as it does in the program.
// Goal: the large school's figure at most 1.25x the small one's.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "LocalInstallation.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"
#include "startup/InicioDelLogin.h"
#include "startup/Main.h"

namespace {

using namespace vx;
using bench::Installation;
using vx::test::FakeLoginView;

constexpr double kGrowthLimit = 1.25;
constexpr int kRounds = 7;
constexpr int kSplashMs = 2000;

struct Round {
    double mainMs = 0;
    double splashEndMs = 0;
    double total() const { return mainMs + splashEndMs; }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class StartUp {
public:
    explicit StartUp(int users) : inst_(users) {
        Settings::instance().set(QString::fromLatin1(setting::ComponentFolder), components_.path() + "/lib");
        Settings::instance().set(QString::fromLatin1(setting::FontFolder), components_.path() + "/fonts");
        QDir(inst_.fixture().app().path()).mkpath(QStringLiteral("Utilerías/DLLs"));
    }

    // One start as the program makes it; false when the login panel would not take a login.
    bool run(Round& r) {
        resetContext();
        PasosDeInicio& pasos = pasosDeInicio();
        pasos = PasosDeInicio{};
        FakeLoginView* view = &inst_.view();
        pasos.muestraFrmLogIn = [view] { setLoginView(view); };
        // Any question means the start-up went wrong: say it and stop there.
        inst_.fakes().dialogs->clear();
        inst_.fakes().dialogs->onBox = [](const vx::test::ShownBox& box) {
            std::fprintf(stderr, "unexpected message (database %s): %s\n", qPrintable(ctx().sRutaBDLocal),
                         qPrintable(box.text));
            throw ProgramEnd{1};
        };

        // Main's own steps before the platform database (station, workstation) do not
        // depend on the school's size; they are set up untimed as the start-up leaves them.
        inst_.fixture().prepareLocalContext();
        pasos.muestraFrmLogIn();
        QElapsedTimer t;
        t.start();
        ctx().bConexionInicial = true;  // Main's step 210: the run's first open
        try {
            ConnLocalBD();
        } catch (const ProgramEnd&) {
            return false;
        }
        r.mainMs = double(t.nsecsElapsed()) / 1e6;

        QThread::msleep(kSplashMs);  // tmrInicio

        t.restart();
        AlTerminarElSplash(*view);
        AlIniciarElPanel(*view);
        r.splashEndMs = double(t.nsecsElapsed()) / 1e6;

        const PlatformContext& c = ctx();
        const bool ready = c.cnLocalBD && c.cnLocalBD->isOpen() && !c.bBDDanada && !c.bSinRutaBD &&
                           !view->repairPanelShown && c.cnLocalBD->integrityCheckFinished(0);
        for (auto* cn : {c.cnLocalBD.get(), c.cnVXDataBase.get()})
            if (cn && cn->isOpen()) cn->close();
        setLoginView(nullptr);
        pasos = PasosDeInicio{};
        return ready;
    }

private:
    Installation inst_;
    QTemporaryDir components_;
};

bool measure(int users, Round& result) {
    StartUp s(users);
    std::vector<double> mains, ends, totals;
    for (int i = 0; i < kRounds; ++i) {
        Round r;
        if (!s.run(r)) {
            std::printf("start-up at %d users, round %d: the login panel was not ready\n", users, i + 1);
            return false;
        }
        if (i == 0) continue;  // the first round warms the file cache
        mains.push_back(r.mainMs);
        ends.push_back(r.splashEndMs);
        totals.push_back(r.total());
    }
    result.mainMs = median(mains);
    result.splashEndMs = median(ends);
    std::printf("start-up at %6d users: open %.1f ms + end of splash %.1f ms = %.1f ms (median of %d)\n", users,
                result.mainMs, result.splashEndMs, median(totals), kRounds - 1);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Round small, large;
    if (!measure(bench::kSmall, small) || !measure(bench::kLarge, large)) return 1;
    const double growth = large.total() / small.total();
    std::printf("start-up %d -> %d users: x%.2f (limit x%.2f)\n", bench::kSmall, bench::kLarge, growth, kGrowthLimit);
    return growth <= kGrowthLimit ? 0 : 1;
}
