/*
 * Finds a report project file, creates it from the default project built into the program, and
 * adds later reports to an older one. Paths are split into folder and name so that databasefolder
 * can map or look up the folder and the entry inside it. Both writers go through resolve() first
 * and save with QSaveFile, so a failed write leaves no half-written project behind.
 */
#include "reports/projectfile.h"

#include "reports/reporterror.h"
#include "storage/databasefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tivelmar::projectfile {

namespace {

// Accepts either separator, whichever comes last: D:\a\b.rav gives D:\a and b.rav. Without a
// separator the folder is empty and the whole text is the name.
std::pair<QString, QString> folderAndName(const QString &projectFile)
{
    const qsizetype cut = std::max(projectFile.lastIndexOf(u'\\'), projectFile.lastIndexOf(u'/'));
    return {cut < 0 ? QString() : projectFile.left(cut), projectFile.mid(cut + 1)};
}

QByteArray defaultProjectText()
{
    QFile source(QStringLiteral(":/reports/RelatorioAlunos.rav"));
    if (!source.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("The default report project is missing from the program"));
    return source.readAll();
}

// Tells a text that is no project (nullopt) from a project whose list is empty (an empty array).
std::optional<QJsonArray> reportsOf(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject() || !document.object().value(u"reports").isArray())
        return std::nullopt;
    return document.object().value(u"reports").toArray();
}

// The reports the program gained after its first project files were written: a file without
// one is from before it. A report of the first ones that a file lacks was taken out on purpose.
QStringList laterReports()
{
    return {QStringLiteral("reportAptos"), QStringLiteral("reportAusentes")};
}

// Ignores case, so a report whose name differs only in case counts as present and is not added
// twice.
bool holdsReport(const QJsonArray &reports, const QString &name)
{
    return std::any_of(reports.begin(), reports.end(), [&](const QJsonValue &report) {
        return report.toObject().value(u"name").toString().compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The file's text with the reports put at the end of its reports list, the rest as written; the
// whole file written afresh where the list does not end the file.
QByteArray withReports(const QByteArray &text, const QJsonArray &own, const QJsonArray &added)
{
    // Takes the last bracket as the end of the reports list: [ {A} ]} becomes [ {A}, the new
    // report, then ]}. After an empty list the text ends with [ and no comma is put in.
    const qsizetype close = text.lastIndexOf(']');
    QByteArray spliced = text.left(close).trimmed();
    for (const QJsonValue &report : added)
        spliced +=
            (spliced.endsWith('[') ? "\n" : ",\n") + QJsonDocument(report.toObject()).toJson().trimmed();
    spliced += "\n  " + text.mid(close);
    QJsonArray expected = own;
    for (const QJsonValue &report : added)
        expected.append(report);
    QJsonParseError error;
    const QJsonDocument check = QJsonDocument::fromJson(spliced, &error);
    // Proves the guess about the bracket. If it belonged to another array or stood inside a
    // string, the spliced text would not parse or its reports would differ from those expected.
    if (check.isObject() && check.object().value(u"reports").toArray() == expected)
        return spliced;
    // Keeps all the values but not the layout: QJsonObject sorts its keys and the text is indented
    // afresh.
    QJsonObject whole = QJsonDocument::fromJson(text).object();
    whole.insert(QStringLiteral("reports"), expected);
    return QJsonDocument(whole).toJson();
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

// Gives nothing when the folder or the entry is not found, and also when the entry is not a file,
// such as a folder of that name.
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

// Never overwrites: an existing project is answered with false, a new one with true.
WriteResult writeDefaultProject(const QString &projectFile)
{
    if (const std::optional<QString> existing = resolve(projectFile))
        return {*existing, false};
    const auto [folder, name] = folderAndName(projectFile);
    // An existing folder is preferred; the mapped path serves only when none is found, and
    // mkpath() below then makes the missing levels.
    const QString target =
        QDir(databasefolder::resolve(folder).value_or(databasefolder::mappedPath(folder))).filePath(name);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw EReportError(QStringLiteral("Cannot make the folder of the report project \"%1\"").arg(target));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(defaultProjectText()) < 0 || !file.commit())
        throw EReportError(QStringLiteral("The report project \"%1\" cannot be written: %2")
                               .arg(target, file.errorString()));
    return {target, true};
}

// Answers the names added; the list is empty when the file does not exist, is no project or lacks
// nothing.
QStringList addMissingReports(const QString &projectFile)
{
    const std::optional<QString> path = resolve(projectFile);
    if (!path)
        return {};
    QFile existing(*path);
    if (!existing.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("The report project \"%1\" cannot be read: %2")
                               .arg(*path, existing.errorString()));
    const QByteArray text = existing.readAll();
    // Closed before the save below replaces it, as some platforms refuse to replace an open file.
    existing.close();
    // A file that is no project gets nothing: its reader says what is wrong when it is used.
    const std::optional<QJsonArray> own = reportsOf(text);
    if (!own)
        return {};
    QJsonArray added;
    QStringList names;
    for (const QJsonValue &report : reportsOf(defaultProjectText()).value_or(QJsonArray())) {
        const QString name = report.toObject().value(u"name").toString();
        // Both tests are needed: a report missing from the file but not among the later ones stays
        // out. If the file holds reportaptos, only reportAusentes is added.
        if (laterReports().contains(name) && !holdsReport(*own, name)) {
            added.append(report);
            names.append(name);
        }
    }
    // Nothing is written here, so a second run on the same file leaves it untouched.
    if (names.isEmpty())
        return {};
    // Written under a temporary name and renamed: the file keeps its permissions.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(withReports(text, *own, added)) < 0 || !file.commit())
        throw EReportError(
            QStringLiteral("The report project \"%1\" cannot be written: %2").arg(*path, file.errorString()));
    return names;
}

} // namespace tivelmar::projectfile
