#include "programrun.h"
#include "sideconnection.h"
#include "storage/filecolumn.h"
#include "storage/tableschemas.h"
#include "testdatabase.h"
#include "toolrun.h"
#include "workbookreader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace tivelmar;
using tivelmar::test::runTool;
using tivelmar::test::TestDatabase;
using tivelmar::test::ToolOutcome;

class TestDbTool : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void initMakesTheFilesAndNeverOverwrites();
    void checkPassesOnFreshDatabase();
    void checkTellsWhatStartWouldTripOver_data();
    void checkTellsWhatStartWouldTripOver();
    void checkReportsADamagedPage();
    void checkListsValuesThatDoNotFitTheirField_data();
    void checkListsValuesThatDoNotFitTheirField();
    void checkListsTextThatIsNotUtf8();
    void checkLeavesAFileOfTheEarlierLayoutAsItIs();
    void exportWritesCsvForBrazilianSpreadsheet();
    void exportDefusesFormulasAndNul_data();
    void exportDefusesFormulasAndNul();
    void exportOfUnknownTableFails();
    void exportWritesAWorkbookTypedPerField_data();
    void exportWritesAWorkbookTypedPerField();
    void exportWorkbookHasABoldFrozenHeaderAndSizedColumns();
    void exportOutputFileIsTheOwnersAlone_data();
    void exportOutputFileIsTheOwnersAlone();
    void exportOptionsAreCheckedBeforeAnythingIsWritten_data();
    void exportOptionsAreCheckedBeforeAnythingIsWritten();
    void exportWritesMisfitsAsStoredAndListsThem_data();
    void exportWritesMisfitsAsStoredAndListsThem();
    void exportWritesNumbersInFixedNotation_data();
    void exportWritesNumbersInFixedNotation();
    void wrongUsageExitsWithTwo();
    void toolRunsAsProgram();
    void helpAndVersionAnswerOnStandardOutput_data();
    void helpAndVersionAnswerOnStandardOutput();
    void wrongUsageListsTheCommandsOnStandardError_data();
    void wrongUsageListsTheCommandsOnStandardError();
};

void TestDbTool::initMakesTheFilesAndNeverOverwrites()
{
    TestDatabase db(false);
    ToolOutcome first = runTool({QStringLiteral("init")});
    QCOMPARE(first.code, 0);
    QCOMPARE(first.bytes.count("made "),
             tableschemas::all().size() + 1); // the table files and the report project
    const QString project = db.root() + QStringLiteral("/D/Dirizazuvize/Fontes/RelatorioAlunos.rav");
    QVERIFY(QFile::exists(project));
    db.addRow(QStringLiteral("Alunos.DB"), {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")}});
    QFile::remove(db.filePath(QStringLiteral("Presenca.DB")));
    {
        QFile edited(project);
        QVERIFY(edited.open(QIODevice::WriteOnly));
        edited.write("{ \"reports\": [ { \"name\": \"meuRelatorio\" } ] }");
    }
    ToolOutcome second = runTool({QStringLiteral("init")});
    QCOMPARE(second.code, 0);
    QCOMPARE(second.bytes.count("made "), 1);
    QCOMPARE(second.bytes.count("kept "), tableschemas::all().size()); // the other files and the project
    // The project keeps its own reports and gains those added to the program since.
    QCOMPARE(second.bytes.count("added the report reportAptos"), 1);
    QCOMPARE(second.bytes.count("added the report reportAusentes"), 1);
    QFile kept(project);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray upgraded = kept.readAll();
    QStringList names;
    for (const QJsonValue &report : QJsonDocument::fromJson(upgraded).object().value(u"reports").toArray())
        names.append(report.toObject().value(u"name").toString());
    QCOMPARE(names, (QStringList{QStringLiteral("meuRelatorio"), QStringLiteral("reportAptos"),
                                 QStringLiteral("reportAusentes")}));
    kept.close();
    const ToolOutcome third = runTool({QStringLiteral("init")});
    QCOMPARE(third.bytes.count("added the report"), 0);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), upgraded);
    QCOMPARE(db.rowCount(QStringLiteral("Alunos.DB")), 1);
    QVERIFY(QFile::exists(db.filePath(QStringLiteral("Presenca.DB"))));
}

void TestDbTool::checkPassesOnFreshDatabase()
{
    TestDatabase db;
    const ToolOutcome outcome = runTool({QStringLiteral("check")});
    QCOMPARE(outcome.code, 0);
    QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
}

void TestDbTool::checkTellsWhatStartWouldTripOver_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("says");
    QTest::newRow("no folder") << "folder"
                               << "'tivelmar-db init' makes it";
    QTest::newRow("no attendance file") << "file"
                                        << "Presenca.DB";
    // Named by the cursor that fails first at start: the control panel's TableRelatorio opens the
    // student file with the index before the student window's TableAlunos opens it.
    QTest::newRow("no index") << "index"
                              << "Alunos.DB: TableRelatorio: Index 'IndexCodigoAluno' not found";
    QTest::newRow("field missing") << "field"
                                   << "Alunos.DB: TableAlunos: Field 'FaixaAluno' not found";
    QTest::newRow("not a table file") << "foreign"
                                      << "not an SQLite table file";
}

void TestDbTool::checkTellsWhatStartWouldTripOver()
{
    QFETCH(QString, damage);
    QFETCH(QString, says);
    TestDatabase db(damage != u"folder");
    if (damage == u"file")
        QVERIFY(QFile::remove(db.filePath(QStringLiteral("Presenca.DB"))));
    else if (damage == u"index")
        db.exec(QStringLiteral("Alunos.DB"), QStringLiteral("DROP INDEX IndexCodigoAluno"));
    else if (damage == u"field")
        db.exec(QStringLiteral("Alunos.DB"), QStringLiteral("ALTER TABLE Alunos DROP COLUMN FaixaAluno"));
    else if (damage == u"foreign") {
        QFile file(db.filePath(QStringLiteral("Instrutores.DB")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a database at all");
    }
    const ToolOutcome outcome = runTool({QStringLiteral("check")});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(says), qPrintable(outcome.err));
    QCOMPARE(outcome.err.count(QStringLiteral("problem: ")), 1);
    QVERIFY(!outcome.bytes.contains("All table files open"));
}

void TestDbTool::checkReportsADamagedPage()
{
    TestDatabase db;
    db.exec(QStringLiteral("Alunos.DB"),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                           "INSERT INTO Alunos (CodigoAluno, NomeAluno, Complemento) "
                           "SELECT i, printf('Aluno %04d de nome comprido', i), printf('%060d', i) FROM n"));
    QVERIFY(runTool({QStringLiteral("check")}).code == 0);
    // Garbage over one page in the middle of the file, as a failing disk leaves it.
    QFile file(db.filePath(QStringLiteral("Alunos.DB")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    const qint64 pages = file.size() / pageSize;
    QVERIFY2(pages > 10, "the records do not fill enough pages");
    QVERIFY(file.seek(pages / 2 * pageSize));
    file.write(QByteArray(pageSize, '\xA5'));
    file.close();

    const ToolOutcome outcome = runTool({QStringLiteral("check")});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(
        outcome.err.contains(QStringLiteral("problem: Alunos.DB is damaged (SQLite's integrity check: ")),
        qPrintable(outcome.err));
    QVERIFY2(!outcome.bytes.contains("All table files open"), outcome.bytes.constData());
    QCOMPARE(outcome.err.count(QStringLiteral("problem: ")), 1);
}

void TestDbTool::checkListsValuesThatDoNotFitTheirField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("says");
    QTest::newRow("text in a number field")
        << "PesoAluno" << QVariant(QStringLiteral("pesado"))
        << "Alunos.DB, record 2, field PesoAluno: the number field holds 'pesado', which is no number";
    QTest::newRow("impossible date") << "DataInicioAluno" << QVariant(QStringLiteral("2025-02-31"))
                                     << "Alunos.DB, record 2, field DataInicioAluno: the date field holds "
                                        "'2025-02-31', which is no date";
    QTest::newRow("number in a date field")
        << "DataInicioAluno" << QVariant(20250305)
        << "Alunos.DB, record 2, field DataInicioAluno: the date field holds '20250305', "
           "which is no date";
    QTest::newRow("text longer than its field")
        << "SexoAluno" << QVariant(QStringLiteral("Masculino!!"))
        << "Alunos.DB, record 2, field SexoAluno: the text field of 10 characters holds 11: 'Masculino!!'";
    // Written by another tool: numbers no field shows.
    QTest::newRow("infinity in a number field") << "PesoAluno" << QVariant(qInf())
                                                << "Alunos.DB, record 2, field PesoAluno: the number field "
                                                   "holds Infinity, which is no number a field shows";
    QTest::newRow("minus infinity in a number field") << "AlturaAluno" << QVariant(-qInf())
                                                      << "Alunos.DB, record 2, field AlturaAluno: the number "
                                                         "field holds -Infinity, which is no number a field "
                                                         "shows";
    QTest::newRow("NaN written as text in a number field")
        << "PesoAluno" << QVariant(QStringLiteral("NaN"))
        << "Alunos.DB, record 2, field PesoAluno: the number field holds NaN, which is no number a field "
           "shows";
    QTest::newRow("binary data in a text field")
        << "NomeAluno" << QVariant(QByteArray("\x01\x02\x03", 3))
        << "Alunos.DB, record 2, field NomeAluno: the text field holds 3 bytes of binary data";
}

void TestDbTool::checkListsValuesThatDoNotFitTheirField()
{
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    QFETCH(QString, says);
    TestDatabase db;
    // Around the bad one, records whose values fit, at the edges of their kinds (50 characters
    // that take 100 UTF-16 units).
    const QVariantMap sound{{QStringLiteral("NomeAluno"), QStringLiteral("🥋").repeated(50)},
                            {QStringLiteral("SexoAluno"), QStringLiteral("Feminino")},
                            {QStringLiteral("PesoAluno"), 52},
                            {QStringLiteral("DataInicioAluno"), QStringLiteral("2024-02-29")}};
    db.addRow(QStringLiteral("Alunos.DB"), sound);
    db.addRow(QStringLiteral("Alunos.DB"), {{field, stored}});
    db.addRow(QStringLiteral("Alunos.DB"), sound);
    const ToolOutcome outcome = runTool({QStringLiteral("check")});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("problem: ") + says), qPrintable(outcome.err));
    QCOMPARE(outcome.err.count(QStringLiteral("problem: ")), 1);
    // The windows still open the file: it is no start problem.
    QVERIFY2(outcome.bytes.contains("All table files open as the program opens them."),
             outcome.bytes.constData());
}

void TestDbTool::checkListsTextThatIsNotUtf8()
{
    TestDatabase db;
    db.addRow(QStringLiteral("Alunos.DB"),
              {{QStringLiteral("NomeAluno"), QStringLiteral("José da Conceição")}});
    const qint64 bad = db.addRow(QStringLiteral("Alunos.DB"), {{QStringLiteral("CodigoAluno"), 2.0}});
    // Written by another tool: "Jo", a byte 0xff, "s", a Latin-1 "é".
    db.exec(QStringLiteral("Alunos.DB"),
            QStringLiteral("UPDATE Alunos SET NomeAluno = CAST(? AS TEXT) WHERE rowid = ?"),
            {QByteArray::fromHex("4a6fff73e9"), bad});
    const ToolOutcome outcome = runTool({QStringLiteral("check")});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("problem: Alunos.DB, record 2, field NomeAluno: the text "
                                                 "field holds bytes that are not UTF-8 text")),
             qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(QStringLiteral("(4a 6f ff 73 e9)")), qPrintable(outcome.err));
    QCOMPARE(outcome.err.count(QStringLiteral("problem: ")), 1); // the accented name is sound
}

void TestDbTool::checkLeavesAFileOfTheEarlierLayoutAsItIs()
{
    TestDatabase db;
    // The student file as the program made it before records had a key column of their own.
    const TableSpec *spec = tableschemas::find(QStringLiteral("Alunos.DB"));
    QStringList columns;
    for (const ColumnSpec &column : spec->columns)
        columns.append(quoteIdentifier(column.name) + u' ' +
                       filecolumns::declaredType(column.kind, column.size));
    QVERIFY(QFile::remove(db.filePath(QStringLiteral("Alunos.DB"))));
    db.createFile(QStringLiteral("Alunos.DB"),
                  {QStringLiteral("CREATE TABLE Alunos (%1)").arg(columns.join(QStringLiteral(", "))),
                   QStringLiteral("CREATE INDEX IndexCodigoAluno ON Alunos (CodigoAluno)"),
                   QStringLiteral("INSERT INTO Alunos (CodigoAluno, NomeAluno) VALUES (1, 'Ana')")});
    const auto contents = [&] {
        QFile file(db.filePath(QStringLiteral("Alunos.DB")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    const QStringList entriesBefore = QDir(db.folder()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(!before.isEmpty());

    const ToolOutcome outcome = runTool({QStringLiteral("check")});
    QCOMPARE(outcome.code, 0);
    QVERIFY2(
        outcome.bytes.contains("note: Alunos.DB is of an earlier layout (no record key column): it will be "
                               "brought up to date the first time a program writes to it."),
        outcome.bytes.constData());
    QVERIFY2(!outcome.bytes.contains("may only be read"), outcome.bytes.constData());
    QCOMPARE(contents(), before); // byte for byte
    QCOMPARE(QDir(db.folder()).entryList(QDir::Files | QDir::Hidden), entriesBefore);
    // A second check says the same: nothing was brought up to date meanwhile.
    QVERIFY(runTool({QStringLiteral("check")}).bytes.contains("is of an earlier layout"));
}

void TestDbTool::exportWritesCsvForBrazilianSpreadsheet()
{
    TestDatabase db;
    db.addRow(QStringLiteral("Alunos.DB"),
              {{QStringLiteral("CodigoAluno"), 7.0},
               {QStringLiteral("NomeAluno"), QStringLiteral("José; \"Zé\"")},
               {QStringLiteral("PesoAluno"), 72.5},
               {QStringLiteral("DataInicioAluno"), QStringLiteral("2025-03-05")},
               {QStringLiteral("Complemento"), QStringLiteral("linha 1\nlinha 2")},
               {QStringLiteral("CPF_Responsavel"), 1234567890.0}});
    db.addRow(QStringLiteral("Alunos.DB"), {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")}});
    const ToolOutcome outcome = runTool({QStringLiteral("export"), QStringLiteral("alunos")});
    QCOMPARE(outcome.code, 0);
    QVERIFY(outcome.bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(outcome.bytes.mid(3));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4); // header, two records, the empty rest after the last line end
    QVERIFY(lines.at(0).startsWith(QStringLiteral("CodigoAluno;NomeAluno;SexoAluno;PesoAluno;AlturaAluno;"
                                                  "DataInicioAluno;E-mailAluno;")));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("7;\"José; \"\"Zé\"\"\";;72,5;;05/03/2025;")),
             qPrintable(lines.at(1)));
    QVERIFY(lines.at(1).contains(QStringLiteral(";\"linha 1\nlinha 2\";")));
    QVERIFY(lines.at(1).contains(QStringLiteral(";01234567890;"))); // a CPF with its 11 digits
    QCOMPARE(lines.at(1).count(u';') - 1 /* the one inside the quoted name */, 31);
    QVERIFY(lines.at(2).startsWith(QStringLiteral(";Ana;")));
    QCOMPARE(lines.at(3), QString());
}

void TestDbTool::exportDefusesFormulasAndNul_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cell");
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                             << "\"'=HYPERLINK(\"\"http://x\"\")\"";
    QTest::newRow("plus") << "+55 11 99999-0000"
                          << "'+55 11 99999-0000";
    QTest::newRow("minus") << "-2+3"
                           << "'-2+3";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    QTest::newRow("tab") << "\t=1"
                         << "'\t=1";
    QTest::newRow("plain") << "Ana = Bia"
                           << "Ana = Bia";
    QTest::newRow("nul") << QStringLiteral("Ana") + QChar(u'\0') + QStringLiteral("Bia")
                         << QStringLiteral("Ana") + QChar::ReplacementCharacter + QStringLiteral("Bia");
}

void TestDbTool::exportDefusesFormulasAndNul()
{
    QFETCH(QString, name);
    QFETCH(QString, cell);
    TestDatabase db;
    db.addRow(QStringLiteral("Alunos.DB"),
              {{QStringLiteral("NomeAluno"), name}, {QStringLiteral("PesoAluno"), -3.5}});
    const ToolOutcome outcome = runTool({QStringLiteral("export"), QStringLiteral("Alunos")});
    QCOMPARE(outcome.code, 0);
    QVERIFY(!outcome.bytes.contains('\0'));
    const QString record = QString::fromUtf8(outcome.bytes.mid(3)).split(QStringLiteral("\r\n")).value(1);
    QVERIFY2(record.startsWith(u';' + cell + u';'), qPrintable(record));
    QVERIFY2(record.contains(QStringLiteral(";-3,5;")), qPrintable(record)); // numbers stay numbers
}

void TestDbTool::exportOfUnknownTableFails()
{
    TestDatabase db;
    const ToolOutcome outcome = runTool({QStringLiteral("export"), QStringLiteral("Modalidades")});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("Modalidades")), qPrintable(outcome.err));
    QVERIFY(outcome.bytes.isEmpty());
}

namespace {

// A student whose codes begin with zeros and whose name reads like a formula.
void addStudentWithCodes(TestDatabase &db)
{
    db.addRow(QStringLiteral("Alunos.DB"),
              {{QStringLiteral("CodigoAluno"), 7},
               {QStringLiteral("NomeAluno"), QStringLiteral("=HYPERLINK(\"http://x\";\"Ana\")")},
               {QStringLiteral("PesoAluno"), 72.5},
               {QStringLiteral("DataInicioAluno"), QStringLiteral("2026-03-15")},
               {QStringLiteral("Fone1Aluno"), 11999990000.0},
               {QStringLiteral("Cep"), 1310100},
               {QStringLiteral("CPF_Responsavel"), 1234567890.0},
               {QStringLiteral("Rg_Responsavel"), 123456789},
               {QStringLiteral("CidadeAluno"), QStringLiteral("São Paulo")}});
}

} // namespace

void TestDbTool::exportWritesAWorkbookTypedPerField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    const QString number;
    const QString text = QStringLiteral("inlineStr");
    QTest::newRow("CEP keeps its zero") << "Cep" << text << "01310100"
                                        << "@";
    QTest::newRow("CPF keeps its zero") << "CPF_Responsavel" << text << "01234567890"
                                        << "@";
    QTest::newRow("a phone is its digits") << "Fone1Aluno" << text << "11999990000"
                                           << "@";
    QTest::newRow("an RG is its digits") << "Rg_Responsavel" << text << "123456789"
                                         << "@";
    QTest::newRow("a formula-like name stays text")
        << "NomeAluno" << text << "=HYPERLINK(\"http://x\";\"Ana\")"
        << "@";
    QTest::newRow("a weight is a number") << "PesoAluno" << number << "72.5" << QString();
    QTest::newRow("a code is a number") << "CodigoAluno" << number << "7" << QString();
    // Days since 1899-12-30, as every spreadsheet counts them.
    QTest::newRow("a date is a date")
        << "DataInicioAluno" << number << QString::number(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 15)))
        << "dd/mm/yyyy";
    QTest::newRow("accents stay") << "CidadeAluno" << text << "São Paulo"
                                  << "@";
}

void TestDbTool::exportWritesAWorkbookTypedPerField()
{
    QFETCH(QString, field);
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QString, format);
    TestDatabase db;
    addStudentWithCodes(db);
    const QString path = db.root() + QStringLiteral("/alunos.xlsx");
    const ToolOutcome outcome =
        runTool({QStringLiteral("export"), QStringLiteral("Alunos"), QStringLiteral("--format"),
                 QStringLiteral("xlsx"), QStringLiteral("--output"), path});
    QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
    const test::WorkbookReader book(path);
    QVERIFY(book.isValid());
    const test::WorkbookCell cell = book.cell(field, 2);
    QCOMPARE(cell.type, type);
    QCOMPARE(cell.text, text);
    QCOMPARE(cell.format, format);
    QVERIFY(!cell.formula);
}

void TestDbTool::exportWorkbookHasABoldFrozenHeaderAndSizedColumns()
{
    TestDatabase db;
    addStudentWithCodes(db);
    const QString path = db.root() + QStringLiteral("/alunos.xlsx");
    QCOMPARE(runTool({QStringLiteral("export"), QStringLiteral("alunos"), QStringLiteral("--output"), path,
                      QStringLiteral("--format"), QStringLiteral("xlsx")})
                 .code,
             0);
    const test::WorkbookReader book(path);
    QCOMPARE(book.headers().size(), tableschemas::find(QStringLiteral("Alunos.DB"))->columns.size());
    QCOMPARE(book.headers().first(), QStringLiteral("CodigoAluno"));
    for (const QString &header : book.headers())
        QVERIFY2(book.cell(header, 1).bold, qPrintable(header));
    QVERIFY(!book.cell(QStringLiteral("NomeAluno"), 2).bold);
    QCOMPARE(book.frozenRows(), 1);
    const QList<double> widths = book.widths();
    QCOMPARE(widths.size(), book.headers().size());
    // Each column shows its header and its widest cell.
    const QStringList headers = book.headers();
    for (qsizetype i = 0; i < headers.size(); ++i)
        QVERIFY2(widths.at(i) >= headers.at(i).size(), qPrintable(headers.at(i)));
    QVERIFY(widths.at(headers.indexOf(QStringLiteral("NomeAluno"))) >= 26);
}

void TestDbTool::exportOutputFileIsTheOwnersAlone_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("replacing");
    QTest::newRow("csv, new file") << "csv" << false;
    QTest::newRow("csv over a readable file") << "csv" << true;
    QTest::newRow("xlsx, new file") << "xlsx" << false;
    QTest::newRow("xlsx over a readable file") << "xlsx" << true;
}

void TestDbTool::exportOutputFileIsTheOwnersAlone()
{
    QFETCH(QString, format);
    QFETCH(bool, replacing);
    TestDatabase db;
    addStudentWithCodes(db);
    const QString path = db.root() + QStringLiteral("/saida.") + format;
    if (replacing) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("antigo");
        old.close();
        QVERIFY(
            old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    const mode_t wasMask = ::umask(022);
    const ToolOutcome outcome =
        runTool({QStringLiteral("export"), QStringLiteral("Alunos"), QStringLiteral("--format"), format,
                 QStringLiteral("--output"), path});
    ::umask(wasMask);
    QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
    QCOMPARE(outcome.bytes, QByteArray("wrote " + path.toUtf8() + "\n"));
    QCOMPARE(QFileInfo(path).permissions(),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QDir(db.root()).entryList({QStringLiteral("saida.*")}, QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path).fileName()}); // no temporary file left
    if (format == u"csv") {
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), runTool({QStringLiteral("export"), QStringLiteral("Alunos")}).bytes);
    } else {
        QCOMPARE(test::WorkbookReader(path).cell(QStringLiteral("Cep"), 2).text, QStringLiteral("01310100"));
    }
}

void TestDbTool::exportOptionsAreCheckedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("a workbook on standard output") << QStringList{"--format", "xlsx"};
    QTest::newRow("an unknown format") << QStringList{"--format", "ods", "--output", "x.ods"};
    QTest::newRow("an option without its value") << QStringList{"--output"};
    QTest::newRow("an unknown option") << QStringList{"--sheet", "Alunos"};
}

void TestDbTool::exportOptionsAreCheckedBeforeAnythingIsWritten()
{
    QFETCH(QStringList, options);
    TestDatabase db;
    const ToolOutcome outcome =
        runTool(QStringList{QStringLiteral("export"), QStringLiteral("Alunos")} + options);
    QCOMPARE(outcome.code, 2);
    QVERIFY(outcome.bytes.isEmpty());
    QVERIFY2(outcome.err.contains(QStringLiteral("--format csv|xlsx")), qPrintable(outcome.err));
}

namespace {

// The cell of one field in one exported line (the fields around it hold no ";").
QString exportedCell(const ToolOutcome &outcome, int line, const QString &field)
{
    const QStringList lines = QString::fromUtf8(outcome.bytes.mid(3)).split(QStringLiteral("\r\n"));
    const qsizetype column = lines.value(0).split(u';').indexOf(field);
    return column < 0 ? QStringLiteral("<no field %1>").arg(field)
                      : lines.value(line).split(u';').value(column);
}

QStringList linesStartingWith(const QString &text, const QString &start)
{
    QStringList found;
    for (const QString &line : text.split(u'\n'))
        if (line.startsWith(start))
            found.append(line);
    return found;
}

} // namespace

void TestDbTool::exportWritesMisfitsAsStoredAndListsThem_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("says");
    QTest::newRow("phone written as text")
        << "Fone1Aluno" << QVariant(QStringLiteral("(11) 9999-0000")) << "(11) 9999-0000"
        << "Alunos.DB, record 2, field Fone1Aluno: the number field holds '(11) 9999-0000', which is no "
           "number";
    QTest::newRow("date in the desk's own form")
        << "DataInicioAluno" << QVariant(QStringLiteral("15/03/2024")) << "15/03/2024"
        << "Alunos.DB, record 2, field DataInicioAluno: the date field holds '15/03/2024', which is no date";
    QTest::newRow("code of letters")
        << "CodigoAluno" << QVariant(QStringLiteral("abc")) << "abc"
        << "Alunos.DB, record 2, field CodigoAluno: the number field holds 'abc', which is no number";
    QTest::newRow("number in a date field")
        << "DataInicioAluno" << QVariant(20250305) << "20250305"
        << "Alunos.DB, record 2, field DataInicioAluno: the date field holds '20250305', which is no date";
    QTest::newRow("text longer than its field, written whole")
        << "SexoAluno" << QVariant(QStringLiteral("Masculino!!")) << "Masculino!!"
        << "Alunos.DB, record 2, field SexoAluno: the text field of 10 characters holds 11: 'Masculino!!'";
    QTest::newRow("infinity, written as stored") << "PesoAluno" << QVariant(qInf()) << "Infinity"
                                                 << "Alunos.DB, record 2, field PesoAluno: the number field "
                                                    "holds Infinity, which is no number a field shows";
    QTest::newRow("bytes that are not UTF-8")
        << "NomeAluno" << QVariant(QByteArray("Jo\xffs\xe9")) << QStringLiteral("Jo\uFFFDs\uFFFD")
        << "Alunos.DB, record 2, field NomeAluno: the text field holds bytes that are not UTF-8 text: "
           "'Jo\uFFFDs\uFFFD' (4a 6f ff 73 e9)";
}

void TestDbTool::exportWritesMisfitsAsStoredAndListsThem()
{
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    QFETCH(QString, cell);
    QFETCH(QString, says);
    TestDatabase db;
    const QVariantMap sound{{QStringLiteral("CodigoAluno"), 12},
                            {QStringLiteral("NomeAluno"), QStringLiteral("🥋").repeated(50)},
                            {QStringLiteral("SexoAluno"), QStringLiteral("Feminino")},
                            {QStringLiteral("Fone1Aluno"), 1199990000.0},
                            {QStringLiteral("DataInicioAluno"), QStringLiteral("2024-02-29")}};
    db.addRow(QStringLiteral("Alunos.DB"), sound);
    QVariantMap odd = sound;
    odd.insert(field, stored);
    if (stored.typeId() == QMetaType::QByteArray) // another tool's bytes, written as text
        db.exec(QStringLiteral("Alunos.DB"),
                QStringLiteral("INSERT INTO Alunos (NomeAluno) VALUES (CAST(X'%1' AS TEXT))")
                    .arg(QString::fromLatin1(stored.toByteArray().toHex())));
    else
        db.addRow(QStringLiteral("Alunos.DB"), odd);
    db.addRow(QStringLiteral("Alunos.DB"), sound);

    const ToolOutcome outcome = runTool({QStringLiteral("export"), QStringLiteral("Alunos")});
    QCOMPARE(outcome.code, 1);
    QCOMPARE(exportedCell(outcome, 2, field), cell);
    for (const int line : {1, 3}) {
        QCOMPARE(exportedCell(outcome, line, QStringLiteral("Fone1Aluno")), QStringLiteral("1199990000"));
        QCOMPARE(exportedCell(outcome, line, QStringLiteral("DataInicioAluno")),
                 QStringLiteral("29/02/2024"));
        QCOMPARE(exportedCell(outcome, line, QStringLiteral("SexoAluno")), QStringLiteral("Feminino"));
    }
    const QStringList problems = linesStartingWith(outcome.err, QStringLiteral("problem: "));
    QCOMPARE(problems, QStringList{QStringLiteral("problem: ") + says});
    // Listed as check lists it.
    QCOMPARE(linesStartingWith(runTool({QStringLiteral("check")}).err, QStringLiteral("problem: ")),
             problems);
}

void TestDbTool::exportWritesNumbersInFixedNotation_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("cell");
    QTest::newRow("2^53") << 9007199254740992.0 << "9007199254740992";
    QTest::newRow("sixteen digits") << 1234567890123456.0 << "1234567890123456";
    QTest::newRow("past 2^53") << 1e20 << "100000000000000000000";
    QTest::newRow("small") << 0.00001 << "0,00001";
    QTest::newRow("fraction") << -72.25 << "-72,25";
}

void TestDbTool::exportWritesNumbersInFixedNotation()
{
    QFETCH(double, stored);
    QFETCH(QString, cell);
    TestDatabase db;
    db.addRow(QStringLiteral("Alunos.DB"),
              {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")}, {QStringLiteral("PesoAluno"), stored}});
    const ToolOutcome outcome = runTool({QStringLiteral("export"), QStringLiteral("Alunos")});
    QCOMPARE(outcome.code, 0);
    QCOMPARE(exportedCell(outcome, 1, QStringLiteral("PesoAluno")), cell);
    QVERIFY(linesStartingWith(outcome.err, QStringLiteral("note: ")).isEmpty());
}

void TestDbTool::wrongUsageExitsWithTwo()
{
    TestDatabase db;
    QCOMPARE(runTool({}).code, 2);
    QCOMPARE(runTool({QStringLiteral("export")}).code, 2);
    QCOMPARE(runTool({QStringLiteral("drop")}).code, 2);
}

void TestDbTool::toolRunsAsProgram()
{
    TestDatabase db(false);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TIVELMAR_ROOT"), db.root());
    const auto tool = [&](const QStringList &arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TIVELMAR_DB_TOOL), arguments);
        process.waitForFinished(60000);
        return std::make_pair(process.exitCode(), process.readAllStandardOutput());
    };
    QCOMPARE(tool({QStringLiteral("check")}).first, 1);
    QCOMPARE(tool({QStringLiteral("init")}).first, 0);
    QCOMPARE(tool({QStringLiteral("check")}).first, 0);
    const auto exported = tool({QStringLiteral("export"), QStringLiteral("Presenca.DB")});
    QCOMPARE(exported.first, 0);
    QCOMPARE(
        exported.second,
        QByteArray(
            "\xEF\xBB\xBFNomeAluno;NomeInstrutor;DiaSemana;Modalidade;Mes;Complemento;DataRegistro\r\n"));
}

namespace {

// Every command and option of the tool, as its usage text names them.
QStringList usageLines()
{
    return {QStringLiteral("usage: tivelmar-db COMMAND"),
            QStringLiteral("  init "),
            QStringLiteral("  check "),
            QStringLiteral("  export TABLE "),
            QStringLiteral("  report NAME FILE.pdf "),
            QStringLiteral("  backup [FOLDER] "),
            QStringLiteral("  backups [FOLDER] "),
            QStringLiteral("  restore NAME "),
            QStringLiteral("  use CONNECTION "),
            QStringLiteral("  use folder "),
            QStringLiteral("  copy --to CONNECTION [--replace] "),
            QStringLiteral("  copy --from CONNECTION [--replace] "),
            QStringLiteral("  --help "),
            QStringLiteral("  --version "),
            QStringLiteral("$TIVELMAR_ROOT")};
}

} // namespace

void TestDbTool::helpAndVersionAnswerOnStandardOutput_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("help") << QStringLiteral("--help") << usageLines();
    QTest::newRow("version") << QStringLiteral("--version")
                             << QStringList{QStringLiteral("tivelmar-db " TIVELMAR_PROJECT_VERSION "\n")};
}

void TestDbTool::helpAndVersionAnswerOnStandardOutput()
{
    QFETCH(QString, option);
    QFETCH(QStringList, lines);
    TestDatabase db(false);
    test::verifyAnswer(test::runToEnd(QStringLiteral(TIVELMAR_DB_TOOL), {option}), 0, test::Stream::Out,
                       lines);
}

void TestDbTool::wrongUsageListsTheCommandsOnStandardError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{QStringLiteral("drop")};
    QTest::newRow("help after a command") << QStringList{QStringLiteral("init"), QStringLiteral("--help")};
    QTest::newRow("version with more") << QStringList{QStringLiteral("--version"), QStringLiteral("x")};
}

void TestDbTool::wrongUsageListsTheCommandsOnStandardError()
{
    QFETCH(QStringList, arguments);
    TestDatabase db(false);
    test::verifyAnswer(test::runToEnd(QStringLiteral(TIVELMAR_DB_TOOL), arguments), 2, test::Stream::Err,
                       usageLines());
}

QTEST_GUILESS_MAIN(TestDbTool)
#include "tst_dbtool.moc"
