#pragma once

#include <QStringList>

class QIODevice;

namespace tivelmar::dbtool {

/// "report NAME FILE.pdf": runs a report of the program's project file without windows, reading
/// the table files directly, and writes the PDF (complete, or not at all). NAME follows the
/// program's rules: a report's name or full name, letter case not counting; a name no report
/// bears writes nothing and exits with 2, listing the names the project holds (the window runs its
/// active report instead). Needs a QGuiApplication. Returns the exit code.
int reportCommand(const QStringList &arguments, QIODevice &out, QIODevice &err);

/// Writes the default report project at the program's path unless a file is there; says which.
void initReportProject(QIODevice &out);

} // namespace tivelmar::dbtool
