#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tivelmar {

/// The table files of a database folder as the program's next open will find them, for a check
/// that only reads: where a file has an unfinished change in its rollback journal (a program or a
/// restore that died), the files are copied, with their journals, into a private temporary folder
/// and SQLite settles the copies there (rolls the change back, or lets a commit across files that
/// had reached its end stand), leaving the database folder as it is.
class SettledFolder {
public:
    explicit SettledFolder(const QString &folder);

    /// The folder to read: the database folder itself, or the settled copy.
    QString path() const;
    /// The files that had an unfinished change.
    const QStringList &pending() const { return m_pending; }
    /// The text with the copy's folder named as the database folder.
    QString named(QString text) const;

private:
    QString m_folder;
    QStringList m_pending;
    std::unique_ptr<QTemporaryDir> m_copy;
};

} // namespace tivelmar
