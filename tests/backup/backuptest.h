#pragma once

#include "otherprogram.h"
#include "toolrun.h"

#include <QStringList>

namespace tivelmar::test {

/// The backup tests' second program (backuphelper, with this process's environment as it is now).
class Helper : public OtherProgram {
public:
    explicit Helper(const QStringList &arguments)
        : OtherProgram(QStringLiteral(TIVELMAR_BACKUP_HELPER), arguments)
    {}
    /// Waits for the helper to say that line (false if it ends or says another first).
    bool waitFor(const QString &expected) { return line(30'000) == expected; }
};

} // namespace tivelmar::test
