// The second program of tst_servermodule: links the data layer alone, as the program does (no
// libpq), opens the student table of the database in force (the table files under TIVELMAR_ROOT,
// or the server TIVELMAR_DATABASE names) through the engine session, and says
//   opened Alunos.DB: N columns
//   libpq mapped: yes|no
// or, when the table cannot be opened, the error on standard error with exit code 1.

#include "core/errors.h"
#include "data/enginesession.h"
#include "storage/storagetable.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace tivelmar;

namespace {

bool libpqMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/libpq.so");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        const auto table = EngineSession::instance().openTable(
            QStringLiteral("D:\\Dirizazuvize\\BancodeDados"), QStringLiteral("Alunos.DB"));
        std::printf("opened Alunos.DB: %lld columns\n", static_cast<long long>(table->columns().size()));
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("libpq mapped: %s\n", libpqMapped() ? "yes" : "no");
    return 0;
}
