/*
 * Writes an export under a temporary name in the target's own folder, then renames it over the
 * target on commit. Until that rename an existing target stays untouched, so a failed export costs
 * nothing.
 */
#include "exportfile.h"

#include "core/diskspace.h"
#include "core/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tivelmar::dbtool {

namespace {

// Reads errno, so it must run before another call can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

ExportFile::ExportFile(const QString &path)
    : m_path(QDir::current().absoluteFilePath(path))
    , m_file(std::make_unique<QTemporaryFile>(m_path + QStringLiteral(".XXXXXX")))
{
    // Checked first, since the rename would otherwise fail only after the whole export was
    // written.
    if (QFileInfo(m_path).isDir())
        throw Exception(QStringLiteral("Cannot write %1: it is a folder").arg(m_path));
    // QTemporaryFile makes it 0600; said again, so that no umask or later change can widen it.
    if (!m_file->open() || ::fchmod(m_file->handle(), S_IRUSR | S_IWUSR) != 0)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(m_path, m_file->errorString()));
}

ExportFile::~ExportFile() = default; // an uncommitted file is removed with its object

QFile &ExportFile::file()
{
    return *m_file;
}

QString ExportFile::temporaryPath() const
{
    return m_file->fileName();
}

void ExportFile::commit()
{
    // Data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (!m_file->flush() || ::fsync(m_file->handle()) != 0)
        throw Exception(QStringLiteral("Cannot write %1: %2")
                            .arg(m_path, diskspace::writeFailure(m_path, systemError())));
    if (std::rename(QFile::encodeName(m_file->fileName()).constData(),
                    QFile::encodeName(m_path).constData()) != 0)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(m_path, systemError()));
    m_file->setAutoRemove(false);
    m_file->close();
}

} // namespace tivelmar::dbtool
