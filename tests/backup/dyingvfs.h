#pragma once

#include <QString>

namespace tivelmar::test {

/// Makes SQLite's default file layer one that kills this process (SIGKILL, as `kill -9` does) at
/// the given write, sync, truncate or delete of a file whose path holds pathPart, counting from 1:
/// how a test stops a program at every step of its writes in turn. Counts only; never changes
/// what is written.
void dieAtFileStep(const QString &pathPart, int step);

} // namespace tivelmar::test
