#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace tivelmar::test {

/// A connection of its own to a table file, standing in for another program: SQLite keeps
/// its locks apart from the engine's connection, as it does between processes.
class SideConnection {
public:
    explicit SideConnection(const QString &path);
    ~SideConnection();
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;

    /// Runs one statement; fails the current test (QFAIL-style, by returning false) on error.
    bool exec(const QString &sql, const QVariantList &values = {});
    QString lastError() const { return m_lastError; }
    QVariant scalar(const QString &sql, const QVariantList &values = {});

private:
    QString m_name;
    QString m_lastError;
};

} // namespace tivelmar::test
