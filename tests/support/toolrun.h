#pragma once

#include "data/enginesession.h"
#include "dbtool.h"

#include <QBuffer>
#include <QStringList>

namespace tivelmar::test {

/// What one run of the database tool answered: its exit code, its standard output (as written,
/// and as text) and its standard error.
struct ToolOutcome {
    int code = -1;
    QByteArray bytes;
    QString out;
    QString err;
};

/// Runs the database tool's command in this process, as `tivelmar-db ARGUMENTS` would, on the
/// engine session as it stands.
inline ToolOutcome runTool(const QStringList &arguments)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ToolOutcome outcome;
    outcome.code = dbtool::run(arguments, out, err);
    outcome.bytes = out.data();
    outcome.out = QString::fromUtf8(outcome.bytes);
    outcome.err = QString::fromUtf8(err.data());
    return outcome;
}

/// The same as a program of its own: the engine session is forgotten before the run and after
/// it, so that neither the tool nor the test's next cursors see the other's open tables.
inline ToolOutcome runToolAsProgram(const QStringList &arguments)
{
    EngineSession::reset();
    ToolOutcome outcome = runTool(arguments);
    EngineSession::reset();
    return outcome;
}

/// TIVELMAR_DATABASE for a while, as a script sets it for the tool.
class DatabaseInUse {
public:
    explicit DatabaseInUse(const QString &connection) { qputenv("TIVELMAR_DATABASE", connection.toUtf8()); }
    ~DatabaseInUse() { qunsetenv("TIVELMAR_DATABASE"); }
    DatabaseInUse(const DatabaseInUse &) = delete;
    DatabaseInUse &operator=(const DatabaseInUse &) = delete;
};

} // namespace tivelmar::test
