#pragma once

#include "dbtool.h"
#include "otherprogram.h"

#include <QBuffer>
#include <QStringList>

namespace tivelmar::test {

struct ToolOutcome {
    int code = -1;
    QString out;
    QString err;
};

/// Runs the database tool's command in this process, as `tivelmar-db ARGUMENTS` would.
inline ToolOutcome runTool(const QStringList &arguments)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ToolOutcome outcome;
    outcome.code = dbtool::run(arguments, out, err);
    outcome.out = QString::fromUtf8(out.data());
    outcome.err = QString::fromUtf8(err.data());
    return outcome;
}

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
