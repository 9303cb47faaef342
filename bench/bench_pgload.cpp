// A load run: DESKS desk processes (25 by default) work for SECONDS (120) on one throwaway server
// database, each as a desk's cursor does: go to a random student, Edit, add 1 to its weight, Post,
// with a short pause now and then. At the end the weights on the server must add up to the posts
// the desks saw succeed (no update lost, none made twice), and no desk may have met an error other
// than a record another desk holds or changed (which the program refuses in words). Not a test:
// prints the counts and "LOAD|ok" or "LOAD|failed".
//
// bench_pgload [DESKS [SECONDS]]     (TIVELMAR_BENCH_PG: a server whose user may create databases)

#include "benchserver.h"
#include "core/errors.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/postgres/pgconnection.h"
#include "engines/postgres/pgschema.h"
#include "engines/sqlite/databasesetup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tivelmar;

namespace {

constexpr int students = 200;
const QString benchDatabase = QStringLiteral("tivelmar_bench_load");

struct Counts {
    qint64 posts = 0;
    qint64 refused = 0; // held or changed by another desk: said in words, nothing saved
    qint64 errors = 0;
};

// One desk: its own program, its own session on the server.
int desk(const QString &server, int seconds, int id)
{
    QTemporaryDir root;
    qputenv("TIVELMAR_ROOT", root.path().toLocal8Bit());
    qputenv("TIVELMAR_DATABASE", server.toUtf8());
    TTable table;
    table.setObjectName(QStringLiteral("TableAlunos"));
    table.setDatabaseName(databasesetup::programDatabaseName());
    table.setTableName(QStringLiteral("Alunos.DB"));
    Counts counts;
    QString firstError;
    try {
        table.open();
    } catch (const Exception &error) {
        std::printf("DESK|%d|0|0|1|%s\n", id, qPrintable(error.message()));
        return 1;
    }
    QRandomGenerator random(quint32(id) * 7919u + 1u);
    const QDeadlineTimer until(qint64(seconds) * 1000);
    while (!until.hasExpired()) {
        const qint64 key = 1 + random.bounded(students);
        try {
            table.gotoBookmark(key);
            table.edit();
            TField *weight = table.fieldByName(QStringLiteral("PesoAluno"));
            weight->setValue(weight->value().toDouble() + 1);
            table.post();
            ++counts.posts;
        } catch (const Exception &error) {
            const QString text = error.message();
            if (text.contains(QStringLiteral("locked by another user")) ||
                text.contains(QStringLiteral("alterado por outro")) ||
                text.contains(QStringLiteral("another desk holds a lock"))) {
                ++counts.refused;
            } else {
                ++counts.errors;
                if (firstError.isEmpty())
                    firstError = text;
            }
            try {
                if (table.state() != TTable::State::Browse)
                    table.cancel();
            } catch (const Exception &) {
            }
        }
        if (random.bounded(4) == 0)
            QThread::msleep(random.bounded(20));
        QCoreApplication::processEvents();
    }
    std::printf("DESK|%d|%lld|%lld|%lld|%s\n", id, qlonglong(counts.posts), qlonglong(counts.refused),
                qlonglong(counts.errors), qPrintable(firstError));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "desk") == 0)
        return desk(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                    QByteArray(argv[4]).toInt());
    const int desks = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 25;
    const int seconds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 120;
    const std::optional<ServerConnection> admin = bench::benchServer("bench_pgload");
    if (!admin)
        return 2;
    ServerConnection database;
    try {
        database = bench::freshDatabase(*admin, benchDatabase);
        PgConnection session(database, QStringLiteral("bench"));
        session.open();
        pgschema::createTables(session);
        session.execOnce(
            QStringLiteral("INSERT INTO \"Alunos\" (\"CodigoAluno\", \"NomeAluno\", \"PesoAluno\") "
                           "SELECT i, 'Aluno ' || i, 0 FROM generate_series(1, ?) AS i"),
            {students});
    } catch (const Exception &error) {
        std::fprintf(stderr, "bench_pgload: %s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("%d desk processes for %d s on %d students of one server database\n", desks, seconds,
                students);
    std::fflush(stdout);
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < desks; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("desk"), database.connectionString(), QString::number(seconds),
                        QString::number(i + 1)});
        running.push_back(std::move(process));
    }
    Counts total;
    int answered = 0;
    for (const auto &process : running) {
        process->waitForFinished(qint64(seconds + 120) * 1000);
        const QStringList fields = QString::fromUtf8(process->readAllStandardOutput()).trimmed().split(u'|');
        if (fields.size() < 6 || fields.at(0) != u"DESK") {
            ++total.errors;
            continue;
        }
        ++answered;
        total.posts += fields.at(2).toLongLong();
        total.refused += fields.at(3).toLongLong();
        total.errors += fields.at(4).toLongLong();
        if (!fields.at(5).isEmpty())
            std::printf("desk %s: %s\n", qPrintable(fields.at(1)), qPrintable(fields.mid(5).join(u'|')));
    }
    qint64 stored = -1;
    try {
        PgConnection session(database, QStringLiteral("bench"));
        session.open();
        PgResult sum = session.execOnce(QStringLiteral("SELECT sum(\"PesoAluno\")::bigint FROM \"Alunos\""));
        stored = sum.next() ? sum.value(0).toLongLong() : -1;
        PgConnection adminSession(*admin, QStringLiteral("bench"));
        adminSession.open();
        session.close();
        adminSession.execOnce(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(benchDatabase));
    } catch (const Exception &error) {
        std::fprintf(stderr, "bench_pgload: %s\n", qPrintable(error.message()));
    }
    const bool ok = answered == desks && total.errors == 0 && stored == total.posts;
    std::printf(
        "desks answering %d of %d; posts %lld, refused in words %lld, errors %lld; weights stored %lld\n",
        answered, desks, qlonglong(total.posts), qlonglong(total.refused), qlonglong(total.errors),
        qlonglong(stored));
    std::printf("LOAD|%s\n", ok ? "ok" : "failed");
    return ok ? 0 : 1;
}
