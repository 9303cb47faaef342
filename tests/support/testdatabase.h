#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace tivelmar::test {

/// A fresh database for one test: a temporary root that TIVELMAR_ROOT points at, holding the
/// program's database folder with its three empty table files, made by the same code as the
/// database tool. Resets the engine session on the way in and out, so that no connection of one
/// test reaches the next. Restores TIVELMAR_ROOT when it goes.
class TestDatabase {
public:
    /// withFiles = false makes only the root: the database folder does not exist.
    explicit TestDatabase(bool withFiles = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool isValid() const { return m_root.isValid(); }
    QString root() const { return m_root.path(); }
    /// "D:\Dirizazuvize\BancodeDados", as the window definitions name it.
    QString databaseName() const;
    /// Where that name lands under root().
    QString folder() const;
    QString filePath(const QString &fileName) const;

    /// Makes the program's table files that are missing.
    void createFiles();
    /// Makes a table file from a CREATE statement and optional further statements (another
    /// layout than the program's, for binding tests).
    void createFile(const QString &fileName, const QStringList &statements);

    /// Inserts one record with plain SQL (column name -> stored value); returns its rowid.
    qint64 addRow(const QString &fileName, const QVariantMap &values);
    /// Runs a statement on the file through a connection of its own.
    void exec(const QString &fileName, const QString &sql, const QVariantList &values = {});
    /// Every record of the file in rowid order, as stored, each with its "rowid".
    QList<QVariantMap> rows(const QString &fileName) const;
    int rowCount(const QString &fileName) const;

private:
    QTemporaryDir m_root;
    QByteArray m_previousRoot;
    bool m_hadRoot = false;
};

} // namespace tivelmar::test
