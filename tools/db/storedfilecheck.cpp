/*
 * Checks one table file in two stages. checkFile() first runs SQLite's integrity check and stops
 * there on damage; otherwise it queries the file once for each layout column it has. The SQL
 * condition from candidates() narrows the rows, and misfit() then decides on each one and words
 * the reason. What is found goes to the caller's lists, which are only appended to, so several
 * files can share them.
 */
#include "storedfilecheck.h"

#include "core/errors.h"
#include "engines/sqlite/recordkey.h"
#include "engines/sqlite/sqliteconnection.h"
#include "engines/sqlite/sqlitestatement.h"
#include "storage/filecolumn.h"
#include "storage/tableschemas.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>

namespace tivelmar::storedfilecheck {

namespace {

// A stored value as the listing shows it: short, and with control characters made visible.
QString shown(const QVariant &value)
{
    QString text = value.typeId() == QMetaType::QByteArray
                       ? QStringLiteral("%1 bytes of binary data").arg(value.toByteArray().size())
                       : value.toString();
    // Line breaks are control characters too, so a stored value cannot split its listing line in
    // two.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

// What SQLite's integrity check says is wrong; empty when the file is sound.
QStringList integrityFindings(SqliteConnection &db)
{
    QStringList findings;
    // One finding can span several lines. "ok" is SQLite's answer for a sound file and the "*** in
    // database" line is only a heading, so neither counts as damage.
    for (const QString &finding : db.integrityFindings(SqliteConnection::Check::Full, 10))
        for (const QString &line : finding.split(u'\n', Qt::SkipEmptyParts))
            if (line != u"ok" && !line.startsWith(u"*** in database"))
                findings.append(line.trimmed());
    return findings;
}

// The table's columns as the file declares them, by name.
QList<FileColumn> fileColumns(SqliteConnection &db, const QString &table)
{
    SqliteStatement info(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
    info.bind({table});
    QList<FileColumn> columns;
    while (info.step())
        columns.append(filecolumns::fromDeclaration(info.text(0), info.text(1)));
    return columns;
}

// The WHERE condition that finds the candidates of one column; the rest is decided by misfit().
QString candidates(const ColumnSpec &column, const QString &quoted)
{
    switch (column.kind) {
    case FieldKind::Number:
        // 9e999 is beyond the range of a double, so SQLite reads it as infinity. Text in a number
        // field is only a candidate here: misfit() lets it pass when it converts to a finite
        // number.
        return QStringLiteral(
                   "%1 IS NOT NULL AND (typeof(%1) NOT IN ('integer', 'real') OR %1 IN (9e999, -9e999))")
            .arg(quoted);
    case FieldKind::Date:
        // The SQL does not judge whether a date is possible, so each one that is not null goes to
        // misfit().
        return QStringLiteral("%1 IS NOT NULL").arg(quoted);
    case FieldKind::Text:
        // Text with a character beyond printable ASCII may hold bytes that are not UTF-8.
        return QStringLiteral("typeof(%1) = 'blob' OR length(%1) > ? OR (typeof(%1) = 'text' AND %1 GLOB "
                              "'*[^ -~]*')")
            .arg(quoted);
    }
    return QStringLiteral("0");
}

} // namespace

// Binary data is refused before any conversion, and for numbers and dates a null result from
// fromStorage() means the value could not be read as that kind. An empty result is what
// checkFile() takes as a fit.
QString misfit(const QVariant &stored, const QByteArray &bytes, FieldKind kind, int size)
{
    if (stored.isNull())
        return {};
    switch (kind) {
    case FieldKind::Number: {
        if (stored.typeId() == QMetaType::QByteArray || filecolumns::fromStorage(stored, kind).isNull())
            return QStringLiteral("the number field holds '%1', which is no number").arg(shown(stored));
        // Written by another tool: kept as it is, but no field shows it.
        if (const double number = filecolumns::fromStorage(stored, kind).toDouble(); !std::isfinite(number))
            return QStringLiteral("the number field holds %1, which is no number a field shows")
                .arg(nonFiniteName(number));
        break;
    }
    case FieldKind::Date:
        if (stored.typeId() == QMetaType::QByteArray || filecolumns::fromStorage(stored, kind).isNull())
            return QStringLiteral("the date field holds '%1', which is no date").arg(shown(stored));
        break;
    case FieldKind::Text:
        if (stored.typeId() == QMetaType::QByteArray)
            return QStringLiteral("the text field holds %1").arg(shown(stored));
        // Tested on the raw bytes because a decoded QString can no longer show which bytes were
        // bad. It comes before the length test, so characters are counted only in valid text.
        if (!QByteArrayView(bytes).isValidUtf8())
            return QStringLiteral("the text field holds bytes that are not UTF-8 text: '%1' (%2)")
                .arg(shown(stored), QString::fromLatin1(bytes.toHex(' ')));
        // Counted as the field counts them: an emoji is one character, though two UTF-16 units.
        if (const qsizetype length = QStringView(stored.toString()).toUcs4().size(); length > size)
            return QStringLiteral("the text field of %1 characters holds %2: '%3'")
                .arg(size)
                .arg(length)
                .arg(shown(stored));
        break;
    }
    return {};
}

// Meant for numbers that are not finite: any other positive number would come out as "Infinity"
// too. misfit() calls it only after std::isfinite() has failed.
QString nonFiniteName(double number)
{
    return std::isnan(number) ? QStringLiteral("NaN")
                              : (number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
}

QString badValueLine(const QString &fileName, qint64 key, const QString &field, const QString &why)
{
    // field and why go in with a single arg() call, so a "%1" inside a stored value quoted in why
    // is not taken for a placeholder.
    return QStringLiteral("%1, record %2, field %3: %4").arg(fileName).arg(key).arg(field, why);
}

QString unlistedLine(const QString &fileName, int count)
{
    return QStringLiteral("%1: %2 more values that do not fit their field").arg(fileName).arg(count);
}

void checkFile(const QString &path, const TableSpec &spec, QStringList &damage, QStringList &badValues,
               QStringList &notes)
{
    const QString fileName = QFileInfo(path).fileName();
    // Declared outside the first try block so that the connection opened there is still there for
    // the second.
    std::optional<SqliteConnection> db;
    try {
        db.emplace(path, SqliteConnection::Mode::ReadOnly);
        if (const QStringList findings = integrityFindings(*db); !findings.isEmpty()) {
            damage.append(
                QStringLiteral("%1 is damaged (SQLite's integrity check: %2); restore it from a backup "
                               "before the program writes to it.")
                    .arg(fileName, findings.join(QStringLiteral("; "))));
            return;
        }
    } catch (const Exception &error) {
        // A file SQLite cannot even check is damaged as far as its integrity check can tell.
        damage.append(QStringLiteral("%1 is damaged (SQLite's integrity check: %2); restore it from a backup "
                                     "before the program writes to it.")
                          .arg(fileName, error.message()));
        return;
    }

    try {
        const QList<FileColumn> columns = fileColumns(*db, spec.tableName);
        // An empty column list means the table was not found, which tells nothing about the
        // layout, so no note is made. The loop below then finds no column to check.
        if (!columns.isEmpty() && std::none_of(columns.begin(), columns.end(), [](const FileColumn &c) {
                return c.name == QLatin1String(recordkey::columnName);
            }))
            notes.append(
                QStringLiteral("%1 is of an earlier layout (no record key column): it will be brought up "
                               "to date the first time a program writes to it.")
                    .arg(fileName));
        // Both counters run across the columns, so the limit holds for the whole file and not for
        // each column.
        int listed = 0;
        int unlisted = 0;
        for (const ColumnSpec &column : spec.columns) {
            const auto fileColumn = std::find_if(columns.begin(), columns.end(), [&](const FileColumn &c) {
                return c.name.compare(column.name, Qt::CaseInsensitive) == 0;
            });
            if (fileColumn == columns.end())
                continue;
            // A text field takes the file's size where the file declares a shorter one.
            const int size = fileColumn->kind == FileKind::String && fileColumn->size > 0
                                 ? std::min(column.size, fileColumn->size)
                                 : column.size;
            // Identifiers cannot be bound as values, so the name is quoted into the SQL, spelled
            // as the file has it.
            const QString quoted = quoteIdentifier(fileColumn->name);
            SqliteStatement query(
                *db, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3 ORDER BY rowid")
                         .arg(quoted, quoteIdentifier(spec.tableName), candidates(column, quoted)));
            // Only the text condition has a placeholder; the number and date queries take no
            // value.
            if (column.kind == FieldKind::Text)
                query.bind({size});
            while (query.step()) {
                // The same value twice: its raw bytes for the UTF-8 test, and the typed value for
                // the rest.
                const QByteArray bytes = query.bytes(1);
                const QVariant stored = query.value(1);
                const QString why = misfit(stored, bytes, column.kind, size);
                if (why.isEmpty())
                    continue;
                // The rows are still read past the limit so that the count is complete: with 53
                // misfits, 50 are listed and the closing line says 3 more.
                if (listed == listedPerFile) {
                    ++unlisted;
                    continue;
                }
                ++listed;
                badValues.append(badValueLine(fileName, query.number(0), column.name, why));
            }
        }
        if (unlisted > 0)
            badValues.append(unlistedLine(fileName, unlisted));
    } catch (const Exception &error) {
        // Values listed before the failure stay in badValues, beside this line in damage.
        damage.append(QStringLiteral("%1 cannot be read: %2").arg(fileName, error.message()));
    }
}

} // namespace tivelmar::storedfilecheck
