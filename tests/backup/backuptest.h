#pragma once

#include "dbtool.h"

#include <QBuffer>
#include <QProcess>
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

/// A second program of the tests (backuphelper, with this process's environment), killed when
/// the test ends.
class Helper {
public:
    explicit Helper(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TIVELMAR_BACKUP_HELPER), arguments);
        m_process.waitForStarted();
    }
    ~Helper() { kill(); }
    /// Waits for the helper to print that line.
    bool waitFor(const QByteArray &line)
    {
        while (!m_seen.contains(line)) {
            if (m_process.state() != QProcess::Running || !m_process.waitForReadyRead(30'000))
                return false;
            m_seen += m_process.readAllStandardOutput();
        }
        return true;
    }
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
    QByteArray m_seen;
};

} // namespace tivelmar::test
