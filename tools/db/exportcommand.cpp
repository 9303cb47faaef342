#include "exportcommand.h"

#include "csvwriter.h"
#include "dbtool.h"
#include "exportfile.h"
#include "toolout.h"
#include "workbookwriter.h"

#include "core/diskspace.h"
#include "core/errors.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "storage/codedigits.h"
#include "storage/databaselocation.h"
#include "storage/filecolumn.h"
#include "storage/storagetable.h"
#include "storage/tableschemas.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <algorithm>
#include <memory>

namespace tivelmar::dbtool {

namespace {

enum class Codes {
    AsCsv,  ///< only the codes of fixed digits (CEP, CPF) as text, as the windows show them
    AsText, ///< phones and RG too, which a spreadsheet would show as quantities
};

// Opens the table as the program does, gives its columns to makeWriter(listedName, tableName,
// columns) and streams every row into the writer it answers.
template <class MakeWriter>
ExportReport exportTable(const QString &databaseName, const QString &tableName, Codes codes,
                         MakeWriter makeWriter)
{
    TTable table;
    table.setObjectName(QStringLiteral("Export"));
    table.setDatabaseName(databaseName);
    const TableSpec *spec = tableschemas::find(tableName);
    table.setTableName(spec ? spec->fileName : tableName);
    table.open();

    const std::shared_ptr<storage::Table> stored = table.storageTable();
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    QList<ExportColumn> columns;
    QStringList storedNames;
    for (const TField *field : table.fields()) {
        const FileColumn *column = stored->column(field->fieldName());
        storedNames.append(column->name);
        // A text field is as long as the layout says, or as the file says where that is shorter.
        int size = field->size();
        if (spec && field->kind() == FieldKind::Text)
            for (const ColumnSpec &declared : spec->columns)
                if (declared.name.compare(column->name, Qt::CaseInsensitive) == 0)
                    size = column->size > 0 ? std::min(declared.size, column->size) : declared.size;
        // A code kept as a number (a CEP, a CPF) is written with its digits, leading zeros included.
        std::function<QString(double)> numberText;
        if (const int digits = field->digits(); digits > 0)
            numberText = [digits, brazil](double number) {
                return fieldtext::formatNumber(number, brazil, digits);
            };
        else if (codes == Codes::AsText && spec &&
                 codedigits::isPunctuatedCode(spec->tableName, column->name))
            numberText = [brazil](double number) { return fieldtext::formatNumber(number, brazil); };
        columns.append({field->fieldName(), field->kind(), size, std::move(numberText)});
    }
    // Listed values name the table file, or on a server the server's table.
    const bool onServer = DatabaseLocation::current().isServer();
    const auto writer = makeWriter(spec && !onServer ? spec->fileName : stored->tableName(),
                                   spec ? spec->tableName : stored->tableName(), std::move(columns));
    writer->writeHeader();
    stored->scan(storedNames, [&](qint64 key, std::span<const storage::StoredValue> values) {
        writer->writeRow(key, values);
    });
    writer->finish();
    return {writer->problems(), writer->notes()};
}

// The writers know the file by its temporary name, and a workbook's library says "zip error" for
// a full disk: the person is told of the file they asked for, and of the full disk as such.
QString writtenFileFailure(QString message, const QString &temporaryPath, const QString &output)
{
    const QString path = QFileInfo(output).absoluteFilePath();
    if (!message.startsWith(u"Cannot write"))
        return message;
    if (const QString full = diskspace::writeFailure(path, {}); !full.isEmpty())
        return QStringLiteral("Cannot write %1: %2").arg(path, full);
    return message.replace(temporaryPath, path);
}

QString exportUsage()
{
    return QStringLiteral("usage: tivelmar-db export TABLE [--format csv|xlsx] [--output FILE]\n"
                          "A workbook (xlsx) is written into a file only: give --output FILE.");
}

} // namespace

ExportReport exportCsv(const QString &databaseName, const QString &tableName, QIODevice &out)
{
    return exportTable(databaseName, tableName, Codes::AsCsv,
                       [&out](const QString &listedName, const QString &, QList<ExportColumn> columns) {
                           return std::make_unique<CsvWriter>(out, listedName, std::move(columns));
                       });
}

ExportReport exportWorkbook(const QString &databaseName, const QString &tableName, const QString &path)
{
    return exportTable(
        databaseName, tableName, Codes::AsText,
        [&path](const QString &listedName, const QString &sheetName, QList<ExportColumn> columns) {
            return std::make_unique<WorkbookWriter>(path, sheetName, listedName, std::move(columns));
        });
}

int exportCommand(const QString &databaseName, const QStringList &arguments, QIODevice &out, QIODevice &err)
{
    QString format = QStringLiteral("csv");
    QString output;
    bool wrong = arguments.size() < 2 || arguments.at(1).startsWith(u'-');
    for (qsizetype i = 2; i < arguments.size() && !wrong; i += 2) {
        const QString &option = arguments.at(i);
        wrong = i + 1 >= arguments.size();
        if (!wrong && option == u"--format")
            format = arguments.at(i + 1);
        else if (!wrong && option == u"--output")
            output = arguments.at(i + 1);
        else
            wrong = true;
    }
    const bool workbook = format == u"xlsx";
    if (wrong || (format != u"csv" && !workbook) || (workbook && output.isEmpty())) {
        writeLine(err, exportUsage());
        return 2;
    }
    try {
        const QString &table = arguments.at(1);
        ExportReport report;
        if (output.isEmpty()) {
            report = exportCsv(databaseName, table, out);
        } else {
            ExportFile file(output);
            try {
                report = workbook ? exportWorkbook(databaseName, table, file.temporaryPath())
                                  : exportCsv(databaseName, table, file.file());
            } catch (const Exception &error) {
                throw Exception(writtenFileFailure(error.message(), file.temporaryPath(), output));
            }
            file.commit();
            writeLine(out, QStringLiteral("wrote %1").arg(QFileInfo(output).absoluteFilePath()));
        }
        for (const QString &note : report.notes)
            writeLine(err, QStringLiteral("note: ") + note);
        for (const QString &problem : report.problems)
            writeLine(err, QStringLiteral("problem: ") + problem);
        if (report.problems.isEmpty())
            return 0;
        writeLine(err, QStringLiteral("Some stored values do not fit their field (listed as problems); "
                                      "they are written as they are stored."));
        return 1;
    } catch (const Exception &error) {
        writeLine(err, error.message());
        return 1;
    }
}

} // namespace tivelmar::dbtool
