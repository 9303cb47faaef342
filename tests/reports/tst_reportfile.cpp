// A report file as its readers take it: the text two independent readers (poppler's pdftotext
// and MuPDF's mutool) get back, in the order a person reads the page, and the structure a screen
// reader follows.

#include "fedsource.h"
#include "pdftext.h"
#include "reports/pagedrawing.h"
#include "reports/pdfreport.h"
#include "reports/projectreader.h"
#include "reports/reportlayout.h"
#include "testmain.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tivelmar;
using tivelmar::test::FedSource;
using tivelmar::test::pdfInfo;
using tivelmar::test::pdfPageImage;
using tivelmar::test::toolOutput;

namespace {

// A portrait A4 page: the first holds 24 rows, every later one 26. The title is drawn larger
// than the rows, in the same face.
QByteArray project()
{
    return R"({ "reports": [ { "name": "lista", "fullName": "Lista de Teste", "connection": "Fed",
  "page": { "size": "A4", "orientation": "portrait", "margins": { "left": 10, "top": 10, "right": 10, "bottom": 10 } },
  "bands": {
    "title": { "height": 20, "elements": [ { "type": "text", "x": 0, "y": 0, "width": 190, "height": 8, "text": "Título da Lista", "font": { "size": 16 } } ] },
    "columnHeader": { "height": 7, "elements": [
      { "type": "text", "x": 90, "y": 0, "width": 40, "height": 6, "text": "Peso" },
      { "type": "text", "x": 0, "y": 0, "width": 80, "height": 6, "text": "Nome do Aluno" } ] },
    "detail": { "height": 10, "elements": [
      { "type": "field", "x": 90, "y": 0, "width": 40, "height": 6, "field": "Peso", "decimals": 1 },
      { "type": "field", "x": 0, "y": 0, "width": 80, "height": 6, "field": "Nome" } ] },
    "summary": { "height": 10, "elements": [ { "type": "rowCount", "x": 0, "y": 0, "width": 80, "height": 6, "text": "Total: %1" } ] },
    "pageFooter": { "height": 10, "elements": [ { "type": "pageNumber", "x": 100, "y": 0, "width": 90, "height": 6 } ] }
  } } ] })";
}

// Names that readers have lost or cut: accents, the ligature characters, Vietnamese drawn partly
// from a fallback font, Arabic and Hebrew (right to left), two letters Liberation Sans lacks,
// and 50 characters, wider than the name's place.
QStringList edgeNames()
{
    return {QStringLiteral("João Conceição Ávila"),
            QStringLiteral("ﬁnal ﬂow Ofício"),
            QStringLiteral("Nguyễn Văn Hùng"),
            QStringLiteral("محمد العلي"),
            QStringLiteral("דוד כהן"),
            QStringLiteral("Ǆuro Ŧest"),
            QStringLiteral("Maria da Conceição Aparecida dos Santos Guimarães")};
}

QList<QVariantList> rowsOf(const QStringList &names)
{
    QList<QVariantList> rows;
    for (qsizetype i = 0; i < names.size(); ++i)
        rows.append({names.at(i), 50.5 + double(i)});
    return rows;
}

// A reader's text without the direction marks poppler puts around a right-to-left line, each
// run of blanks as one.
QString plain(QString text)
{
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200e}\\x{200f}\\x{202a}-\\x{202e}\\x{2066}-\\x{2069}]"));
    return text.remove(marks).simplified();
}

// Each page's lines as pdftotext reads them in content order (-raw).
QStringList popplerPages(const QString &path)
{
    QStringList pages =
        toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                                 QStringLiteral("UTF-8"), path, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Each page's text as MuPDF reads it; MuPDF gives a ligature's letters apart.
QStringList mupdfPages(const QString &path, int pages)
{
    QTemporaryDir dir;
    const QString pattern = dir.filePath(QStringLiteral("page%d.txt"));
    if (toolOutput(QStringLiteral("mutool"),
                   {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"),
                    QStringLiteral("-o"), pattern, path})
            .isNull())
        return {};
    QStringList texts;
    for (int page = 1; page <= pages; ++page) {
        QFile file(dir.filePath(QStringLiteral("page%1.txt").arg(page)));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        texts.append(QString::fromUtf8(file.readAll()));
    }
    return texts;
}

} // namespace

class TestReportFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QList<QVariantList> &rows)
    {
        const ReportProject parsed = projectreader::parse(project(), QStringLiteral("t.rav"));
        FedSource source(
            {{QStringLiteral("Nome"), FieldKind::Text}, {QStringLiteral("Peso"), FieldKind::Number}}, rows);
        const QString path = m_dir.filePath(QStringLiteral("lista.pdf"));
        if (!writeReportPdf(parsed.reports.at(0), source, path))
            return {};
        return path;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("pt_BR"))); }

    // Every name comes back whole and as typed from both readers, in the page's order: the
    // header first, then the rows top to bottom, each row's name before its weight (the band
    // lists them the other way round); a row's name stays on its row.
    void bothReadersGetEveryNameInReadingOrder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("pages");
        QTest::newRow("edge names") << edgeNames() << 1;
        QStringList many = edgeNames();
        for (int i = 1; i <= 45; ++i)
            many.append(QStringLiteral("Aluno %1").arg(i, 4, 10, QLatin1Char('0')));
        many.append(edgeNames());
        QTest::newRow("edge names on several pages") << many << 3;
        QTest::newRow("empty table") << QStringList() << 1;
    }
    void bothReadersGetEveryNameInReadingOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(int, pages);
        const QString path = write(rowsOf(names));
        QVERIFY(!path.isEmpty());
        const QStringList poppler = popplerPages(path);
        const QStringList mupdf = mupdfPages(path, pages);
        QCOMPARE(poppler.size(), pages);
        QCOMPARE(mupdf.size(), pages);
        qsizetype next = 0;
        for (int page = 0; page < pages; ++page) {
            for (const bool isMupdf : {false, true}) {
                const QStringList &reader = isMupdf ? mupdf : poppler;
                // MuPDF gives "ﬁ" as "fi": the letters are compared as such for it.
                // MuPDF writes a right-to-left name against the cell after it: the rows are compared
                // without blanks, which still tells a letter out of its word.
                const auto form = [&](const QString &text) {
                    QString formed = isMupdf ? text.normalized(QString::NormalizationForm_KC) : text;
                    return formed.remove(QLatin1Char(' '));
                };
                const QString text = form(plain(reader.at(page)));
                qsizetype at = text.indexOf(QStringLiteral("NomedoAlunoPeso"));
                QVERIFY2(at >= 0, qPrintable(text));
                if (page == 0)
                    QVERIFY2(text.indexOf(QStringLiteral("TítulodaLista")) < at, qPrintable(text));
                for (qsizetype row = next; row < names.size(); ++row) {
                    const QString line = form(names.at(row) + QLocale().toString(50.5 + double(row), 'f', 1));
                    const qsizetype found = text.indexOf(line, at);
                    if (found < 0) {
                        // The rows of this page are over: the next page starts with the next row.
                        QVERIFY2(row > next && page + 1 < pages,
                                 qPrintable(line + QStringLiteral("\n") + text));
                        break;
                    }
                    at = found + line.size();
                }
                QVERIFY2(text.indexOf(QStringLiteral("Página%1de%2").arg(page + 1).arg(pages)) >= at,
                         qPrintable(text));
            }
            // Both readers found the same rows on this page: carry on after them.
            const QString text = plain(poppler.at(page));
            while (next < names.size() && text.contains(names.at(next) + QLatin1Char(' ') +
                                                        QLocale().toString(50.5 + double(next), 'f', 1)))
                ++next;
        }
        QCOMPARE(next, names.size());
    }

    // The file is tagged: the document's language and title, the title as a heading, the rows a
    // table whose header cells head its columns, the pages' footers left out of the text.
    void theStructureIsATableWithItsHeader()
    {
        QStringList names = edgeNames();
        for (int i = 1; i <= 30; ++i)
            names.append(QStringLiteral("Aluno %1").arg(i, 4, 10, QLatin1Char('0')));
        const QString path = write(rowsOf(names));
        QVERIFY(!path.isEmpty());
        const QMap<QString, QString> info = pdfInfo(path);
        QCOMPARE(info.value(QStringLiteral("Tagged")), QStringLiteral("yes"));
        QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("2"));
        const QString tree = toolOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-struct-text"), path});
        const QStringList lines = tree.split(QLatin1Char('\n'));
        // The tree as kinds and texts, one a line, in order.
        QStringList items;
        for (const QString &line : lines) {
            const QString item = line.trimmed();
            if (!item.isEmpty() && !item.startsWith(QLatin1Char('/')))
                items.append(item);
        }
        const QString outline = items.join(QLatin1Char('|'));
        QVERIFY2(outline.startsWith(
                     QStringLiteral("Document|H1 (block)|\"Título da Lista\"|Table (block)|THead|TR|"
                                    "TH:|\"Nome do Aluno\"|TH:|\"Peso\"|TBody|TR|TD|\"João Conceição "
                                    "Ávila\"|TD|\"50,5\"|TR|TD|\"ﬁnal ﬂow Ofício\"")),
                 qPrintable(outline));
        QCOMPARE(items.count(QStringLiteral("TH:")), 2);
        QCOMPARE(items.count(QStringLiteral("TR")), 1 + int(names.size()));
        QCOMPARE(items.count(QStringLiteral("TD")), 2 * int(names.size()));
        QCOMPARE(items.count(QStringLiteral("TBody")), 2); // a body for each page's rows
        for (const QString &name : names)
            QVERIFY2(items.contains(QLatin1Char('"') + name + QLatin1Char('"')), qPrintable(name));
        QVERIFY2(outline.endsWith(QStringLiteral("P (block)|\"Total: 37\"")), qPrintable(outline));
        QVERIFY(!outline.contains(QStringLiteral("Página"))); // a footer is no part of the text
        QVERIFY(tree.contains(QStringLiteral("/Scope /Column")));

        const QString expanded = m_dir.filePath(QStringLiteral("expanded.pdf"));
        QVERIFY(
            !toolOutput(QStringLiteral("qpdf"),
                        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path, expanded})
                 .isNull());
        QFile file(expanded);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString objects = QString::fromLatin1(file.readAll());
        for (const QString &entry : {QStringLiteral("/Lang (pt-BR)"), QStringLiteral("/Marked true"),
                                     QStringLiteral("/DisplayDocTitle true")})
            QVERIFY2(objects.contains(entry), qPrintable(entry));
    }

    // A face is embedded once whatever sizes it is drawn at, with the capitals' height it gives.
    void aFaceIsOneSubsetWithItsOwnMetrics()
    {
        const QString path = write(rowsOf(edgeNames()));
        QVERIFY(!path.isEmpty());
        const QStringList fonts = toolOutput(QStringLiteral("pdffonts"), {path})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .mid(2);
        QStringList faces;
        for (const QString &line : fonts)
            faces.append(line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), 1));
        QVERIFY2(faces.contains(QStringLiteral("LiberationSans-Regular")), qPrintable(faces.join(u',')));
        QCOMPARE(faces.size(), QSet<QString>(faces.begin(), faces.end()).size());

        const QString expanded = m_dir.filePath(QStringLiteral("fonts.pdf"));
        toolOutput(QStringLiteral("qpdf"),
                   {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path, expanded});
        QFile file(expanded);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString objects = QString::fromLatin1(file.readAll());
        // qpdf writes a dictionary's keys in their alphabetical order.
        static const QRegularExpression regular(QStringLiteral(
            "/Ascent ([\\d.]+)\\s+/CapHeight ([\\d.]+)[^>]*?/FontName /[A-Z]+\\+LiberationSans-Regular"
            "[^>]*?/StemV (\\d+)"));
        const QRegularExpressionMatch match = regular.match(objects);
        QVERIFY2(match.hasMatch(), qPrintable(objects.left(4000)));
        QCOMPARE(qRound(match.captured(2).toDouble()), 688); // the face's OS/2 table: 1409 of 2048
        QVERIFY(match.captured(1).toDouble() > 800);
        QVERIFY(match.captured(3).toInt() > 50 && match.captured(3).toInt() < 120);
    }

    // A name three times as wide as its place is drawn narrower to fill it, the same in the
    // preview's painter as in the file: ink up to the place's right edge, none past it.
    void aLongNameFillsItsPlaceInPreviewAndFile()
    {
        const QString name = QStringLiteral("Maria da Conceição Aparecida dos Santos Guimarães ") +
                             QStringLiteral("Albuquerque Cavalcanti de Oliveira Sobrinha Neta ").repeated(2);
        const ReportProject parsed = projectreader::parse(project(), QStringLiteral("t.rav"));
        FedSource source(
            {{QStringLiteral("Nome"), FieldKind::Text}, {QStringLiteral("Peso"), FieldKind::Number}},
            {{name, QVariant()}});
        ReportGenerator generator(parsed.reports.at(0), source, QLocale());
        generator.start();
        const ReportPage page = generator.nextPage();
        generator.finish();
        constexpr int dotsPerInch = 200;
        const double dotsPerMillimetre = dotsPerInch / 25.4;
        FedSource again(
            {{QStringLiteral("Nome"), FieldKind::Text}, {QStringLiteral("Peso"), FieldKind::Number}},
            {{name, QVariant()}});
        const QString path = m_dir.filePath(QStringLiteral("long.pdf"));
        QVERIFY(writeReportPdf(parsed.reports.at(0), again, path));
        QVERIFY2(toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                     .simplified()
                     .contains(name.simplified()),
                 "the whole name is in the file");
        const QImage file = pdfPageImage(path, 1, dotsPerInch);
        QVERIFY(!file.isNull());
        QImage preview(file.size(), QImage::Format_Grayscale8);
        {
            QPainter painter(&preview);
            drawPage(painter, page, generator.pageSize(), QRectF(QPointF(0, 0), preview.size()));
        }
        // The row: 37 mm to 43 mm from the top; the name's place ends 90 mm from the left.
        const auto darkIn = [&](const QImage &image, double fromMm, double toMm) {
            int dark = 0;
            for (int y = qRound(37 * dotsPerMillimetre); y < qRound(43 * dotsPerMillimetre); ++y)
                for (int x = qRound(fromMm * dotsPerMillimetre); x < qRound(toMm * dotsPerMillimetre); ++x)
                    dark += qGray(image.pixel(x, y)) < 128;
            return dark;
        };
        for (const QImage &image : {preview, file}) {
            QVERIFY(darkIn(image, 86, 90) > 20);
            QCOMPARE(darkIn(image, 90.5, 99.5), 0);
        }
    }
};

TIVELMAR_TEST_MAIN(TestReportFile)
#include "tst_reportfile.moc"
