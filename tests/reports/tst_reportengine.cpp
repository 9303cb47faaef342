/*
 * Exercises the report engine from project text to finished file: projectreader turns JSON into a
 * ReportProject, ReportGenerator lays the rows of a source out as pages, and PdfOutput or drawPage
 * puts them on paper or on an image. Most methods feed it geometryProject with the made-up rows of
 * a FedSource, then read the PDF back with outside programs such as qpdf. Later ones use real
 * tables through TableConnection, or run the database tool as a process of its own. The methods
 * share one temporary folder, in which they write their files under fixed names.
 */
#include "core/errors.h"
#include "data/ttable.h"
#include "engines/sqlite/databasesetup.h"
#include "fedsource.h"
#include "pdftext.h"
#include "reports/pagedrawing.h"
#include "reports/pdfoutput.h"
#include "reports/pdfreport.h"
#include "reports/printoutput.h"
#include "reports/projectfile.h"
#include "reports/projectlimits.h"
#include "reports/projectreader.h"
#include "reports/reporterror.h"
#include "reports/reportlayout.h"
#include "reports/tableconnection.h"
#include "reports/trvproject.h"
#include "testdatabase.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace tivelmar;
using tivelmar::test::FedSource;
using tivelmar::test::pdfInfo;
using tivelmar::test::pdfPageImage;
using tivelmar::test::pdfPages;
using tivelmar::test::TestDatabase;
using tivelmar::test::toolOutput;

namespace {

// A portrait A4 page with margins of 10 mm: 277 mm for the bands. The footer takes 10, the column
// header 7 on every page and the title 20 on the first, so the first page holds 24 rows of 10 mm
// and every later page 26.
QByteArray geometryProject(const QString &connection = QStringLiteral("Fed"),
                           const QString &field = QStringLiteral("Nome"))
{
    // The places to fill are marked with @ and not %1, because the summary's own "Total: %1" has
    // to reach the engine untouched. Several tests change this text by replacing exact pieces of
    // it, and a replace that finds nothing says nothing, so a change of spacing here can quietly
    // undo what such a test sets up.
    return QStringLiteral(
               R"({ "reports": [ { "name": "lista", "fullName": "Lista de Teste", "connection": "@CONNECTION@",
  "page": { "size": "A4", "orientation": "portrait", "margins": { "left": 10, "top": 10, "right": 10, "bottom": 10 } },
  "bands": {
    "title": { "height": 20, "elements": [ { "type": "text", "x": 0, "y": 0, "width": 190, "height": 8, "text": "Título da Lista" } ] },
    "columnHeader": { "height": 7, "elements": [ { "type": "text", "x": 0, "y": 0, "width": 80, "height": 6, "text": "Cabeçalho" } ] },
    "detail": { "height": 10, "elements": [
      { "type": "field", "x": 0, "y": 0, "width": 80, "height": 6, "field": "@FIELD@" },
      { "type": "field", "x": 90, "y": 0, "width": 40, "height": 6, "field": "Peso", "decimals": 1 } ] },
    "summary": { "height": 10, "elements": [ { "type": "rowCount", "x": 0, "y": 0, "width": 80, "height": 6, "text": "Total: %1" } ] },
    "pageFooter": { "height": 10, "elements": [ { "type": "pageNumber", "x": 100, "y": 0, "width": 90, "height": 6 } ] }
  } } ] })")
        .replace(QLatin1String("@CONNECTION@"), connection)
        .replace(QLatin1String("@FIELD@"), field)
        .toUtf8();
}

// The names must cover the fields that the detail band of geometryProject reads, and their order
// must be that of the values in each row of fedRows.
QList<ReportColumn> fedColumns()
{
    return {{QStringLiteral("Nome"), FieldKind::Text}, {QStringLiteral("Peso"), FieldKind::Number}};
}

// Row 1 is "Aluno 0001" with 51.25, row 60 is "Aluno 0060" with 110.25. The number is padded to
// four digits so that a search for row 1 does not also find rows 10 to 19.
QList<QVariantList> fedRows(int count)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("Aluno %1").arg(i, 4, 10, QLatin1Char('0')), 50.25 + i});
    return rows;
}

// What qpdf --check says of a file that it finds sound; a null string when the file is not.
QString qpdfVerdict(const QString &path)
{
    // Starts at -1 so that a run that sets no exit code does not pass for a success.
    int exitCode = -1;
    const QString said =
        toolOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, true, &exitCode);
    // Both the exit code and the sentence are asked for. The callers test the result with isNull,
    // so the failing case must be a null string.
    return exitCode == 0 && said.contains(QStringLiteral("No syntax or stream encoding errors")) ? said
                                                                                                 : QString();
}

// A page's text with every run of blanks and line ends as one space: two writers may place
// words on the same spots yet have a reader's column guess fall a blank apart.
QStringList wordsOnPages(const QString &path)
{
    QStringList pages = pdfPages(path);
    // Changes the pages in place, so the page count stays the same and an empty page stays as an
    // empty entry.
    for (QString &page : pages)
        page = page.simplified();
    return pages;
}

// The pixels of one image that are far (half the grey scale) from every pixel around the same
// place in the other.
int unmatchedPixels(const QImage &one, const QImage &other)
{
    // Counts in one direction only, so the caller adds the result with the images swapped. Take a
    // line one pixel wide that is missing from the first image: its white pixels there find white
    // beside the line in the other image and match, and only the count that starts from the line's
    // dark pixels notices it.
    int unmatched = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            bool matched = false;
            // Looks at the pixel itself and its eight neighbours, so a shift of one pixel either
            // way is forgiven, and stops at the first match.
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const QPoint near(x + dx, y + dy);
                    // At the image's edge some neighbours fall outside and are passed over;
                    // contains must come first, as pixel may not be asked for a point outside.
                    // Black (0) against white (255) differs by 255 and does not match, while a
                    // grey of 127 against white differs by 128 and just does.
                    matched = other.rect().contains(near) &&
                              std::abs(qGray(one.pixel(x, y)) - qGray(other.pixel(near))) <= 128;
                }
            unmatched += !matched;
        }
    return unmatched;
}

} // namespace

// Each method builds its own project and source, so they depend on each other only through the
// file names in the shared temporary folder: a new test needs a name that no other one checks for.
class TestReportEngine : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    struct ToolRun {
        int exitCode = -1; // -1: it did not finish
        QString out;
        QString err;
    };
    // The database tool run in the test's folder on the database under root, under the locale;
    // locales names a folder of locales compiled for the test (LOCPATH) where the system has none.
    ToolRun runTool(const QString &root, const QString &locale, const QStringList &arguments,
                    const QString &locales = {}) const
    {
        QProcess tool;
        // Starts from the environment of the test, so the tool still finds its libraries and
        // programs, and then replaces only what the run must control.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TIVELMAR_ROOT"), root);
        environment.insert(QStringLiteral("LANG"), locale);
        // LC_ALL takes precedence over LANG and the other LC_ variables, so a locale set on the
        // machine cannot leak into the run.
        environment.insert(QStringLiteral("LC_ALL"), locale);
        if (!locales.isEmpty())
            environment.insert(QStringLiteral("LOCPATH"), locales);
        tool.setProcessEnvironment(environment);
        // File names given to the tool as relative paths end up in the test's folder, where the
        // tests look for them.
        tool.setWorkingDirectory(m_dir.path());
        tool.start(QStringLiteral(TIVELMAR_DB_TOOL), arguments);
        // After a minute without an end, or after a crash, the result keeps its exit code of -1,
        // which equals none of the codes the tests expect. The QProcess destructor then kills a
        // tool that is still running.
        if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
            return {};
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
                QString::fromUtf8(tool.readAllStandardError())};
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("pt_BR"))); }

    void pagesAreNumberedAndTheSummaryCounts_data()
    {
        // The page counts follow from 24 rows on the first page and 26 on each later one, with a
        // summary as tall as one row. So 23 rows and the summary fill page one, 24 rows push the
        // summary to page two, and 50 (24 + 26) push it to page three, where row 51 finds room
        // too.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::newRow("no rows: headings and a count of 0") << 0 << 1;
        QTest::newRow("one row") << 1 << 1;
        QTest::newRow("first page all but full") << 23 << 1;
        QTest::newRow("first page full: the summary goes on") << 24 << 2;
        QTest::newRow("second page full") << 50 << 3;
        QTest::newRow("one row on the third page") << 51 << 3;
    }
    void pagesAreNumberedAndTheSummaryCounts()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        const ReportProject project = projectreader::parse(geometryProject(), QStringLiteral("teste.rav"));
        FedSource source(fedColumns(), fedRows(rows));
        const QString path = m_dir.filePath(QStringLiteral("pages.pdf"));
        QVERIFY(writeReportPdf(project.reports.at(0), source, path));
        // The source must be opened once and put back once even though the page total is printed
        // on page one, before the later pages are laid out.
        QCOMPARE(source.opened, 1);
        QCOMPARE(source.restored, 1);

        const QStringList text = pdfPages(path);
        QCOMPARE(text.size(), pages);
        // Carried from page to page: each page must go on with the row after the last one found on
        // the page before.
        int nextRow = 1;
        for (int page = 1; page <= pages; ++page) {
            const QString &onPage = text.at(page - 1);
            QVERIFY2(onPage.contains(QStringLiteral("Página %1 de %2").arg(page).arg(pages)),
                     qPrintable(onPage));
            // Comparing the two truths checks both sides at once: the title stands on page one and
            // is missing from the others. The total is checked the same way for the last page.
            QCOMPARE(onPage.contains(QStringLiteral("Título da Lista")), page == 1);
            QVERIFY(onPage.contains(QStringLiteral("Cabeçalho")));
            QCOMPARE(onPage.contains(QStringLiteral("Total: %1").arg(rows)), page == pages);
            // Rows come in order, each once, and never more than a page holds.
            int onThisPage = 0;
            while (nextRow <= rows &&
                   onPage.contains(QStringLiteral("Aluno %1").arg(nextRow, 4, 10, QLatin1Char('0')))) {
                // Every weight ends in .25 and is shown with one decimal, a tie in rounding, so
                // the expected text is made by QLocale too and not written out by hand.
                QVERIFY(onPage.contains(QLocale().toString(50.25 + nextRow, 'f', 1)));
                ++nextRow;
                ++onThisPage;
            }
            QVERIFY(onThisPage <= (page == 1 ? 24 : 26));
        }
        // The loop stops at the first row it cannot find, so a row that is lost or out of order
        // leaves nextRow short of this value.
        QCOMPARE(nextRow, rows + 1);
    }

    void aPageLooksTheSameWhateverThePainterHeld()
    {
        const ReportProject project = projectreader::parse(geometryProject(), QStringLiteral("t.rav"));
        // One row is enough to get a page that holds a title; only the first page is drawn.
        FedSource source(fedColumns(), fedRows(1));
        ReportGenerator generator(project.reports.at(0), source, QLocale());
        generator.start();
        const ReportPage page = generator.nextPage();
        // A preview's painter starts with a light pen; the title must still come out dark.
        QImage image(QSize(420, 594), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // White on white: text that took its colour from the painter and not from the report would
        // be invisible and leave no dark pixels to count.
        painter.setPen(Qt::white);
        drawPage(painter, page, generator.pageSize(), QRectF(0, 0, 420, 594));
        painter.end();
        int dark = 0;
        for (int y = 14; y < 30; ++y) // the title's line, 10 mm to 18 mm from the top
            for (int x = 14; x < 200; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        // A loose lower bound: it tells text from no text and does not depend on how the font is
        // drawn.
        QVERIFY2(dark > 20, qPrintable(QString::number(dark)));
    }

    // Latin texts take a short way to their glyphs; other scripts, marks to combine and cut texts
    // go through a full layout. A reader of the file finds each as it was given.
    void textsOfEveryKindReachTheFileAsText_data()
    {
        // "name" goes into the report and "read" must come back from the file; an empty "absent"
        // means that nothing is looked for as missing.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("absent");
        QTest::newRow("latin with accents") << QStringLiteral("Conceição Müller-Ñúñez")
                                            << QStringLiteral("Conceição Müller-Ñúñez") << QString();
        QTest::newRow("greek") << QStringLiteral("Ωμέγα Ιωάννου") << QStringLiteral("Ωμέγα Ιωάννου")
                               << QString();
        QTest::newRow("cyrillic") << QStringLiteral("Мария Иванова") << QStringLiteral("Мария Иванова")
                                  << QString();
        QTest::newRow("accents as combining marks")
            << QStringLiteral("Jose\u0301 Ine\u0301s") << QStringLiteral("José Inés") << QString();
        // Drawn narrower to fill its place: every word of it is in the file, nothing cut.
        QTest::newRow("wider than its place")
            << QStringLiteral("Maria Aparecida dos Santos Albuquerque Cavalcanti de Oliveira Sobrinha")
            << QStringLiteral("Maria Aparecida dos Santos Albuquerque Cavalcanti de Oliveira Sobrinha")
            << QStringLiteral("…");
    }
    void textsOfEveryKindReachTheFileAsText()
    {
        QFETCH(QString, name);
        QFETCH(QString, read);
        QFETCH(QString, absent);
        const ReportProject project = projectreader::parse(geometryProject(), QStringLiteral("t.rav"));
        FedSource source(fedColumns(), {{name, 61.5}});
        const QString path = m_dir.filePath(QStringLiteral("texts.pdf"));
        writeReportPdf(project.reports.at(0), source, path);
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), 1);
        // A reader may give an accented letter as one character or as a letter and a mark.
        // Composing first makes "e" with U+0301 equal to the "é" that the table expects.
        const QString text = pages.at(0).normalized(QString::NormalizationForm_C);
        QVERIFY2(text.contains(read), qPrintable(text));
        // The number beside the name must still be there, so a long name may not push out or cover
        // its neighbour's text.
        QVERIFY2(text.contains(QStringLiteral("61,5")), qPrintable(text));
        if (!absent.isEmpty())
            QVERIFY2(!text.contains(absent), qPrintable(text));
    }

    // The file is written by our own writer. Qt's, drawing the same laid-out pages with a painter,
    // is the yardstick: a reader finds the same text in both and they look the same; qpdf finds
    // nothing wrong with ours, and pdfinfo reads its title and pages.
    void theFileReadsAndLooksAsQtsWriterMakesIt_data()
    {
        // Each row of the table gives the source's rows, the page count and texts that must be
        // found in our file. "shapedTitleFont" is empty unless the title is to be set in a font
        // whose glyphs go into the file as shapes.
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QString>("shapedTitleFont");
        // Words that ours gives back and Qt's writer may lose (characters of a fallback font).
        QTest::addColumn<QStringList>("onlyOurs");
        QTest::newRow("accented Portuguese")
            << QList<QVariantList>{{QStringLiteral("João Conceição Ávila"), 61.5},
                                   {QStringLiteral("Lúcia Gonçalves Brandão"), 70.0},
                                   {QStringLiteral("Ângela Açaí Pêssego-Ürü"), 55.25}}
            << 1
            << QStringList{QStringLiteral("João Conceição Ávila"),
                           QStringLiteral("Lúcia Gonçalves Brandão"),
                           QStringLiteral("Ângela Açaí Pêssego-Ürü"),
                           QStringLiteral("Título da Lista"),
                           QStringLiteral("Cabeçalho"),
                           QStringLiteral("Página 1 de 1")}
            << QString() << QStringList();
        QTest::newRow("no rows") << QList<QVariantList>{} << 1
                                 << QStringList{QStringLiteral("Total: 0"), QStringLiteral("Página 1 de 1")}
                                 << QString() << QStringList();
        // The blank after each word of "onlyOurs" belongs to it: taking out "日本 " and the clef
        // with its blank leaves "Kenji ☃ Sato" with single blanks, so the two texts can still be
        // compared word for word.
        QTest::newRow("characters the font lacks")
            << QList<QVariantList>{{QStringLiteral("Kenji 日本 ☃ \U0001D11E Sato"), 60.0}} << 1
            << QStringList{QStringLiteral("Kenji 日本 ☃ \U0001D11E Sato")} << QString()
            << QStringList{QStringLiteral("日本 "), QStringLiteral("\U0001D11E ")};
        // Drawn narrower by the painter as in the file: the preview shows what is written.
        QTest::newRow("a name wider than its place")
            << QList<QVariantList>{{QStringLiteral(
                                        "Maria da Conceição Aparecida dos Santos Guimarães Albuquerque"),
                                    61.0}}
            << 1
            << QStringList{QStringLiteral(
                   "Maria da Conceição Aparecida dos Santos Guimarães Albuquerque 61,0")}
            << QString() << QStringList();
        QTest::newRow("several pages")
            << fedRows(60) << 3
            << QStringList{QStringLiteral("Aluno 0001"), QStringLiteral("Aluno 0060"),
                           QStringLiteral("Página 3 de 3"), QStringLiteral("Total: 60")}
            << QString() << QStringList();
        // A Type 1 font has no TrueType outlines to embed: its glyphs are drawn as shapes, which
        // look the same but hold no text.
        QTest::newRow("a title in a Type 1 font")
            << fedRows(2) << 1 << QStringList{QStringLiteral("Aluno 0002"), QStringLiteral("Cabeçalho")}
            << QStringLiteral("Nimbus Sans") << QStringList();
    }
    void theFileReadsAndLooksAsQtsWriterMakesIt()
    {
        QFETCH(QList<QVariantList>, rows);
        QFETCH(int, pages);
        QFETCH(QStringList, read);
        QFETCH(QString, shapedTitleFont);
        QFETCH(QStringList, onlyOurs);
        // A "glyf" table holds TrueType outlines. The font system may supply another font under
        // this name, and if that one has such a table the title would be embedded as text, so the
        // case could not be tested.
        if (!shapedTitleFont.isEmpty() &&
            !QRawFont::fromFont(QFont(shapedTitleFont)).fontTable("glyf").isEmpty())
            QSKIP("the font named is a TrueType one on this machine");
        // With a rule under the column header and a box around the count, in pens of their own.
        QByteArray text = geometryProject();
        // The replacement closes the heading's element and opens another one after it, so the
        // pattern has to include the closing brace. The rule at 6.5 mm still lies within the
        // header's 7 mm.
        text.replace(
            R"("text": "Cabeçalho" })",
            R"("text": "Cabeçalho" }, { "type": "line", "x": 0, "y": 6.5, "width": 190, "height": 0, "pen": 0.5 })");
        text.replace(
            R"("text": "Total: %1" })",
            R"("text": "Total: %1" }, { "type": "box", "x": 100, "y": 0, "width": 60, "height": 8, "pen": 0.3 })");
        // Takes off the closing brace of the title's element, adds a font setting and closes both,
        // so the text remains valid JSON.
        if (!shapedTitleFont.isEmpty())
            text.replace(R"("text": "Título da Lista" })",
                         QByteArray(QByteArray(R"("text": "Título da Lista", "font": { "family": ")") +
                                    shapedTitleFont.toUtf8() + "\" } }"));
        const ReportProject project = projectreader::parse(text, QStringLiteral("t.rav"));
        FedSource source(fedColumns(), rows);
        ReportGenerator generator(project.reports.at(0), source, QLocale());
        generator.start();
        // The pages are laid out once and kept, and both writers draw from them. Any difference
        // found later therefore comes from the writing and not from the layout.
        std::vector<ReportPage> made;
        while (!generator.atEnd())
            made.push_back(generator.nextPage());
        generator.finish();
        QCOMPARE(int(made.size()), pages);

        const QString ours = m_dir.filePath(QStringLiteral("ours.pdf"));
        PdfOutput output(ours, generator.pageLayout(), generator.pageSize(),
                         QStringLiteral("Lista de Teste"));
        for (const ReportPage &page : made)
            output.addPage(page);
        output.commit();
        // The block ends the painter and then the writer, in reverse order of their making, and
        // only then is the file complete for the tools that read it below.
        const QString theirs = m_dir.filePath(QStringLiteral("theirs.pdf"));
        {
            QPdfWriter writer(theirs);
            writer.setPageLayout(generator.pageLayout());
            writer.setResolution(600);
            QPainter painter(&writer);
            for (size_t page = 0; page < made.size(); ++page) {
                // QPdfWriter starts out on its first page, so a new page is asked for only from
                // the second one on; otherwise the file would begin with a blank page.
                if (page > 0)
                    writer.newPage();
                // The target is given in the writer's own units at 600 dots per inch, not in those
                // of the report.
                drawPage(painter, made.at(page), generator.pageSize(),
                         QRectF(0, 0, writer.width(), writer.height()));
            }
        }

        QVERIFY2(!qpdfVerdict(ours).isNull(),
                 qPrintable(toolOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), ours}, true)));
        const QMap<QString, QString> info = pdfInfo(ours);
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("Lista de Teste"));
        QCOMPARE(info.value(QStringLiteral("Pages")), QString::number(pages));
        // Compared with what pdfinfo says of Qt's file, so no rounding of the page size has to be
        // written down here.
        QCOMPARE(info.value(QStringLiteral("Page size")), pdfInfo(theirs).value(QStringLiteral("Page size")));

        QStringList words = wordsOnPages(ours);
        const QString all = words.join(QLatin1Char(' '));
        // Checked before the words are taken out below, so our file must really contain those that
        // Qt's writer may lose.
        for (const QString &expected : read)
            QVERIFY2(all.contains(expected), qPrintable(all));
        QStringList theirWords = wordsOnPages(theirs);
        for (const QString &word : onlyOurs) {
            // Taken from both sides so that the comparison holds whether Qt's writer kept them or
            // not. Only the first page is changed, which is where the cases that use this have
            // their text.
            words.first().remove(word);
            theirWords.first().remove(word); // Qt's writer keeps them or not, by the fallback font
        }
        if (!shapedTitleFont.isEmpty()) {
            // The title must be missing from our text, which shows that it was drawn as shapes.
            // Qt's file may hold it as text, so it is taken out there, with the blank after it,
            // before the two are compared.
            QVERIFY(!words.join(QString()).contains(QStringLiteral("Título")));
            theirWords.first().remove(QStringLiteral("Título da Lista "));
        }
        QCOMPARE(words, theirWords);

        // The first and the last page; with a single page the same one is looked at twice.
        for (const int page : {1, pages}) {
            const QImage mine = pdfPageImage(ours, page, 60);
            const QImage yardstick = pdfPageImage(theirs, page, 60);
            QVERIFY(!mine.isNull());
            QCOMPARE(mine.size(), yardstick.size());
            // Summed over every pixel, each adding up to 255, so a large page could run past a
            // 32-bit int.
            qint64 difference = 0;
            int dark = 0;
            for (int y = 0; y < mine.height(); ++y)
                for (int x = 0; x < mine.width(); ++x) {
                    difference += std::abs(qGray(mine.pixel(x, y)) - qGray(yardstick.pixel(x, y)));
                    dark += qGray(mine.pixel(x, y)) < 128;
                }
            const double pixels = double(mine.width()) * mine.height();
            QVERIFY2(dark > 200, qPrintable(QString::number(dark))); // something is drawn at all
            // The mean difference in grey must stay below 1 of 255. That alone would let a small
            // glyph go missing on a mostly white page, hence the count of unmatched pixels after
            // it.
            QVERIFY2(difference / pixels < 1.0, qPrintable(QString::number(difference / pixels)));
            // A text may fall a pixel lower in one (the two writers round a place differently
            // at a pixel's edge); no glyph or line may be missing, added or moved further.
            const int unmatched = unmatchedPixels(mine, yardstick) + unmatchedPixels(yardstick, mine);
            // Fewer than one in 200 dark pixels may lack a partner. The division is between whole
            // numbers: 5000 dark pixels allow at most 24 unmatched ones, and the check for more
            // than 200 above keeps the bound from being 0, which nothing could pass.
            QVERIFY2(unmatched < dark / 200, qPrintable(QStringLiteral("%1 of %2").arg(unmatched).arg(dark)));
        }
    }

    // A file given no page at all is still a sound PDF: one blank page of the report's size.
    void aFileWithoutPagesIsOneBlankPage()
    {
        const ReportProject project = projectreader::parse(geometryProject(), QStringLiteral("t.rav"));
        FedSource source(fedColumns(), {});
        // Never started: it only supplies the page layout and size, so the source is not read.
        const ReportGenerator generator(project.reports.at(0), source, QLocale());
        const QString path = m_dir.filePath(QStringLiteral("blank.pdf"));
        // The title has an accent and parentheses on purpose. Parentheses mark the ends of a
        // literal string in a PDF, so a title written out carelessly would come back changed.
        PdfOutput output(path, generator.pageLayout(), generator.pageSize(),
                         QStringLiteral("Relatório (vazio)"));
        output.commit();
        QVERIFY(!qpdfVerdict(path).isNull());
        const QMap<QString, QString> info = pdfInfo(path);
        QCOMPARE(info.value(QStringLiteral("Title")), QStringLiteral("Relatório (vazio)"));
        QCOMPARE(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
        // A4 is 210 mm wide, which is 210 / 25.4 * 72 = 595.28 points; only the whole part is
        // compared.
        QVERIFY2(info.value(QStringLiteral("Page size")).startsWith(QStringLiteral("595")),
                 qPrintable(info.value(QStringLiteral("Page size"))));
        QCOMPARE(wordsOnPages(path).join(QString()), QString());
    }

    // With decimals at -1 a number shows as many decimals as it needs: 42.0 gives "42" and 61.5
    // gives "61,5", while 2 forces "61,50". The phone number is past the range of a 32-bit int and
    // must come out with neither thousands marks nor an exponent. In the date format the quotes
    // keep "de" as text, since a bare d would stand for the day.
    void valuesShowAsTheWindowsShowThem_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole number") << QVariant(42.0) << int(FieldKind::Number) << -1 << QString() << "42";
        QTest::newRow("decimal comma")
            << QVariant(61.5) << int(FieldKind::Number) << -1 << QString() << "61,5";
        QTest::newRow("phone number")
            << QVariant(11987654321.0) << int(FieldKind::Number) << -1 << QString() << "11987654321";
        QTest::newRow("fixed decimals")
            << QVariant(61.5) << int(FieldKind::Number) << 2 << QString() << "61,50";
        QTest::newRow("date in the short format")
            << QVariant(QDate(2024, 3, 5)) << int(FieldKind::Date) << -1 << QString() << "05/03/2024";
        QTest::newRow("date with a format")
            << QVariant(QDate(2024, 3, 5)) << int(FieldKind::Date) << -1 << "MMMM 'de' yyyy"
            << "março de 2024";
        QTest::newRow("blank number") << QVariant() << int(FieldKind::Number) << -1 << QString() << "";
        QTest::newRow("text as it is")
            << QVariant(QStringLiteral(" Joana ")) << int(FieldKind::Text) << -1 << QString() << " Joana ";
    }
    void valuesShowAsTheWindowsShowThem()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(int, decimals);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        // Only the settings that valueText needs for these cases are filled in; the place and size
        // of the element stay at their defaults. The kind travels through the table as an int and
        // is cast back here.
        ReportElement element;
        element.kind = ReportElement::Kind::Field;
        element.decimals = decimals;
        element.format = format;
        QCOMPARE(
            ReportGenerator::valueText(value, ReportColumn{QString(), FieldKind(kind)}, element, QLocale()),
            shown);
    }

    void aFieldTheConnectionLacksStopsTheRunAndRestores()
    {
        // "Apelido" takes the place of "Nome", so it is element 0 of the detail band, and the path
        // in the message must say so.
        const ReportProject project = projectreader::parse(
            geometryProject(QStringLiteral("Fed"), QStringLiteral("Apelido")), QStringLiteral("t.rav"));
        FedSource source(fedColumns(), fedRows(3));
        const QString path = m_dir.filePath(QStringLiteral("lacking.pdf"));
        try {
            writeReportPdf(project.reports.at(0), source, path);
            QFAIL("a report reading a field the connection lacks ran");
        } catch (const EReportError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("\"Apelido\"")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("reports[0].bands.detail.elements[0]")),
                     qPrintable(error.message()));
        }
        // The source is put back on the way out of a failed run too, exactly once, and no
        // half-made file stays behind.
        QCOMPARE(source.restored, 1);
        QVERIFY(!QFile::exists(path));
    }

    void theReportFilterGoesToTheSource()
    {
        QByteArray text = geometryProject();
        // The pattern ends with the comma after the connection, so the new settings slip in
        // between it and the page. The test looks only at the filter and index that the source
        // recorded; which rows come out does not matter.
        text.replace("\"connection\": \"Fed\",",
                     "\"connection\": \"Fed\", \"filter\": \"Peso > 52\", \"index\": \"IndexPeso\",");
        const ReportProject project = projectreader::parse(text, QStringLiteral("t.rav"));
        FedSource source(fedColumns(), fedRows(1));
        QVERIFY(writeReportPdf(project.reports.at(0), source, m_dir.filePath(QStringLiteral("filter.pdf"))));
        QCOMPARE(source.filter, QStringLiteral("Peso > 52"));
        QCOMPARE(source.index, QStringLiteral("IndexPeso"));
    }

    void aFileIsCompleteOrAbsent()
    {
        const ReportProject project = projectreader::parse(geometryProject(), QStringLiteral("t.rav"));
        const QString path = m_dir.filePath(QStringLiteral("kept.pdf"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old report");
        }
        // 80 rows make four pages: 24, 26, 26 and 4.
        FedSource cancelled(fedColumns(), fedRows(80));
        int calls = 0;
        // The callback is told how many pages are made and how many there will be. For four pages
        // it returns true after 1 and 2 and false after 3, which gives the three calls expected
        // below, and writeReportPdf then returns false.
        QVERIFY(!writeReportPdf(project.reports.at(0), cancelled, path, [&](int made, int pages) {
            ++calls;
            return made < pages - 1; // the user cancels before the last page
        }));
        QCOMPARE(calls, 3);
        QCOMPARE(cancelled.restored, 1);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old report"));
        // The pattern also catches names that start with "kept.pdf" and go on, so a temporary file
        // left beside the report would be found.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("kept.pdf*")}, QDir::Files),
                 QStringList{"kept.pdf"});

        // A new report is its owner's alone whatever the umask; a replaced one keeps its access.
        const mode_t previousUmask = ::umask(022);
        // The umask belongs to the whole process, so it is put back even when a check below fails
        // and returns early; otherwise later tests would create files under it.
        const auto restoreUmask = qScopeGuard([previousUmask] { ::umask(previousUmask); });
        const QString fresh = m_dir.filePath(QStringLiteral("fresh.pdf"));
        FedSource complete(fedColumns(), fedRows(3));
        QVERIFY(writeReportPdf(project.reports.at(0), complete, fresh));
        // Qt also reports what the current user may do, as ReadUser and WriteUser. Those bits are
        // masked out so that only owner, group and others are compared. With a umask of 022 a
        // plainly created file would let group and others read it.
        QCOMPARE(QFileInfo(fresh).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        // Gives the old file a right that a new report does not get, so the checks after the
        // second writing can tell kept access from fresh access.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        FedSource again(fedColumns(), fedRows(3));
        QVERIFY(writeReportPdf(project.reports.at(0), again, path));
        QVERIFY(QFileInfo(path).permissions() & QFile::ReadGroup);
        QVERIFY(!(QFileInfo(path).permissions() & QFile::ReadOther));

        const QString nowhere = m_dir.filePath(QStringLiteral("no such folder/out.pdf"));
        FedSource unwritable(fedColumns(), fedRows(3));
        try {
            writeReportPdf(project.reports.at(0), unwritable, nowhere);
            QFAIL("an unwritable path was reported as written");
        } catch (const EReportError &error) {
            QVERIFY2(
                error.message().startsWith(QStringLiteral("The file \"%1\" cannot be written").arg(nowhere)),
                qPrintable(error.message()));
        }
        QCOMPARE(unwritable.opened, 0); // nothing was read for a file that cannot be made
        // The missing folder must not have been made as a side effect of trying.
        QVERIFY(!QFileInfo::exists(QFileInfo(nowhere).path()));
    }

    void projectReaderNamesTheFileAndThePlace_data()
    {
        // "place" is a part of the message: a line and column where the JSON itself is broken, and
        // a path of settings where the JSON is sound but its content is not.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("place");
        // Replace changes an array in place, so each case works on a copy and this one stays whole
        // for the next.
        const QByteArray good = geometryProject();
        QTest::newRow("comma before a brace")
            << QByteArray("{\n  \"reports\": [\n    { \"name\": \"a\", }\n  ]\n}") << "line 3, column 20";
        QTest::newRow("missing comma")
            << QByteArray("{\n  \"lastActive\": \"a\"\n  \"reports\": []\n}") << "line 3, column 3";
        // The text has 14 characters, so the place named is its last one and not one beyond the
        // end.
        QTest::newRow("cut short") << QByteArray("{ \"reports\": [") << "line 1, column 14";
        QTest::newRow("not an object") << QByteArray("[]") << "line 1, column 1";
        QTest::newRow("unknown band") << QByteArray(good).replace("\"summary\"", "\"sumario\"")
                                      << "at reports[0].bands: unknown band \"sumario\"";
        QTest::newRow("unknown element")
            << QByteArray(good).replace("\"rowCount\"", "\"image\"")
            << "at reports[0].bands.summary.elements[0]: unknown element type \"image\"";
        // The wrong name stands in the second field of the detail band, hence index 1.
        QTest::newRow("unknown setting")
            << QByteArray(good).replace("\"decimals\"", "\"decimais\"")
            << "at reports[0].bands.detail.elements[1]: unknown setting \"decimais\"";
        QTest::newRow("field outside the detail")
            << QByteArray(good).replace("{ \"type\": \"rowCount\", \"x\": 0,",
                                        "{ \"type\": \"field\", \"field\": \"Nome\", \"x\": 0,")
            << "at reports[0].bands.summary.elements[0]: a field stands only in the \"detail\" band";
        QTest::newRow("no connection") << QByteArray(good).replace("\"connection\": \"Fed\",", "")
                                       << "at reports[0]: \"connection\" must be a text that is not empty";
        QTest::newRow("no detail band")
            << QByteArray("{ \"reports\": [ { \"name\": \"a\", \"connection\": \"c\", \"bands\": {} } ] }")
            << "at reports[0].bands: the report has no \"detail\" band";
        QTest::newRow("negative height") << QByteArray(good).replace("\"height\": 20,", "\"height\": -20,")
                                         << "at reports[0].bands.title: \"height\" must be a number";
    }
    void projectReaderNamesTheFileAndThePlace()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, place);
        try {
            // Parse works on the text it is given; the path only serves to name the project in the
            // message, so no such file has to exist.
            projectreader::parse(text, QStringLiteral("C:/x/Projeto.rav"));
            QFAIL("a bad project was read");
        } catch (const EReportError &error) {
            QVERIFY2(error.message().startsWith(
                         QStringLiteral("The report project \"C:/x/Projeto.rav\" cannot be read: ")),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains(place), qPrintable(error.message()));
        }
    }

    void projectPastSaneLimitsIsRefusedWithItsPath_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("why");
        const QByteArray good = geometryProject();
        const QByteArray element =
            R"({ "type": "text", "x": 0, "y": 0, "width": 10, "height": 6, "text": "x" }, )";
        QByteArray many = good;
        // The title gets 10000 more elements, and the other four bands hold 5. The index expected
        // below fits those 5 being counted first: with indexes 0 to 9994 they make 10000, so index
        // 9995 is the first one over.
        many.replace(R"("title": { "height": 20, "elements": [ )",
                     QByteArray(QByteArray(R"("title": { "height": 20, "elements": [ )") +
                                element.repeated(projectlimits::maxElements)));
        QTest::newRow("too many elements")
            << many << "at reports[0].bands.title.elements[9995] it holds more than 10000 elements";
        QByteArray deep = good;
        deep.replace(R"("size": "A4",)",
                     QByteArray(QByteArray(R"("deep": )") + QByteArray(40, '[') + QByteArray(40, ']') + ","));
        QTest::newRow("nested too deep") << deep << "at line 2 lists and objects stand more than 32 deep";
        // Puts the filter in right after the report's name. It goes into the JSON text as it is,
        // so it may not hold quotes or backslashes.
        const auto withFilter = [&good](const QByteArray &filter) {
            QByteArray named("\"name\": \"lista\", \"filter\": \"");
            named += filter;
            named += "\",";
            return QByteArray(good).replace(QByteArray("\"name\": \"lista\","), named);
        };
        // 64 levels are allowed, so the 65th parenthesis, at character 65, is the first one
        // refused.
        QTest::newRow("20,000 parentheses in a filter")
            << withFilter(QByteArray(20'000, '(') + "CodigoAluno = 1" + QByteArray(20'000, ')'))
            << "at reports[0] the filter has parentheses and NOT more than 64 deep inside each "
               "other (at its character 65)";
        // Each "NOT " takes four characters, so the 65th begins at 64 * 4 + 1 = 257. The whole
        // filter is 64015 bytes long and so gets past the limit on the length of a text, which the
        // 70000 bytes of the case below do not.
        QTest::newRow("NOT 16,000 times in a filter")
            << withFilter(QByteArray("NOT ").repeated(16'000) + "CodigoAluno = 1")
            << "the filter has parentheses and NOT more than 64 deep inside each other (at its character "
               "257)";
        QTest::newRow("a text too long")
            << QByteArray(good).replace("Título da Lista", QByteArray(70'000, 'T'))
            << "a text at line 4 is 70000 bytes long";
        // Blanks after the closing brace are valid JSON, so the size is the only reason left for
        // refusing this project.
        QTest::newRow("a file too large") << QByteArray(good).append(QByteArray(5 * 1024 * 1024, ' '))
                                          << "bytes long, and a report project holds at most 4194304";
    }
    void projectPastSaneLimitsIsRefusedWithItsPath()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        const QString path = m_dir.filePath(QStringLiteral("Enorme.rav"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        try {
            // Goes through a real file, unlike the tests that use parse, because the size limit
            // concerns the file as a whole. The message says "is refused" and not "cannot be
            // read", which keeps limits apart from syntax errors.
            projectreader::read(path);
            QFAIL("a project past the limits was read");
        } catch (const EReportError &error) {
            QVERIFY2(error.message().startsWith(
                         QStringLiteral("The report project \"%1\" is refused: ").arg(path)),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains(why), qPrintable(error.message()));
        }
    }
    void projectJustWithinTheLimitsIsRead()
    {
        const QByteArray element =
            R"({ "type": "text", "x": 0, "y": 0, "width": 10, "height": 6, "text": "x" }, )";
        QByteArray text = geometryProject();
        // Six elements stand in the project already.
        text.replace(R"("title": { "height": 20, "elements": [ )",
                     QByteArray(QByteArray(R"("title": { "height": 20, "elements": [ )") +
                                element.repeated(projectlimits::maxElements - 6)));
        const ReportProject project = projectreader::parse(text, QStringLiteral("grande.rav"));
        // 9994 elements are added to the 6 of the project, exactly 10000 in all. The title holds
        // the added ones and its own, 9995, which is the limit less 5.
        QCOMPARE(project.reports.at(0).bands[ReportBand::Title].elements.size(),
                 projectlimits::maxElements - 5);
    }

    void theDefaultProjectReadsAndLaysOutBothReports()
    {
        const ReportProject project = projectreader::read(QStringLiteral(TIVELMAR_DEFAULT_PROJECT));
        // Pins the places of the first two reports and the names of their connections, so
        // reordering the default project or renaming a connection fails here.
        QCOMPARE(project.find(QStringLiteral("reportalunos")), 0);
        QCOMPARE(project.find(QStringLiteral("reportPresenca")), 1);
        QCOMPARE(project.reports.at(0).connection, QStringLiteral("RvTableConnectionRelAluno"));
        QCOMPARE(project.reports.at(1).connection, QStringLiteral("RvTableConnectionPresenca"));
    }

    void theDefaultProjectsHeadingsFitTheirPlaceInWords_data()
    {
        QTest::addColumn<QString>("report");
        for (const char *name : {"reportalunos", "reportPresenca", "reportAptos", "reportAusentes"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void theDefaultProjectsHeadingsFitTheirPlaceInWords()
    {
        QFETCH(QString, report);
        const ReportProject project = projectreader::read(QStringLiteral(TIVELMAR_DEFAULT_PROJECT));
        // The names in the table must exist in the default project: find gives -1 for a name it
        // does not know, which is no valid index.
        const ReportDefinition &definition = project.reports.at(project.find(report));
        QList<ReportColumn> columns;
        // Builds a column for each field that the detail band reads, so the generator finds them
        // all without a database. The source has no rows, as only the headings are of interest.
        for (const ReportElement &element : definition.band(ReportBand::Detail).elements)
            if (element.kind == ReportElement::Kind::Field)
                columns.append({element.field, FieldKind::Text});
        FedSource source(columns, {});
        ReportGenerator generator(definition, source, QLocale(QStringLiteral("pt_BR")));
        generator.start();
        const ReportPage page = generator.nextPage();
        // A heading drawn narrower than its font runs into the next one; a field's name
        // ("Fone1Responsavel") is no heading for the desk.
        const QRegularExpression fieldName(QStringLiteral("\\p{Ll}\\p{Lu}|\\p{L}\\d|\\d\\p{L}"));
        int headings = 0;
        for (size_t part = 0; part < page.parts().size(); ++part) {
            if (page.parts().at(part).kind != PagePart::Title && page.parts().at(part).kind != PagePart::ColumnHeader)
                continue;
            for (const ReportPage::Text &text : page.texts(part)) {
                ++headings;
                QVERIFY2(!fieldName.match(text.text).hasMatch(), qPrintable(text.text));
                // A stretch of 1 means that the run is drawn at the font's own width; any other
                // value means it was fitted to its place.
                for (const ReportPage::Run &run : page.runs(text))
                    QVERIFY2(run.stretch == 1, qPrintable(text.text));
            }
        }
        // Without a lower bound the test would pass on a page from which no headings were read at
        // all.
        QVERIFY(headings >= 5);
    }

    void reportsAreFoundByNameOrFullNameIgnoringCase_data()
    {
        // The full name in capitals has accented letters, so the comparison must fold more than
        // ASCII. "Duplicado" is spelled exactly so in the third report, but the second,
        // "duplicado", comes first and wins.
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("found");
        QTest::newRow("name in other case") << "reportalunos" << 0;
        QTest::newRow("full name in capitals") << "RELATÓRIO DE PRESENÇA" << 1;
        QTest::newRow("the first of two matches") << "Duplicado" << 1;
        QTest::newRow("none") << "reportInstrutores" << -1;
    }
    void reportsAreFoundByNameOrFullNameIgnoringCase()
    {
        QFETCH(QString, asked);
        QFETCH(int, found);
        ReportProject project;
        ReportDefinition alunos;
        alunos.name = QStringLiteral("ReportAlunos");
        alunos.fullName = QStringLiteral("Relatório de Alunos");
        ReportDefinition presenca;
        presenca.name = QStringLiteral("duplicado");
        presenca.fullName = QStringLiteral("Relatório de Presença");
        ReportDefinition again;
        again.name = QStringLiteral("Duplicado");
        project.reports = {alunos, presenca, again};
        QCOMPARE(project.find(asked), found);
    }

    void theActiveReportIsTheLastActiveElseTheFirst_data()
    {
        QTest::addColumn<QString>("lastActive");
        QTest::addColumn<int>("active");
        QTest::newRow("recorded") << "REPORTPRESENCA" << 1;
        QTest::newRow("recorded but gone") << "reportVelho" << 0;
        QTest::newRow("none recorded") << "" << 0;
    }
    void theActiveReportIsTheLastActiveElseTheFirst()
    {
        QFETCH(QString, lastActive);
        QFETCH(int, active);
        ReportProject project = projectreader::read(QStringLiteral(TIVELMAR_DEFAULT_PROJECT));
        // Replaces whatever the file recorded, so the result depends on the table alone. A name
        // that no report bears falls back to index 0 just as an empty one does.
        project.lastActive = lastActive;
        QCOMPARE(project.initialActive(), active);
    }

    void theProjectIsOpenedOnceAndAMissingFileIsTriedAgain()
    {
        // Made before the project is opened, because the project's path is expected to resolve
        // below this database's root.
        TestDatabase db;
        TRvProject project;
        project.setProjectFile(projectfile::programProjectFile());
        const QString expectedPath = QDir::toNativeSeparators(
            db.root() + QStringLiteral("/D/Dirizazuvize/Fontes/RelatorioAlunos.rav"));
        try {
            project.selectReport(QStringLiteral("reportalunos"), true);
            QFAIL("a missing project was opened");
        } catch (const EReportError &error) {
            QCOMPARE(
                error.message(),
                QStringLiteral("The following reporting project does not exist:\n\"%1\"").arg(expectedPath));
        }
        // The failed attempt must leave the object closed, so that the same one can try again once
        // the file is there.
        QVERIFY(!project.isOpen());

        // The folder and file are found without regard to letter case.
        QVERIFY(QDir().mkpath(db.root() + QStringLiteral("/D/Dirizazuvize/FONTES")));
        const QString placed = db.root() + QStringLiteral("/D/Dirizazuvize/FONTES/relatorioalunos.RAV");
        QVERIFY(QFile::copy(QStringLiteral(TIVELMAR_DEFAULT_PROJECT), placed));
        QVERIFY(project.selectReport(QStringLiteral("REPORTPRESENCA"), true));
        QCOMPARE(project.activeReport()->name, QStringLiteral("reportPresenca"));
        const qsizetype reportsRead = project.project()->reports.size();
        QVERIFY(reportsRead >= 2);
        // A name that is not found gives false without an exception and leaves the active report
        // as it was.
        QVERIFY(!project.selectReport(QStringLiteral("reportInstrutores"), true));
        QCOMPARE(project.activeReport()->name, QStringLiteral("reportPresenca"));
        QVERIFY(project.selectReport(QStringLiteral("Relatório de Alunos"), true));
        // With true a full name is accepted, as in the line above; with false this full name must
        // not be found, and the report chosen before stays active.
        QVERIFY(!project.selectReport(QStringLiteral("Relatório de Presença"), false));
        QCOMPARE(project.activeReport()->name, QStringLiteral("reportalunos"));

        // A replaced file changes nothing until the next start.
        QVERIFY(QFile::remove(placed));
        QFile replaced(placed);
        QVERIFY(replaced.open(QIODevice::WriteOnly));
        // A valid project without reports: if the file were read again, the selection below would
        // find nothing.
        replaced.write("{ \"reports\": [] }");
        replaced.close();
        QVERIFY(project.selectReport(QStringLiteral("reportpresenca"), true));
        QCOMPARE(project.project()->reports.size(), reportsRead);
    }

    void copiesCollationAndRangesAreAppliedByUs_data()
    {
        // A range counts pages from 1 and the order lists indexes from 0, so pages 2 to 3 give 1
        // and 2, and 0 to 0 means every page. The end is cut to the pages there are: 3 to 9 of
        // three pages gives index 2 alone.
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("all once") << 1 << true << 0 << 0 << QList<int>{0, 1, 2};
        QTest::newRow("two collated") << 2 << true << 0 << 0 << QList<int>{0, 1, 2, 0, 1, 2};
        QTest::newRow("two uncollated") << 2 << false << 0 << 0 << QList<int>{0, 0, 1, 1, 2, 2};
        QTest::newRow("range") << 1 << true << 2 << 3 << QList<int>{1, 2};
        QTest::newRow("range past the end") << 1 << true << 3 << 9 << QList<int>{2};
    }
    void copiesCollationAndRangesAreAppliedByUs()
    {
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, order);
        const std::vector<int> made = printOrder(3, PrintRange{copies, collate, from, to});
        QCOMPARE(QList<int>(made.begin(), made.end()), order);
    }

    void theBatchCommandWritesThePdf()
    {
        TestDatabase db;
        ToolRun last;
        // Returns the exit code for the checks and keeps the whole run in last, so the error text
        // can be examined afterwards.
        const auto run = [&](const QStringList &arguments) {
            last = runTool(db.root(), QStringLiteral("pt_BR.UTF-8"), arguments);
            return last.exitCode;
        };
        QCOMPARE(run({QStringLiteral("init")}), 0);
        db.addRow(QStringLiteral("Presenca.DB"),
                  {{QStringLiteral("NomeAluno"), QStringLiteral("Ana Souza")},
                   {QStringLiteral("NomeInstrutor"), QStringLiteral("Sensei Kato")},
                   {QStringLiteral("Modalidade"), QStringLiteral("Kata")},
                   {QStringLiteral("DiaSemana"), QStringLiteral("segunda-feira")},
                   {QStringLiteral("Mes"), QStringLiteral("março")},
                   {QStringLiteral("Complemento"), QStringLiteral("faixa nova")}});
        QCOMPARE(
            run({QStringLiteral("report"), QStringLiteral("REPORTPRESENCA"), QStringLiteral("presenca.pdf")}),
            0);
        const QStringList pages = pdfPages(m_dir.filePath(QStringLiteral("presenca.pdf")));
        QCOMPARE(pages.size(), 1);
        for (const char *text : {"Relatório de Presença", "Ana Souza", "Sensei Kato", "Kata", "segunda-feira",
                                 "março", "faixa nova", "Total de registros: 1", "Página 1 de 1"})
            QVERIFY2(pages.at(0).contains(QString::fromUtf8(text)), text);

        // A name no report bears is refused, naming those there are, and nothing is written.
        QCOMPARE(run({QStringLiteral("report"), QStringLiteral("nada"), QStringLiteral("nada.pdf")}), 2);
        QVERIFY2(last.err.contains(QStringLiteral("No report is named nada")), qPrintable(last.err));
        QVERIFY2(last.err.contains(QStringLiteral("reportalunos")) &&
                     last.err.contains(QStringLiteral("reportPresenca")),
                 qPrintable(last.err));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("nada.pdf"))));

        QCOMPARE(
            run({QStringLiteral("report"), QStringLiteral("reportalunos"), QStringLiteral("nada/x.pdf")}), 1);
        QVERIFY(last.err.contains(QStringLiteral("cannot be written")));
    }

    // A connection whose cursor went (its window torn down) refuses in words, at any step.
    void aConnectionWhoseTableIsGoneSaysSo_data()
    {
        QTest::addColumn<bool>("beforeOpen");
        QTest::newRow("before the run") << true;
        QTest::newRow("during the run") << false;
    }
    void aConnectionWhoseTableIsGoneSaysSo()
    {
        QFETCH(bool, beforeOpen);
        TestDatabase db;
        db.addRow(QStringLiteral("Alunos.DB"), {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")}});
        // Held by a pointer so that the test can destroy the table while the connection still
        // refers to it.
        auto table = std::make_unique<TTable>();
        table->setDatabaseName(db.databaseName());
        table->setTableName(QStringLiteral("Alunos.DB"));
        TableConnection connection(table.get());
        if (beforeOpen) {
            table.reset();
            QVERIFY_THROWS_EXCEPTION(EReportError, connection.open({}));
        } else {
            // Here the connection has already opened the table, so it has something to put back
            // when restore is called after the table is gone.
            connection.open({});
            table.reset();
            QVERIFY_THROWS_EXCEPTION(EReportError, connection.columns());
            QVERIFY_THROWS_EXCEPTION(EReportError, connection.first());
        }
        connection.restore(); // nothing to put back on a cursor that is gone, and no crash
    }

    // A report that names its fields gets their values in every row, filtered and ordered by
    // fields it does not read; the fields it did not name are blank, not another field's value.
    void aConnectionReadsTheNamedFieldsOnly()
    {
        TestDatabase db;
        // Added neither in order of code nor of name. By code the result is Bia, Ana, Caio, which
        // differs from both the order of adding and the alphabet, so only a working index can give
        // it.
        const QList<std::pair<int, QString>> students{{3, QStringLiteral("Caio")},
                                                      {1, QStringLiteral("Bia")},
                                                      {2, QStringLiteral("Ana")},
                                                      {4, QStringLiteral("Davi")}};
        for (const auto &[code, name] : students)
            db.addRow(QStringLiteral("Alunos.DB"),
                      {{QStringLiteral("CodigoAluno"), code},
                       {QStringLiteral("NomeAluno"), name},
                       {QStringLiteral("CidadeAluno"), QString(name + QStringLiteral(" City"))}});
        TTable table;
        table.setDatabaseName(db.databaseName());
        table.setTableName(QStringLiteral("Alunos.DB"));
        TableConnection connection(&table);
        // The filter and the index both use CodigoAluno, which is not among the named fields. One
        // field is named in small letters to check that case does not matter.
        connection.open({QStringLiteral("CodigoAluno <> 4"),
                         QStringLiteral("IndexCodigoAluno"),
                         {},
                         {QStringLiteral("cidadealuno"), QStringLiteral("NomeAluno")}});
        const QList<ReportColumn> columns = connection.columns();
        // Finds a column by its exact spelling, so columns() must give "CidadeAluno" although it
        // was asked for as "cidadealuno".
        const auto column = [&](const QString &name) {
            for (qsizetype i = 0; i < columns.size(); ++i)
                if (columns.at(i).name == name)
                    return int(i);
            return -1;
        };
        QStringList read;
        for (connection.first(); !connection.atEnd(); connection.next()) {
            // Read as blank although the filter and the order depend on it: a field that was not
            // named must not show through.
            QVERIFY(connection.value(column(QStringLiteral("CodigoAluno"))).isNull());
            read.append(connection.value(column(QStringLiteral("NomeAluno"))).toString() + u'/' +
                        connection.value(column(QStringLiteral("CidadeAluno"))).toString());
        }
        QCOMPARE(read, (QStringList{QStringLiteral("Bia/Bia City"), QStringLiteral("Ana/Ana City"),
                                    QStringLiteral("Caio/Caio City")}));
        QCOMPARE(connection.rowCount(), 3);
        connection.restore();
    }

    // A fresh machine's neutral locale prints as the windows show it: Brazilian dates.
    void theBatchCommandUnderTheNeutralLocalePrintsBrazilianDates()
    {
        TestDatabase db;
        QCOMPARE(runTool(db.root(), QStringLiteral("C.UTF-8"), {QStringLiteral("init")}).exitCode, 0);
        // The date is stored in ISO form, so the day, month and year in the PDF can only come from
        // the report's own formatting.
        db.addRow(QStringLiteral("Alunos.DB"),
                  {{QStringLiteral("CodigoAluno"), 7},
                   {QStringLiteral("NomeAluno"), QStringLiteral("Bia Reis")},
                   {QStringLiteral("DataInicioAluno"), QStringLiteral("2026-03-15")}});
        QCOMPARE(
            runTool(db.root(), QStringLiteral("C.UTF-8"),
                    {QStringLiteral("report"), QStringLiteral("reportalunos"), QStringLiteral("neutro.pdf")})
                .exitCode,
            0);
        const QString page = pdfPages(m_dir.filePath(QStringLiteral("neutro.pdf"))).value(0);
        QVERIFY2(page.contains(QStringLiteral("15/03/2026")), qPrintable(page));
    }

    // A desk set to Brazilian Portuguese writes numbers with a decimal comma; the file must not.
    // The locale is compiled into the test's own folder, so no system locale is needed.
    void aBrazilianDeskWritesTheSamePagesAsTheNeutralLocale()
    {
        const QString locales = m_dir.filePath(QStringLiteral("locales"));
        QVERIFY(QDir().mkpath(locales));
        QProcess localedef;
        // Compiles the locale under the same name that the tool is later given in LC_ALL; runTool
        // passes the folder on as LOCPATH.
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("pt_BR"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), QDir(locales).filePath(QStringLiteral("pt_BR.UTF-8"))});
        // Waiting must come first, since the exit code means nothing before the program has ended.
        QVERIFY2(localedef.waitForFinished(60000) && localedef.exitCode() == 0,
                 localedef.readAllStandardError().constData());
        TestDatabase db;
        db.addRow(QStringLiteral("Alunos.DB"),
                  {{QStringLiteral("CodigoAluno"), 7},
                   {QStringLiteral("NomeAluno"), QStringLiteral("Bia Reis")},
                   {QStringLiteral("DataInicioAluno"), QStringLiteral("2026-03-15")}});
        const auto reportUnder = [&](const QString &locale, const QString &file) {
            return runTool(db.root(), locale,
                           {QStringLiteral("report"), QStringLiteral("reportalunos"), file}, locales)
                       .exitCode == 0;
        };
        QCOMPARE(runTool(db.root(), QStringLiteral("C.UTF-8"), {QStringLiteral("init")}).exitCode, 0);
        QVERIFY(reportUnder(QStringLiteral("C.UTF-8"), QStringLiteral("neutro.pdf")));
        QVERIFY(reportUnder(QStringLiteral("pt_BR.UTF-8"), QStringLiteral("brasil.pdf")));
        const QImage neutral = pdfPageImage(m_dir.filePath(QStringLiteral("neutro.pdf")), 1, 50);
        const QImage brazilian = pdfPageImage(m_dir.filePath(QStringLiteral("brasil.pdf")), 1, 50);
        QVERIFY(!neutral.isNull());
        // The two images must be equal in every pixel. A decimal comma among the coordinates would
        // break the drawing, as numbers in a PDF take a point.
        QCOMPARE(brazilian, neutral);
        // Makes sure that the page holds the student, since two pages that failed in the same way
        // would also be equal.
        QVERIFY(pdfPages(m_dir.filePath(QStringLiteral("brasil.pdf")))
                    .value(0)
                    .contains(QStringLiteral("Bia Reis")));
    }
};

TIVELMAR_TEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
