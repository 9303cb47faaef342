// A second program on the test server, for the two-program tests:
//   pghelper lock CONNECTION TABLE KEY        locks the record, says "locked", then waits to be killed
//   pghelper increment CONNECTION TABLE KEY FIELD N
//                                             N times: lock the record (waiting for it), read the field,
//                                             write it plus one if it still holds what was read, unlock
//   pghelper insert CONNECTION TABLE FIELD TEXT  adds one record and says "done"
#include "core/errors.h"
#include "engines/postgres/pgengine.h"
#include "storage/recordlocks.h"
#include "storage/rowreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

using namespace tivelmar;

namespace {

int increment(storage::Table &table, qint64 key, const QString &field, int times)
{
    const std::unique_ptr<storage::RecordLocks> locks = table.recordLocks();
    const std::unique_ptr<storage::RowReader> reader = table.reader({{field}, {}, {}, {}});
    for (int done = 0; done < times;) {
        QElapsedTimer waited;
        waited.start();
        while (!locks->tryLockRecord(key)) {
            if (waited.elapsed() > 20000)
                return 3;
            QThread::usleep(200);
        }
        const std::optional<storage::Row> row = reader->byKey(key);
        if (!row)
            return 4;
        const QVariant read = row->values.value(0);
        auto transaction = table.begin();
        const storage::WriteOutcome outcome =
            table.update(key, {field}, {read.toDouble() + 1}, {field}, {read});
        if (outcome == storage::WriteOutcome::Done) {
            transaction->commit();
            ++done;
        }
        transaction.reset();
        locks->unlockRecord(key);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    try {
        const auto engine = PgEngine::connect(ServerConnection::parse(args.value(1)));
        const std::shared_ptr<storage::Table> table = engine->openTable(QString(), args.value(2));
        const QString command = args.value(0);
        if (command == u"lock") {
            const std::unique_ptr<storage::RecordLocks> locks = table->recordLocks();
            if (!locks->tryLockRecord(args.value(3).toLongLong())) {
                std::puts("refused");
                return 1;
            }
            std::puts("locked");
            std::fflush(stdout);
            std::getchar(); // until killed (or told to go by a closed input)
            return 0;
        }
        if (command == u"increment")
            return increment(*table, args.value(3).toLongLong(), args.value(4), args.value(5).toInt());
        if (command == u"insert") {
            auto transaction = table->begin();
            table->insert({args.value(3)}, {args.value(4)});
            transaction->commit();
            std::puts("done");
            return 0;
        }
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 2;
    }
    return 5;
}
