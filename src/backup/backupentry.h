#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tivelmar {

/// One table of a backup as its manifest records it.
struct BackupTable {
    QString fileName; ///< "Alunos.DB"
    qint64 rows = 0;
    qint64 bytes = 0;
    QByteArray checksum; ///< BLAKE2b-256 of the file, in hex
    /// Kept as it was found before a restore, though it could not be copied or checked soundly
    /// (problem says why); rows is -1 then. Such a table is never restored.
    bool damaged = false;
    QString problem;
    /// What a restore would put back otherwise than the file stores it, or (kept before a
    /// restore) refuse, as the backup found when it read its copy back.
    QStringList notes;
};

/// Why a backup was made; rotation thins out only the first two kinds.
enum class BackupKind { Automatic, Manual, BeforeRestore };

/// A complete backup folder: its name, when it was taken and what it holds.
struct BackupEntry {
    QString name; ///< the folder's name, "2026-12-30_06-15-00"
    QString path;
    QDateTime taken;
    BackupKind kind = BackupKind::Manual;
    QList<BackupTable> tables;

    /// The rows of that table (matched without regard to case), -1 when the backup lacks it.
    qint64 rows(const QString &fileName) const;
    qint64 bytes() const;
    const BackupTable *table(const QString &fileName) const;
};

namespace backupkinds {
QString name(BackupKind kind);
std::optional<BackupKind> fromName(const QString &name);
} // namespace backupkinds

} // namespace tivelmar
