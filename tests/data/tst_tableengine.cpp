/*
 * Tests how the table engine finds, opens, binds and writes SQLite table files. A typical test
 * builds a TestDatabase, gets a closed TTable from cursor(), may add fields with declare(), then
 * opens the cursor and compares its state, its fields or the rows read back from the file. Fields
 * are declared before open(), because binding them to the file's columns happens there.
 * failureOf() turns an engine exception into a class name and a message that can be compared.
 * EngineSession is a single instance for the process, so its open-file count and busy timeout are
 * shared between cursors, while a SideConnection plays the part of another program.
 */
#include "core/componentregistry.h"
#include "core/errors.h"
#include "data/datacomponents.h"
#include "data/enginesession.h"
#include "data/tdatasource.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "sideconnection.h"
#include "storage/databasefolder.h"
#include "storage/storagetable.h"
#include "testdatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <chrono>
#include <memory>
#include <thread>

using namespace tivelmar;
using tivelmar::test::SideConnection;
using tivelmar::test::TestDatabase;

namespace {

const QString students = QStringLiteral("Alunos.DB");

// Returns the cursor still closed, so a test can add fields or an index name before open(). The
// object name matters: the error messages compared below start with it, as in "TableAlunos: ".
std::unique_ptr<TTable> cursor(const QString &databaseName, const QString &file,
                               const QString &name = QStringLiteral("TableAlunos"))
{
    auto table = std::make_unique<TTable>();
    table->setObjectName(name);
    table->setDatabaseName(databaseName);
    table->setTableName(file);
    return table;
}

template <class F> std::pair<QString, QString> failureOf(F &&f)
{
    try {
        f();
    } catch (const Exception &error) {
        return {QString::fromLatin1(error.className()), error.message()};
    }
    return {QStringLiteral("<none>"), QString()};
}

// Declares fields on a cursor the way a window definition does: as its children, in order.
template <class Field> Field *declare(TTable &table, const QString &fieldName, int size = 0)
{
    auto *field = new Field(&table); // owned by the cursor
    field->setFieldName(fieldName);
    // The hyphen is taken out because a component name has to be a plain identifier: "E-mailAluno"
    // on TableAlunos becomes "TableAlunosEmailAluno". remove() changes the string in place, hence
    // the copy of the const argument.
    field->setObjectName(table.objectName() + QString(fieldName).remove(u'-'));
    // A size of 0 means none was declared, and the field keeps the default of its class, which is
    // 20 for a TStringField.
    if (size > 0)
        field->setSize(size);
    return field;
}

// A file that can't be opened gives an empty array, while an existing empty file gives a 32-byte
// hash, so the two can be told apart.
QByteArray fingerprint(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here. A slot ending in _data
// supplies the rows for the slot of the same name, which then runs once per row.
class TestTableEngine : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and again before each data row. The expected texts depend on this
    // locale: 12.5 shows as "12,5" and 5 March 2025 as "05/03/2025".
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void folderMapsUnderRootWithoutRegardToCase();
    void rootDefaultsToUserDataFolder();
    void tableNameMatchesWithoutRegardToCase_data();
    void tableNameMatchesWithoutRegardToCase();
    void cursorsOnOneFileShareOneConnection();
    void missingFolderFailsNamingIt();
    void missingFileFailsNamingIt();
    void missingIndexFailsNamingIt();
    void declaredFieldMissingFromFileFails();
    void declaredFieldOfOtherKindFails_data();
    void declaredFieldOfOtherKindFails();
    void relatedKindsBind_data();
    void relatedKindsBind();
    void textSizeIsTheSmallerOfDeclaredAndFile_data();
    void textSizeIsTheSmallerOfDeclaredAndFile();
    void declaredListLimitsPresentedFields();
    void cursorWithoutDeclaredListPresentsFileColumns();
    void badFileFailsAndIsLeftUntouched_data();
    void badFileFailsAndIsLeftUntouched();
    void fileWithSeveralTablesIsRefused();
    void readOnlyFileOpensReadOnlyAndRefusesChanges_data();
    void readOnlyFileOpensReadOnlyAndRefusesChanges();
    void lockedFileFailsToOpenAfterWaiting();
    void twoProgramsWriteTheSameFile_data();
    void twoProgramsWriteTheSameFile();
    void storedActiveOpensAtLoadedNotWhenSet();
    void registryMakesDataComponents();
    void createdFilesHoldDeclaredTypesAndIndex();
};

void TestTableEngine::folderMapsUnderRootWithoutRegardToCase()
{
    TestDatabase db(false);
    // The folder is made with other letter case than the name asked for, so a plain path lookup on
    // a case-sensitive file system would miss it.
    QVERIFY(QDir().mkpath(db.root() + QStringLiteral("/d/DIRIZAZUVIZE/bancodedados")));
    // mappedPath() just translates the name: the drive letter becomes a folder under the root,
    // backslashes become slashes, and the spelling stays as given even though no such path is on
    // disk.
    QCOMPARE(databasefolder::mappedPath(QStringLiteral("D:\\Dirizazuvize\\BancodeDados")),
             db.root() + QStringLiteral("/D/Dirizazuvize/BancodeDados"));
    // resolve() looks at the disk and returns the spelling found there. A folder with no match in
    // any case gives nullopt rather than a guessed path.
    QCOMPARE(databasefolder::resolve(QStringLiteral("D:\\Dirizazuvize\\BancodeDados")),
             std::optional<QString>(db.root() + QStringLiteral("/d/DIRIZAZUVIZE/bancodedados")));
    QCOMPARE(databasefolder::resolve(QStringLiteral("D:\\Dirizazuvize\\Outra")), std::nullopt);
}

void TestTableEngine::rootDefaultsToUserDataFolder()
{
    TestDatabase db(false);
    // With the variable gone, the root must fall back to a path ending in /tivelmar that lies
    // outside this test's own folder.
    qunsetenv("TIVELMAR_ROOT");
    QVERIFY(databasefolder::root().endsWith(QStringLiteral("/tivelmar")));
    QVERIFY(!databasefolder::root().startsWith(db.root()));
}

void TestTableEngine::tableNameMatchesWithoutRegardToCase_data()
{
    QTest::addColumn<QString>("tableName");
    QTest::newRow("as the attendance window names it") << "Presenca.db";
    QTest::newRow("upper case") << "PRESENCA.DB";
    QTest::newRow("without extension") << "presenca";
}

void TestTableEngine::tableNameMatchesWithoutRegardToCase()
{
    QFETCH(QString, tableName);
    TestDatabase db;
    auto table = cursor(db.databaseName(), tableName, QStringLiteral("TablePresenca"));
    table->open();
    table->insert();
    table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Ana"));
    table->post();
    // The count is read through the file's real name, so it proves that the row went into the
    // existing file and not into a new one named as the cursor asked.
    QCOMPARE(db.rowCount(QStringLiteral("Presenca.DB")), 1);
    // Opening must not leave a second file under the requested spelling. The right-hand condition
    // would let a data row pass that used the file's exact name.
    QVERIFY(!QFileInfo::exists(db.filePath(tableName)) || tableName == u"Presenca.DB");
}

void TestTableEngine::cursorsOnOneFileShareOneConnection()
{
    TestDatabase db;
    auto report = cursor(db.databaseName(), QStringLiteral("Presenca.DB"), QStringLiteral("TablePresenca"));
    // Same file as the cursor above but spelled .db instead of .DB; the session has to recognise
    // both as one.
    auto window = cursor(db.databaseName(), QStringLiteral("Presenca.db"), QStringLiteral("TablePresenca"));
    auto other = cursor(db.databaseName(), students);
    report->open();
    window->open();
    other->open();
    // Three cursors are open on two files: two share Presenca and one has Alunos.
    QCOMPARE(EngineSession::instance().openFileCount(), 2);
    window->close();
    other->close();
    // Presenca stays open because the report cursor still uses it. A file is released when its
    // last cursor closes, which brings the count to 0 below.
    QCOMPARE(EngineSession::instance().openFileCount(), 1);
    report->close();
    QCOMPARE(EngineSession::instance().openFileCount(), 0);
}

void TestTableEngine::missingFolderFailsNamingIt()
{
    TestDatabase db(false);
    auto table = cursor(db.databaseName(), students, QStringLiteral("TableRelatorio"));
    const auto [kind, message] = failureOf([&] { table->open(); });
    QCOMPARE(kind, QStringLiteral("EDBEngineError"));
    QVERIFY2(message.startsWith(QStringLiteral("TableRelatorio: ")), qPrintable(message));
    // The message has to carry both names of the folder: the one the program was configured with
    // and, in the next check, the real path it maps to.
    QVERIFY2(message.contains(QStringLiteral("D:\\Dirizazuvize\\BancodeDados")), qPrintable(message));
    QVERIFY2(message.contains(db.folder()), qPrintable(message));
    QCOMPARE(table->state(), TTable::State::Inactive);
    QVERIFY(!QFileInfo::exists(db.folder())); // nothing was made on the way
}

void TestTableEngine::missingFileFailsNamingIt()
{
    TestDatabase db;
    QVERIFY(QFile::remove(db.filePath(QStringLiteral("Presenca.DB"))));
    auto table = cursor(db.databaseName(), QStringLiteral("Presenca.db"), QStringLiteral("TablePresenca"));
    const auto [kind, message] = failureOf([&] { table->open(); });
    QCOMPARE(kind, QStringLiteral("EDBEngineError"));
    QVERIFY2(message.startsWith(QStringLiteral("TablePresenca: ")) &&
                 message.contains(QStringLiteral("Presenca.db")),
             qPrintable(message));
    // SQLite creates a missing file when opened in its default mode. Both spellings are checked so
    // that neither the requested name nor the original one comes back as an empty file.
    QVERIFY(!QFileInfo::exists(db.filePath(QStringLiteral("Presenca.db"))));
    QVERIFY(!QFileInfo::exists(db.filePath(QStringLiteral("Presenca.DB"))));
}

void TestTableEngine::missingIndexFailsNamingIt()
{
    TestDatabase db;
    db.exec(students, QStringLiteral("DROP INDEX IndexCodigoAluno"));
    auto table = cursor(db.databaseName(), students, QStringLiteral("TableRelatorio"));
    // Setting the name of a missing index on a closed cursor raises nothing; the name is looked up
    // at open(), which is why just that call sits inside failureOf().
    table->setIndexName(QStringLiteral("IndexCodigoAluno"));
    const auto [kind, message] = failureOf([&] { table->open(); });
    QCOMPARE(kind, QStringLiteral("EDBEngineError"));
    QVERIFY2(message.startsWith(QStringLiteral("TableRelatorio: Index 'IndexCodigoAluno' not found")),
             qPrintable(message));
    QCOMPARE(table->state(), TTable::State::Inactive);
}

void TestTableEngine::declaredFieldMissingFromFileFails()
{
    TestDatabase db;
    db.exec(students, QStringLiteral("ALTER TABLE Alunos DROP COLUMN UF"));
    auto table = cursor(db.databaseName(), students);
    declare<TFloatField>(*table, QStringLiteral("CodigoAluno"));
    declare<TStringField>(*table, QStringLiteral("UF"));
    const auto [kind, message] = failureOf([&] { table->open(); });
    // A mismatch between the declared fields and the file is an EDatabaseError, unlike the
    // EDBEngineError for a missing folder, file or index. CodigoAluno does match, so the cursor
    // must also undo a partly finished open and return to Inactive.
    QCOMPARE(kind, QStringLiteral("EDatabaseError"));
    QCOMPARE(message, QStringLiteral("TableAlunos: Field 'UF' not found"));
    QCOMPARE(table->state(), TTable::State::Inactive);
}

// "Expecting" names the kind of the declared field and "actual" the kind read from the column
// type. The match is strict even between near kinds: a float field refuses INTEGER, and a string
// field takes VARCHAR but refuses TEXT, which counts as a memo.
void TestTableEngine::declaredFieldOfOtherKindFails_data()
{
    QTest::addColumn<QString>("columnType");
    QTest::addColumn<QString>("fieldClass");
    QTest::addColumn<QString>("message");
    QTest::newRow("number on integer")
        << "INTEGER"
        << "TFloatField"
        << "TableTeste: Type mismatch for field 'Valor', expecting: Float actual: Integer";
    QTest::newRow("text on memo")
        << "TEXT"
        << "TStringField"
        << "TableTeste: Type mismatch for field 'Valor', expecting: String actual: Memo";
    QTest::newRow("date on float")
        << "FLOAT"
        << "TDateField"
        << "TableTeste: Type mismatch for field 'Valor', expecting: Date actual: Float";
    QTest::newRow("number on text")
        << "VARCHAR(10)"
        << "TFloatField"
        << "TableTeste: Type mismatch for field 'Valor', expecting: Float actual: String";
    QTest::newRow("text on date")
        << "DATE"
        << "TStringField"
        << "TableTeste: Type mismatch for field 'Valor', expecting: String actual: Date";
}

// Any name other than the two tested here gives a TStringField, so a data row that uses another
// class needs its own branch.
static TField *declareByClass(TTable &table, const QString &fieldClass, const QString &fieldName)
{
    if (fieldClass == u"TFloatField")
        return declare<TFloatField>(table, fieldName);
    if (fieldClass == u"TDateField")
        return declare<TDateField>(table, fieldName);
    return declare<TStringField>(table, fieldName);
}

void TestTableEngine::declaredFieldOfOtherKindFails()
{
    QFETCH(QString, columnType);
    QFETCH(QString, fieldClass);
    QFETCH(QString, message);
    TestDatabase db;
    db.createFile(QStringLiteral("Teste.DB"),
                  {QStringLiteral("CREATE TABLE Teste (Valor %1)").arg(columnType)});
    auto table = cursor(db.databaseName(), QStringLiteral("Teste.DB"), QStringLiteral("TableTeste"));
    declareByClass(*table, fieldClass, QStringLiteral("Valor"));
    const auto [kind, text] = failureOf([&] { table->open(); });
    QCOMPARE(kind, QStringLiteral("EDatabaseError"));
    QCOMPARE(text, message);
}

// Counterpart of the mismatch rows: a float field also accepts CURRENCY and MONEY, and a date
// field also accepts TIME, DATETIME and TIMESTAMP.
void TestTableEngine::relatedKindsBind_data()
{
    QTest::addColumn<QString>("columnType");
    QTest::addColumn<QString>("fieldClass");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("number on currency") << "CURRENCY"
                                        << "TFloatField" << QVariant(12.5) << "12,5";
    QTest::newRow("number on money") << "MONEY"
                                     << "TFloatField" << QVariant(3.0) << "3";
    QTest::newRow("date on time") << "TIME"
                                  << "TDateField" << QVariant(QStringLiteral("2025-03-05")) << "05/03/2025";
    // The time of day is dropped from the shown text, whether a space or, as in the next row, a
    // "T" separates it from the date.
    QTest::newRow("date on datetime")
        << "DATETIME"
        << "TDateField" << QVariant(QStringLiteral("2025-03-05 10:30:00")) << "05/03/2025";
    QTest::newRow("date on timestamp")
        << "TIMESTAMP"
        << "TDateField" << QVariant(QStringLiteral("2025-03-05T10:30:00")) << "05/03/2025";
    QTest::newRow("field name in other case") << "FLOAT"
                                              << "TFloatField" << QVariant(7.0) << "7";
}

void TestTableEngine::relatedKindsBind()
{
    QFETCH(QString, columnType);
    QFETCH(QString, fieldClass);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    TestDatabase db;
    // The column is VALOR and the field is declared as Valor, so every row depends on names
    // matching without regard to case. The FLOAT row has no other difference, which isolates that
    // rule.
    db.createFile(QStringLiteral("Teste.DB"),
                  {QStringLiteral("CREATE TABLE Teste (VALOR %1)").arg(columnType)});
    db.addRow(QStringLiteral("Teste.DB"), {{QStringLiteral("VALOR"), stored}});
    auto table = cursor(db.databaseName(), QStringLiteral("Teste.DB"), QStringLiteral("TableTeste"));
    TField *field = declareByClass(*table, fieldClass, QStringLiteral("Valor"));
    table->open();
    // No move is needed before reading: open() leaves the cursor on the first record, the one
    // added above.
    QCOMPARE(field->displayText(), shown);
}

void TestTableEngine::textSizeIsTheSmallerOfDeclaredAndFile_data()
{
    QTest::addColumn<int>("declared");
    QTest::addColumn<int>("expected");
    // NomeAluno holds 50 characters in the file, so a declared 60 is cut to 50 while a declared 10
    // stays 10.
    QTest::newRow("declared longer than file: file's size") << 60 << 50;
    QTest::newRow("declared shorter: declared size stays") << 10 << 10;
    QTest::newRow("same") << 50 << 50;
}

void TestTableEngine::textSizeIsTheSmallerOfDeclaredAndFile()
{
    QFETCH(int, declared);
    QFETCH(int, expected);
    TestDatabase db;
    auto table = cursor(db.databaseName(), students);
    TField *name = declare<TStringField>(*table, QStringLiteral("NomeAluno"), declared);
    table->open();
    QCOMPARE(name->size(), expected);
    table->insert();
    // 80 characters is longer than every size in the rows. The excess is dropped without an error:
    // with 60 declared, 50 characters reach the file.
    name->setValue(QString(80, u'x'));
    table->post();
    QCOMPARE(db.rows(students).at(0).value(QStringLiteral("NomeAluno")).toString().size(), expected);
    table->close();
    QCOMPARE(name->size(), declared); // a later open binds afresh
}

void TestTableEngine::declaredListLimitsPresentedFields()
{
    TestDatabase db;
    db.addRow(students, {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")},
                         {QStringLiteral("UF"), QStringLiteral("SP")}});
    auto table = cursor(db.databaseName(), students);
    TField *email = declare<TStringField>(*table, QStringLiteral("E-mailAluno"), 60);
    TField *name = declare<TStringField>(*table, QStringLiteral("NomeAluno"), 50);
    table->open();
    // The fields come in the order of declaration, and the columns that weren't declared are left
    // out.
    QCOMPARE(table->fields(), (QList<TField *>{email, name}));
    // UF does exist in the file, as the row added above shows, but a declared list hides it.
    // findField() reports that with a null pointer.
    QCOMPARE(table->findField(QStringLiteral("UF")), nullptr);
    QCOMPARE(table->fieldByName(QStringLiteral("nomealuno")), name);
    table->insert();
    name->setValue(QStringLiteral("Bruno"));
    table->post();
    // Index 1 is the new record, since Ana's row was there first.
    const QVariantMap inserted = db.rows(students).at(1);
    QVERIFY(inserted.value(QStringLiteral("UF")).isNull()); // not declared: stays blank
    QCOMPARE(inserted.value(QStringLiteral("NomeAluno")).toString(), QStringLiteral("Bruno"));
}

void TestTableEngine::cursorWithoutDeclaredListPresentsFileColumns()
{
    TestDatabase db;
    auto table =
        cursor(db.databaseName(), QStringLiteral("Instrutores.DB"), QStringLiteral("Tableconexaoinstrutor"));
    table->open();
    QStringList names;
    for (const TField *field : table->fields())
        names.append(field->fieldName());
    // With nothing declared, open() makes one field per column, in the file's order, with sizes
    // and kinds taken from the column types.
    QCOMPARE(names, (QStringList{"CodigoInstrutor", "NomeInstrutor", "FaixaInstrutor", "DanInstrutor", "Fone",
                                 "Cidade", "Rua", "Numero", "Cep", "UF", "Modalidade"}));
    QCOMPARE(table->fieldByName(QStringLiteral("FaixaInstrutor"))->size(), 20);
    // A field made by the cursor is named like a declared one: the cursor's name followed by the
    // field's.
    QCOMPARE(table->fieldByName(QStringLiteral("Modalidade"))->objectName(),
             QStringLiteral("TableconexaoinstrutorModalidade"));
    QCOMPARE(table->fieldByName(QStringLiteral("Fone"))->kind(), FieldKind::Number);
    // QPointer turns null when its object is destroyed. No event loop runs between close() and the
    // check, so the made fields must be deleted at once and not through deleteLater(). Declared
    // fields outlive a close.
    QPointer<TField> made = table->fields().first();
    table->close();
    QVERIFY(made.isNull());
    table->open();
    // Opening again builds the list anew; 22 here would mean that the first set had been kept.
    QCOMPARE(table->fields().size(), 11);
}

void TestTableEngine::badFileFailsAndIsLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("says");
    QByteArray paradox(4096, '\0');
    paradox[0] = char(0xd4); // record size 0x00d4
    paradox[2] = 0x00;
    paradox[3] = 0x08; // header size 0x0800
    paradox[4] = 0x00; // indexed table
    paradox[5] = 0x02;
    // The length 16 takes in the literal's closing zero byte, which is part of SQLite's file
    // signature. The signature is therefore right and the x bytes after it, up to 4096 in total,
    // are not a valid header.
    QByteArray damaged("SQLite format 3", 16);
    damaged += QByteArray(4080, 'x');
    QTest::newRow("empty") << QByteArray() << "is empty";
    QTest::newRow("legacy Paradox table") << paradox << "Paradox";
    QTest::newRow("plain text") << QByteArray("NomeAluno;UF\nAna;SP\n") << "not an SQLite table file";
    QTest::newRow("damaged header") << damaged << "damaged";
    // The length is given because the content has zero bytes inside, where a plain string would
    // end. It is the 16-byte signature plus two more bytes, far short of the 100-byte header
    // SQLite requires.
    QTest::newRow("cut short") << QByteArray("SQLite format 3\0\x10\0", 18) << "damaged";
}

void TestTableEngine::badFileFailsAndIsLeftUntouched()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    TestDatabase db;
    const QString path = db.filePath(students);
    {
        // The inner block closes the file, which flushes the content to disk before its hash and
        // time are taken.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    const QByteArray before = fingerprint(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    auto table = cursor(db.databaseName(), students);
    const auto [kind, message] = failureOf([&] { table->open(); });
    QCOMPARE(kind, QStringLiteral("EDBEngineError"));
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) && message.contains(path) &&
                 message.contains(says),
             qPrintable(message));
    QCOMPARE(fingerprint(path), before);
    // Catches a rewrite with identical bytes, which the hash alone would miss. The next check
    // looks for a rollback journal left behind by SQLite.
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
}

void TestTableEngine::fileWithSeveralTablesIsRefused()
{
    TestDatabase db;
    // Alunos and Extra make two tables. The index that Alunos has isn't counted, or the message
    // would give another number.
    db.exec(students, QStringLiteral("CREATE TABLE Extra (x FLOAT)"));
    auto table = cursor(db.databaseName(), students);
    const auto [kind, message] = failureOf([&] { table->open(); });
    QCOMPARE(kind, QStringLiteral("EDBEngineError"));
    QVERIFY2(message.contains(QStringLiteral("holds 2 tables")), qPrintable(message));
}

void TestTableEngine::readOnlyFileOpensReadOnlyAndRefusesChanges_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("edit") << "edit";
    QTest::newRow("insert") << "insert";
    QTest::newRow("delete") << "delete";
}

void TestTableEngine::readOnlyFileOpensReadOnlyAndRefusesChanges()
{
    QFETCH(QString, operation);
    TestDatabase db;
    db.addRow(students, {{QStringLiteral("NomeAluno"), QStringLiteral("Ana")}});
    const QString path = db.filePath(students);
    // Write permission is taken away after the row is added, since the fixture has to write to the
    // file first.
    QVERIFY(QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray before = fingerprint(path);
    auto table = cursor(db.databaseName(), students);
    table->open();
    QVERIFY(table->isReadOnly());
    QCOMPARE(table->fieldByName(QStringLiteral("NomeAluno"))->value().toString(), QStringLiteral("Ana"));
    // The operation itself must be refused, before anything is typed or posted. Any name other
    // than edit or insert runs the delete.
    const auto [kind, message] = failureOf([&] {
        if (operation == u"edit")
            table->edit();
        else if (operation == u"insert")
            table->insert();
        else
            table->deleteRecord();
    });
    QCOMPARE(message, QStringLiteral("TableAlunos: Cannot modify a read-only dataset"));
    // The refusal must not leave the cursor halfway into Edit or Insert.
    QCOMPARE(table->state(), TTable::State::Browse);
    table->close();
    QCOMPARE(fingerprint(path), before);
}

void TestTableEngine::lockedFileFailsToOpenAfterWaiting()
{
    TestDatabase db;
    // Keeps the failing open short: the engine gives up after about a tenth of a second. The value
    // belongs to the shared session, so it is set before the cursor opens.
    EngineSession::instance().setBusyTimeout(100);
    SideConnection other(db.filePath(students));
    // An exclusive transaction shuts out readers as well, so open() itself fails. The BEGIN
    // IMMEDIATE of the write test would still let the file be read.
    QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    auto table = cursor(db.databaseName(), students);
    const auto [kind, message] = failureOf([&] { table->open(); });
    QCOMPARE(kind, QStringLiteral("EDBEngineError"));
    QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                 message.contains(QStringLiteral("locked")),
             qPrintable(message));
    QCOMPARE(table->state(), TTable::State::Inactive);
    QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    table->open(); // tried again once the other program let go
    QCOMPARE(table->state(), TTable::State::Browse);
}

void TestTableEngine::twoProgramsWriteTheSameFile_data()
{
    QTest::addColumn<bool>("otherHolds");
    QTest::addColumn<bool>("withinWait");
    QTest::newRow("the other program lets go within this one's wait") << true << true;
    QTest::newRow("the other program holds the file past this one's wait") << true << false;
    QTest::newRow("this program lets go within the other's wait") << false << true;
    QTest::newRow("this program holds the file past the other's wait") << false << false;
}

// One side holds the write lock while the other tries to insert. Depending on the row, the waiter
// either gets through once the lock is released or fails and tries again afterwards. Both ways
// must end with exactly one row from each program.
void TestTableEngine::twoProgramsWriteTheSameFile()
{
    QFETCH(bool, otherHolds);
    QFETCH(bool, withinWait);
    TestDatabase db;
    // The one that waits waits long enough, or a tenth of a second; the holder does not wait.
    const int wait = withinWait ? 20'000 : 100;
    // The long or short wait goes to whichever side has to wait. With otherHolds and withinWait
    // both true, this session waits up to 20000 ms and the lock goes after 150 ms, so the post
    // gets through. With withinWait false the waiter gives up after 100 ms, and the holder lets go
    // after that.
    EngineSession::instance().setBusyTimeout(otherHolds ? wait : 100);
    SideConnection other(db.filePath(students), SqliteConnection::Mode::ReadWrite, otherHolds ? 100 : wait);
    const QString otherInsert = QStringLiteral("INSERT INTO Alunos (NomeAluno) VALUES (?)");
    auto table = cursor(db.databaseName(), students);
    table->open();
    // Runs the release on its own thread after 150 ms, because the calling thread may be blocked
    // waiting for that very lock. The caller must join the thread before the objects used by the
    // release go out of scope.
    const auto lettingGo = [](std::function<void()> release) {
        return std::thread([release = std::move(release)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            release();
        });
    };

    if (otherHolds) {
        // Takes the write lock at once but leaves the file readable, so the open cursor can still
        // enter Insert and the conflict shows up at post().
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(other.exec(otherInsert, {QStringLiteral("Outro")}));
        std::thread release;
        if (withinWait)
            release = lettingGo([&] { other.exec(QStringLiteral("COMMIT")); });
        table->insert();
        table->fieldByName(QStringLiteral("NomeAluno"))->setValue(QStringLiteral("Nosso"));
        const auto [kind, message] = failureOf([&] { table->post(); });
        // Not joinable when no release was started. The join comes before any check, because a
        // failed check returns from the test, and destroying a thread that is still joinable ends
        // the whole program. failureOf() makes sure this point is reached even if post() throws.
        if (release.joinable())
            release.join();
        if (withinWait) {
            QVERIFY2(kind == u"<none>", qPrintable(message));
        } else {
            QCOMPARE(kind, QStringLiteral("EDBEngineError"));
            QVERIFY2(message.startsWith(QStringLiteral("TableAlunos: ")) &&
                         message.contains(QStringLiteral("locked by another program")),
                     qPrintable(message));
            // A failed post keeps the cursor in Insert with the value typed in, so the second
            // post() below needs no new insert() or setValue().
            QCOMPARE(table->state(), TTable::State::Insert);
            QVERIFY(other.exec(QStringLiteral("COMMIT")));
            table->post(); // tried again once the other program let go
        }
        QCOMPARE(table->state(), TTable::State::Browse);
    } else {
        // This program in the middle of its write, as between the two halves of a Post.
        const auto file = EngineSession::instance().openTable(db.databaseName(), students);
        // Keeps the write lock until commit(), so the other program's insert on its own thread has
        // to wait.
        auto transaction = file->begin();
        file->insert({QStringLiteral("NomeAluno")}, {QStringLiteral("Nosso")});
        bool written = false;
        // The result is written on this thread and read after join(), which makes the value
        // visible to the test without a lock.
        std::thread otherWrites([&] { written = other.exec(otherInsert, {QStringLiteral("Outro")}); });
        if (withinWait) {
            std::thread release = lettingGo([&] { transaction->commit(); });
            release.join();
            otherWrites.join();
            QVERIFY2(written, qPrintable(other.lastError()));
        } else {
            // No release is running here: the other side's 100 ms must run out while the
            // transaction is still open, and the commit comes after that.
            otherWrites.join();
            QVERIFY(!written);
            QVERIFY2(other.lastError().contains(QStringLiteral("database is locked")),
                     qPrintable(other.lastError()));
            transaction->commit();
            QVERIFY2(other.exec(otherInsert, {QStringLiteral("Outro")}), qPrintable(other.lastError()));
        }
    }
    QStringList names;
    for (const QVariantMap &row : db.rows(students))
        names.append(row.value(QStringLiteral("NomeAluno")).toString());
    // Which name was written first depends on who held the lock, so the names are sorted.
    // Comparing the whole list also shows that a retry didn't add a row twice.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Nosso"), QStringLiteral("Outro")}));
}

void TestTableEngine::storedActiveOpensAtLoadedNotWhenSet()
{
    TestDatabase db;
    ComponentRegistry registry;
    registerDataComponents(registry);
    QObject window;
    auto *table = qobject_cast<TTable *>(registry.create(QStringLiteral("TTable"), &window));
    QVERIFY(table);
    table->setObjectName(QStringLiteral("TableAlunos"));
    // Before loaded() has run, Active is just remembered. Opening here would fail, as the database
    // and table names aren't set yet.
    table->setProperty("Active", true);
    table->setProperty("DatabaseName", db.databaseName()); // set after Active, as a definition may
    table->setProperty("TableName", students);
    QCOMPARE(table->state(), TTable::State::Inactive);
    // Stands for the end of loading a window definition; the remembered Active now opens the table
    // with the names set since.
    table->loaded();
    QCOMPARE(table->state(), TTable::State::Browse);
    table->setActive(false); // after loading, Active acts at once
    QCOMPARE(table->state(), TTable::State::Inactive);
}

void TestTableEngine::registryMakesDataComponents()
{
    ComponentRegistry registry;
    registerDataComponents(registry);
    QObject owner;
    QVERIFY(qobject_cast<TDataSource *>(registry.create(QStringLiteral("TDataSource"), &owner)));
    auto *number = qobject_cast<TField *>(registry.create(QStringLiteral("TFloatField"), &owner));
    auto *text = qobject_cast<TField *>(registry.create(QStringLiteral("TStringField"), &owner));
    auto *date = qobject_cast<TField *>(registry.create(QStringLiteral("TDateField"), &owner));
    // Checked before the pointers are used below: a null pointer ends the test here instead of
    // crashing it.
    QVERIFY(number && text && date);
    QCOMPARE(number->kind(), FieldKind::Number);
    QCOMPARE(text->kind(), FieldKind::Text);
    // The size a text field has when its definition gives none.
    QCOMPARE(text->size(), 20);
    QCOMPARE(date->kind(), FieldKind::Date);
}

void TestTableEngine::createdFilesHoldDeclaredTypesAndIndex()
{
    TestDatabase db;
    SideConnection file(db.filePath(students));
    QCOMPARE(
        file.scalar(QStringLiteral("SELECT type FROM pragma_table_info('Alunos') WHERE name = 'E-mailAluno'"))
            .toString(),
        QStringLiteral("VARCHAR(60)"));
    QCOMPARE(file.scalar(QStringLiteral("SELECT type FROM pragma_table_info('Alunos') WHERE name = 'UF'"))
                 .toString(),
             QStringLiteral("VARCHAR(20)"));
    QCOMPARE(file.scalar(QStringLiteral(
                             "SELECT type FROM pragma_table_info('Alunos') WHERE name = 'DataInicioAluno'"))
                 .toString(),
             QStringLiteral("DATE"));
    // The 32 fields and the record key in front of them.
    QCOMPARE(file.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info('Alunos')")).toInt(), 33);
    QCOMPARE(
        file.scalar(QStringLiteral("SELECT name FROM pragma_table_info('Alunos') WHERE pk = 1")).toString(),
        QStringLiteral("tivelmar_key"));
    // The index has to keep this name, because cursors select it through setIndexName().
    QCOMPARE(file.scalar(QStringLiteral("SELECT name FROM pragma_index_info('IndexCodigoAluno')")).toString(),
             QStringLiteral("CodigoAluno"));
}

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTableEngine)
#include "tst_tableengine.moc"
