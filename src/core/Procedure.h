#pragma once
// The failure scope of a procedure: it keeps the step in progress, catches what the
// lower layers throw, writes it to the error log with the current institution and
// user, and lets the procedure leave with the result it held. Only ProgramEnd passes.
//
//   bool ConectaVXDataBase() {
//       bool result = false;
//       Procedure p("ProcesosComunes", "ConectaVXDataBase");
//       p.run([&] { p.step(100); ...; result = true; });
//       return result;
//   }
#include <QString>
#include <exception>
#include <optional>

#include "platform/Error.h"
#include "platform/ProgramEnd.h"

namespace vx {

class Procedure {
public:
    Procedure(QString module, QString name) : module_(std::move(module)), name_(std::move(name)) {}

    void step(int n) { line_ = n; }
    int line() const { return line_; }
    const QString& module() const { return module_; }
    const QString& name() const { return name_; }

    // Runs body. On a failure: logs it (unless silent) and returns false; the failure
    // stays available through failure() for procedures that branch on it.
    template <class F>
    bool run(F&& body) {
        try {
            body();
            return true;
        } catch (const ProgramEnd&) {
            throw;
        } catch (const Error& e) {
            failure_ = e;
        } catch (const std::exception& e) {
            failure_ = Error(err::InvalidProcedureCall, QString::fromUtf8(e.what()));
        }
        if (logFailures_) log(*failure_);
        return false;
    }

    // Runs body without logging; the caller decides what a failure means.
    template <class F>
    bool tryRun(F&& body) {
        const bool saved = logFailures_;
        logFailures_ = false;
        const bool ok = run(std::forward<F>(body));
        logFailures_ = saved;
        return ok;
    }

    const std::optional<Error>& failure() const { return failure_; }
    void clearFailure() { failure_.reset(); }

    // Writes e to the error log at the current step, with the context's identifiers.
    void log(const Error& e) const;

private:
    QString module_;
    QString name_;
    int line_ = 0;
    bool logFailures_ = true;
    std::optional<Error> failure_;
};

}  // namespace vx
