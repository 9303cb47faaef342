#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tivelmar::test {

/// What a program run to its end answered: its exit code (-1 when it did not end normally within
/// a minute) and everything it wrote on each stream.
struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs the program with the arguments and environment given and waits for its end.
ProgramRun runToEnd(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

enum class Stream { Out, Err };

/// Checks (with QVERIFY) that the run ended with exitCode and wrote every one of lines on the
/// stream given and nothing on the other; a single line must be all that it wrote there.
void verifyAnswer(const ProgramRun &run, int exitCode, Stream stream, const QStringList &lines);

/// The environment of this process without a screen: no display, no platform chosen.
QProcessEnvironment environmentWithoutScreen();

} // namespace tivelmar::test
