#include "sideconnection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tivelmar::test {

SideConnection::SideConnection(const QString &path)
    : m_name(QStringLiteral("tivelmar-test-side-%1").arg(quintptr(this), 0, 16))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    if (!db.open())
        m_lastError = db.lastError().text();
}

SideConnection::~SideConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool SideConnection::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    bool ok = query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    ok = ok && query.exec();
    m_lastError = ok ? QString() : query.lastError().text();
    query.finish();
    return ok;
}

QVariant SideConnection::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    QVariant result;
    if (query.exec() && query.next())
        result = query.value(0);
    m_lastError = query.lastError().isValid() ? query.lastError().text() : QString();
    query.finish();
    return result;
}

} // namespace tivelmar::test
