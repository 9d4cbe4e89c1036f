// Libraries loaded on first use: a missing library or symbol is a clear failure, not a crash.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/LazyLibrary.h"

namespace {

// A symbol table as resolveAll sees it: forEach hands each function pointer with its symbol name
// to the visitor, and withMissing adds a name libc lacks.
struct Strlen {
    decltype(&::strlen) strlen_ = nullptr;
    decltype(&::strlen) missing_ = nullptr;
    bool withMissing = false;
    template <typename Visit>
    void forEach(Visit&& visit) {
        visit(strlen_, "strlen");
        if (withMissing) visit(missing_, "vx_no_such_symbol");
    }
};

TEST(LazyLibrary, ResolvesSymbolsAndNamesWhatIsMissing) {
    vx::LazyLibrary libc("libc.so.6");
    Strlen table;
    ASSERT_TRUE(vx::resolveAll(libc, table));
    EXPECT_EQ(table.strlen_("abc"), 3u);

    table.withMissing = true;
    // One missing name fails the whole table, and error() names it.
    EXPECT_FALSE(vx::resolveAll(libc, table));
    EXPECT_TRUE(libc.error().contains("vx_no_such_symbol")) << libc.error().toStdString();

    vx::LazyLibrary absent("libvx-no-such-library.so.0");
    // A library that cannot be loaded gives null for a symbol and an error naming the file.
    EXPECT_EQ(absent.symbol("strlen"), nullptr);
    EXPECT_TRUE(absent.error().contains("libvx-no-such-library")) << absent.error().toStdString();
}

}  // namespace
