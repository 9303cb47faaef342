#pragma once

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace tivelmar::test {

/// What a program of poppler-utils or qpdf wrote on its standard output (and error, when asked);
/// a null string when it could not run or failed and failure was not asked for.
inline QString toolOutput(const QString &program, const QStringList &arguments, bool withErrors = false,
                          int *exitCode = nullptr)
{
    QProcess process;
    if (withErrors)
        process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    if (exitCode)
        *exitCode = process.exitCode();
    else if (process.exitCode() != 0)
        return {};
    const QString said = QString::fromUtf8(process.readAllStandardOutput());
    return said.isNull() ? QStringLiteral("") : said; // nothing said is not a failure
}

/// The text of each page of a PDF file, as pdftotext (poppler-utils) reads it in layout mode.
inline QStringList pdfPages(const QString &path)
{
    QStringList pages =
        toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                 QStringLiteral("UTF-8"), path, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

/// What pdfinfo says of the file, by its names ("Title", "Pages", "Page size").
inline QMap<QString, QString> pdfInfo(const QString &path)
{
    QMap<QString, QString> info;
    const QStringList lines =
        toolOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path})
            .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

/// One page of the file as pdftoppm draws it in grey at the given resolution; null on failure.
inline QImage pdfPageImage(const QString &path, int page, int dotsPerInch)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const QString number = QString::number(page);
    if (toolOutput(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dotsPerInch),
                    QStringLiteral("-f"), number, QStringLiteral("-l"), number, QStringLiteral("-singlefile"),
                    path, prefix})
            .isNull())
        return {};
    return QImage(prefix + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

} // namespace tivelmar::test
