/*
 * Turns a provider into a new, unopened engine of the matching concrete class, or nullptr for
 * Provider::None.
 */
#include "db/Engine.h"

#include "db/PgEngine.h"
#include "db/SqlCipherEngine.h"

namespace vx::db {

std::unique_ptr<Engine> makeEngine(Provider provider) {
    switch (provider) {
    case Provider::Jet: return std::make_unique<SqlCipherEngine>();
    case Provider::SqlServer: return std::make_unique<PgEngine>();
    case Provider::None: break;
    }
    return nullptr;
}

}  // namespace vx::db
