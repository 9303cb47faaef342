/*
 * Turns database names written with drive letters or backslashes into folders on this system.
 * split breaks a name into a starting folder and steps; mappedPath joins them without looking at
 * the disk, while resolve walks them one at a time and accepts only folders that exist.
 */
#include "storage/databasefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tivelmar::databasefolder {

namespace {

struct SplitPath {
    QString base;      // an existing starting folder, taken as it is
    QStringList steps; // matched one by one without regard to case
};

SplitPath split(const QString &databaseName)
{
    QString path = databaseName.trimmed();
    path.replace(u'\\', u'/');
    SplitPath result;
    // The drive letter becomes a folder of its own under root(): "D:\a\b" gives the steps D, a and
    // b.
    if (path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter()) {
        result.base = root();
        result.steps.append(path.left(1));
        path = path.mid(2);
    } else if (path.startsWith(u'/')) {
        result.base = QStringLiteral("/");
    } else {
        result.base = root();
    }
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    // Steps of ".." stay in the list, for cleanPath to fold in mappedPath and for resolve to
    // climb.
    for (const QString &part : parts)
        if (part != u".")
            result.steps.append(part);
    return result;
}

} // namespace

QString root()
{
    const QString fromEnvironment = qEnvironmentVariable("TIVELMAR_ROOT");
    // An empty variable counts as unset.
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tivelmar");
}

QString mappedPath(const QString &databaseName)
{
    const SplitPath parts = split(databaseName);
    QString path = parts.base;
    for (const QString &step : parts.steps)
        path += u'/' + step;
    return QDir::cleanPath(path);
}

std::optional<QString> findEntry(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // The exact spelling is tried first, so that "Data" is not taken for "data" where a folder
    // holds both.
    if (QFileInfo::exists(dir.filePath(name)))
        return QDir::cleanPath(dir.filePath(name));
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(dir.filePath(entry));
    return std::nullopt;
}

std::optional<QString> resolve(const QString &databaseName)
{
    const SplitPath parts = split(databaseName);
    QString path = parts.base;
    if (!QFileInfo(path).isDir())
        return std::nullopt;
    for (const QString &step : parts.steps) {
        // Climbing is done on the path found so far, since findEntry lists no "..".
        if (step == u"..") {
            path = QFileInfo(path).dir().path();
            continue;
        }
        const std::optional<QString> next = findEntry(path, step);
        // A file with a fitting name ends the search just as a missing entry does.
        if (!next || !QFileInfo(*next).isDir())
            return std::nullopt;
        path = *next;
    }
    return QDir::cleanPath(path);
}

} // namespace tivelmar::databasefolder
