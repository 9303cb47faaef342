/*
 * Checks the list of long-absent students, first through AbsenceSource in the test's own process
 * and then through the database tool, whose PDF is read back as text. Each test method fills a
 * database of its own from addFixture, and initTestCase_data makes the whole set run once for each
 * engine row. The absences in the fixture lie one day apart around the limit, so a limit that is
 * off by a day changes the names and totals that come out. The settings folder is shared by the
 * methods, so the one that writes a setting takes it away again.
 */
#include "enginetestdatabase.h"
#include "pdftext.h"
#include "programrun.h"

#include "data/ttable.h"
#include "reports/absencesource.h"
#include "reports/projectfile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace tivelmar;
using tivelmar::test::EngineTestDatabase;

namespace {

const QString students = QStringLiteral("Alunos");
const QString attendance = QStringLiteral("Presenca");

QString isoDaysAgo(int days)
{
    // Counted back from today and not written as fixed dates, so that a student stays the same
    // number of days away whenever the test is run.
    return QDate::currentDate().addDays(-days).toString(Qt::ISODate);
}

// Students away 20, 21 and 22 days (each with an older entry too), one never seen and one whose
// entries carry no stamp; the guardian's phones go with each.
void addFixture(EngineTestDatabase &db)
{
    // Each student's three phones are consecutive numbers, such as 6533330022, 6533330023 and
    // 6533330024, so a swapped column shows up. They are doubles because ten digits do not fit a
    // 32-bit int, while a double holds them exactly.
    const auto student = [&](double code, const char *name, double phone) {
        db.addRow(students, {{"CodigoAluno", code},
                             {"NomeAluno", QString::fromUtf8(name)},
                             {"NomeResponsavel", QStringLiteral("Mãe de %1").arg(QString::fromUtf8(name))},
                             {"Fone1Responsavel", phone},
                             {"Fone2Responsavel", phone + 1},
                             {"Fone1Aluno", phone + 2}});
    };
    // An entry carries the student's name and no code, so the names below must be spelled exactly
    // as in the student rows.
    const auto entry = [&](const char *name, const QVariant &stamp) {
        db.addRow(attendance, {{"NomeAluno", QString::fromUtf8(name)},
                               {"NomeInstrutor", QStringLiteral("Sensei")},
                               {"DataRegistro", stamp}});
    };
    student(1, "Vinte Dias", 6533330020);
    student(2, "Vinte e Um Dias", 6533330021);
    student(3, "Vinte e Dois Dias", 6533330022);
    student(4, "Nunca Veio", 6533330040);
    student(5, "Sem Data", 6533330050);
    // The newest entry is added last here and first for the student of 22 days, so a list that
    // simply took the first or the last row found would be wrong for one of them.
    entry("Vinte Dias", isoDaysAgo(50));
    entry("Vinte Dias", isoDaysAgo(20));
    entry("Vinte e Um Dias", isoDaysAgo(21));
    entry("Vinte e Dois Dias", isoDaysAgo(22));
    entry("Vinte e Dois Dias", isoDaysAgo(90));
    // Two entries without a stamp for one student: the list must still show that student once.
    entry("Sem Data", QVariant());
    entry("Sem Data", QVariant());
}

void openOn(TTable &table, const char *name, const char *file, const EngineTestDatabase &db)
{
    table.setObjectName(QString::fromLatin1(name));
    table.setDatabaseName(db.databaseName());
    table.setTableName(QString::fromLatin1(file));
}

} // namespace

class TestAusentes : public QObject {
    Q_OBJECT

    QTemporaryDir m_config; // the user's settings of this test alone

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
        // Set before the first QSettings is made here, so that the settings one test writes land
        // in this temporary folder and not in the user's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    // Global data: every test method runs again for each row and reads its engine with
    // QFETCH_GLOBAL.
    void initTestCase_data() { EngineTestDatabase::addEngineRows(); }

    void listsTheLongAbsentNeverSeenFirstAndUnstampedApart()
    {
        QFETCH_GLOBAL(QString, engine);
        EngineTestDatabase db(engine);
        TIVELMAR_REQUIRE_ENGINE(db);
        addFixture(db);
        TTable pupils;
        openOn(pupils, "TableAlunos", "Alunos.DB", db);
        TTable entries;
        openOn(entries, "TablePresenca", "Presenca.DB", db);
        // With the default limit the student of 22 days is listed and the one of 21 is not, so
        // being away exactly as long as the limit is not enough.
        AbsenceSource source(&pupils, &entries, AbsenceSource::defaultDays, QDate::currentDate());
        source.open({});
        QVERIFY(pupils.isActive() && entries.isActive());
        QCOMPARE(source.rowCount(), 3);
        QList<QVariantList> rows;
        for (source.first(); !source.atEnd(); source.next()) {
            QVariantList row;
            // The values are copied out by column number, so the comparisons below also fix the
            // order of the columns: name, code, last seen, days, guardian and the three phones.
            for (int column = 0; column < source.columns().size(); ++column)
                row.append(source.value(column));
            rows.append(row);
        }
        const QString lastSeen = QDate::currentDate().addDays(-22).toString(QStringLiteral("dd/MM/yyyy"));
        // A student never seen has a text in place of the date and a null in place of the days,
        // not a 0 that would read as seen today.
        QCOMPARE(rows.at(0).mid(0, 4),
                 (QVariantList{"Nunca Veio", 4.0, AbsenceSource::neverSeenText, QVariant()}));
        QCOMPARE(rows.at(1).mid(0, 4), (QVariantList{"Vinte e Dois Dias", 3.0, lastSeen, 22.0}));
        QCOMPARE(rows.at(1).mid(4),
                 (QVariantList{"Mãe de Vinte e Dois Dias", 6533330022.0, 6533330023.0, 6533330024.0}));
        QCOMPARE(rows.at(2).mid(0, 4),
                 (QVariantList{"Sem Data", 5.0, AbsenceSource::unstampedText, QVariant()}));
        source.restore();
        // Cursors the list opened are closed again.
        QVERIFY(!pupils.isActive() && !entries.isActive());
    }

    void theToolWritesTheListAndInitAddsItToAnOlderProject()
    {
        QFETCH_GLOBAL(QString, engine);
        EngineTestDatabase db(engine);
        TIVELMAR_REQUIRE_ENGINE(db);
        addFixture(db);
        // A project written before the list existed: its two reports, nothing else.
        QFile original(QStringLiteral(":/reports/RelatorioAlunos.rav"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray defaults = original.readAll();
        QJsonObject project = QJsonDocument::fromJson(defaults).object();
        QJsonArray reports = project.value(u"reports").toArray();
        // Only the first two reports are left, so init has every later one of the default project
        // to add.
        while (reports.size() > 2)
            reports.removeLast();
        project.insert(QStringLiteral("reports"), reports);
        const QString path = projectfile::mappedPath(projectfile::programProjectFile());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // These exact bytes are kept for later: all of them up to the last closing bracket must
        // stand at the head of the upgraded file, so init has to insert text and not write the
        // project anew.
        const QByteArray older = QJsonDocument(project).toJson();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(older) == older.size());
        file.close();

        const QString tool = QStringLiteral(TIVELMAR_DB_TOOL);
        const test::ProgramRun init = test::runToEnd(tool, {QStringLiteral("init")}, db.environment());
        QCOMPARE(init.exitCode, 0);
        QVERIFY2(init.out.contains("added the report reportAusentes"), init.out.constData());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray now = file.readAll();
        file.close();
        // The older reports stay as written; the list is added after them, once.
        QVERIFY(now.startsWith(older.left(older.lastIndexOf(']')).trimmed()));
        const QJsonArray upgraded = QJsonDocument::fromJson(now).object().value(u"reports").toArray();
        // As many reports as in the default project: each one cut above came back, and none came
        // twice.
        QCOMPARE(upgraded.size(),
                 QJsonDocument::fromJson(defaults).object().value(u"reports").toArray().size());
        QCOMPARE(upgraded.last().toObject().value(u"name").toString(), QStringLiteral("reportAusentes"));
        // A second init finds nothing to add, so it can be run on an upgraded project again.
        const test::ProgramRun again = test::runToEnd(tool, {QStringLiteral("init")}, db.environment());
        QCOMPARE(again.exitCode, 0);
        QVERIFY(!again.out.contains("added the report"));

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("ausentes.pdf"));
        const test::ProgramRun report = test::runToEnd(
            tool, {QStringLiteral("report"), QStringLiteral("reportAusentes"), pdf}, db.environment());
        QCOMPARE(report.exitCode, 0);
        const QString text = test::pdfPages(pdf).join(u'\n');
        for (const char *heading : {"Aluno", "Código", "Última presença", "Dias", "Responsável",
                                    "Fone 1 (resp.)", "Fone 2 (resp.)"})
            QVERIFY2(text.contains(QString::fromUtf8(heading)), heading);
        QVERIFY(text.contains(QStringLiteral("Vinte e Dois Dias")));
        QVERIFY(text.contains(QStringLiteral("Nunca Veio")));
        QVERIFY(text.contains(QStringLiteral("sem data de registro")));
        QVERIFY(!text.contains(QStringLiteral("Vinte e Um Dias")));
        QVERIFY(!text.contains(QStringLiteral("Vinte Dias ")));
        // indexOf gives -1 for a missing name, which would pass as standing first; the contains
        // checks above rule that out.
        QVERIFY(text.indexOf(QStringLiteral("Nunca Veio")) <
                text.indexOf(QStringLiteral("Vinte e Dois Dias")));
        QVERIFY(text.indexOf(QStringLiteral("Vinte e Dois Dias")) < text.indexOf(QStringLiteral("Sem Data")));
        QVERIFY(text.contains(QStringLiteral("Total de alunos ausentes: 3")));
    }

    void theDaysComeFromTheSettings()
    {
        QFETCH_GLOBAL(QString, engine);
        EngineTestDatabase db(engine);
        TIVELMAR_REQUIRE_ENGINE(db);
        addFixture(db);
        QCOMPARE(AbsenceSource::configuredDays(), AbsenceSource::defaultDays);
        {
            // The inner block ends the life of this object, which writes the value to disk before
            // the tool, a process of its own, looks for it.
            QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tivelmar"),
                               QStringLiteral("tivelmar"));
            settings.setValue(QStringLiteral("Relatorios/DiasAusencia"), 19);
        }
        // Runs on an early return from a failed check too, so that the next engine's run finds the
        // default days again.
        const auto unset = qScopeGuard([] {
            QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tivelmar"),
                      QStringLiteral("tivelmar"))
                .remove(QStringLiteral("Relatorios"));
        });
        QCOMPARE(AbsenceSource::configuredDays(), 19);
        const QString tool = QStringLiteral(TIVELMAR_DB_TOOL);
        QCOMPARE(test::runToEnd(tool, {QStringLiteral("init")}, db.environment()).exitCode, 0);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("ausentes.pdf"));
        QCOMPARE(test::runToEnd(tool, {QStringLiteral("report"), QStringLiteral("reportAusentes"), pdf},
                                db.environment())
                     .exitCode,
                 0);
        const QString text = test::pdfPages(pdf).join(u'\n');
        // 20 and 21 days away are more than 19: listed now.
        QVERIFY(text.contains(QStringLiteral("Vinte Dias ")));
        QVERIFY(text.contains(QStringLiteral("Vinte e Um Dias")));
        // All five students of the fixture: those of 20, 21 and 22 days, the one never seen and
        // the one without stamps.
        QVERIFY(text.contains(QStringLiteral("Total de alunos ausentes: 5")));
    }
};

QTEST_MAIN(TestAusentes)
#include "tst_ausentes.moc"
