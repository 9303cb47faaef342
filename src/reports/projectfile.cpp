#include "reports/projectfile.h"

#include "data/databasefolder.h"
#include "reports/reporterror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tivelmar::projectfile {

namespace {

std::pair<QString, QString> folderAndName(const QString &projectFile)
{
    const qsizetype cut = std::max(projectFile.lastIndexOf(u'\\'), projectFile.lastIndexOf(u'/'));
    return {cut < 0 ? QString() : projectFile.left(cut), projectFile.mid(cut + 1)};
}

} // namespace

QString programProjectFile()
{
    return QStringLiteral("D:\\Dirizazuvize\\Fontes\\RelatorioAlunos.rav");
}

QString mappedPath(const QString &projectFile)
{
    const auto [folder, name] = folderAndName(projectFile);
    return QDir(databasefolder::mappedPath(folder)).filePath(name);
}

std::optional<QString> resolve(const QString &projectFile)
{
    const auto [folder, name] = folderAndName(projectFile);
    const std::optional<QString> existingFolder = databasefolder::resolve(folder);
    if (!existingFolder)
        return std::nullopt;
    const std::optional<QString> file = databasefolder::findEntry(*existingFolder, name);
    if (!file || !QFileInfo(*file).isFile())
        return std::nullopt;
    return file;
}

WriteResult writeDefaultProject(const QString &projectFile)
{
    if (const std::optional<QString> existing = resolve(projectFile))
        return {*existing, false};
    const auto [folder, name] = folderAndName(projectFile);
    const QString target =
        QDir(databasefolder::resolve(folder).value_or(databasefolder::mappedPath(folder))).filePath(name);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw EReportError(QStringLiteral("Cannot make the folder of the report project \"%1\"").arg(target));
    QFile source(QStringLiteral(":/reports/RelatorioAlunos.rav"));
    if (!source.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("The default report project is missing from the program"));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(source.readAll()) < 0 || !file.commit())
        throw EReportError(QStringLiteral("The report project \"%1\" cannot be written: %2")
                               .arg(target, file.errorString()));
    return {target, true};
}

} // namespace tivelmar::projectfile
