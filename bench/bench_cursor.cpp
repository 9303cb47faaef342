// Times the record cursor on a table of a million students against a plain SQLite walk over the
// same file. Not a test: prints figures and their ratio.

#include "data/databasesetup.h"
#include "data/enginesession.h"
#include "data/tableschemas.h"
#include "data/tfield.h"
#include "data/ttable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tivelmar;

namespace {

int rowCount = 1'000'000; // the first argument may ask for fewer, to profile
constexpr int steps = 100'000;
constexpr int rounds = 5;

QString studentsPath()
{
    return QDir(databasesetup::createDatabase(databasesetup::programDatabaseName()).folder)
        .filePath(QStringLiteral("Alunos.DB"));
}

bool fill(const QString &path)
{
    const TableSpec *spec = tableschemas::find(QStringLiteral("Alunos.DB"));
    QStringList names;
    for (const ColumnSpec &column : spec->columns)
        names.append(u'"' + column.name + u'"');
    const QString connection = QStringLiteral("bench-fill");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("BEGIN"));
        query.prepare(QStringLiteral("INSERT INTO Alunos (%1) VALUES (%2)")
                          .arg(names.join(u','), QStringList(names.size(), QStringLiteral("?")).join(u',')));
        ok = true;
        for (int row = 0; row < rowCount && ok; ++row) {
            for (int c = 0; c < spec->columns.size(); ++c) {
                const ColumnSpec &column = spec->columns.at(c);
                QVariant value;
                if (column.kind == FieldKind::Number)
                    value = double(row % 100000) + c;
                else if (column.kind == FieldKind::Date)
                    value = QDate(2020, 1, 1).addDays(row % 2000).toString(Qt::ISODate);
                else
                    value = QStringLiteral("%1 %2").arg(column.name.left(column.size - 8)).arg(row);
                query.bindValue(c, value);
            }
            ok = query.exec();
        }
        if (!ok)
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(query.lastError().text()));
        query.exec(QStringLiteral("COMMIT"));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Opens a cursor in a fresh session, so that the connection is opened too.
double timeOpen(const QString &indexName)
{
    EngineSession::reset();
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(databasesetup::programDatabaseName());
    table.setTableName(QStringLiteral("Alunos.DB"));
    table.setIndexName(indexName);
    QElapsedTimer timer;
    timer.start();
    table.open();
    return timer.nsecsElapsed() / 1e6;
}

double timeCursorWalk(qint64 &checksum)
{
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(databasesetup::programDatabaseName());
    table.setTableName(QStringLiteral("Alunos.DB"));
    table.open();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < steps; ++i) {
        for (const TField *field : table.fields())
            checksum += field->value().isNull() ? 0 : 1;
        table.next();
    }
    return timer.nsecsElapsed() / 1e6;
}

double timePlainWalk(const QString &path, qint64 &checksum)
{
    const TableSpec *spec = tableschemas::find(QStringLiteral("Alunos.DB"));
    QStringList names{QStringLiteral("rowid")};
    for (const ColumnSpec &column : spec->columns)
        names.append(u'"' + column.name + u'"');
    const QString connection = QStringLiteral("bench-plain");
    double elapsed = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.setForwardOnly(true);
        QElapsedTimer timer;
        timer.start();
        query.exec(QStringLiteral("SELECT %1 FROM Alunos ORDER BY rowid").arg(names.join(u',')));
        const int columns = int(names.size());
        for (int i = 0; i < steps && query.next(); ++i)
            for (int c = 0; c < columns; ++c)
                checksum += query.value(c).isNull() ? 0 : 1;
        elapsed = timer.nsecsElapsed() / 1e6;
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        rowCount = std::max(steps + 1, QByteArray(argv[1]).toInt());
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    const QString path = studentsPath();

    QElapsedTimer timer;
    timer.start();
    if (!fill(path))
        return 1;
    std::printf("made %d student rows in %.1f s (%.0f MB)\n", rowCount, timer.elapsed() / 1000.0,
                QFileInfo(path).size() / 1e6);

    std::vector<double> opens;
    std::vector<double> indexedOpens;
    std::vector<double> cursorWalks;
    std::vector<double> plainWalks;
    qint64 cursorChecksum = 0;
    qint64 plainChecksum = 0;
    for (int round = 0; round < rounds; ++round) {
        opens.push_back(timeOpen(QString()));
        indexedOpens.push_back(timeOpen(QStringLiteral("IndexCodigoAluno")));
        cursorWalks.push_back(timeCursorWalk(cursorChecksum));
        plainWalks.push_back(timePlainWalk(path, plainChecksum));
    }
    const double walk = median(cursorWalks);
    const double plain = median(plainWalks);
    std::printf("open cursor (rowid order):            %8.2f ms (median of %d)\n", median(opens), rounds);
    std::printf("open cursor (IndexCodigoAluno order): %8.2f ms\n", median(indexedOpens));
    std::printf("cursor: Next through %d records, reading 32 fields each: %8.1f ms\n", steps, walk);
    std::printf("plain QSqlQuery walk over the same records and columns:   %8.1f ms\n", plain);
    std::printf("ratio cursor / plain: %.2f\n", walk / plain);
    // The checksums keep the reads from being optimised away; the plain walk also reads rowid.
    std::printf("(values read: cursor %lld, plain %lld)\n", cursorChecksum, plainChecksum);
    return 0;
}
