#include "dbtool.h"

#include "backupcommands.h"

#include "core/errors.h"
#include "data/databasefolder.h"
#include "data/databasesetup.h"
#include "data/enginesession.h"
#include "data/tableschemas.h"
#include "data/tfield.h"
#include "data/ttable.h"

#include <QIODevice>
#include <QLocale>
#include <memory>

namespace tivelmar::dbtool {

namespace {

void writeLine(QIODevice &device, const QString &text)
{
    device.write((text + u'\n').toUtf8());
}

// A cursor as the program declares it on this file: every column of its table layout, by name and kind.
std::unique_ptr<TTable> declaredCursor(const QString &databaseName, const TableSpec &spec)
{
    auto table = std::make_unique<TTable>();
    table->setObjectName(QStringLiteral("Table") + spec.tableName);
    table->setDatabaseName(databaseName);
    table->setTableName(spec.fileName);
    for (const ColumnSpec &column : spec.columns) {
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
        field->setObjectName(table->objectName() + QString(column.name).remove(u'-'));
    }
    return table;
}

QString csvText(const QString &text)
{
    const bool quote = text.contains(u';') || text.contains(u'"') || text.contains(u'\n') ||
                       text.contains(u'\r') ||
                       (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text;
    QString escaped = text;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString csvValue(const TField &field, const QLocale &brazil)
{
    const QVariant value = field.value();
    if (value.isNull())
        return {};
    switch (field.kind()) {
    case FieldKind::Number:
        return fieldtext::formatNumber(value.toDouble(), brazil);
    case FieldKind::Date:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldKind::Text:
        break;
    }
    return csvText(value.toString());
}

} // namespace

QStringList check(const QString &databaseName, QStringList *notes)
{
    QStringList problems;
    if (!databasefolder::resolve(databaseName)) {
        problems.append(QStringLiteral("The database folder %1 does not exist (looked for %2); "
                                       "'tivelmar-db init' makes it.")
                            .arg(databaseName, databasefolder::mappedPath(databaseName)));
        return problems;
    }
    for (const TableSpec &spec : tableschemas::all()) {
        QStringList indexes{QString()};
        for (const IndexSpec &index : spec.indexes)
            indexes.append(index.name);
        for (const QString &index : std::as_const(indexes)) {
            auto table = declaredCursor(databaseName, spec);
            table->setIndexName(index);
            try {
                table->open();
                if (index.isEmpty() && table->isReadOnly() && notes)
                    notes->append(QStringLiteral("%1 may only be read: the program will show it but refuse "
                                                 "every change.")
                                      .arg(spec.fileName));
            } catch (const Exception &error) {
                problems.append(QStringLiteral("%1: %2").arg(spec.fileName, error.message()));
                break; // one problem per file is enough to stop a start
            }
        }
    }
    return problems;
}

void exportCsv(const QString &databaseName, const QString &tableName, QIODevice &out)
{
    TTable table;
    table.setObjectName(QStringLiteral("Export"));
    table.setDatabaseName(databaseName);
    const TableSpec *spec = tableschemas::find(tableName);
    table.setTableName(spec ? spec->fileName : tableName);
    table.open();

    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    out.write("\xEF\xBB\xBF");
    QStringList header;
    for (const TField *field : table.fields())
        header.append(csvText(field->fieldName()));
    out.write((header.join(u';') + QStringLiteral("\r\n")).toUtf8());
    // next() on the last record leaves it current and sets eof.
    for (table.first(); !table.isEmpty();) {
        QStringList values;
        for (const TField *field : table.fields())
            values.append(csvValue(*field, brazil));
        out.write((values.join(u';') + QStringLiteral("\r\n")).toUtf8());
        table.next();
        if (table.eof())
            break;
    }
}

int run(const QStringList &arguments, QIODevice &out, QIODevice &err)
{
    const QString databaseName = databasesetup::programDatabaseName();
    const QString command = arguments.value(0);
    if (const std::optional<int> code = backupcommands::run(databaseName, arguments, out, err))
        return *code;
    try {
        if (command == u"init" && arguments.size() == 1) {
            const databasesetup::InitResult result = databasesetup::createDatabase(databaseName);
            writeLine(out, QStringLiteral("Database folder: %1").arg(result.folder));
            for (const QString &path : result.created)
                writeLine(out, QStringLiteral("made %1").arg(path));
            for (const QString &path : result.kept)
                writeLine(out, QStringLiteral("kept %1 (it exists already)").arg(path));
            return 0;
        }
        if (command == u"check" && arguments.size() == 1) {
            QStringList notes;
            const QStringList problems = check(databaseName, &notes);
            for (const QString &note : std::as_const(notes))
                writeLine(out, QStringLiteral("note: ") + note);
            for (const QString &problem : problems)
                writeLine(err, QStringLiteral("problem: ") + problem);
            if (problems.isEmpty())
                writeLine(out, QStringLiteral("All table files open as the program opens them."));
            return problems.isEmpty() ? 0 : 1;
        }
        if (command == u"export" && arguments.size() == 2) {
            exportCsv(databaseName, arguments.at(1), out);
            return 0;
        }
    } catch (const Exception &error) {
        writeLine(err, error.message());
        return 1;
    }
    writeLine(err, QStringLiteral("usage: tivelmar-db init | check | export TABLE\n%1\n"
                                  "The database folder lies under $TIVELMAR_ROOT (now %2).")
                       .arg(backupcommands::usage(), databasefolder::root()));
    return 2;
}

} // namespace tivelmar::dbtool
