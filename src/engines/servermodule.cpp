#include "engines/servermodule.h"

#include "core/errors.h"

#include <dlfcn.h>

namespace tivelmar::servermodule {

namespace {

const char engineEntry[] = "tivelmarServerEngine";

QString systemError()
{
    const char *error = dlerror();
    return error ? QString::fromLocal8Bit(error) : QStringLiteral("no reason given");
}

} // namespace

void *entryPoint(const char *symbol, const char *file)
{
    // dlopen is called from the program's own code, not through QLibrary, so that the program's
    // RUNPATH is searched. Loading an already loaded module only hands back its handle; the
    // module is never unloaded. Its functions are bound when first called (the module is linked
    // with every symbol defined), which spares binding all of libpq's at once.
    void *module = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!module)
        throw EDBEngineError(QStringLiteral("The PostgreSQL engine module %1 cannot be loaded, so no "
                                            "server can be used (reinstall the program): %2")
                                 .arg(QString::fromLocal8Bit(file), systemError()));
    void *entry = dlsym(module, symbol);
    if (!entry)
        throw EDBEngineError(QStringLiteral("The PostgreSQL engine module %1 has no entry point %2 (it "
                                            "belongs to another version of the program; reinstall it)")
                                 .arg(QString::fromLocal8Bit(file), QString::fromLatin1(symbol)));
    return entry;
}

const ServerEngineModule &engine()
{
    using Entry = const ServerEngineModule *(*)();
    return *reinterpret_cast<Entry>(entryPoint(engineEntry))();
}

} // namespace tivelmar::servermodule
