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

/// Another program is writing a backup into the same folder at this moment.
class EBackupBusy : public EBackupError {
public:
    using EBackupError::EBackupError;
    const char *className() const noexcept override { return "EBackupBusy"; }
};

} // namespace tivelmar
