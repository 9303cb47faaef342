/*
 * Runs a child process through QProcess and exchanges lines of UTF-8 text with it, from the
 * constructor's start to the destructor's kill.
 */
#include "otherprogram.h"

namespace tivelmar::test {

OtherProgram::OtherProgram(const QString &program, const QStringList &arguments,
                           const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.start();
}

OtherProgram::~OtherProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString OtherProgram::line(int timeoutMs)
{
    // What arrives may end inside a line, so the wait goes on until a whole one is there.
    // timeoutMs bounds each wait for more output, not the sum of them.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(timeoutMs)) {
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

void OtherProgram::tell(const QString &command)
{
    m_process.write((command + u'\n').toUtf8());
}

void OtherProgram::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool OtherProgram::waitForEnd(int timeoutMs)
{
    return m_process.waitForFinished(timeoutMs);
}

QString OtherProgram::errors()
{
    return QString::fromUtf8(m_process.readAllStandardError());
}

} // namespace tivelmar::test
