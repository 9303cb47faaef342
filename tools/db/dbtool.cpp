/*
 * Reads the tool's command line, hands each command to the code that carries it out, and holds the
 * work of check itself. check goes over the database twice: first it opens the cursors a start
 * would open, then it has storedfilecheck read each file that opened. A set of file names links
 * the steps, so that a file already reported, or not expected yet, is left alone afterwards. run
 * returns 0 for done, 1 for a failure or a check with problems, and 2 with the usage text when no
 * command matches.
 */
#include "dbtool.h"

#include "backupcommands.h"
#include "deletedcommands.h"
#include "exportcommand.h"
#include "initcommand.h"
#include "pgcommands.h"
#include "reportcommand.h"

#include "core/errors.h"
#include "data/enginesession.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "engines/sqlite/databasesetup.h"
#include "settledfolder.h"
#include "storage/databasefolder.h"
#include "storage/databaselocation.h"
#include "storage/storagetable.h"
#include "storage/tableschemas.h"
#include "storedfilecheck.h"
#include "toolout.h"
#include "version.h"

#include <QIODevice>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <memory>

namespace tivelmar::dbtool {

namespace {

// The cursors a start opens, in the order the windows are made and, within a window, the order of
// its definition. Those with declared fields declare every column of their file's layout.
struct StartCursor {
    // Becomes the object name of the cursor and the first part of its fields' object names.
    QLatin1StringView name;
    QLatin1StringView fileName;
    QLatin1StringView indexName;
    bool declaresFields;
};
// The order decides which message is reported. Alunos.DB has four cursors here, and
// TableRelatorio, the only one with an index, comes first, so its failure is the one told for that
// file.
constexpr StartCursor startCursors[] = {
    {QLatin1StringView("TableRelatorio"), QLatin1StringView("Alunos.DB"),
     QLatin1StringView("IndexCodigoAluno"), false},
    {QLatin1StringView("TableAlunos"), QLatin1StringView("Alunos.DB"), {}, true},
    {QLatin1StringView("TableInstrutor"), QLatin1StringView("Instrutores.DB"), {}, true},
    {QLatin1StringView("TablePresenca"), QLatin1StringView("Presenca.DB"), {}, true},
    {QLatin1StringView("TableConexaoAluno"), QLatin1StringView("Alunos.DB"), {}, true},
    {QLatin1StringView("Tableconexaoinstrutor"), QLatin1StringView("Instrutores.DB"), {}, false},
    {QLatin1StringView("TableGraduacoes"), QLatin1StringView("Graduacoes.DB"), {}, true},
    {QLatin1StringView("TableListaAlunos"), QLatin1StringView("Alunos.DB"), {}, false},
    {QLatin1StringView("TableListaInstrutores"), QLatin1StringView("Instrutores.DB"), {}, false},
    {QLatin1StringView("TableListaFaixas"), QLatin1StringView("Faixas.DB"), {}, false},
    {QLatin1StringView("TableFaixas"), QLatin1StringView("Faixas.DB"), {}, true},
};

// The cursor declares the fields of the first layout: those added since are looked at apart, as
// the layout upgrade brings them at the next start.
std::unique_ptr<TTable> startCursor(const QString &databaseName, const StartCursor &cursor,
                                    const TableSpec &spec)
{
    // The cursor comes back closed, so that the caller can catch what open() throws and tie it to
    // the file.
    auto table = std::make_unique<TTable>();
    table->setObjectName(cursor.name);
    table->setDatabaseName(databaseName);
    table->setTableName(spec.fileName);
    table->setIndexName(cursor.indexName);
    if (!cursor.declaresFields)
        return table;
    for (const ColumnSpec &column : spec.columns) {
        if (column.addedLater)
            continue;
        // Each kind of field needs its case in the switch, because field is used right after it.
        // Only text fields are given a size.
        TField *field = nullptr;
        switch (column.kind) {
        case FieldKind::Number:
            field = new TFloatField(table.get()); // owned by the cursor
            break;
        case FieldKind::Date:
            field = new TDateField(table.get());
            break;
        case FieldKind::Text:
            field = new TStringField(table.get());
            field->setSize(column.size);
            break;
        }
        field->setFieldName(column.name);
        // Cursor name and column name joined, without hyphens: a column "A-B" of TableAlunos
        // becomes "TableAlunosAB".
        field->setObjectName(table->objectName() + QString(column.name).remove(u'-'));
    }
    return table;
}

// What a start adds to a database of an earlier layout: told, since the check itself changes nothing.
void noteLaterLayout(const QString &databaseName, QStringList &notes, QSet<QString> &absentFiles)
{
    // Taken without a test because check returns early when the folder does not resolve.
    const QString folder = *databasefolder::resolve(databaseName);
    for (const TableSpec &spec : tableschemas::all()) {
        const std::optional<QString> path = databasefolder::findEntry(folder, spec.fileName);
        if (!path) {
            // Only a table added since the first layout may be absent without being a problem. Its
            // name goes into absentFiles, which check uses as its first set of files to skip, so
            // no cursor tries it. Any other absent file is passed over here without a word and
            // left to the cursors.
            if (spec.addedLater) {
                notes.append(QStringLiteral("%1 is not there yet: the program makes it at its next start.")
                                 .arg(spec.fileName));
                absentFiles.insert(spec.fileName);
            }
            continue;
        }
        try {
            const std::shared_ptr<storage::Table> table =
                EngineSession::instance().openTable(databaseName, spec.fileName);
            for (const ColumnSpec &column : spec.columns)
                if (column.addedLater && !table->column(column.name))
                    notes.append(
                        QStringLiteral("%1 has no field %2 yet: the program adds it at its next start.")
                            .arg(spec.fileName, column.name));
        } catch (const Exception &) {
            // A file that does not open is named by the start's cursors.
        }
    }
}

} // namespace

CheckReport check(const QString &databaseName)
{
    CheckReport report;
    // Without a folder there is nothing to open, so this one problem is the whole report.
    if (!databasefolder::resolve(databaseName)) {
        report.startProblems.append(QStringLiteral("The database folder %1 does not exist (looked for %2); "
                                                   "'tivelmar-db init' makes it.")
                                        .arg(databaseName, databasefolder::mappedPath(databaseName)));
        return report;
    }
    // A file with an unfinished change is checked as the program's next open will find it.
    const SettledFolder settled(*databasefolder::resolve(databaseName));
    for (const QString &fileName : settled.pending())
        report.notes.append(
            QStringLiteral("%1 has an unfinished change in its rollback journal (a program or a "
                           "restore was stopped): the program settles it when it next opens the "
                           "file; checked as it will be then.")
                .arg(fileName));
    // With nothing pending the cursors open the database under its own name; otherwise they open
    // the folder that settled provides. settled is declared before the cursors and so outlives
    // them all.
    const QString checkedName = settled.pending().isEmpty() ? databaseName : settled.path();
    // The check only reads: no cursor of it gives a file of the earlier layout its record key.
    EngineSession &session = EngineSession::instance();
    // The session is shared by the whole process, so its former mode is remembered and the guard
    // puts it back on every way out, an exception included. The mode is set before
    // noteLaterLayout, which opens tables as well.
    const bool wasInspecting = session.inspectOnly();
    session.setInspectOnly(true);
    const auto inspecting = qScopeGuard([&] { session.setInspectOnly(wasInspecting); });
    // As a start does: the first cursor that fails on a file is the one named; a start stops
    // there, the check goes on with the other files.
    QSet<QString> failedFiles;
    // Several cursors may open the same file; this set keeps the note about reading only to one
    // for each file.
    QSet<QString> readOnlyFiles;
    // Fills failedFiles with the later tables that are not there yet, so that both loops below
    // skip them.
    noteLaterLayout(databaseName, report.notes, failedFiles);
    for (const StartCursor &cursor : startCursors) {
        const TableSpec *spec = tableschemas::find(cursor.fileName);
        // Once a file has failed, its other cursors are not tried, since they would report the
        // same file again.
        if (!spec || failedFiles.contains(spec->fileName))
            continue;
        // Lives for one round of the loop, so each cursor is gone before the next one is made.
        auto table = startCursor(checkedName, cursor, *spec);
        try {
            table->open();
            if (table->isReadOnly() && !readOnlyFiles.contains(spec->fileName)) {
                readOnlyFiles.insert(spec->fileName);
                report.notes.append(QStringLiteral("%1 may only be read: the program will show it but refuse "
                                                   "every change.")
                                        .arg(spec->fileName));
            }
        } catch (const Exception &error) {
            // named() is applied here because the loop at the end of the function covers the other
            // three lists but not startProblems.
            report.startProblems.append(
                settled.named(QStringLiteral("%1: %2").arg(spec->fileName, error.message())));
            failedFiles.insert(spec->fileName);
        }
    }
    const QString folder = settled.path();
    // Goes over all the table schemas, not just the files that the start's cursors name, so a
    // table without a cursor has its stored values checked too.
    for (const TableSpec &spec : tableschemas::all()) {
        if (failedFiles.contains(spec.fileName))
            continue; // a file that does not open is already reported
        const auto path = databasefolder::findEntry(folder, spec.fileName);
        // An absent file has no contents to check; its absence was dealt with in the steps before.
        if (!path)
            continue;
        storedfilecheck::checkFile(*path, spec, report.damage, report.badValues, report.notes);
    }
    // Pointers to the report's own lists, so that each line is changed in place. Lines from a
    // check of the settled folder may carry its path, which is why they pass through named().
    for (QStringList *list : {&report.damage, &report.badValues, &report.notes})
        for (QString &line : *list)
            line = settled.named(line);
    return report;
}

namespace {

QString usage()
{
    // The markers are filled by number, not by place: %3 stands before %2 in the text. The
    // arguments go in through one arg() call, which replaces them in a single pass, so a percent
    // sign in the root folder's path is not taken for a marker.
    return QStringLiteral("usage: tivelmar-db COMMAND [ARGUMENTS]\n"
                          "  init                  make the database folder, missing tables, report project\n"
                          "  check                 say which database is in use and what a start trips over\n"
                          "  export TABLE          write a table as CSV on standard output\n"
                          "    --format csv|xlsx   as CSV, or as an Excel workbook (needs --output)\n"
                          "    --output FILE       into FILE (its owner's alone) instead\n"
                          "  report NAME FILE.pdf  run a report of the report project into a PDF file\n"
                          "%1\n"
                          "%3\n"
                          "  use CONNECTION        work on a PostgreSQL server from now on\n"
                          "  use folder            work on the table files again\n"
                          "  copy --to CONNECTION [--replace]    copy the tables to a server\n"
                          "  copy --from CONNECTION [--replace]  copy the tables from a server\n"
                          "  --help                show this text\n"
                          "  --version             show the version\n"
                          "The database folder lies under $TIVELMAR_ROOT (now %2).")
        .arg(backupcommands::usage(), databasefolder::root(), deletedcommands::usage());
}

} // namespace

int run(const QStringList &arguments, QIODevice &out, QIODevice &err)
{
    const QString databaseName = databasesetup::programDatabaseName();
    // Empty when there are no arguments; with no command matched, the run then ends at the usage
    // text.
    const QString command = arguments.value(0);
    if (arguments.size() == 1 && command == u"--help") {
        writeLine(out, usage());
        return 0;
    }
    if (arguments.size() == 1 && command == u"--version") {
        writeLine(out, QStringLiteral("tivelmar-db %1").arg(QLatin1StringView(versionText)));
        return 0;
    }
    // Taken whatever the number of arguments, so reportCommand has to judge them itself. export,
    // by contrast, is taken only when something follows it.
    if (command == u"report")
        return reportCommand(arguments, out, err);
    if (command == u"export" && arguments.size() >= 2)
        return exportCommand(databaseName, arguments, out, err);
    // An empty result means that the arguments are not for that group, and the next one is asked.
    // A code, even 0, ends the run here.
    if (const std::optional<int> code = backupcommands::run(databaseName, arguments, out, err))
        return *code;
    if (const std::optional<int> code = deletedcommands::run(databaseName, arguments, out, err))
        return *code;
    if (const std::optional<int> code = runLocationCommand(arguments, out, err))
        return *code;
    // This handler serves init and check only; the commands above have returned before it.
    try {
        if (command == u"init" && arguments.size() == 1) {
            initDatabase(databaseName, out);
            return 0;
        }
        if (command == u"check" && arguments.size() == 1) {
            // Notes go to out and problems to err, so that a caller who separates the two streams
            // gets the problems alone.
            const CheckReport report = check(databaseName);
            for (const QString &note : report.notes)
                writeLine(out, QStringLiteral("note: ") + note);
            for (const QStringList *list : {&report.startProblems, &report.damage, &report.badValues})
                for (const QString &problem : *list)
                    writeLine(err, QStringLiteral("problem: ") + problem);
            // Bad values do not hold this line back: they are listed as problems, yet the files
            // still open, as the next message says.
            if (report.startProblems.isEmpty() && report.damage.isEmpty())
                writeLine(out, QStringLiteral("All table files open as the program opens them."));
            if (!report.badValues.isEmpty())
                writeLine(out,
                          QStringLiteral("Some stored values do not fit their field (listed as problems); "
                                         "the program still opens these files."));
            return report.isClean() ? 0 : 1;
        }
    } catch (const Exception &error) {
        writeLine(err, error.message());
        return 1;
    }
    // Code 2 keeps a command line that was not understood apart from a command that ran and
    // failed, which gives 1.
    writeLine(err, usage());
    return 2;
}

} // namespace tivelmar::dbtool
