// What the table engine says about things that are not sound table files, text that a table file
// should not keep, and reading rows a page at a time for lists.

#include "core/errors.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "failureof.h"
#include "sideconnection.h"
#include "storage/rowreader.h"
#include "storage/storagetable.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace tivelmar;
using tivelmar::test::failureOf;
using tivelmar::test::SideConnection;
using tivelmar::test::TestDatabase;

namespace {

// The cursor, the row helpers and the raw file path are all given this one name, so a test that
// changes the file changes the very table it then opens.
const QString students = QStringLiteral("Alunos.DB");

// Returns the table still closed, so that a test can spoil the file or its permissions first and
// then catch the failure of open() itself. The object name is needed: the messages checked below
// begin with "TableAlunos: ".
std::unique_ptr<TTable> cursor(const TestDatabase &db)
{
    auto table = std::make_unique<TTable>();
    table->setObjectName(QStringLiteral("TableAlunos"));
    table->setDatabaseName(db.databaseName());
    table->setTableName(students);
    return table;
}

// Puts the permission bits back, so that the temporary folder can go.
struct PermissionsBack {
    // The members are filled in this order by brace initialisation, with the permissions read at
    // that moment, so the guard has to be built before the test changes them.
    QString path;
    QFileDevice::Permissions permissions;
    // Being a destructor, this also runs when a failed QVERIFY or QCOMPARE returns early from the
    // test. The guard is declared after the TestDatabase and before the table, so the table goes
    // first, then the bits come back, then the database goes.
    ~PermissionsBack() { QFile::setPermissions(path, permissions); }
};

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. Each run builds
// its own TestDatabase, so damage done to a file by one row does not reach the next.
class TestEngineChecks : public QObject {
    Q_OBJECT
private slots:
    void entryInPlaceOfTableFileIsNamed_data();
    void entryInPlaceOfTableFileIsNamed();
    void fileWithViewOrTriggerIsRefused_data();
    void fileWithViewOrTriggerIsRefused();
    void folderThatCannotBeWrittenOpensReadOnlySayingWhy();
    void pendingJournalBesideReadOnlyFileIsNamed();
    void textIsCleanedWhenAssigned_data();
    void textIsCleanedWhenAssigned();
    void readerReadsPagesInOrder();
    void readerFindsFirstRowWithPrefix_data();
    void readerFindsFirstRowWithPrefix();
};

void TestEngineChecks::entryInPlaceOfTableFileIsNamed_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("says");
    QTest::newRow("folder") << "folder"
                            << "is a folder, not a file";
    // Opening a FIFO for reading normally waits for a writer, so code that opened the path before
    // asking what it is could hang here rather than fail.
    QTest::newRow("FIFO") << "fifo"
                          << "is a FIFO";
    QTest::newRow("broken link") << "link"
                                 << "is a broken link";
}

void TestEngineChecks::entryInPlaceOfTableFileIsNamed()
{
    QFETCH(QString, entry);
    QFETCH(QString, says);
    TestDatabase db;
    const QString path = db.filePath(students);
    // The table file has to go first, since mkdir, mkfifo and link all fail when the name is
    // already taken.
    QVERIFY(QFile::remove(path));
    // Any word other than "folder" and "fifo" ends in the last branch, so a new kind of entry
    // needs a branch of its own. The link is broken because nothing here creates gone.DB.
    if (entry == u"folder")
        QVERIFY(QDir().mkdir(path));
    else if (entry == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else
        QVERIFY(QFile::link(db.filePath(QStringLiteral("gone.DB")), path));
    auto table = cursor(db);
    const QString message = failureOf([&] { table->open(); });
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) && message.contains(path) &&
                 message.contains(says),
             qPrintable(message));
    QVERIFY(!table->isActive());
}

// Both statements leave the table Alunos itself intact and only add a second object to its file.
// The expected text holds the kind and the name of that object.
void TestEngineChecks::fileWithViewOrTriggerIsRefused_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("says");
    QTest::newRow("view") << "CREATE VIEW Nomes AS SELECT NomeAluno FROM Alunos"
                          << "view Nomes";
    QTest::newRow("trigger") << "CREATE TRIGGER Conta AFTER INSERT ON Alunos BEGIN SELECT 1; END"
                             << "trigger Conta";
}

// The extra object is written before the cursor opens, and the refusal must both name it and state
// the rule it breaks.
void TestEngineChecks::fileWithViewOrTriggerIsRefused()
{
    QFETCH(QString, statement);
    QFETCH(QString, says);
    TestDatabase db;
    db.exec(students, statement);
    auto table = cursor(db);
    const QString message = failureOf([&] { table->open(); });
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) && message.contains(says) &&
                 message.contains(QStringLiteral("exactly one table and nothing else")),
             qPrintable(message));
}

void TestEngineChecks::folderThatCannotBeWrittenOpensReadOnlySayingWhy()
{
    TestDatabase db;
    // The row goes in while the folder can still be written; reading it back later shows that
    // read-only still means readable.
    db.addRow(students, {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")}});
    const PermissionsBack back{db.folder(), QFile::permissions(db.folder())};
    // The execute bit stays because without it the files inside the folder could not be reached at
    // all. Only the folder loses its write bit; the table file keeps its own permissions.
    QVERIFY(QFile::setPermissions(db.folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    auto table = cursor(db);
    table->open();
    QVERIFY(table->isReadOnly());
    QCOMPARE(table->fieldByName(QStringLiteral("NomeAluno"))->value().toString(), QStringLiteral("Ana"));
    // Opening succeeds, and the reason comes out only at the first attempt to change something.
    // The whole message is compared, so its wording and the folder path are both fixed here.
    const QString message = failureOf([&] { table->edit(); });
    QCOMPARE(message, QStringLiteral("TableAlunos: Cannot modify a read-only dataset: the database folder %1 "
                                     "cannot be written")
                          .arg(db.folder()));
}

void TestEngineChecks::pendingJournalBesideReadOnlyFileIsNamed()
{
    TestDatabase db;
    const QString path = db.filePath(students);
    QFile journal(path + QStringLiteral("-journal"));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    // The length 8 is passed explicitly, and with 504 zero bytes after it the file is 512 bytes
    // long. Closing it next makes sure the bytes are on file before the table opens.
    journal.write(QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + QByteArray(504, '\0'));
    journal.close();
    // Here the table file loses its write bit and the folder keeps its own, the reverse of the
    // previous test. The journal must be written before the open, which is expected to fail and to
    // name it.
    const PermissionsBack back{path, QFile::permissions(path)};
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    auto table = cursor(db);
    const QString message = failureOf([&] { table->open(); });
    QVERIFY2(message.contains(QStringLiteral("may only be read")) &&
                 message.contains(QStringLiteral("unfinished change")) &&
                 message.contains(journal.fileName()),
             qPrintable(message));
}

// The two kinds of bad character are treated differently: a NUL vanishes without a mark, so 8
// characters become 7, while half a surrogate pair becomes U+FFFD and the length stays the same.
// 0xd83e and 0xdd4b are the two halves of the emoji in the last row, which is kept because they
// stand together there.
void TestEngineChecks::textIsCleanedWhenAssigned_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::newRow("NUL inside") << (QStringLiteral("Ana") + QChar(u'\0') + QStringLiteral("Lima"))
                                << QStringLiteral("AnaLima");
    QTest::newRow("only NUL") << QString(QChar(u'\0')) << QString();
    QTest::newRow("lone high surrogate")
        << (QStringLiteral("Ana") + QChar(0xd83e)) << QStringLiteral("Ana\ufffd");
    QTest::newRow("lone low surrogate")
        << (QChar(0xdd4b) + QStringLiteral("Ana")) << QStringLiteral("\ufffdAna");
    QTest::newRow("whole pair kept") << QStringLiteral("Faixa 🥋") << QStringLiteral("Faixa 🥋");
}

// The same text goes in by setValue() and by setAsText(), since both must clean it. The values are
// checked before post(), which shows that cleaning happens on assignment and not on saving.
void TestEngineChecks::textIsCleanedWhenAssigned()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    TestDatabase db;
    auto table = cursor(db);
    table->open();
    TField *name = table->fieldByName(QStringLiteral("NomeAluno"));
    TField *city = table->fieldByName(QStringLiteral("CidadeAluno"));
    table->insert();
    name->setValue(text);
    city->setAsText(text);
    QCOMPARE(name->value().toString(), kept);
    QCOMPARE(city->value().toString(), kept);
    table->post();
    const QVariantMap row = db.rows(students).at(0);
    QCOMPARE(row.value(QStringLiteral("NomeAluno")).toString(), kept);
    // Text that is empty after cleaning must be stored as null, not as an empty string; the "only
    // NUL" row is the one that tests this.
    QCOMPARE(row.value(QStringLiteral("NomeAluno")).isNull(), kept.isEmpty());
}

// Five rows in pages of two give Ana, Ana, then Bruno, Carla, then Daniel, then an empty page that
// ends the loop. The repeated name shows that equal sort values are neither merged nor skipped.
void TestEngineChecks::readerReadsPagesInOrder()
{
    TestDatabase db;
    const QStringList names{QStringLiteral("Daniel"), QStringLiteral("Ana"), QStringLiteral("Carla"),
                            QStringLiteral("Bruno"), QStringLiteral("Ana")};
    for (const QString &name : names)
        db.addRow(students, {{QStringLiteral("NomeAluno"), name}, {QStringLiteral("PesoAluno"), 60.0}});
    auto table = cursor(db);
    table->open();
    // The values of a row come in the order of the first list, so the name is at 0 and the weight
    // at 1.
    const auto reader = table->storageTable()->reader(
        {{QStringLiteral("NomeAluno"), QStringLiteral("PesoAluno")}, {QStringLiteral("NomeAluno")}, {}});
    QStringList seen;
    std::optional<storage::Row> position;
    for (;;) {
        const QList<storage::Row> page = position ? reader->after(*position, 2) : reader->first(2);
        if (page.isEmpty())
            break;
        QVERIFY(page.size() <= 2);
        for (const storage::Row &row : page) {
            seen.append(row.values.at(0).toString());
            QCOMPARE(row.values.at(1).toDouble(), 60.0);
        }
        // The last row of a page is the starting point of the next, and after() must not return
        // that row again.
        position = page.last();
    }
    QCOMPARE(seen, (QStringList{QStringLiteral("Ana"), QStringLiteral("Ana"), QStringLiteral("Bruno"),
                                QStringLiteral("Carla"), QStringLiteral("Daniel")}));
}

void TestEngineChecks::readerFindsFirstRowWithPrefix_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("found");
    QTest::newRow("capital") << "Be"
                             << "Beatriz";
    QTest::newRow("other case") << "bE"
                                << "Beatriz";
    QTest::newRow("first of several") << "b"
                                      << "Beatriz";
    QTest::newRow("accented, other case") << "ál"
                                          << "Álvaro";
    QTest::newRow("whole name") << "cArLa"
                                << "Carla";
    // An empty prefix gives the first row in the reader's order. That is Beatriz and not Álvaro,
    // so the accented capital sorts after the plain letters.
    QTest::newRow("empty finds the first") << ""
                                           << "Beatriz";
    QTest::newRow("none") << "Zé"
                          << "";
    // As a wildcard this would match every name and give Beatriz; as plain text it matches none.
    QTest::newRow("SQL wildcard is plain text") << "%"
                                                << "";
}

void TestEngineChecks::readerFindsFirstRowWithPrefix()
{
    QFETCH(QString, prefix);
    QFETCH(QString, found);
    TestDatabase db;
    for (const QString &name : {QStringLiteral("Carla"), QStringLiteral("bruno"), QStringLiteral("Álvaro"),
                                QStringLiteral("Beatriz")})
        db.addRow(students, {{QStringLiteral("NomeAluno"), name}});
    auto table = cursor(db);
    table->open();
    const auto reader =
        table->storageTable()->reader({{QStringLiteral("NomeAluno")}, {QStringLiteral("NomeAluno")}, {}});
    const std::optional<storage::Row> row = reader->firstWithPrefix(QStringLiteral("NomeAluno"), prefix);
    // A null QString equals an empty one in QCOMPARE, so an empty expected name stands for no row
    // found.
    QCOMPARE(row ? row->values.at(0).toString() : QString(), found);
}

QTEST_GUILESS_MAIN(TestEngineChecks)
#include "tst_enginechecks.moc"
