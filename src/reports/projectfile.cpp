#include "reports/projectfile.h"

#include "data/databasefolder.h"
#include "reports/reporterror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

QStringList addMissingReports(const QString &projectFile)
{
    const std::optional<QString> existing = resolve(projectFile);
    if (!existing)
        return {};
    QFile file(*existing);
    QFile defaults(QStringLiteral(":/reports/RelatorioAlunos.rav"));
    if (!file.open(QIODevice::ReadOnly) || !defaults.open(QIODevice::ReadOnly))
        return {};
    QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    if (!project.value(u"reports").isArray())
        return {};
    QJsonArray reports = project.value(u"reports").toArray();
    const auto holds = [&reports](const QString &name) {
        for (const QJsonValue &report : std::as_const(reports))
            if (report.toObject().value(u"name").toString().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QStringList added;
    for (const QJsonValue &report :
         QJsonDocument::fromJson(defaults.readAll()).object().value(u"reports").toArray()) {
        const QString name = report.toObject().value(u"name").toString();
        // Only reports that came after the first project: one a person removed stays removed.
        if (name.compare(u"reportAptos", Qt::CaseInsensitive) == 0 && !holds(name)) {
            reports.append(report);
            added.append(name);
        }
    }
    if (added.isEmpty())
        return {};
    project.insert(QStringLiteral("reports"), reports);
    QSaveFile out(*existing);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(project).toJson()) < 0 || !out.commit())
        throw EReportError(QStringLiteral("The report project \"%1\" cannot be written: %2")
                               .arg(*existing, out.errorString()));
    return added;
}

} // namespace tivelmar::projectfile
