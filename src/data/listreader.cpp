#include "data/listreader.h"

#include "core/errors.h"
#include "data/enginesession.h"
#include "data/tablefile.h"
#include "data/ttable.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

namespace tivelmar {

namespace {

const char prefixFunction[] = "tivelmar_starts_folded";

// One UTF-8 sequence at p; a malformed byte stands for itself so that it never matches a letter.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char lead = *p++;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t code = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
    for (; extra > 0 && p < end && (*p & 0xC0) == 0x80; --extra)
        code = (code << 6) | (*p++ & 0x3F);
    return extra == 0 ? code : 0xFFFD;
}

// tivelmar_starts_folded(text, prefix): whether the text begins with the prefix, the prefix given
// already case-folded code point by code point. ASCII is compared byte by byte; anything else
// is folded as it is met, so a scan costs about what SQLite's own LIKE does.
void startsFolded(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const auto *text = sqlite3_value_text(arguments[0]);
    const auto *prefix = sqlite3_value_text(arguments[1]);
    if (!text || !prefix) {
        sqlite3_result_int(context, 0);
        return;
    }
    const unsigned char *textEnd = text + sqlite3_value_bytes(arguments[0]);
    const unsigned char *prefixEnd = prefix + sqlite3_value_bytes(arguments[1]);
    while (prefix < prefixEnd) {
        if (text == textEnd) {
            sqlite3_result_int(context, 0);
            return;
        }
        if (*text < 0x80 && *prefix < 0x80) {
            const unsigned char folded = *text >= 'A' && *text <= 'Z' ? *text + 32 : *text;
            if (folded != *prefix) {
                sqlite3_result_int(context, 0);
                return;
            }
            ++text;
            ++prefix;
            continue;
        }
        if (QChar::toCaseFolded(nextCodePoint(text, textEnd)) != nextCodePoint(prefix, prefixEnd)) {
            sqlite3_result_int(context, 0);
            return;
        }
    }
    sqlite3_result_int(context, 1);
}

QString foldedByCodePoint(const QString &text)
{
    QString folded;
    for (const char32_t code : text.toUcs4()) {
        const char32_t lower = QChar::toCaseFolded(code);
        folded.append(QString::fromUcs4(&lower, 1));
    }
    return folded;
}

} // namespace

struct ListReader::Private {
    TTable &table;
    QString column;
    std::shared_ptr<TableFile> file;
    QString select;
    QString quotedColumn;
    std::map<QString, std::unique_ptr<QSqlQuery>> queries;

    template <class F> auto guarded(F &&f) -> decltype(f())
    {
        try {
            return f();
        } catch (const EDatabaseError &error) {
            if (error.message().startsWith(table.objectName() + QStringLiteral(": ")))
                throw;
            databaseError(error.message(), table.objectName());
        }
    }

    TableFile &openFile()
    {
        if (!table.isActive())
            table.raise(QStringLiteral("Cannot perform this operation on a closed dataset"));
        if (!table.indexName().isEmpty() || (table.isFiltered() && !table.filter().isEmpty()))
            table.raise(QStringLiteral("A list is read only in the table's own order"));
        if (!file) {
            file = EngineSession::instance().openTable(table.databaseName(), table.tableName());
            const FileColumn *found = file->column(column);
            if (!found)
                table.raise(QStringLiteral("Field '%1' not found").arg(column));
            quotedColumn = quoteIdentifier(found->name);
            select = QStringLiteral("SELECT rowid, %1 FROM %2 ").arg(quotedColumn, file->quotedTable());
            registerFunction();
        }
        return *file;
    }

    void registerFunction()
    {
        const QVariant handle = file->database().driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return;
        if (auto *db = *static_cast<sqlite3 *const *>(handle.constData()))
            sqlite3_create_function_v2(db, prefixFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       &startsFolded, nullptr, nullptr, nullptr);
    }

    QList<Row> read(const QString &tail, const QVariantList &values)
    {
        return guarded([&] {
            TableFile &tableFile = openFile();
            std::unique_ptr<QSqlQuery> &query = queries[tail];
            if (!query) {
                query = std::make_unique<QSqlQuery>(tableFile.database());
                query->setForwardOnly(true);
                if (!query->prepare(select + tail))
                    tableFile.fail(QStringLiteral("Cannot read the list"), query->lastError());
            }
            for (int i = 0; i < values.size(); ++i)
                query->bindValue(i, values.at(i));
            if (!query->exec())
                tableFile.fail(QStringLiteral("Cannot read the list"), query->lastError());
            QList<Row> rows;
            while (query->next())
                rows.append({query->value(0).toLongLong(), query->value(1).toString()});
            query->finish();
            return rows;
        });
    }

    std::optional<Row> one(const QString &tail, const QVariantList &values)
    {
        const QList<Row> rows = read(tail, values);
        return rows.isEmpty() ? std::nullopt : std::optional<Row>(rows.front());
    }
};

ListReader::ListReader(TTable &table, QString column)
    : d(std::make_unique<Private>(Private{table, std::move(column), {}, {}, {}, {}}))
{}

ListReader::~ListReader() = default;

QList<ListReader::Row> ListReader::first(int count)
{
    return d->read(QStringLiteral("ORDER BY rowid LIMIT ?"), {count});
}

QList<ListReader::Row> ListReader::last(int count)
{
    return d->read(QStringLiteral("ORDER BY rowid DESC LIMIT ?"), {count});
}

QList<ListReader::Row> ListReader::after(qint64 key, int count)
{
    return d->read(QStringLiteral("WHERE rowid > ? ORDER BY rowid LIMIT ?"), {key, count});
}

QList<ListReader::Row> ListReader::before(qint64 key, int count)
{
    return d->read(QStringLiteral("WHERE rowid < ? ORDER BY rowid DESC LIMIT ?"), {key, count});
}

std::optional<ListReader::Row> ListReader::findEqual(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    d->openFile();
    return d->one(QStringLiteral("WHERE %1 = ? ORDER BY rowid LIMIT 1").arg(d->quotedColumn), {text});
}

std::optional<ListReader::Row> ListReader::findPrefix(const QString &prefix)
{
    d->openFile();
    if (prefix.isEmpty())
        return d->one(QStringLiteral("ORDER BY rowid LIMIT 1"), {});
    return d->one(QStringLiteral("WHERE %1(%2, ?) ORDER BY rowid LIMIT 1")
                      .arg(QString::fromLatin1(prefixFunction), d->quotedColumn),
                  {foldedByCodePoint(prefix)});
}

} // namespace tivelmar
