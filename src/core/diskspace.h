#pragma once

#include <QString>

namespace tivelmar::diskspace {

/// How a full disk is named wherever the program writes.
inline constexpr char fullDiskWords[] = "no space left on the disk";

/// Why a write to path (a file, or the folder it was to go in) failed: "no space left on the
/// disk" when the disk that holds it has no room left, else the system's own words given. The
/// system's words are often lost by the time a buffered write fails ("Unknown error").
QString writeFailure(const QString &path, const QString &systemWords);
/// The same for a file already open on the descriptor fd (standard output, say).
QString writeFailure(int fd, const QString &systemWords);

/// Why a folder could not be made or written into, in words for the person who named it: a file
/// standing where one of its folders should be, a full disk, or the system's words for the nearest
/// folder that exists (read-only, no right to write). Asked right after the failure, as errno is
/// read when nothing else explains it.
QString folderFailure(const QString &folder);

} // namespace tivelmar::diskspace
