#pragma once
// A shared library loaded on first use instead of at program start. The database server
// client and the download library bring some twenty libraries of their own (directory,
// Kerberos, TLS stacks); most runs of the launcher reach neither before the window shows.
#include <QString>
#include <mutex>
#include <type_traits>

namespace vx {

class LazyLibrary {
public:
    explicit LazyLibrary(const char* soname) : soname_(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The symbol's address; nullptr when the library or the symbol is missing
    // (error() then says which). Thread-safe.
    void* symbol(const char* name);
    QString error() const;

private:
    const char* soname_;
    std::once_flag loaded_;
    void* handle_ = nullptr;
    mutable std::mutex mutex_;
    QString error_;
};

// Fills a table of function pointers from lib: each entry names its symbol. False, with
// lib.error() saying why, when any is missing.
template <typename Table>
bool resolveAll(LazyLibrary& lib, Table& table) {
    bool ok = true;
    table.forEach([&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(lib.symbol(name));
        ok = ok && fn;
    });
    return ok;
}

}  // namespace vx
