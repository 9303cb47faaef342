/*
 * Lists deleted records and puts one back, in whichever database the name opens. The entry
 * function recognises the two commands by name and argument count, then hands over to the listing
 * or the restoring function; both resolve the table through the schemas and open it with a cursor.
 * Listing puts the shared engine session in inspect-only mode for its duration, while restoring
 * leaves the session as it found it. Engine errors travel as exceptions up to the entry function,
 * which writes them on err and answers 1.
 */
#include "deletedcommands.h"

#include "toolout.h"

#include "core/errors.h"
#include "data/enginesession.h"
#include "data/promotionledger.h"
#include "data/ttable.h"
#include "storage/storagetable.h"
#include "storage/tableschemas.h"

#include <QIODevice>
#include <QScopeGuard>
#include <optional>

namespace tivelmar::dbtool::deletedcommands {

namespace {

// The fields that tell a person which record it was.
QStringList mainFields(const TableSpec &spec)
{
    if (spec.tableName == u"Alunos")
        return {QStringLiteral("CodigoAluno"), QStringLiteral("NomeAluno")};
    if (spec.tableName == u"Instrutores")
        return {QStringLiteral("CodigoInstrutor"), QStringLiteral("NomeInstrutor")};
    // Every table not named above is asked for these same four fields.
    return {QStringLiteral("NomeAluno"), QStringLiteral("NomeInstrutor"), QStringLiteral("DiaSemana"),
            QStringLiteral("Mes")};
}

// Throws for an unknown name, so callers can use the reference without a null test. The message
// lists the known tables for whoever mistyped one.
const TableSpec &tableNamed(const QString &name)
{
    if (const TableSpec *spec = tableschemas::find(name))
        return *spec;
    QStringList names;
    for (const TableSpec &spec : tableschemas::all())
        names.append(spec.tableName);
    throw EDBEngineError(QStringLiteral("There is no table %1; the tables are %2")
                             .arg(name, names.join(QStringLiteral(", "))));
}

// The cursor belongs to the caller and is still open on return: undelete goes on working through
// it, while list uses the returned storage table.
std::shared_ptr<storage::Table> openTable(TTable &cursor, const QString &databaseName, const TableSpec &spec)
{
    cursor.setObjectName(QStringLiteral("Deleted"));
    cursor.setDatabaseName(databaseName);
    cursor.setTableName(spec.fileName);
    cursor.open();
    return cursor.storageTable();
}

QString shown(const QVariant &value)
{
    // An invalid QVariant counts as null too, so a value absent from the record's list also shows
    // as (blank).
    if (value.isNull())
        return QStringLiteral("(blank)");
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

int list(const QString &databaseName, const QStringList &tables, QIODevice &out)
{
    // Listing only reads: no table of an earlier layout is brought up to date by it.
    EngineSession &session = EngineSession::instance();
    // The session is shared by the whole process, so its earlier mode is put back by the guard on
    // every way out, including an exception from an unknown table or a failed open.
    const bool wasInspecting = session.inspectOnly();
    session.setInspectOnly(true);
    const auto inspecting = qScopeGuard([&] { session.setInspectOnly(wasInspecting); });
    int listed = 0;
    for (const QString &name : tables) {
        const TableSpec &spec = tableNamed(name);
        TTable cursor;
        const std::shared_ptr<storage::Table> table = openTable(cursor, databaseName, spec);
        const QStringList fields = mainFields(spec);
        for (const storage::DeletedRecord &record : table->deletedRecords(fields)) {
            QStringList values;
            // Values are paired with names by position, in the order the fields were asked for,
            // giving for example "CodigoAluno 7; NomeAluno (blank)".
            for (qsizetype i = 0; i < fields.size(); ++i)
                values.append(fields.at(i) + u' ' + shown(record.values.value(i)));
            // The time and the values go in together, in the last arg() call, so a stored text
            // that contains something like "%4" is not taken for a placeholder.
            writeLine(out,
                      QStringLiteral("%1, record %2, deleted %3: %4")
                          .arg(spec.tableName)
                          .arg(record.key)
                          .arg(record.deletedAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                               values.join(QStringLiteral("; "))));
            ++listed;
        }
    }
    // Said once, when none of the tables asked for had a record; an empty list still counts as
    // success.
    if (listed == 0)
        writeLine(out, QStringLiteral("No deleted record is kept (deleted records are kept %1 days).")
                           .arg(storage::deletedRecordDays));
    return 0;
}

int undelete(const QString &databaseName, const QString &name, const QString &keyText, QIODevice &out,
             QIODevice &err)
{
    bool ok = false;
    const qint64 key = keyText.toLongLong(&ok);
    // Text such as "12x", an empty string or a number beyond 64 bits clears ok; "0" and "-5"
    // convert but are refused here. This happens before any table is opened.
    if (!ok || key <= 0) {
        writeLine(err, QStringLiteral("'%1' is no record key: give the number 'tivelmar-db deleted' lists")
                           .arg(keyText));
        return 2;
    }
    const TableSpec &spec = tableNamed(name);
    TTable cursor;
    openTable(cursor, databaseName, spec);
    // A promotion put back may be its student's newest again: the belt follows in the same commit.
    std::optional<PromotionLedger> ledger;
    // The optional keeps the ledger alive beyond this if, through the undelete below; declared
    // after the cursor, it is also destroyed before it.
    if (spec.tableName == u"Graduacoes")
        ledger.emplace(cursor);
    cursor.undelete(key);
    writeLine(out, QStringLiteral("%1, record %2: put back as it was.").arg(spec.tableName).arg(key));
    return 0;
}

} // namespace

QString usage()
{
    // The day count comes from the storage constant, so the help text follows a change of it.
    return QStringLiteral("  deleted [TABLE]       list the records deleted in the last %1 days\n"
                          "  undelete TABLE KEY    put a deleted record back as it was")
        .arg(storage::deletedRecordDays);
}

std::optional<int> run(const QString &databaseName, const QStringList &arguments, QIODevice &out,
                       QIODevice &err)
{
    const QString command = arguments.value(0);
    // The counts include the command word itself: "deleted" takes at most one table, "undelete"
    // exactly a table and a key. Any other count gives nullopt, as an unknown command does, and
    // the caller decides what to say.
    const bool listing = command == u"deleted" && arguments.size() <= 2;
    const bool puttingBack = command == u"undelete" && arguments.size() == 3;
    if (!listing && !puttingBack)
        return std::nullopt;
    try {
        if (puttingBack)
            return undelete(databaseName, arguments.at(1), arguments.at(2), out, err);
        // Without a table name, all tables of the schemas are listed in schema order.
        QStringList tables;
        if (arguments.size() == 2)
            tables.append(arguments.at(1));
        else
            for (const TableSpec &spec : tableschemas::all())
                tables.append(spec.tableName);
        return list(databaseName, tables, out);
    } catch (const Exception &error) {
        writeLine(err, error.message());
        return 1;
    }
}

} // namespace tivelmar::dbtool::deletedcommands
