/*
 * Runs a program as a child process with a time limit and checks what it answered. runToEnd()
 * fills a ProgramRun and verifyAnswer() compares it with the exit code and text expected; a run
 * that hung, crashed or did not start keeps the code -1 and so fails a check for 0.
 */
#include "programrun.h"

#include <QProcess>
#include <QTest>

namespace tivelmar::test {

ProgramRun runToEnd(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    // The wait also returns false when the program could not be started; out and err stay empty
    // then, as after a timeout.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

void verifyAnswer(const ProgramRun &run, int exitCode, Stream stream, const QStringList &lines)
{
    QCOMPARE(run.exitCode, exitCode);
    const QByteArray &silent = stream == Stream::Out ? run.err : run.out;
    QCOMPARE(silent, QByteArray());
    const QString shown = QString::fromUtf8(stream == Stream::Out ? run.out : run.err);
    for (const QString &line : lines)
        QVERIFY2(shown.contains(line), qPrintable(QStringLiteral("'%1' missing from:\n%2").arg(line, shown)));
    // Here containing is not enough: a line end that the program writes must be part of the
    // expected line.
    if (lines.size() == 1)
        QCOMPARE(shown, lines.front());
}

QProcessEnvironment environmentWithoutScreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

} // namespace tivelmar::test
