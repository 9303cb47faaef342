/*
 * Opens a file that must be an SQLite database with exactly one table, and keeps a connection to
 * it. Opening runs in a fixed order: the raw header bytes are judged first, then the connection is
 * made, then the schema is read into the table name, columns and indexes that the lookups answer
 * from. Transactions and the change check run on that same connection, which is found again by
 * name. Where an SQLite failure is reported, fail() joins what was being attempted to the plain
 * wording of describe().
 */
#include "data/tablefile.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

namespace tivelmar {

namespace {

// SQLite keeps its header numbers high byte first: the bytes 10 00 give 0x1000, or 4096. The
// quint8 casts stop a byte of 0x80 or more from being sign-extended over the other one. The caller
// must make sure that at + 1 lies inside the array.
quint16 bigEndian16(const QByteArray &bytes, int at)
{
    return quint16((quint8(bytes.at(at)) << 8) | quint8(bytes.at(at + 1)));
}

// Low byte first: the bytes 00 08 give 0x0800, or 2048.
quint16 littleEndian16(const QByteArray &bytes, int at)
{
    return quint16(quint8(bytes.at(at)) | (quint8(bytes.at(at + 1)) << 8));
}

// A Paradox table starts with its record size, header size (a multiple of 2 KiB) and file type.
bool looksLikeParadox(const QByteArray &head, qint64 size)
{
    // The reads below reach offset 4, and QByteArray::at() must not go past the end.
    if (head.size() < 6)
        return false;
    const quint16 recordSize = littleEndian16(head, 0);
    const quint16 headerSize = littleEndian16(head, 2);
    const quint8 fileType = quint8(head.at(4));
    // A header size of 0x0800 passes, while 0x0900 fails because 2304 % 2048 leaves 256. The file
    // must also be at least as long as the header it claims to have.
    return recordSize > 0 && headerSize >= 0x800 && headerSize % 0x800 == 0 &&
           (fileType == 0 || fileType == 2) && size >= headerSize;
}

// Extended SQLite codes keep the primary code in their low byte, so 261 (a kind of busy) becomes
// 5. A code that is not a number becomes 0 and ends in the default branch of describe().
int sqliteCode(const QSqlError &error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

} // namespace

void TableFile::checkHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDBEngineError(
            QStringLiteral("Cannot read the table file %1: %2").arg(path, file.errorString()));
    const qint64 size = file.size();
    // SQLite itself takes a zero-length file for a new, empty database, so it would not object.
    if (size == 0)
        throw EDBEngineError(QStringLiteral("The table file %1 is empty: it holds no table").arg(path));
    const QByteArray head = file.read(100);
    // The length of 16 is given so that the closing NUL, which is part of the signature, is
    // compared too.
    static const QByteArray magic("SQLite format 3\0", 16);
    if (!head.startsWith(magic)) {
        if (looksLikeParadox(head, size))
            throw EDBEngineError(
                QStringLiteral("The table file %1 is a legacy Paradox table, not an SQLite table file")
                    .arg(path));
        throw EDBEngineError(QStringLiteral("The table file %1 is not an SQLite table file").arg(path));
    }
    // Tested after the signature, so a short foreign file is called foreign and only a short
    // SQLite file is called cut short. The fixed offsets read below rely on it.
    if (head.size() < 100)
        throw EDBEngineError(QStringLiteral("The table file %1 is damaged: it is cut short").arg(path));
    // 65536 does not fit in two bytes, so the format stores that page size as 1.
    const quint32 pageSize = bigEndian16(head, 16) == 1 ? 65536u : bigEndian16(head, 16);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, but 5000 & 4999 is
    // 4992. The lower bound also keeps the modulo further down from dividing by zero.
    const bool pageSizeSound = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0;
    // Bytes 21 to 23 are fixed by the format; anything else means the header was overwritten.
    const bool fractionsSound =
        quint8(head.at(21)) == 64 && quint8(head.at(22)) == 32 && quint8(head.at(23)) == 32;
    if (!pageSizeSound || !fractionsSound)
        throw EDBEngineError(
            QStringLiteral("The table file %1 is damaged: its header is not sound").arg(path));
    // With 4096-byte pages, a file of 10000 bytes leaves a remainder of 1808 and is refused.
    if (size % pageSize != 0)
        throw EDBEngineError(
            QStringLiteral("The table file %1 is damaged: its size is not a whole number of pages")
                .arg(path));
}

std::unique_ptr<TableFile> TableFile::open(const QString &path, int busyTimeoutMs)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw EDBEngineError(QStringLiteral("The table file %1 does not exist").arg(path));
    checkHeader(path);
    // Judged by the permission bits, not by access(): a program run as root may write anything.
    const bool readOnly = !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner);
    // Owned before connect() and readSchema() run, so a throw from either one destroys the object
    // and removes its connection.
    std::unique_ptr<TableFile> file(new TableFile(path, readOnly));
    file->connect(busyTimeoutMs);
    file->readSchema();
    return file;
}

// The connection name holds the object's own address, so two live objects cannot share a
// connection.
TableFile::TableFile(const QString &path, bool readOnly)
    : m_path(path)
    , m_connectionName(QStringLiteral("tivelmar-table-%1").arg(quintptr(this), 0, 16))
    , m_readOnly(readOnly)
{}

TableFile::~TableFile()
{
    // The kept query uses the connection, so it has to go before the connection does.
    m_dataVersionQuery.reset();
    {
        // The inner block ends this handle before removeDatabase(), which expects no handle to be
        // in use. Passing false fetches the connection without opening it.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void TableFile::connect(int busyTimeoutMs)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    // mode=rw never creates a missing file; mode=ro never writes.
    db.setDatabaseName(QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded) +
                       (m_readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
    // QSQLITE_OPEN_URI makes SQLite read the name as a URI; without it, "?mode=" would be taken as
    // part of the file name.
    QString options = QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (m_readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open())
        fail(QStringLiteral("Cannot open the table file %1").arg(m_path), db.lastError());
    QSqlQuery pragma(db);
    // FULL makes a commit wait until its data is flushed to disk. The setting belongs to the
    // connection, so it is given again each time one is opened.
    if (!pragma.exec(QStringLiteral("PRAGMA synchronous = FULL")))
        fail(QStringLiteral("Cannot open the table file %1").arg(m_path), pragma.lastError());
}

void TableFile::readSchema()
{
    const QSqlDatabase db = database();
    const QString opening = QStringLiteral("Cannot open the table file %1").arg(m_path);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The escape makes the underscore literal. A bare one matches any character, so a table named
    // "sqliteXy" would be skipped along with SQLite's internal ones.
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")))
        fail(opening, query.lastError());
    QStringList tables;
    while (query.next())
        tables.append(query.value(0).toString());
    // next() returns false at the end and on failure alike; this check keeps a partial list from
    // passing as a whole one.
    if (query.lastError().isValid())
        fail(opening, query.lastError());
    if (tables.size() != 1)
        throw EDBEngineError(
            QStringLiteral("The table file %1 holds %2 tables; a table file holds exactly one")
                .arg(m_path)
                .arg(tables.size()));
    // Must be set before quotedTable() and the index query below use it.
    m_tableName = tables.first();

    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quotedTable())))
        fail(opening, query.lastError());
    while (query.next())
        m_columns.append(filecolumns::fromDeclaration(query.value(1).toString(), query.value(2).toString()));

    // The names are collected first because the same query object then runs index_info, which
    // discards its earlier result.
    QStringList indexNames;
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"));
    query.addBindValue(m_tableName);
    if (!query.exec())
        fail(opening, query.lastError());
    while (query.next())
        indexNames.append(query.value(0).toString());
    for (const QString &indexName : std::as_const(indexNames)) {
        if (!query.exec(QStringLiteral("PRAGMA index_info(%1)").arg(quoteIdentifier(indexName))))
            fail(opening, query.lastError());
        QStringList columns;
        while (query.next())
            columns.append(query.value(2).toString()); // empty for an expression
        m_indexes.append({indexName, columns});
    }
    query.finish();
}

// The pointer leads into m_columns, so it must not outlive this object.
const FileColumn *TableFile::column(const QString &name) const
{
    for (const FileColumn &c : m_columns)
        if (c.name == name)
            return &c;
    for (const FileColumn &c : m_columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// A name in the list is empty where the index is built on an expression.
std::optional<QStringList> TableFile::indexColumns(const QString &indexName) const
{
    for (const auto &[name, columns] : m_indexes)
        if (name.compare(indexName, Qt::CaseInsensitive) == 0)
            return columns;
    return std::nullopt;
}

QSqlDatabase TableFile::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

// The first call in a turn asks SQLite and keeps the answer; later calls return it until the
// queued reset runs. The reset needs a running event loop in this thread.
qint64 TableFile::dataVersion()
{
    if (m_versionThisTurn)
        return *m_versionThisTurn;
    if (!m_dataVersionQuery) {
        m_dataVersionQuery = std::make_unique<QSqlQuery>(database());
        m_dataVersionQuery->setForwardOnly(true);
        m_dataVersionQuery->prepare(QStringLiteral("PRAGMA data_version"));
    }
    QSqlQuery &query = *m_dataVersionQuery;
    if (!query.exec() || !query.next())
        fail(QStringLiteral("Cannot read the table file %1").arg(m_path), query.lastError());
    const qint64 version = query.value(0).toLongLong();
    // Ends the read so that the kept statement holds no lock on the file between calls.
    query.finish();
    m_versionThisTurn = version;
    // TableFile is no QObject, so the queued call needs this one as its receiver.
    if (!m_turnContext)
        m_turnContext = std::make_unique<QObject>();
    QMetaObject::invokeMethod(
        m_turnContext.get(), [this] { m_versionThisTurn.reset(); }, Qt::QueuedConnection);
    return version;
}

// IMMEDIATE takes the write lock at once, so waiting for another program happens here and not
// halfway through the writes.
void TableFile::begin()
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        fail(QStringLiteral("Cannot write to the table file %1").arg(m_path), query.lastError());
}

// A COMMIT refused as busy leaves the transaction open, so the caller still has to end it.
void TableFile::commit()
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("COMMIT")))
        fail(QStringLiteral("Cannot write to the table file %1").arg(m_path), query.lastError());
}

void TableFile::rollback() noexcept
{
    QSqlQuery query(database());
    // The result is ignored: after some errors, such as a full disk, SQLite may have rolled back
    // already, and then this statement fails with nothing left to undo.
    query.exec(QStringLiteral("ROLLBACK"));
}

// The primary code picks the wording, and SQLite's own message follows in brackets. Codes without
// a wording return the message alone.
QString TableFile::describe(const QSqlError &error) const
{
    const QString native = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    switch (sqliteCode(error)) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("the file is locked by another program; try again (%1)").arg(native);
    case 8: // SQLITE_READONLY
        return QStringLiteral("the file may only be read (%1)").arg(native);
    case 13: // SQLITE_FULL
        return QStringLiteral("the disk is full (%1)").arg(native);
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("the file is damaged (%1)").arg(native);
    case 10: // SQLITE_IOERR
        return QStringLiteral("the file cannot be read or written (%1)").arg(native);
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("the file cannot be opened (%1)").arg(native);
    default:
        break;
    }
    return native.isEmpty() ? error.text() : native;
}

void TableFile::fail(const QString &doing, const QSqlError &error) const
{
    throw EDBEngineError(doing + QStringLiteral(": ") + describe(error));
}

} // namespace tivelmar
