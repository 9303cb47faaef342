/*
 * Checks how readiness for the next belt is worked out, first in the month count alone and then in
 * the printed report. The report test fills a database on the engine of its data row, lets
 * writeReportPdf draw from a ReadinessSource, and compares the text pdftotext reads back with
 * literal lines. Changing a student's dates or entries therefore also means reworking that
 * student's line, the belt's total and the closing counts.
 */
#include "data/enginesession.h"
#include "enginetestdatabase.h"
#include "pdftext.h"
#include "reports/examreadiness.h"
#include "reports/pdfreport.h"
#include "reports/projectreader.h"
#include "reports/readinesssource.h"
#include "testmain.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::EngineTestDatabase;

namespace {

// Passed to both wholeMonths and ReadinessSource, so the expected months do not move with the
// clock.
const QDate today(2027, 1, 4);

// The report's lines as pdftotext reads them, blanks between the columns made single.
QStringList printedLines(const QString &pdf)
{
    QStringList lines;
    for (const QString &page : test::pdfPages(pdf))
        for (const QString &line : page.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines.append(line.simplified());
    return lines;
}

} // namespace

class TestAptos : public QObject {
    Q_OBJECT

    /// A student on the belt, promoted to it on the day (none: counted from the start date), with
    /// entries: dated ones on the days given, and undated ones made before the day was kept.
    static void addStudent(EngineTestDatabase &db, double code, const QString &name, const QString &belt,
                           const QString &promoted, const QStringList &dated, int undated = 0)
    {
        // Everyone starts on the same day. Without a promotion no Graduacoes row is written, and
        // the report counts from this date: 12 whole months by 4 January 2027.
        db.addRow(QStringLiteral("Alunos"), {{"CodigoAluno", code},
                                             {"NomeAluno", name},
                                             {"FaixaAluno", belt},
                                             {"DataInicioAluno", QStringLiteral("2026-01-01")}});
        if (!promoted.isEmpty())
            db.addRow(
                QStringLiteral("Graduacoes"),
                {{"CodigoAluno", code}, {"NomeAluno", name}, {"Faixa", belt}, {"DataGraduacao", promoted}});
        // Entries carry the student's name and no code, so those of two students with one name
        // cannot be told apart.
        for (const QString &day : dated)
            db.addRow(QStringLiteral("Presenca"), {{"NomeAluno", name}, {"DataRegistro", day}});
        for (int i = 0; i < undated; ++i)
            db.addRow(QStringLiteral("Presenca"), {{"NomeAluno", name}});
    }
    static QStringList days(const QString &first, int count)
    {
        QStringList list;
        // The dates wrap round after 60 days; the counts used here stay at 40 or below, so no day
        // repeats within a call.
        for (int i = 0; i < count; ++i)
            list.append(QDate::fromString(first, Qt::ISODate).addDays(i % 60).toString(Qt::ISODate));
        return list;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("pt_BR"))); }
    void cleanup() { EngineSession::reset(); }

    void wholeMonthsCountAMonthOnceItsDayIsReached_data()
    {
        QTest::addColumn<QDate>("since");
        QTest::addColumn<int>("months");
        // From 4 October the third month is complete on 4 January; from 5 October it would need
        // one more day, which leaves 2.
        QTest::newRow("to the day") << QDate(2026, 10, 4) << 3;
        QTest::newRow("a day short") << QDate(2026, 10, 5) << 2;
        QTest::newRow("the same day") << today << 0;
        // A date still to come gives 0, not a negative count.
        QTest::newRow("after today") << QDate(2027, 2, 1) << 0;
        QTest::newRow("years") << QDate(2024, 1, 4) << 36;
    }
    void wholeMonthsCountAMonthOnceItsDayIsReached()
    {
        QFETCH(QDate, since);
        QFETCH(int, months);
        QCOMPARE(examreadiness::wholeMonths(since, today), months);
    }

    void theReportSaysWhoMeetsTheNextBelt_data() { EngineTestDatabase::addEngineRows(); }
    void theReportSaysWhoMeetsTheNextBelt()
    {
        QFETCH(QString, engine);
        EngineTestDatabase db(engine);
        TIVELMAR_REQUIRE_ENGINE(db);
        // From Branca, Amarela asks 3 months and 24 classes.
        addStudent(db, 1, QStringLiteral("Exata Lima"), QStringLiteral("Branca"),
                   QStringLiteral("2026-10-04"), days(QStringLiteral("2026-10-04"), 24));
        // Two of the 25 entries fall before the promotion on 1 October. Only 23 count, one short
        // of 24; counting them all would make the student ready.
        addStudent(db, 2, QStringLiteral("Uma Aula"), QStringLiteral("Branca"), QStringLiteral("2026-10-01"),
                   days(QStringLiteral("2026-10-01"), 23) + days(QStringLiteral("2026-09-29"), 2));
        // The 30 classes are more than enough, but 5 October gives 2 months of the 3.
        addStudent(db, 3, QStringLiteral("Um Mês"), QStringLiteral("Branca"), QStringLiteral("2026-10-05"),
                   days(QStringLiteral("2026-10-05"), 30));
        // The 40 undated entries add nothing to the classes, so all 24 are still lacking; they
        // appear only in the report's closing count.
        addStudent(db, 4, QStringLiteral("Ávila Antes"), QStringLiteral("Branca"), {}, {}, 40);
        // The 40 entries belong to a name that two students share, so both lines come out alike,
        // with the classes left blank.
        addStudent(db, 5, QStringLiteral("Caio Reis"), QStringLiteral("Amarela"),
                   QStringLiteral("2026-01-01"), days(QStringLiteral("2026-02-01"), 40));
        addStudent(db, 6, QStringLiteral("Caio Reis"), QStringLiteral("Amarela"),
                   QStringLiteral("2026-01-01"), {});
        addStudent(db, 7, QStringLiteral("Sem Faixa"), QString(), {}, days(QStringLiteral("2026-10-01"), 5));

        const ReportProject project = projectreader::read(QStringLiteral(TIVELMAR_DEFAULT_PROJECT));
        const int report = project.find(QStringLiteral("reportAptos"));
        QVERIFY(report >= 0);
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("aptos.pdf"));
        ReadinessSource source(db.databaseName(), today);
        QVERIFY(writeReportPdf(project.reports.at(report), source, pdf));

        const QStringList lines = printedLines(pdf);
        // Gives the index of the first line with this beginning, or -1. Both returns must be of
        // type qsizetype for the lambda's return type to be deduced.
        const auto at = [&](const QString &start) {
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines.at(i).startsWith(start))
                    return i;
            return qsizetype(-1);
        };
        QVERIFY2(at(QStringLiteral("Aluno Faixa atual Desde Meses Aulas Próxima faixa Situação")) >= 0,
                 qPrintable(lines.join(u'\n')));
        // Branca comes before Amarela, so the belts are not in alphabetical order. Within a belt
        // the names are, with Ávila sorted as an A and not after the plain letters.
        const QStringList expected = {
            QStringLiteral("Faixa Branca"),
            QStringLiteral("Ávila Antes Branca 01/01/2026 12 0 Amarela Faltam 24 aulas"),
            QStringLiteral("Exata Lima Branca 04/10/2026 3 24 Amarela Apto"),
            QStringLiteral("Um Mês Branca 05/10/2026 2 30 Amarela Falta 1 mês"),
            QStringLiteral("Uma Aula Branca 01/10/2026 3 23 Amarela Falta 1 aula"),
            QStringLiteral("Total Branca: 4 alunos, 1 apto"),
            QStringLiteral("Faixa Amarela"),
            QStringLiteral("Caio Reis Amarela 01/01/2026 12 Vermelha Nome repetido: aulas não contadas"),
            QStringLiteral("Caio Reis Amarela 01/01/2026 12 Vermelha Nome repetido: aulas não contadas"),
            QStringLiteral("Total Amarela: 2 alunos, 0 aptos"),
            QStringLiteral("Aptos: 1"),
            QStringLiteral("Entradas de presença sem data de registro, não contadas: 40")};
        const qsizetype first = at(expected.first());
        QVERIFY2(first >= 0, qPrintable(lines.join(u'\n')));
        // The lines must follow one another with nothing between them. Lines outside this stretch
        // are not compared, so the student without a belt is looked for separately in the whole
        // text.
        QCOMPARE(lines.mid(first, expected.size()), expected);
        QCOMPARE(at(QStringLiteral("Sem Faixa")), qsizetype(-1)); // a student without a belt is not listed
    }
};

TIVELMAR_TEST_MAIN(TestAptos)
#include "tst_aptos.moc"
