#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tivelmar::test {

/// A second program of a two-program test, started at once and killed when the object goes if it
/// still runs; it talks in lines on its standard input and output.
class OtherProgram {
public:
    OtherProgram(const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    ~OtherProgram();
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    /// The next line the program says (empty if it says nothing within the time).
    QString line(int timeoutMs = 20000);
    void tell(const QString &command);
    void kill();
    bool waitForEnd(int timeoutMs);
    int exitCode() const { return m_process.exitCode(); }
    QString errors();

private:
    QProcess m_process;
};

} // namespace tivelmar::test
