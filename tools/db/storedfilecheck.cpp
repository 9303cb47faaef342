#include "storedfilecheck.h"

#include "data/filecolumn.h"
#include "data/sqlite/recordkey.h"
#include "data/tableschemas.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace tivelmar::storedfilecheck {

namespace {

constexpr int listedPerFile = 50;

QString sqlIdentifier(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A stored value as the listing shows it: short, and with control characters made visible.
QString shown(const QVariant &value)
{
    QString text = value.typeId() == QMetaType::QByteArray
                       ? QStringLiteral("%1 bytes of binary data").arg(value.toByteArray().size())
                       : value.toString();
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

/// One read-only connection to one file, closed and removed when it goes.
class ReadOnlyConnection {
public:
    explicit ReadOnlyConnection(const QString &path)
        : m_name(QStringLiteral("tivelmar-db check ") + path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.open();
    }
    ~ReadOnlyConnection()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    ReadOnlyConnection(const ReadOnlyConnection &) = delete;
    ReadOnlyConnection &operator=(const ReadOnlyConnection &) = delete;

    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// What SQLite's integrity check says is wrong; empty when the file is sound.
QStringList integrityFindings(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA integrity_check(10)")))
        return {query.lastError().databaseText()};
    QStringList findings;
    while (query.next())
        for (const QString &line : query.value(0).toString().split(u'\n', Qt::SkipEmptyParts))
            if (line != u"ok" && !line.startsWith(u"*** in database"))
                findings.append(line.trimmed());
    return findings;
}

// The table's columns as the file declares them, by name.
QList<FileColumn> fileColumns(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    query.addBindValue(table);
    QList<FileColumn> columns;
    if (query.exec())
        while (query.next())
            columns.append(
                filecolumns::fromDeclaration(query.value(0).toString(), query.value(1).toString()));
    return columns;
}

// Why a stored value does not fit its field, or an empty text when it does. bytes: the value as
// stored, for a text field.
QString misfit(const QVariant &stored, const QByteArray &bytes, const ColumnSpec &column, int size)
{
    if (stored.isNull())
        return {};
    switch (column.kind) {
    case FieldKind::Number:
        if (stored.typeId() == QMetaType::QByteArray ||
            filecolumns::fromStorage(stored, column.kind).isNull())
            return QStringLiteral("the number field holds '%1', which is no number").arg(shown(stored));
        break;
    case FieldKind::Date:
        if (stored.typeId() == QMetaType::QByteArray ||
            filecolumns::fromStorage(stored, column.kind).isNull())
            return QStringLiteral("the date field holds '%1', which is no date").arg(shown(stored));
        break;
    case FieldKind::Text:
        if (stored.typeId() == QMetaType::QByteArray)
            return QStringLiteral("the text field holds %1").arg(shown(stored));
        if (!QByteArrayView(bytes).isValidUtf8())
            return QStringLiteral("the text field holds bytes that are not UTF-8 text: '%1' (%2)")
                .arg(shown(stored), QString::fromLatin1(bytes.toHex(' ')));
        if (const qsizetype length = stored.toString().size(); length > size)
            return QStringLiteral("the text field of %1 characters holds %2: '%3'")
                .arg(size)
                .arg(length)
                .arg(shown(stored));
        break;
    }
    return {};
}

// The WHERE condition that finds the candidates of one column; the rest is decided by misfit().
QString candidates(const ColumnSpec &column, const QString &quoted)
{
    switch (column.kind) {
    case FieldKind::Number:
        return QStringLiteral("%1 IS NOT NULL AND typeof(%1) NOT IN ('integer', 'real')").arg(quoted);
    case FieldKind::Date:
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

void checkFile(const QString &path, const TableSpec &spec, QStringList &damage, QStringList &badValues,
               QStringList &notes)
{
    const QString fileName = QFileInfo(path).fileName();
    const ReadOnlyConnection connection(path);
    const QSqlDatabase db = connection.database();
    if (!db.isOpen()) {
        damage.append(QStringLiteral("%1 cannot be read: %2").arg(fileName, db.lastError().databaseText()));
        return;
    }
    if (const QStringList findings = integrityFindings(db); !findings.isEmpty()) {
        damage.append(QStringLiteral("%1 is damaged (SQLite's integrity check: %2); restore it from a backup "
                                     "before the program writes to it.")
                          .arg(fileName, findings.join(QStringLiteral("; "))));
        return;
    }

    const QList<FileColumn> columns = fileColumns(db, spec.tableName);
    if (!columns.isEmpty() && std::none_of(columns.begin(), columns.end(), [](const FileColumn &c) {
            return c.name == QLatin1String(recordkey::columnName);
        }))
        notes.append(
            QStringLiteral("%1 is of an earlier layout (no record key column): it will be brought up "
                           "to date the first time a program writes to it.")
                .arg(fileName));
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
        const QString quoted = sqlIdentifier(fileColumn->name);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT rowid, %1, CAST(%1 AS BLOB) FROM %2 WHERE %3 ORDER BY rowid")
                          .arg(quoted, sqlIdentifier(spec.tableName), candidates(column, quoted)));
        if (column.kind == FieldKind::Text)
            query.addBindValue(size);
        if (!query.exec()) {
            damage.append(
                QStringLiteral("%1 cannot be read: %2").arg(fileName, query.lastError().databaseText()));
            return;
        }
        while (query.next()) {
            const QString why = misfit(query.value(1), query.value(2).toByteArray(), column, size);
            if (why.isEmpty())
                continue;
            if (listed == listedPerFile) {
                ++unlisted;
                continue;
            }
            ++listed;
            badValues.append(QStringLiteral("%1, record %2, field %3: %4")
                                 .arg(fileName, query.value(0).toString(), column.name, why));
        }
    }
    if (unlisted > 0)
        badValues.append(
            QStringLiteral("%1: %2 more values that do not fit their field").arg(fileName).arg(unlisted));
}

} // namespace tivelmar::storedfilecheck
