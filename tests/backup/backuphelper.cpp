// A second program for the backup tests: it writes to the database, or takes a backup and stops
// half-way, until the test kills it, or runs a command of the database tool that dies half-way.
// Prints one line when it has reached the state asked for.

#include "backup/backupstore.h"
#include "backup/tablesnapshot.h"
#include "core/errors.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "dbtool.h"
#include "dyingvfs.h"
#include "engines/sqlite/databasesetup.h"
#include "storage/databasefolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>

using namespace tivelmar;

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Posts students with codes counting up from the first free one, each name telling its code;
// withEntries: after each student an attendance entry of that student, so that a consistent copy
// has an entry of every student but perhaps the last, and none of a student it lacks.
int post(bool withEntries)
{
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(databasesetup::programDatabaseName());
    table.setTableName(QStringLiteral("Alunos.DB"));
    table.open();
    TTable entries;
    entries.setObjectName(QStringLiteral("TablePresenca"));
    entries.setDatabaseName(databasesetup::programDatabaseName());
    entries.setTableName(QStringLiteral("Presenca.DB"));
    if (withEntries)
        entries.open();
    table.last();
    qint64 code =
        table.isEmpty() ? 1 : table.fieldByName(QStringLiteral("CodigoAluno"))->value().toLongLong() + 1;
    for (bool first = true;; first = false, ++code) {
        table.insert();
        table.fieldByName(QStringLiteral("CodigoAluno"))->setValue(double(code));
        table.fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Aluno %1").arg(code));
        table.fieldByName(QStringLiteral("PesoAluno"))->setValue(double(code) * 2);
        table.post();
        if (withEntries) {
            entries.insert();
            entries.fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Aluno %1").arg(code));
            entries.post();
        }
        if (first)
            say("posting");
    }
}

// Holds the first student in edit state, or a new one in insert state, as a window does.
int holdRecord(bool insert)
{
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(databasesetup::programDatabaseName());
    table.setTableName(QStringLiteral("Alunos.DB"));
    table.open();
    if (insert)
        table.insert();
    else
        table.edit();
    say(insert ? "inserting" : "editing");
    while (true)
        QThread::sleep(1);
}

// Copies the first table into a backup, then waits to be killed before the backup is complete.
int backupHalfway(const QString &backupFolder)
{
    BackupStore store(backupFolder);
    SqliteSnapshotSource source(*databasefolder::resolve(databasesetup::programDatabaseName()));
    store.make(source, BackupKind::Manual, {}, [](const QString &) {
        say("copied");
        while (true)
            QThread::sleep(1);
    });
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    try {
        if (arguments.value(1) == u"post" || arguments.value(1) == u"post-with-entries")
            return post(arguments.value(1) == u"post-with-entries");
        if (arguments.value(1) == u"edit" || arguments.value(1) == u"insert")
            return holdRecord(arguments.value(1) == u"insert");
        if (arguments.value(1) == u"backup-halfway")
            return backupHalfway(arguments.value(2));
        if (arguments.value(1) == u"die-at" && arguments.size() > 4) {
            // The database tool's command, killed at that step of its writes into the files
            // whose path holds the part given.
            test::dieAtFileStep(arguments.at(3), arguments.at(2).toInt());
            QFile out;
            QFile err;
            out.open(stdout, QIODevice::WriteOnly);
            err.open(stderr, QIODevice::WriteOnly);
            return dbtool::run(arguments.mid(4), out, err);
        }
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: backuphelper post | post-with-entries | edit | insert | backup-halfway FOLDER | "
                 "die-at STEP PATH-PART COMMAND...\n");
    return 2;
}
