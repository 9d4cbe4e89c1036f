/*
 * Each store call builds one keyring job and runs it through runJob, which spins a local event
 * loop until the job reports finished or the time-out fires. Built without keyring support, every
 * call returns its failure value at once.
 */
#include "platform/SecretStore.h"

#ifdef VX_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#endif

namespace vx {

#ifdef VX_HAVE_KEYCHAIN
namespace {

const QString kService = QStringLiteral("Veltrano");

struct Outcome {
    bool finished = false;
    bool ok = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Runs one keyring job to its end (or the time-out). A job that outlives the wait
// deletes itself when it finishes; its result is dropped.
template <class Job, class Prepare, class Collect>
Outcome runJob(int timeoutMs, Prepare prepare, Collect collect) {
    Outcome outcome;
    // Without an application object no job is made, and the outcome stays unfinished and failed.
    if (!QCoreApplication::instance()) return outcome;
    auto* job = new Job(kService);
    job->setAutoDelete(true);
    // No insecure fallback, so the secret never goes to a plain-text store.
    job->setInsecureFallback(false);
    prepare(*job);
    QEventLoop loop;
    // The loop is the context object, so once runJob returns and the loop is destroyed the
    // connection goes with it, and a late finish never touches the dead outcome.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* j) {
        outcome.finished = true;
        outcome.error = j->error();
        outcome.ok = outcome.error == QKeychain::NoError;
        if (outcome.ok) collect(static_cast<Job&>(*j), outcome);
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // finished may already be true if start completed at once; exec would then run until the
    // timer, since the earlier quit came before the loop started.
    if (!outcome.finished) loop.exec();
    return outcome;
}

}  // namespace
#endif

KeyringSecretStore::KeyringSecretStore(int timeoutMs) : timeoutMs_(timeoutMs) {}

bool KeyringSecretStore::supported() {
#ifdef VX_HAVE_KEYCHAIN
    return true;
#else
    return false;
#endif
}

bool KeyringSecretStore::write(const QString& key, const QString& secret) {
#ifdef VX_HAVE_KEYCHAIN
    return runJob<QKeychain::WritePasswordJob>(
               timeoutMs_,
               [&](QKeychain::WritePasswordJob& j) {
                   j.setKey(key);
                   j.setTextData(secret);
               },
               [](QKeychain::WritePasswordJob&, Outcome&) {})
        .ok;
#else
    Q_UNUSED(key);
    Q_UNUSED(secret);
    return false;
#endif
}

QString KeyringSecretStore::read(const QString& key) const {
#ifdef VX_HAVE_KEYCHAIN
    return runJob<QKeychain::ReadPasswordJob>(
               timeoutMs_, [&](QKeychain::ReadPasswordJob& j) { j.setKey(key); },
               [](QKeychain::ReadPasswordJob& j, Outcome& o) { o.text = j.textData(); })
        .text;
#else
    Q_UNUSED(key);
    return {};
#endif
}

bool KeyringSecretStore::remove(const QString& key) {
#ifdef VX_HAVE_KEYCHAIN
    const Outcome o = runJob<QKeychain::DeletePasswordJob>(
        timeoutMs_, [&](QKeychain::DeletePasswordJob& j) { j.setKey(key); },
        [](QKeychain::DeletePasswordJob&, Outcome&) {});
    // A finished delete that reports the entry missing counts as success; a time-out does not.
    return o.ok || (o.finished && o.error == QKeychain::EntryNotFound);  // already gone
#else
    Q_UNUSED(key);
    return false;
#endif
}

}  // namespace vx
