// The database tool with a server: which database is in use, init and check on the server, copies
// between the folder and the server, export from the server, the connection kept in the settings.

#include "data/enginesession.h"
#include "data/ttable.h"
#include "pgtestserver.h"
#include "storage/tableschemas.h"
#include "testdatabase.h"
#include "toolrun.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/private/qzipreader_p.h>

using namespace tivelmar;
using tivelmar::test::DatabaseInUse;
using tivelmar::test::PgTestServer;
using tivelmar::test::runToolAsProgram;
using tivelmar::test::TestDatabase;
using tivelmar::test::ToolOutcome;

namespace {

// The file name, as TestDatabase and TTable take it. SQL and the tool's export argument use Alunos
// without the suffix.
const QString students = QStringLiteral("Alunos.DB");

// Leaves two students under keys 1 and 2 and one record of Presenca. Key 3 was given out and its
// record deleted, a gap that the copy test relies on. Changing the number of records here breaks
// the counts that the copy tests expect.
void addStudents(TestDatabase &db)
{
    // The name holds a semicolon and quotes and the last field a line break, all of which have a
    // meaning in CSV too. The date is ISO text in the folder; the copy test expects it on the
    // server as a real date.
    db.addRow(students, {{QStringLiteral("CodigoAluno"), 7.0},
                         {QStringLiteral("NomeAluno"), QStringLiteral("José; \"Zé\"")},
                         {QStringLiteral("PesoAluno"), 72.5},
                         {QStringLiteral("DataInicioAluno"), QStringLiteral("2025-03-05")},
                         {QStringLiteral("Complemento"), QStringLiteral("linha 1\nlinha 2")}});
    db.addRow(students, {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")}});
    db.addRow(students, {{QStringLiteral("NomeAluno"), QStringLiteral("Gone")}});
    // Deleting by SQL after the insert leaves key 3 used up: the next record anywhere must get 4.
    db.exec(students, QStringLiteral("DELETE FROM \"Alunos\" WHERE \"NomeAluno\" = 'Gone'"));
    db.addRow(QStringLiteral("Presenca.DB"), {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")},
                                              {QStringLiteral("Mes"), QStringLiteral("Março")}});
}

} // namespace

// The tests choose their database with local objects, but they share one settings folder. What the
// tool's use command writes there would still be there for a later test, so the test that calls it
// goes back to the folder at its end.
class TestPgDbTool : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test. The environment set here holds for this process and for
    // the programs it starts afterwards.
    void initTestCase()
    {
        // A value left over from the shell would choose the database for tests that expect the
        // folder, such as the first check.
        qunsetenv("TIVELMAR_DATABASE");
        // The user's settings of this test run, never those of whoever runs it.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }
    // Runs before each test and each data row, so none of them inherits a default locale from the
    // machine or from an earlier test. Exported dates are expected as 31/12/9999, which is not the
    // order this locale would give.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void checkSaysWhichDatabaseIsInUse();
    void initAndCheckOnTheServer();
    void initDescribesEveryTableAndFieldOnTheServer_data();
    void initDescribesEveryTableAndFieldOnTheServer();
    void aDatabaseSetUpOnAServerAlonePrintsBothReports();
    void copyToTheServerAndBackKeepsEveryRecordAndKey();
    void copyOfMoreThanOneBatchComesBackTheSame();
    void copyRefusesATargetThatHoldsRecords();
    void copyRefusesAValueThatDoesNotFitItsField();
    void copyWaitsForNoDeskToHaveARecordInEdit();
    void exportFromTheServerWritesWhatTheFolderWould();
    void exportOfAWorkbookFromTheServerWritesWhatTheFolderWould();
    void exportOfManyEdgeValuesFromTheServerWritesWhatTheFolderWould();
    void exportFromTheServerListsATextLongerThanItsField();
    void useKeepsTheConnectionWithoutPassword();

private:
    // A member, so that the folder outlives all tests; it is deleted together with the test
    // object.
    QTemporaryDir m_config;
};

// Needs no server: the second half names a socket folder that does not exist, and the failure to
// connect is the expected result.
void TestPgDbTool::checkSaysWhichDatabaseIsInUse()
{
    TestDatabase db;
    ToolOutcome outcome = runToolAsProgram({QStringLiteral("check")});
    QCOMPARE(outcome.code, 0);
    QVERIFY2(outcome.out.startsWith(
                 QStringLiteral("Database in use: the SQLite table files of the database folder")),
             qPrintable(outcome.out));
    // A host that starts with a slash is a folder of Unix sockets to the PostgreSQL client
    // library, so this fails without any name lookup. The object stays in force until the end of
    // the test.
    DatabaseInUse inUse(QStringLiteral("host=/nonexistent dbname=academia"));
    outcome = runToolAsProgram({QStringLiteral("check")});
    QCOMPARE(outcome.code, 1);
    // The database in use is printed to standard output although the connection fails; the reason
    // for the failure goes to standard error.
    QVERIFY2(
        outcome.out.contains(QStringLiteral("Database in use: PostgreSQL database academia on /nonexistent")),
        qPrintable(outcome.out));
    // The output also tells where the choice came from. The last test expects the user's settings
    // to be named in the same way.
    QVERIFY2(outcome.out.contains(QStringLiteral("TIVELMAR_DATABASE")), qPrintable(outcome.out));
    QVERIFY2(outcome.err.contains(QStringLiteral("Cannot reach the database server")),
             qPrintable(outcome.err));
}

// Walks a server through its states in order: empty, set up, set up a second time, then damaged by
// hand. Each step builds on the one before it.
void TestPgDbTool::initAndCheckOnTheServer()
{
    // With false, neither the database folder nor the server's tables exist at the start. The
    // first check and the test for the folder further down depend on that.
    TestDatabase db(false);
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    DatabaseInUse inUse(server.connectionString());
    ToolOutcome outcome = runToolAsProgram({QStringLiteral("check")});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("The table Alunos does not exist")),
             qPrintable(outcome.err));
    outcome = runToolAsProgram({QStringLiteral("init")});
    QCOMPARE(outcome.code, 0);
    // Counts one line for each table of the layout, so the test needs no change when a table is
    // added to tableschemas.
    QCOMPARE(outcome.out.count(QStringLiteral("made the table")), tableschemas::all().size());
    QVERIFY(!QFile::exists(db.folder())); // the server is in use, not the folder
    // A second init must leave the tables alone and say so for each of them, so that it can be run
    // on a database already in use.
    outcome = runToolAsProgram({QStringLiteral("init")});
    QCOMPARE(outcome.out.count(QStringLiteral("kept the table")), tableschemas::all().size());
    outcome = runToolAsProgram({QStringLiteral("check")});
    QCOMPARE(outcome.code, 0);
    QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
    // Three different kinds of damage are done before one check: a missing field, a wrong type and
    // a missing index. The check must report all three rather than stop at the first.
    QVERIFY(server.exec(QStringLiteral("ALTER TABLE \"Alunos\" DROP COLUMN \"UF\"")));
    // The layout holds Cep as Float, so an integer column counts as a mismatch even though both
    // can hold whole numbers.
    QVERIFY(server.exec(QStringLiteral("ALTER TABLE \"Instrutores\" ALTER COLUMN \"Cep\" TYPE integer")));
    QVERIFY(server.exec(QStringLiteral("DROP INDEX \"IndexCodigoAluno\"")));
    outcome = runToolAsProgram({QStringLiteral("check")});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("Alunos: Field 'UF' not found")), qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(
                 QStringLiteral("Type mismatch for field 'Cep', expecting: Float actual: Integer")),
             qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(QStringLiteral("IndexCodigoAluno")), qPrintable(outcome.err));
    // A server's tables are named as such, never as files.
    QVERIFY2(!outcome.err.contains(QStringLiteral("table file")), qPrintable(outcome.err));
}

void TestPgDbTool::initDescribesEveryTableAndFieldOnTheServer_data()
{
    // Tells the test what the server holds before the init that is examined.
    QTest::addColumn<QString>("before");
    // The test compares the value with "bare tables" alone; anything else means that the init
    // starts on an empty server.
    QTest::newRow("a new server") << "nothing";
    QTest::newRow("tables made without descriptions") << "bare tables";
}

// Init must write the descriptions both when it makes the tables and when it finds them without
// any. The catalogue is asked directly, so a column added later without a description fails here
// by name.
void TestPgDbTool::initDescribesEveryTableAndFieldOnTheServer()
{
    QFETCH(QString, before);
    TestDatabase db(false);
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    DatabaseInUse inUse(server.connectionString());
    // The tables are made by the tool itself and then stripped of their descriptions, so that they
    // differ from a finished set-up in nothing else.
    if (before == u"bare tables") {
        QCOMPARE(runToolAsProgram({QStringLiteral("init")}).code, 0);
        // The loop has one turn for each column, so a table's own comment is cleared several
        // times, which does no harm. The table name comes from regclass and is quoted already,
        // hence %s; the column name is not, hence %I. Setting a comment to NULL removes its row
        // from pg_description.
        QVERIFY(server.exec(QStringLiteral(
            "DO $$ DECLARE t record; BEGIN FOR t IN SELECT c.oid::regclass AS name, a.attname FROM pg_class "
            "c "
            "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r' LOOP "
            "EXECUTE format('COMMENT ON TABLE %s IS NULL', t.name); "
            "EXECUTE format('COMMENT ON COLUMN %s.%I IS NULL', t.name, t.attname); END LOOP; END $$")));
        // Proves the preparation: if descriptions were left over, the checks below would pass
        // without the second init having done anything.
        QCOMPARE(server
                     .scalar(QStringLiteral("SELECT count(*) FROM pg_description d JOIN pg_class c ON "
                                            "c.oid = d.objoid WHERE c.relnamespace = 'public'::regnamespace"))
                     .toInt(),
                 0);
    }
    const ToolOutcome outcome = runToolAsProgram({QStringLiteral("init")});
    QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
    // Every table and every column, the record key among them, tells what it holds.
    const QList<QVariantMap> undescribed = server.rows(QStringLiteral(
        "SELECT c.relname, a.attname FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
        "WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r' AND a.attnum > 0 "
        "AND NOT a.attisdropped AND coalesce(col_description(c.oid, a.attnum), '') = ''"));
    // value(0) gives an empty map when the list is empty, where at(0) would be out of range. On
    // failure the message names the first column without a description.
    QVERIFY2(undescribed.isEmpty(),
             qPrintable(undescribed.value(0).value(QStringLiteral("attname")).toString()));
    // The same question for the tables themselves; their descriptions are stored apart from those
    // of the columns.
    QCOMPARE(server
                 .scalar(QStringLiteral("SELECT count(*) FROM pg_class c WHERE c.relnamespace = "
                                        "'public'::regnamespace AND c.relkind = 'r' AND "
                                        "coalesce(obj_description(c.oid, 'pg_class'), '') = ''"))
                 .toInt(),
             0);
    // The table name gets double quotes because regclass folds an unquoted name to lower case, and
    // Alunos would be looked up as alunos. The column is compared as plain text with attname and
    // must therefore go without quotes.
    const auto columnNote = [&](const char *table, const char *column) {
        return server
            .scalar(QStringLiteral("SELECT col_description(?::regclass, (SELECT attnum FROM pg_attribute "
                                   "WHERE attrelid = ?::regclass AND attname = ?))"),
                    {QString(u'"' + QLatin1StringView(table) + u'"'),
                     QString(u'"' + QLatin1StringView(table) + u'"'), QLatin1StringView(column)})
            .toString();
    };
    // A note consists of what the field means, a colon and how the value is kept. Here the last
    // part matters to a reader: 01310100 is kept as 1310100.
    QCOMPARE(columnNote("Alunos", "Cep"),
             QStringLiteral("CEP do endereço do aluno: 8 algarismos guardados como número (os zeros à "
                            "esquerda não são guardados)"));
    QCOMPARE(columnNote("Alunos", "Fone1Responsavel"),
             QStringLiteral("Primeiro telefone do responsável, com DDD: algarismos guardados como número"));
    // For a text field the note ends with the size taken from the layout.
    QCOMPARE(columnNote("Presenca", "Mes"), QStringLiteral("Mês do treino: texto de até 50 caracteres"));
    QCOMPARE(columnNote("Alunos", "DataInicioAluno"),
             QStringLiteral("Dia em que o aluno começou na academia: data (dia, sem hora)"));
    // Only the start is compared, so the rest of the table's description may change freely.
    QVERIFY(server.scalar(QStringLiteral("SELECT obj_description('\"Alunos\"'::regclass, 'pg_class')"))
                .toString()
                .startsWith(QStringLiteral("Alunos da academia")));
    // A desk that may only read keeps its init: tables of another owner are left as they are.
    const ServerConnection reader =
        server.addRole(QStringLiteral("leitora"), QStringLiteral("segredo"), false);
    // Takes over from the first inUse, which is still alive. Locals are destroyed in reverse
    // order, so this one goes first.
    DatabaseInUse asReader(reader.connectionString());
    const ToolOutcome readerInit = runToolAsProgram({QStringLiteral("init")});
    QVERIFY2(readerInit.code == 0, qPrintable(readerInit.err));
}

// Covers a desk whose data is on the server alone: init has to make the report project although
// there is no table folder, and both reports have to print from the server's records.
void TestPgDbTool::aDatabaseSetUpOnAServerAlonePrintsBothReports()
{
    TestDatabase db(false); // a desk that never had table files
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    DatabaseInUse inUse(server.connectionString());
    const ToolOutcome outcome = runToolAsProgram({QStringLiteral("init")});
    QCOMPARE(outcome.code, 0);
    // The project lies under the root of the test database, in a folder tree that mirrors the
    // drive D, and not in the folder of the table files.
    const QString project = db.root() + QStringLiteral("/D/Dirizazuvize/Fontes/RelatorioAlunos.rav");
    QVERIFY2(outcome.out.contains(QStringLiteral("made %1").arg(project)), qPrintable(outcome.out));
    QVERIFY(QFile::exists(project));
    // Making the report project must not bring the table folder into being as a side effect.
    QVERIFY(!QFile::exists(db.folder()));
    // The same name goes into both tables, so one search text serves for both reports.
    QVERIFY(server.exec(QStringLiteral(
        "INSERT INTO \"Alunos\" (\"CodigoAluno\", \"NomeAluno\") VALUES (1, 'Ana Servidor')")));
    QVERIFY(server.exec(QStringLiteral(
        "INSERT INTO \"Presenca\" (\"NomeAluno\", \"Mes\") VALUES ('Ana Servidor', 'Março')")));

    // Both reports, as the program's entries name them, by the tool as a program of its own.
    const QTemporaryDir out;
    for (const QString &report : {QStringLiteral("reportalunos"), QStringLiteral("reportPresenca")}) {
        const QString pdf = out.filePath(report + QStringLiteral(".pdf"));
        QProcess tool;
        // The tool starts as a separate process and inherits this one's environment, with the
        // settings folder chosen in initTestCase.
        tool.start(QStringLiteral(TIVELMAR_DB_TOOL), {QStringLiteral("report"), report, pdf});
        // Also returns false if the program could not be started at all, so a wrong path fails
        // here and not at the exit code.
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QProcess text;
        // The dash makes pdftotext write to standard output. The program has to be on the PATH;
        // otherwise the wait below fails.
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        QVERIFY2(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Ana Servidor")),
                 qPrintable(report));
    }
}

// The keys must survive the trip, not just the values. The folder has given out 1 to 3 with 3
// deleted, so the server must continue at 4, and the copy back must keep 4 instead of closing the
// gap.
void TestPgDbTool::copyToTheServerAndBackKeepsEveryRecordAndKey()
{
    TestDatabase db;
    addStudents(db);
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    // Taken before the copy; the rows include tivelmar_key, so the comparison at the end covers
    // the keys as well.
    const QList<QVariantMap> before = db.rows(students);
    ToolOutcome outcome =
        runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString()});
    QCOMPARE(outcome.code, 0);
    // Two, not three: the deleted student is not counted and not copied.
    QVERIFY2(outcome.out.contains(QStringLiteral("Alunos: 2 records in the folder, 2 on the server")),
             qPrintable(outcome.out));
    QVERIFY2(outcome.out.contains(QStringLiteral("Presenca: 1 records in the folder, 1 on the server")),
             qPrintable(outcome.out));
    QCOMPARE(
        server
            .scalar(QStringLiteral(
                "SELECT string_agg(tivelmar_key::text || ':' || \"NomeAluno\", ',' ORDER BY tivelmar_key) "
                "FROM \"Alunos\""))
            .toString(),
        QStringLiteral("1:José; \"Zé\",2:Ana"));
    // The folder holds the date as text; reading it as a date here shows that it was converted on
    // the way.
    QCOMPARE(
        server.scalar(QStringLiteral("SELECT \"DataInicioAluno\" FROM \"Alunos\" WHERE tivelmar_key = 1"))
            .toDate(),
        QDate(2025, 3, 5));
    // A record added on the server gets a key above every key the folder ever gave (3 was deleted there).
    QCOMPARE(server
                 .scalar(QStringLiteral(
                     "INSERT INTO \"Alunos\" (\"NomeAluno\") VALUES ('Nova') RETURNING tivelmar_key"))
                 .toLongLong(),
             4);

    // And back into an empty folder: the same records under the same keys.
    TestDatabase other;
    // The TestDatabase made last is the folder that the tool writes to, so the records land in the
    // new one and not in db.
    outcome = runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--from"), server.connectionString()});
    QCOMPARE(outcome.code, 0);
    QVERIFY2(outcome.out.contains(QStringLiteral("Alunos: 3 records on the server, 3 in the folder")),
             qPrintable(outcome.out));
    const QList<QVariantMap> back = other.rows(students);
    QCOMPARE(back.size(), 3);
    // The first two rows must match the originals in every field. The third was added on the
    // server and has no counterpart in the folder.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(back.at(i), before.at(i));
    QCOMPARE(back.at(2).value(QStringLiteral("tivelmar_key")).toLongLong(), 4);
}

// Row 1 shows the pattern: code 1.5, a name with a tab, a backslash and a line break, weight
// 1e308, date 2020-01-02 and the text \N in Complemento. Row 2 has an empty text there and row 3 a
// NULL. The copy must keep these three apart, although \N is also the mark for NULL in
// PostgreSQL's copy text.
void TestPgDbTool::copyOfMoreThanOneBatchComesBackTheSame()
{
    TestDatabase db;
    // Rows that go over in several batches, with the marks of the copy's text stream in them.
    db.exec(students,
            QStringLiteral(
                "INSERT INTO \"Alunos\" (\"CodigoAluno\", \"NomeAluno\", \"PesoAluno\", \"DataInicioAluno\", "
                "\"Complemento\") WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                "12001) "
                "SELECT i * 1.5, 'Aluno ' || i || char(9) || '\\' || char(10) || 'N', "
                "CASE WHEN i % 7 = 0 THEN NULL ELSE 1e308 / i END, date('2020-01-01', '+' || (i % 1000) || ' "
                "days'), "
                "CASE WHEN i % 3 = 0 THEN NULL WHEN i % 3 = 1 THEN '\\N' ELSE '' END FROM n"));
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    const QList<QVariantMap> before = db.rows(students);
    // Makes sure that the generator ran to its end; fewer rows might fit into a single batch.
    QCOMPARE(before.size(), 12001);
    ToolOutcome outcome =
        runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString()});
    QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
    QVERIFY2(outcome.out.contains(QStringLiteral("Alunos: 12001 records in the folder, 12001 on the server")),
             qPrintable(outcome.out));
    TestDatabase other;
    outcome = runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--from"), server.connectionString()});
    QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
    // Compares all fields of all rows, keys included, in the order in which rows() returns them.
    QCOMPARE(other.rows(students), before);
}

// The record in the way is in Presenca while Alunos is empty on the server. The refusal must come
// before any table is written, or the students would already be there.
void TestPgDbTool::copyRefusesATargetThatHoldsRecords()
{
    TestDatabase db;
    addStudents(db);
    // Without an argument the server starts with its tables made, which the insert below needs.
    PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    QVERIFY(server.exec(QStringLiteral("INSERT INTO \"Presenca\" (\"Mes\") VALUES ('Abril')")));
    ToolOutcome outcome =
        runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString()});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral(
                 "The table Presenca on the server holds 1 records already; nothing was copied")),
             qPrintable(outcome.err));
    QCOMPARE(server.scalar(QStringLiteral("SELECT count(*) FROM \"Alunos\"")).toInt(), 0); // nothing at all
    // With --replace the target's records go first: Abril is gone afterwards and Março alone is
    // left, so the two sets are not merged.
    outcome = runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString(),
                                QStringLiteral("--replace")});
    QCOMPARE(outcome.code, 0);
    QCOMPARE(server.scalar(QStringLiteral("SELECT string_agg(\"Mes\", ',') FROM \"Presenca\"")).toString(),
             QStringLiteral("Março"));
    // The rule holds in the other direction too. The folder still has its two students, and this
    // time the message names the table file.
    outcome = runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--from"), server.connectionString()});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("The table file Alunos.DB holds 2 records already")),
             qPrintable(outcome.err));
}

// SQLite accepts a text in a number column, so the folder can hold a value that the server's
// column cannot take.
void TestPgDbTool::copyRefusesAValueThatDoesNotFitItsField()
{
    TestDatabase db;
    db.addRow(students, {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")}});
    // This is the second record, and the message must give that number, the field and the value,
    // so that a user can find and correct it.
    db.addRow(students, {{QStringLiteral("NomeAluno"), QStringLiteral("Bia")},
                         {QStringLiteral("PesoAluno"), QStringLiteral("setenta")}});
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    const ToolOutcome outcome =
        runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString()});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(
                 QStringLiteral("The record 2 of the table file holds in PesoAluno the value 'setenta', "
                                "which is not a number")),
             qPrintable(outcome.err));
    // Record 1 is good and comes first, yet it must not be on the server either: one bad value
    // stops the whole copy.
    QCOMPARE(server.scalar(QStringLiteral("SELECT count(*) FROM \"Alunos\"")).toInt(), 0);
}

// Checks both directions: an edit on the server blocks a copy to it, and an edit in the folder
// blocks a copy into the folder.
void TestPgDbTool::copyWaitsForNoDeskToHaveARecordInEdit()
{
    TestDatabase db;
    addStudents(db);
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    // This first copy fills the server, so there is a student to edit and the later copies need
    // --replace to get past the records.
    QCOMPARE(
        runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString()}).code,
        0);
    const QString replace = QStringLiteral("--replace");
    {
        // A desk edits a student on the server.
        DatabaseInUse inUse(server.connectionString());
        // Comes after the change of database and before the cursor opens, so that the cursor below
        // works on the server.
        EngineSession::reset();
        TTable desk;
        desk.setObjectName(QStringLiteral("TableAlunos"));
        desk.setDatabaseName(db.databaseName());
        desk.setTableName(students);
        desk.open();
        // The record stays in edit until cancel(), and so throughout the copy that follows.
        desk.edit();
        ToolOutcome outcome = runToolAsProgram(
            {QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString(), replace});
        QCOMPARE(outcome.code, 1);
        QVERIFY2(
            outcome.err.contains(QStringLiteral("A desk has a record of Alunos in edit; nothing was copied")),
            qPrintable(outcome.err));
        // The same command succeeds once the edit is given up, which shows that nothing else stood
        // in its way.
        desk.cancel();
        outcome = runToolAsProgram(
            {QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString(), replace});
        QCOMPARE(outcome.code, 0);
    }
    // And a desk on the folder holds up a copy into it.
    TTable desk;
    // The block above has ended and taken its cursor and its inUse with it, so this cursor opens
    // on the folder.
    desk.setObjectName(QStringLiteral("TableAlunos"));
    desk.setDatabaseName(db.databaseName());
    desk.setTableName(students);
    desk.open();
    desk.edit();
    // Since --replace is given, the students already in the folder cannot be the reason for the
    // refusal; the edit is.
    const ToolOutcome outcome = runToolAsProgram(
        {QStringLiteral("copy"), QStringLiteral("--from"), server.connectionString(), replace});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("in edit")), qPrintable(outcome.err));
}

// The folder's export is the yardstick. It is taken first, while the folder is still the database
// in use.
void TestPgDbTool::exportFromTheServerWritesWhatTheFolderWould()
{
    TestDatabase db;
    addStudents(db);
    const ToolOutcome fromFolder = runToolAsProgram({QStringLiteral("export"), QStringLiteral("Alunos")});
    QCOMPARE(fromFolder.code, 0);
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    QCOMPARE(
        runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString()}).code,
        0);
    DatabaseInUse inUse(server.connectionString());
    // The table name is given in lower case here and must be found all the same.
    const ToolOutcome fromServer = runToolAsProgram({QStringLiteral("export"), QStringLiteral("alunos")});
    QCOMPARE(fromServer.code, 0);
    QCOMPARE(fromServer.out, fromFolder.out);
}

void TestPgDbTool::exportOfAWorkbookFromTheServerWritesWhatTheFolderWould()
{
    TestDatabase db;
    addStudents(db);
    const QString fromFolder = db.root() + QStringLiteral("/pasta.xlsx");
    const QString fromServer = db.root() + QStringLiteral("/servidor.xlsx");
    // Returns just the exit code, as the result itself is in the file.
    const auto exportTo = [](const QString &path) {
        return runToolAsProgram({QStringLiteral("export"), QStringLiteral("Alunos"),
                                 QStringLiteral("--format"), QStringLiteral("xlsx"),
                                 QStringLiteral("--output"), path})
            .code;
    };
    QCOMPARE(exportTo(fromFolder), 0);
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    QCOMPARE(
        runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString()}).code,
        0);
    DatabaseInUse inUse(server.connectionString());
    QCOMPARE(exportTo(fromServer), 0);
    // The worksheet is the same, cell for cell; only the workbook's time of making differs.
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    // fileData gives an empty array for an entry it does not find. The check for Ana below keeps
    // two empty arrays from passing as equal.
    const QByteArray served = QZipReader(fromServer).fileData(sheet);
    QVERIFY(served.contains("Ana"));
    QCOMPARE(served, QZipReader(fromFolder).fileData(sheet));
}

// Each field repeats its cases with a different period, so they meet in many combinations. Row 4,
// for example, has a name with a tab and a line break, weight 4.9e-324, height 1.29, date
// 2000-01-05 and the Cep 1310100.
void TestPgDbTool::exportOfManyEdgeValuesFromTheServerWritesWhatTheFolderWould()
{
    TestDatabase db;
    // Several of the writer's buffers of rows: long accented texts, the CSV's and the copy
    // stream's marks, a formula start, edge spaces, the extreme and the smallest numbers, -0, a
    // code with leading zeros, the first and the last day there is, and blanks.
    db.exec(students,
            QStringLiteral(
                "INSERT INTO \"Alunos\" (\"CodigoAluno\", \"NomeAluno\", \"PesoAluno\", \"AlturaAluno\", "
                "\"DataInicioAluno\", \"Complemento\", \"Cep\", \"CidadeAluno\") "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) SELECT i, "
                "CASE i % 6 WHEN 0 THEN 'Conceição Ávila Müller Ñandú Ênio Ômega ãõ ç ' || i "
                "WHEN 1 THEN 'O''Brien; \"Zé\" \\ barra \\N ' || i WHEN 2 THEN '=1+' || i "
                "WHEN 3 THEN ' espaço ' || i || ' ' WHEN 4 THEN 'tab' || char(9) || 'linha' || char(10) || i "
                "ELSE NULL END, "
                "CASE i % 7 WHEN 0 THEN 9007199254740992.0 WHEN 1 THEN -9007199254740992.0 WHEN 2 THEN 1e300 "
                "WHEN 3 THEN -0.0 WHEN 4 THEN 4.9e-324 WHEN 5 THEN 1.0 / 3 ELSE NULL END, "
                "i * 0.01 + 1.25, "
                "CASE i % 5 WHEN 0 THEN '0001-01-01' WHEN 1 THEN '9999-12-31' WHEN 2 THEN '2024-02-29' "
                "WHEN 3 THEN NULL ELSE date('2000-01-01', '+' || i || ' days') END, "
                "'Complemento ' || i || ' com acentuação', CASE WHEN i % 4 = 0 THEN 1310100 ELSE i END, "
                "'São Paulo' FROM n"));
    const ToolOutcome fromFolder = runToolAsProgram({QStringLiteral("export"), QStringLiteral("Alunos")});
    QVERIFY2(fromFolder.code == 0, qPrintable(fromFolder.err));
    // Measured in UTF-8 bytes, since an accented letter takes more than one. The size makes sure
    // that the rows do not fit into one buffer.
    QVERIFY(fromFolder.out.toUtf8().size() > 4 * 256 * 1024);
    // One heading line and 6000 records. The line breaks inside names are a bare line feed, so
    // they are not counted.
    QCOMPARE(fromFolder.out.count(QStringLiteral("\r\n")), 6001);
    // A large whole number must appear with all its digits, without an exponent or grouping.
    QVERIFY(fromFolder.out.contains(QStringLiteral(";9007199254740992;")));
    QVERIFY(fromFolder.out.contains(QStringLiteral(";01/01/0001;")));
    QVERIFY(fromFolder.out.contains(QStringLiteral(";31/12/9999;")));
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    const ToolOutcome copied =
        runToolAsProgram({QStringLiteral("copy"), QStringLiteral("--to"), server.connectionString()});
    QVERIFY2(copied.code == 0, qPrintable(copied.err));
    DatabaseInUse inUse(server.connectionString());
    const ToolOutcome fromServer = runToolAsProgram({QStringLiteral("export"), QStringLiteral("Alunos")});
    QVERIFY2(fromServer.code == 0, qPrintable(fromServer.err));
    // Whatever the tool reports on standard error must not depend on the source either.
    QCOMPARE(fromServer.err, fromFolder.err);
    QCOMPARE(fromServer.out, fromFolder.out);
}

void TestPgDbTool::exportFromTheServerListsATextLongerThanItsField()
{
    TestDatabase db(false);
    PgTestServer server(false);
    TIVELMAR_REQUIRE_SERVER(server);
    DatabaseInUse inUse(server.connectionString());
    QCOMPARE(runToolAsProgram({QStringLiteral("init")}).code, 0);
    // A server table made wider than the layout by hand holds a name the windows cannot show whole.
    const QString longName = QStringLiteral("Maria ") + QString(60, u'é');
    // The name has 6 + 60 = 66 characters and needs the wider column. varchar counts characters
    // and not bytes, so each é counts as one.
    server.exec(QStringLiteral("ALTER TABLE \"Alunos\" ALTER COLUMN \"NomeAluno\" TYPE varchar(80)"));
    server.exec(
        QStringLiteral("INSERT INTO \"Alunos\" (\"CodigoAluno\", \"NomeAluno\") VALUES (1, 'Ana'), (2, ?)"),
        {longName});
    const ToolOutcome outcome = runToolAsProgram({QStringLiteral("export"), QStringLiteral("Alunos")});
    // The exit code reports a problem although the export was written: the next check finds the
    // long name in it uncut.
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.out.contains(QStringLiteral("\r\n2;") + longName + u';'), qPrintable(outcome.out));
    // Keeps the lines that report a problem and drops whatever else the tool prints there.
    const QStringList listed =
        outcome.err.split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^problem: ")));
    // The short name Ana must not be listed.
    QCOMPARE(listed.size(), 1);
    QVERIFY2(listed.first().startsWith(QStringLiteral("problem: Alunos, record 2, field NomeAluno: ")),
             qPrintable(outcome.err));
}

void TestPgDbTool::useKeepsTheConnectionWithoutPassword()
{
    TestDatabase db;
    PgTestServer server;
    TIVELMAR_REQUIRE_SERVER(server);
    // A password in the connection is refused rather than dropped in silence, and the message
    // points to the place where the client library looks for one.
    ToolOutcome outcome = runToolAsProgram(
        {QStringLiteral("use"), server.connectionString() + QStringLiteral(" password=segredo")});
    QCOMPARE(outcome.code, 1);
    QVERIFY2(outcome.err.contains(QStringLiteral("~/.pgpass")), qPrintable(outcome.err));
    outcome = runToolAsProgram({QStringLiteral("use"), server.connectionString()});
    QCOMPARE(outcome.code, 0);
    // Takes everything after the label and trims the line end. Reading the path from the output
    // makes the test look at the file the tool really wrote.
    const QString settingsFile = outcome.out.section(QStringLiteral("Settings file: "), 1).trimmed();
    QFile file(settingsFile);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(settingsFile));
    const QString kept = QString::fromUtf8(file.readAll());
    QVERIFY2(kept.contains(QStringLiteral("Name=") + server.connection().database), qPrintable(kept));
    // The refused attempt came first and must have left no trace of its password in the file.
    QVERIFY(!kept.contains(QStringLiteral("segredo")));
    // No DatabaseInUse is made in this test, so the server can be found through the settings
    // alone.
    outcome = runToolAsProgram({QStringLiteral("check")});
    QVERIFY2(outcome.out.contains(QStringLiteral("(from the user's settings)")), qPrintable(outcome.out));
    QCOMPARE(outcome.code, 0);
    // Goes back to the folder, which also clears the shared settings folder of the choice made
    // above.
    outcome = runToolAsProgram({QStringLiteral("use"), QStringLiteral("folder")});
    QCOMPARE(outcome.code, 0);
    outcome = runToolAsProgram({QStringLiteral("check")});
    QVERIFY2(outcome.out.contains(QStringLiteral("the SQLite table files")), qPrintable(outcome.out));
}

// A main without a GUI is enough, so the tests need no display; the reports are printed by a
// separate process.
QTEST_GUILESS_MAIN(TestPgDbTool)
#include "tst_pgdbtool.moc"
