// The second program of the two-program tests: a cursor on the student file of the database under
// the root given first, driven by the rest of the command line and by lines on standard input.
//
//   cursorhelper ROOT edit KEY        edits the record with that key, says "editing", then obeys
//                                     "post NAME", "cancel", "close" and "quit" lines, with its
//                                     event loop running meanwhile
//   cursorhelper ROOT increment N     adds 1 to the first student's PesoAluno N times, retrying
//                                     while the record is locked or changed, then says "done N"

#include "core/errors.h"
#include "data/tfield.h"
#include "data/ttable.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace tivelmar;

namespace {

void say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// One command line: false when the program is to end.
bool obey(TTable &table, const QString &command)
{
    try {
        if (command.startsWith(QStringLiteral("post "))) {
            table.fieldByName(QStringLiteral("NomeAluno"))->setValue(command.mid(5));
            table.post();
            say("posted");
        } else if (command == u"cancel") {
            table.cancel();
            say("cancelled");
        } else if (command == u"close") {
            table.close();
            say("closed");
        } else if (command == u"quit") {
            return false;
        }
    } catch (const Exception &error) {
        std::printf("failed %s\n", qPrintable(error.message()));
        std::fflush(stdout);
    }
    return true;
}

// Holds the edit with the event loop running, as a window does, and obeys the lines it is told.
int edit(TTable &table, qint64 key)
{
    try {
        table.gotoBookmark(QVariant::fromValue<qlonglong>(key));
        table.edit();
    } catch (const Exception &error) {
        std::printf("refused %s\n", qPrintable(error.message()));
        std::fflush(stdout);
        return 2;
    }
    say("editing");
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString command = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (!obey(table, command)) {
                QCoreApplication::quit();
                return;
            }
        }
    });
    return QCoreApplication::exec();
}

int increment(TTable &table, int times)
{
    int done = 0;
    while (done < times) {
        try {
            table.first();
            table.edit();
            TField *weight = table.fieldByName(QStringLiteral("PesoAluno"));
            weight->setValue(weight->value().toDouble() + 1);
            table.post();
            ++done;
        } catch (const EDBEngineError &) {
            // Locked by the other program, or changed by it between the read and the lock: again.
            if (table.state() != TTable::State::Browse)
                table.cancel();
            QThread::usleep(200);
        }
    }
    std::printf("done %d\n", done);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 64;
    qputenv("TIVELMAR_ROOT", argv[1]);
    TTable table;
    table.setObjectName(QStringLiteral("TableOutro"));
    table.setDatabaseName(QStringLiteral("D:\\Dirizazuvize\\BancodeDados"));
    table.setTableName(QStringLiteral("Alunos.DB"));
    table.open();
    const QByteArray command(argv[2]);
    if (command == "edit")
        return edit(table, QByteArray(argv[3]).toLongLong());
    if (command == "increment")
        return increment(table, QByteArray(argv[3]).toInt());
    return 64;
}
