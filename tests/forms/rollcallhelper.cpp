// The second program of the two-desk roll call test: on the database under the root given first,
// waits for a line "go", then registers the same roll calls as the other desk does, one after the
// other, and says "wrote N" with the entries it wrote in all.
//
//   rollcallhelper ROOT CLASSES STUDENTS   CLASSES roll calls (months "Mes 1"...) of the students
//                                          "Aluno 1"... of instructor "Sensei", modality "Karate"

#include "core/errors.h"
#include "data/rollcall.h"
#include "data/ttable.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <iostream>
#include <string>

using namespace tivelmar;

namespace {

void openOn(TTable &table, const char *name, const char *file)
{
    table.setObjectName(QString::fromLatin1(name));
    table.setDatabaseName(QStringLiteral("D:\\Dirizazuvize\\BancodeDados"));
    table.setTableName(QString::fromLatin1(file));
    table.open();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 64;
    qputenv("TIVELMAR_ROOT", argv[1]);
    const int classes = QByteArray(argv[2]).toInt();
    const int students = QByteArray(argv[3]).toInt();
    try {
        TTable attendance;
        openOn(attendance, "TablePresenca", "Presenca.DB");
        TTable pupils;
        openOn(pupils, "TableAlunos", "Alunos.DB");
        RollCall rollCall(attendance, pupils);
        QStringList names;
        for (int i = 1; i <= students; ++i)
            names.append(QStringLiteral("Aluno %1").arg(i));
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        int written = 0;
        for (int k = 1; k <= classes; ++k)
            written += rollCall.registerPresence({QStringLiteral("Sensei"), QStringLiteral("Karate"),
                                                  QStringLiteral("Segunda-Feira"),
                                                  QStringLiteral("Mes %1").arg(k), QString()},
                                                 names, QDate::currentDate());
        std::printf("wrote %d\n", written);
        std::fflush(stdout);
    } catch (const Exception &error) {
        std::printf("failed %s\n", qPrintable(error.message()));
        std::fflush(stdout);
        return 1;
    }
    return 0;
}
