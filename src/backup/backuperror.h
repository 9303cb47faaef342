#pragma once

#include "core/errors.h"

namespace tivelmar {

/// A backup that cannot be made, listed or restored; the message says why in plain words.
class EBackupError : public Exception {
public:
    using Exception::Exception;
    const char *className() const noexcept override { return "EBackupError"; }
};

/// A backup abandoned because its caller asked it to stop (the program is closing).
class EBackupStopped : public EBackupError {
public:
    EBackupStopped()
        : EBackupError(QStringLiteral("The backup was stopped before it was done"))
    {}
    const char *className() const noexcept override { return "EBackupStopped"; }
};

/// What a backup's SQLite connection throws when it is stopped (SqliteConnection::watch).
[[noreturn]] inline void throwBackupStopped()
{
    throw EBackupStopped();
}

/// A table file the backup was to copy is itself damaged (its check failed); fileName names it.
class EBackupTableDamaged : public EBackupError {
public:
    EBackupTableDamaged(const QString &message, QString fileName)
        : EBackupError(message)
        , m_fileName(std::move(fileName))
    {}
    const char *className() const noexcept override { return "EBackupError"; }
    const QString &fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

/// Another program is writing a backup into the same folder at this moment.
class EBackupBusy : public EBackupError {
public:
    using EBackupError::EBackupError;
    const char *className() const noexcept override { return "EBackupBusy"; }
};

} // namespace tivelmar
