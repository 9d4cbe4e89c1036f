/*
 * Opens the library on the first symbol request, exactly once across threads, then looks each
 * symbol up in it; the text of the latest failure is kept under the mutex for error().
 */
#include "platform/LazyLibrary.h"

#include <dlfcn.h>

namespace vx {

void* LazyLibrary::symbol(const char* name) {
    std::call_once(loaded_, [this] {
        handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            std::lock_guard lock(mutex_);
            error_ = QString::fromLocal8Bit(dlerror());
        }
    });
    // A failed open stays failed for every later request.
    if (!handle_) return nullptr;
    void* p = dlsym(handle_, name);
    if (!p) {
        std::lock_guard lock(mutex_);
        error_ = QStringLiteral("%1 has no symbol %2").arg(QString::fromLatin1(soname_), QString::fromLatin1(name));
    }
    return p;
}

QString LazyLibrary::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace vx
