// The storage interface on both engines: every case runs on the SQLite table files and on the
// PostgreSQL test server (one global data row each), through the engine session as the cursor
// reaches its tables. What a cursor relies on must read the same on both.

#include "core/errors.h"
#include "data/enginesession.h"
#include "enginetestdatabase.h"
#include "storage/recordlocks.h"
#include "storage/rowreader.h"
#include "storage/storagetable.h"

#include <QHash>

#include <QTest>
#include <algorithm>
#include <cmath>

using namespace tivelmar;
using tivelmar::test::EngineTestDatabase;

namespace {

// Runs the same checks of stored rows against SQLite table files and a PostgreSQL server, covering
// paging, filtering, searching, scanning, writing, locking, snapshots and sort orders. A case
// fetches its engine from the global data, builds its own test database, opens a table through the
// engine session and then works on the readers, transactions and locks which that table hands out.
// Rows written through the table need a transaction that is begun before the write and committed
// after it. Changes by another program are played by SQL sent straight through the test database,
// past the open table. Expected orders and values are worked out in the test, so both engines are
// held to one answer.
const QString students = QStringLiteral("Alunos");
const QString name = QStringLiteral("NomeAluno");
const QString code = QStringLiteral("CodigoAluno");

// Goes through the shared session by database name and file name instead of building an engine's
// table directly, so the cases stay free of engine-specific code.
std::shared_ptr<storage::Table> openStudents(const EngineTestDatabase &db)
{
    return EngineSession::instance().openTable(db.databaseName(), QStringLiteral("Alunos.DB"));
}

// Commits a transaction of its own for the one record, so the record is stored before the caller
// goes on. The returned key is what later steps use to update, remove or look up the record.
qint64 addStudent(storage::Table &table, const QVariant &codeValue, const QString &nameValue)
{
    auto transaction = table.begin();
    const qint64 key = table.insert({code, name}, {codeValue, nameValue});
    transaction->commit();
    return key;
}

// Keeps the order of the rows, so comparing the result with a list of keys checks order, omissions
// and repeats at once.
QList<qint64> keys(const QList<storage::Row> &rows)
{
    QList<qint64> result;
    for (const storage::Row &row : rows)
        result.append(row.key);
    return result;
}

} // namespace

// Qt Test calls a slot ending in _data to fill the rows for the slot of the same name without that
// ending. Those rows multiply with the global engine rows: four local rows run four times for each
// engine. A new case has to fetch the global engine value itself, or it would not follow the
// engine under test.
class TestStorageEngines : public QObject {
    Q_OBJECT
private slots:
    // Columns and rows added in initTestCase_data are global in Qt Test: every case of the class
    // runs once per row and reads it with QFETCH_GLOBAL.
    void initTestCase_data() { EngineTestDatabase::addEngineRows(); }

    void readerPagesInOrderWithBlanksFirst_data();
    void readerPagesInOrderWithBlanksFirst();
    void conditionAndPrefixSearch();
    void textWithQuotesAndMarksPagesAndFilters();
    void valuesComeBackAsTheyWentIn_data();
    void valuesComeBackAsTheyWentIn();
    void scanGivesWhatTheReaderGivesInKeyOrder();
    void keysAreNeverReused();
    void updateChecksWhatWasRead();
    void locksConflictInsideOneProgram();
    void aHoldersOwnEditsRefuseItsTableLock();
    void aFieldTheTableLacksIsRefusedByName_data();
    void aFieldTheTableLacksIsRefusedByName();
    void walkSeesAnotherDesksChangeAfterReadingAhead();
    void scanVisitsEveryRecordInKeyOrderAsStored();
    void snapshotReadsTheRowsAsTheyWereWhenItWasTaken();
    void findNextFoldsCaseAndAccentsAndWraps();
    void foldedAndMonthOrdersWalkBothWays();
};

// The page sizes put page ends in awkward places among the eight records. Pages of 3 end with a
// short one (3, 3, 2). By code, pages of 2 split the equal codes: (blank, blank), (-1, 2), (2, 5),
// (5, 10), so the reader must resume between two records with the same code.
void TestStorageEngines::readerPagesInOrderWithBlanksFirst_data()
{
    QTest::addColumn<bool>("byCode");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("record order, pages of 1") << false << 1;
    QTest::newRow("record order, pages of 3") << false << 3;
    QTest::newRow("by code, pages of 1") << true << 1;
    QTest::newRow("by code, pages of 2") << true << 2;
}

// Builds the expected order in memory, then asks the reader for it in several ways: in one read,
// page by page forwards and backwards, by place, and from a record that has been removed.
void TestStorageEngines::readerPagesInOrderWithBlanksFirst()
{
    QFETCH_GLOBAL(QString, engine);
    QFETCH(bool, byCode);
    QFETCH(int, pageSize);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    // Blanks, 2 and 5 each occur twice, so the code alone does not settle the order and the key
    // has to decide.
    const QVariantList codes{5.0, QVariant(), 2.0, 5.0, QVariant(), -1.0, 2.0, 10.0};
    struct Expected {
        QVariant code;
        qint64 key;
    };
    QList<Expected> expected;
    for (int i = 0; i < codes.size(); ++i)
        expected.append({codes.at(i), addStudent(*table, codes.at(i), QStringLiteral("S%1").arg(i))});
    // For these codes the sorted names are S1, S4, S5, S2, S6, S0, S3, S7: the two blanks, then
    // -1, 2, 2, 5, 5, 10. In record order the list stays as it was inserted.
    if (byCode)
        std::stable_sort(expected.begin(), expected.end(), [](const Expected &a, const Expected &b) {
            if (a.code.isNull() != b.code.isNull())
                return a.code.isNull(); // blanks first
            if (!a.code.isNull() && a.code.toDouble() != b.code.toDouble())
                return a.code.toDouble() < b.code.toDouble();
            // The key breaks ties. Paging needs this total order: without it, a page starting
            // after one of two equal codes could skip or repeat the other.
            return a.key < b.key;
        });
    QList<qint64> wanted;
    for (const Expected &e : expected)
        wanted.append(e.key);

    // The parts are the columns to read, the order columns, the condition and the collations. With
    // no order columns the rows come by key.
    storage::ReadSpec spec{{name}, {}, {}, {}};
    if (byCode)
        spec.orderColumns = {code};
    const auto reader = table->reader(spec);
    QCOMPARE(keys(reader->first(100)), wanted);

    // The last row of what was read so far is the position for the next page. The first read must
    // give at least one row, as last() on an empty list is not allowed.
    QList<storage::Row> walked = reader->first(pageSize);
    while (true) {
        const QList<storage::Row> page = reader->after(walked.last(), pageSize);
        if (page.isEmpty())
            break;
        QVERIFY(page.size() <= pageSize);
        walked += page;
    }
    QCOMPARE(keys(walked), wanted);

    // Reading from the end gives the rows nearest the end first, so the last row of the list is
    // again the furthest point reached and the position to go on from.
    QList<storage::Row> back = reader->last(pageSize);
    while (true) {
        const QList<storage::Row> page = reader->before(back.last(), pageSize);
        if (page.isEmpty())
            break;
        back += page;
    }
    // The backward walk is collected in descending order and has to be turned round before it can
    // be compared.
    std::reverse(back.begin(), back.end());
    QCOMPARE(keys(back), wanted);

    // Counted and placed by the engine in the same order: each row's place is how many come before it.
    QCOMPARE(reader->count(), qint64(wanted.size()));
    for (int place = 0; place < walked.size(); ++place) {
        // Equal codes must be counted by key as well. By code, S6 stands at place 4, with S1, S4,
        // S5 and S2 before it, although S2 has the same code.
        QCOMPARE(reader->countBefore(walked.at(place)), qint64(place));
        QCOMPARE(reader->at(place)->key, wanted.at(place));
    }
    // Places run from 0 to the size less one, so the size itself is the first place with no row.
    // It gives an empty result, not an error.
    QCOMPARE(reader->at(wanted.size()), std::nullopt);

    // A position whose record is gone still leads on to the next.
    const storage::Row middle = walked.at(3);
    auto transaction = table->begin();
    QCOMPARE(table->remove(middle.key), storage::WriteOutcome::Done);
    transaction->commit();
    // The reader has to continue from the values and key in the old row, since the record can no
    // longer be looked up. By code the removed row is S2, whose neighbour S6 has the same code.
    // value(0) gives a default row for an empty page, so a miss shows up as a wrong key.
    QCOMPARE(reader->after(middle, 1).value(0).key, wanted.at(4));
    QCOMPARE(reader->before(middle, 1).value(0).key, wanted.at(2));
    QCOMPARE(reader->byKey(middle.key), std::nullopt);
    QCOMPARE(reader->byKey(wanted.at(0))->values.value(0).toString().left(1), QStringLiteral("S"));
}

// Searches one name-ordered list by prefix and compares it with a reader narrowed by a condition,
// to tell apart what the condition limits and what it leaves open.
void TestStorageEngines::conditionAndPrefixSearch()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    for (const char *text : {"Bruno", "álvaro", "Álvaro", "Ana%", "Anabel", "Zé"})
        addStudent(*table, 1, QString::fromUtf8(text));
    // The only record with code 7; the other six have code 1, so a condition on 7 must give
    // exactly this one.
    addStudent(*table, 7, QStringLiteral("Carla"));
    const auto list = table->reader({{name}, {name}, {}, {}});
    // Code point order: upper case before lower case, accented letters after both.
    QStringList order;
    for (const storage::Row &row : list->first(10))
        order.append(row.values.at(0).toString());
    // 'Z' is U+005A, 'Á' U+00C1 and 'á' U+00E1, which puts Zé before both accented names. '%' is
    // U+0025 and sorts before the 'b' of Anabel.
    QCOMPARE(order, QStringList({"Ana%", "Anabel", "Bruno", "Carla", "Zé", "Álvaro", "álvaro"}));
    // The prefix ignores case, so both Álvaro and álvaro match; the one that comes first in the
    // reader's order is returned.
    QCOMPARE(list->firstWithPrefix(name, QStringLiteral("áL"))->values.at(0).toString(),
             QStringLiteral("Álvaro"));
    QCOMPARE(list->firstWithPrefix(name, QStringLiteral("ana%"))->values.at(0).toString(),
             QStringLiteral("Ana%"));
    // Read as a wildcard, the underscore would stand for the fourth character of both Ana% and
    // Anabel and give a match.
    QCOMPARE(list->firstWithPrefix(name, QStringLiteral("ana_")), std::nullopt); // '_' is no wildcard
    QCOMPARE(list->firstWithPrefix(name, QStringLiteral("zz")), std::nullopt);

    // The field is given in lower case on purpose. PostgreSQL tells quoted names apart by case, so
    // quoted() has to return the spelling the table uses for the column to be found there.
    storage::Condition seven{table->quoted(QStringLiteral("codigoaluno")) + QStringLiteral(" = ?"), {7.0}};
    const auto filtered = table->reader({{name}, {}, seven, {}});
    const QList<storage::Row> rows = filtered->first(10);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).values.at(0).toString(), QStringLiteral("Carla"));
    QCOMPARE(filtered->count(), qint64(1));
    // Places are counted within the filtered rows: Carla is at place 0 here, though three names
    // come before hers in the full list.
    QCOMPARE(filtered->countBefore(rows.at(0)), qint64(0));
    QCOMPARE(filtered->at(0)->key, rows.at(0).key);
    QCOMPARE(list->count(), qint64(7));
    const qint64 bruno = list->firstWithPrefix(name, QStringLiteral("Bru"))->key;
    // byKey looks past the reader's condition unless its second argument is true. Bruno has code
    // 1, so the filtered reader finds him by key but not when told to apply the condition.
    QVERIFY(filtered->byKey(bruno));
    QVERIFY(!filtered->byKey(bruno, true));
}

// Passes each difficult text through the four roles a value can have: stored content, page
// position, condition parameter and search prefix.
void TestStorageEngines::textWithQuotesAndMarksPagesAndFilters()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    // Values that an unquoted statement would break on: quotes, a backslash, a placeholder mark.
    const QStringList names{"O'Neil", "a\\b", "what?", "\"quoted\"", "'); DROP TABLE \"Alunos\"; --",
                            "x'?'y"};
    for (const QString &text : names)
        addStudent(*table, 1, text);
    QStringList sorted = names;
    // QString compares UTF-16 units. These names are plain ASCII, where that is the same as code
    // point order.
    std::sort(sorted.begin(), sorted.end()); // code point order
    const auto list = table->reader({{name}, {name}, {}, {}});
    // With one row per page, each name in turn becomes the position the next read starts from, so
    // all but the last must carry the walk on to another name.
    QList<storage::Row> page = list->first(1);
    QStringList walked{page.at(0).values.at(0).toString()};
    while (!(page = list->after(page.last(), 1)).isEmpty())
        walked.append(page.at(0).values.at(0).toString());
    QCOMPARE(walked, sorted);
    for (const QString &text : names) {
        const storage::Condition only{table->quoted(name) + QStringLiteral(" = ?"), {text}};
        const QList<storage::Row> rows = table->reader({{name}, {}, only, {}})->first(5);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).values.at(0).toString(), text);
        // No name here is the beginning of another, so searching for the whole text can only lead
        // back to its own record.
        QCOMPARE(list->firstWithPrefix(name, text)->values.at(0).toString(), text);
    }
    // The count shows that the table is still there with one record per name, so none of the texts
    // ran as a statement.
    QCOMPARE(db.rowCount(students), int(names.size()));
}

// Each row pairs a number with a text, and the two are otherwise unrelated. The numbers sit at the
// edges of a double's range and precision; many of the texts hold characters with a meaning in SQL
// or in a text stream.
void TestStorageEngines::valuesComeBackAsTheyWentIn_data()
{
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QVariant>("text");
    QTest::newRow("largest finite") << QVariant(1.7976931348623157e308) << QVariant(QStringLiteral("a"));
    QTest::newRow("1e308 and its negative") << QVariant(1e308) << QVariant(QStringLiteral("-1e308"));
    QTest::newRow("negative zero") << QVariant(-0.0) << QVariant(QStringLiteral("-0"));
    // 2^53 + 1 lies halfway between two doubles and the literal rounds to the even one,
    // 9007199254740992. The row therefore carries the same number as the 2^53 row below.
    QTest::newRow("2^53 + 1 as a double") << QVariant(9007199254740993.0) << QVariant(QStringLiteral("x"));
    // The smallest double above zero: a conversion that flushes tiny numbers to zero on the way
    // would lose it altogether.
    QTest::newRow("smallest subnormal") << QVariant(5e-324) << QVariant(QStringLiteral("tiny"));
    QTest::newRow("2^53") << QVariant(9007199254740992.0) << QVariant(QStringLiteral("O'Brien's \"Dojo\""));
    QTest::newRow("-2^53") << QVariant(-9007199254740992.0)
                           << QVariant(QStringLiteral("'; DROP TABLE x; --"));
    QTest::newRow("1e300") << QVariant(1e300) << QVariant(QStringLiteral("1e300"));
    // These are spellings SQLite reads as parameters inside a statement. As a bound value they
    // must remain plain text.
    QTest::newRow("-1e300") << QVariant(-1e300) << QVariant(QStringLiteral("?1 ?2 :name @p $p"));
    QTest::newRow("1e-300") << QVariant(1e-300) << QVariant(QStringLiteral("tiny"));
    // As long as the field holds, every character accented (two bytes each in UTF-8).
    QTest::newRow("long and accented")
        << QVariant(12.0) << QVariant(QStringLiteral("ãéíõúç").repeated(8) + u"ÂÊ");
    QTest::newRow("a third") << QVariant(1.0 / 3) << QVariant(QStringLiteral("0.333"));
    // Invalid variants stand for blanks, which sends the case down its IS NULL branches for both
    // fields.
    QTest::newRow("blanks") << QVariant() << QVariant();
    QTest::newRow("quotes and backslashes")
        << QVariant(-2.5) << QVariant(QStringLiteral("O'Neil \\ \\N \\t \"q\" ? $1 %_"));
    QTest::newRow("tab, newline, carriage return") << QVariant(7.0) << QVariant(QStringLiteral("a\tb\nc\rd"));
    // PostgreSQL's COPY text format writes a null as these two characters, so they must come back
    // as text and not as a blank.
    QTest::newRow("a lone \\N") << QVariant(1.0) << QVariant(QStringLiteral("\\N"));
    // One printable character from each plane that has them: the basic plane, the supplementary
    // ones (letters, emoji, the ideographs of planes 2 and 3) and the private use planes.
    QString planes;
    // Six of the eight characters lie outside the basic plane and take two UTF-16 units each, so
    // the string has 14 units. Code that cuts or counts by unit could split a pair.
    for (const char32_t c : {U'\u00e7', U'\u4e2d', U'\U00010348', U'\U0001f600', U'\U00020000', U'\U00030000',
                             U'\U000f0000', U'\U0010fffd'})
        planes += QString::fromUcs4(&c, 1);
    QTest::newRow("every plane") << QVariant(3.0) << QVariant(planes);
}

// Takes one pair of values through a whole round: insert it, read it by key, find it by condition,
// write it over another record, and use what was read back as the values a later update checks
// against.
void TestStorageEngines::valuesComeBackAsTheyWentIn()
{
    QFETCH_GLOBAL(QString, engine);
    QFETCH(QVariant, number);
    QFETCH(QVariant, text);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    // This record is there to be left out by the condition below and to be overwritten afterwards.
    // Being inserted first, it has the lower key.
    addStudent(*table, 0.5, QStringLiteral("other"));
    auto transaction = table->begin();
    const qint64 key = table->insert({code, name}, {number, text});
    transaction->commit();
    const auto reader = table->reader({{code, name}, {}, {}, {}});
    const std::optional<storage::Row> row = reader->byKey(key);
    QVERIFY(row);
    QCOMPARE(row->values.at(0).isNull(), number.isNull());
    if (!number.isNull()) {
        QCOMPARE(row->values.at(0).toDouble(), number.toDouble()); // every bit (-0 == 0 here)
        if (db.isServer()) // a table file keeps a zero without its sign
            QCOMPARE(std::signbit(row->values.at(0).toDouble()), std::signbit(number.toDouble()));
    }
    // A blank also turns into an empty string, so the text alone would not tell the two apart.
    QCOMPARE(row->values.at(1).isNull(), text.isNull());
    QCOMPARE(row->values.at(1).toString(), text.toString());
    // The same values as parameters of a condition find the record and nothing else.
    const QString test = number.isNull() ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?");
    // In SQL a comparison with null is not true, even for null itself, so a blank needs IS NULL
    // and takes no parameter. For the blanks row the condition has no question mark and no values;
    // otherwise the values must follow the order of the marks.
    storage::Condition same{table->quoted(code) + test, {}};
    if (!number.isNull())
        same.values.append(number);
    if (text.isNull()) {
        same.sql += QStringLiteral(" AND ") + table->quoted(name) + QStringLiteral(" IS NULL");
    } else {
        same.sql += QStringLiteral(" AND ") + table->quoted(name) + QStringLiteral(" = ?");
        same.values.append(text);
    }
    const QList<storage::Row> found = table->reader({{name}, {}, same, {}})->first(5);
    QCOMPARE(keys(found), QList<qint64>{key});
    // An update with them writes them over another record as they are.
    auto update = table->begin();
    // The reader has no order columns, so its first row is the one with the lowest key: the record
    // inserted at the start.
    const qint64 other = reader->first(1).at(0).key;
    // The two empty lists leave out the check against earlier values; the update then needs only
    // that the record exists.
    QCOMPARE(table->update(other, {code, name}, {number, text}, {}, {}), storage::WriteOutcome::Done);
    update->commit();
    const std::optional<storage::Row> written = reader->byKey(other);
    QCOMPARE(written->values.at(1).toString(), text.toString());
    if (!number.isNull())
        QCOMPARE(written->values.at(0).toDouble(), number.toDouble());
    // What was read back is what a later write compares the record with: it matches as stored.
    auto again = table->begin();
    // Writes a different field while checking code and name against the values just read. The
    // values must be in the order of the checked columns, which is the order this reader was
    // given. A value that changed form between reading and comparing would give Changed instead of
    // Done.
    QCOMPARE(table->update(other, {QStringLiteral("PesoAluno")}, {42.0}, {code, name}, written->values),
             storage::WriteOutcome::Done);
    again->commit();
    // The weight is not among the reader's columns, so the update must leave this row's values as
    // they were.
    QCOMPARE(reader->byKey(other)->values, written->values);
}

// Reads the same records by pages and by one scan and compares them value by value, as the two
// ways of reading must agree on order, blanks and contents.
void TestStorageEngines::scanGivesWhatTheReaderGivesInKeyOrder()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    const QString day = QStringLiteral("DataInicioAluno");
    {
        // More records than one page, with blanks, marks of a text stream and a date.
        auto transaction = table->begin();
        // The blanks fall at different intervals (every fifth code, seventh name and third date),
        // so many combinations occur. The day is 1 + i % 28, padded to two digits: record 29 gets
        // 2025-01-02, and no day goes past 28.
        for (int i = 0; i < 2500; ++i)
            table->insert({code, name, day},
                          {i % 5 == 0 ? QVariant() : QVariant(i * 1e300 / 7),
                           i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("n\t%1\\N\n").arg(i)),
                           i % 3 == 0
                               ? QVariant()
                               : QVariant(QStringLiteral("2025-01-%1").arg(1 + i % 28, 2, 10, QChar(u'0')))});
        transaction->commit();
    }
    // Differs from the order used for the insert, so the values must follow the columns asked for
    // and not the order in which they were written.
    const QStringList columns{name, code, day};
    QList<storage::Row> walked;
    const auto reader = table->reader({columns, {}, {}, {}});
    // The 2500 records make eight pages of 300 and one of 100; the empty page after that ends the
    // loop.
    for (QList<storage::Row> page = reader->first(300); !page.isEmpty();
         page = reader->after(page.last(), 300))
        walked += page;
    QCOMPARE(walked.size(), 2500);
    qsizetype at = 0;
    // A failed check returns from the visitor only, not from the test, and leaves the index where
    // it was. The index rises once for each row that passed, which is why it is compared with the
    // total after the scan.
    table->scan(columns, [&](qint64 key, std::span<const storage::StoredValue> values) {
        QVERIFY(at < walked.size());
        QCOMPARE(key, walked.at(at).key);
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const storage::StoredValue &value = values[size_t(c)];
            const QVariant &expected = walked.at(at).values.at(c);
            // The blank is checked first, for a Null value has no number or text to compare. Text
            // arrives as UTF-8 bytes and is decoded before the comparison.
            QCOMPARE(value.type == storage::StoredValue::Type::Null, expected.isNull());
            if (value.type == storage::StoredValue::Type::Real)
                QCOMPARE(value.real, expected.toDouble());
            else if (value.type == storage::StoredValue::Type::Text)
                QCOMPARE(QString::fromUtf8(value.bytes), expected.toString());
        }
        ++at;
    });
    QCOMPARE(at, walked.size());
}

// Removes the newest record and adds another. If keys were taken as the highest present plus one,
// keys 1 and 2 would be followed by 2 again, and anything still holding the old key would reach a
// different record.
void TestStorageEngines::keysAreNeverReused()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    addStudent(*table, 1, QStringLiteral("A"));
    const qint64 last = addStudent(*table, 2, QStringLiteral("B"));
    auto transaction = table->begin();
    QCOMPARE(table->remove(last), storage::WriteOutcome::Done);
    transaction->commit();
    const qint64 next = addStudent(*table, 3, QStringLiteral("C"));
    QVERIFY2(next > last, qPrintable(QStringLiteral("%1 after %2").arg(next).arg(last)));
    // The new transaction begins before the assignment drops the old one, which was already
    // committed.
    transaction = table->begin();
    // A record that is gone is reported as an outcome and not as an error, for the update and the
    // removal alike.
    QCOMPARE(table->update(last, {name}, {QStringLiteral("X")}, {}, {}), storage::WriteOutcome::Deleted);
    QCOMPARE(table->remove(last), storage::WriteOutcome::Deleted);
}

// An update names the fields it was based on and the values read for them, and it takes effect
// only if the record still holds those values. The case goes through the three outcomes: Changed,
// Done and Deleted.
void TestStorageEngines::updateChecksWhatWasRead()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    const qint64 key = addStudent(*table, QVariant(), QStringLiteral("Ana"));
    const QStringList read{code, name, QStringLiteral("DataInicioAluno")};
    const auto reader = table->reader({read, {}, {}, {}});
    // The values are in the order of the columns read, and the same two lists go together into the
    // update below.
    const QVariantList asRead = reader->byKey(key)->values;
    QVERIFY(asRead.at(0).isNull());

    // Another desk changes the record after it was read: the write is refused and nothing changes.
    db.exec(students, QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = 'Ana Maria'"));
    auto transaction = table->begin();
    // Only the name differs from what was read, and it is among the checked fields, so that is
    // enough to refuse the write.
    QCOMPARE(table->update(key, {name}, {QStringLiteral("Ana B")}, read, asRead),
             storage::WriteOutcome::Changed);
    // Drops the transaction without a commit before the stored name is looked up through the test
    // database.
    transaction.reset();
    QCOMPARE(db.value(students, key, name).toString(), QStringLiteral("Ana Maria"));

    // Read afresh: blank matches blank, a date written as ISO text lands as that day, a number keeps every
    // bit.
    const QVariantList fresh = reader->byKey(key)->values;
    transaction = table->begin();
    // Both fields written here are blank in the values they are checked against. Plain SQL
    // equality does not hold between nulls, so the check has to treat two blanks as equal.
    QCOMPARE(table->update(key, {QStringLiteral("DataInicioAluno"), code},
                           {QStringLiteral("2024-02-29"), 0.1 + 0.2}, read, fresh),
             storage::WriteOutcome::Done);
    transaction->commit();
    const QVariantList written = reader->byKey(key)->values;
    QCOMPARE(written.at(2).toString(), QStringLiteral("2024-02-29"));
    QCOMPARE(written.at(0).toDouble(), 0.1 + 0.2);
    transaction = table->begin();
    // The date and the fraction, in the form the reader gave them, now serve as the values to
    // check, so that form must match what is stored.
    QCOMPARE(table->update(key, {name}, {QStringLiteral("Ana C")}, read, written),
             storage::WriteOutcome::Done);
    transaction->commit();

    db.exec(students, QStringLiteral("DELETE FROM \"Alunos\""));
    transaction = table->begin();
    // A missing record must be told apart from an altered one: the answer is Deleted, not Changed.
    QCOMPARE(table->update(key, {name}, {QStringLiteral("Ana D")}, read, written),
             storage::WriteOutcome::Deleted);
}

// Two holders taken from the same table must shut each other out just as two programs would. No
// record is inserted, so the locks go by key number alone.
void TestStorageEngines::locksConflictInsideOneProgram()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    const auto first = table->recordLocks();
    const auto second = table->recordLocks();
    QVERIFY(first->tryLockRecord(1));
    QVERIFY(!second->tryLockRecord(1));
    QVERIFY(second->tryLockRecord(2));
    // The first holder's record 1 and the second's own record 2 both stand in the way of the table
    // lock.
    QVERIFY(!second->tryLockTable());
    // Record locks do not hinder the insert lock; only the table lock conflicts with both kinds,
    // as the steps below show.
    QVERIFY(second->tryLockInsert());
    first->unlockRecord(1);
    QVERIFY(second->tryLockRecord(1));
    second->unlockRecord(1);
    second->unlockRecord(2);
    QVERIFY(!first->tryLockTable()); // the other holder's insert lock
    second->unlockInsert();
    QVERIFY(first->tryLockTable());
    // While one holder has the table, the other can lock neither a record nor an insert. Both
    // become possible again only once the table is released.
    QVERIFY(!second->tryLockRecord(5));
    QVERIFY(!second->tryLockInsert());
    first->unlockTable();
    QVERIFY(second->tryLockRecord(5));
    {
        // The inner block ends this holder's life while it still has record 9, so the lock has to
        // go with the holder and not wait for an unlock call.
        const auto third = table->recordLocks();
        QVERIFY(third->tryLockRecord(9));
        QVERIFY(!first->tryLockRecord(9));
    }
    QVERIFY(first->tryLockRecord(9)); // a holder that goes releases its locks
}

// Tries the table lock with the holder's own record lock in place and then with its own insert
// lock; each must refuse it until released.
void TestStorageEngines::aHoldersOwnEditsRefuseItsTableLock()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    const auto locks = table->recordLocks();
    // The table lock means nobody is changing records: this holder included.
    QVERIFY(locks->tryLockRecord(3));
    QVERIFY(!locks->tryLockTable());
    locks->unlockRecord(3);
    QVERIFY(locks->tryLockInsert());
    QVERIFY(!locks->tryLockTable());
    locks->unlockInsert();
    QVERIFY(locks->tryLockTable());
    locks->unlockTable();
    // Key 0 is rejected with an exception. A false result would wrongly read as a record locked by
    // somebody else.
    QVERIFY_THROWS_EXCEPTION(EDBEngineError, locks->tryLockRecord(0));
    // Nothing was left held: another holder takes the table.
    QVERIFY(table->recordLocks()->tryLockTable());
}

// Each word picks one way of passing a field name to the table; "scan" is handled by the final
// branch of the case.
void TestStorageEngines::aFieldTheTableLacksIsRefusedByName_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("reader") << QStringLiteral("reader");
    QTest::newRow("order") << QStringLiteral("order");
    QTest::newRow("snapshot") << QStringLiteral("snapshot");
    QTest::newRow("scan") << QStringLiteral("scan");
    QTest::newRow("find") << QStringLiteral("find");
    QTest::newRow("prefix") << QStringLiteral("prefix");
}

void TestStorageEngines::aFieldTheTableLacksIsRefusedByName()
{
    QFETCH_GLOBAL(QString, engine);
    QFETCH(QString, how);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    // At least one record is needed: in an empty table, a name wrongly taken for a text would
    // yield no row to show it.
    addStudent(*table, 1, QStringLiteral("Ana"));
    const QString lacking = QStringLiteral("ApelidoAluno");
    // SQLite can read an unknown name in double quotes as a string literal, so a missing column
    // need not cause an error there. The name therefore has to be checked before it reaches the
    // statement.
    try {
        // Read to the first row: an engine that took the name for a text would give it back.
        if (how == u"reader")
            table->reader({{name, lacking}, {}, {}, {}})->first(10);
        else if (how == u"order")
            table->reader({{name}, {lacking}, {}, {}})->first(10);
        else if (how == u"snapshot")
            table->snapshotReader({{lacking}, {}, {}, {}})->first(10);
        else if (how == u"find")
            table->reader({{name}, {}, {}, {}})
                ->findNext(std::nullopt, {lacking, QStringLiteral("a"), {}, {}});
        else if (how == u"prefix")
            table->reader({{name}, {}, {}, {}})->firstWithPrefix(lacking, QStringLiteral("a"));
        else
            table->scan({lacking}, [](qint64, std::span<const storage::StoredValue>) {});
        QFAIL("a field the table lacks was read");
    } catch (const EDBEngineError &error) {
        // The whole message is compared, with the table's own location in it, so both engines must
        // report the field in the same words.
        QCOMPARE(error.message(),
                 QStringLiteral("The field ApelidoAluno does not exist in %1").arg(table->location()));
    }
}

// A long walk invites a reader to fetch rows ahead of what was asked. A change made elsewhere to
// one of those rows must still be seen once the change token has moved.
void TestStorageEngines::walkSeesAnotherDesksChangeAfterReadingAhead()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    // Fills the table with one statement past the storage interface, before the table is opened.
    db.exec(students,
            QStringLiteral("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 2000) "
                           "INSERT INTO \"Alunos\" (\"NomeAluno\") SELECT 'Aluno ' || n FROM g"));
    const auto table = openStudents(db);
    const auto reader = table->reader({{name}, {}, {}, {}});
    QList<storage::Row> page = reader->first(1);
    // One row and ten pages of 64 bring the walk to the 641st record.
    for (int i = 0; i < 10; ++i) // a long walk, as a report makes
        page = reader->after(page.last(), 64);
    // The keys of the 2000 records are taken to be consecutive, so this is the row right after the
    // position, the likeliest to have been read ahead.
    const qint64 next = page.last().key + 1;
    // The token must be taken before the change; taken afterwards, it might already include it and
    // the wait below would run out.
    const quint64 token = table->changeToken();
    db.exec(students, QStringLiteral("UPDATE \"Alunos\" SET \"NomeAluno\" = 'Mudou' WHERE tivelmar_key = ?"),
            {next});
    // The walker asks for the change token once per action, as the cursor does.
    QTRY_VERIFY_WITH_TIMEOUT(table->changeToken() != token, 5000);
    // Goes on from the old position with the same reader, so rows it had kept from before the
    // change would show the old name.
    page = reader->after(page.last(), 64);
    QCOMPARE(page.value(0).key, next);
    QCOMPARE(page.value(0).values.value(0).toString(), QStringLiteral("Mudou"));
    QList<storage::Row> back = reader->last(1);
    // Starts at 1 for the row already read from the end. The other 1999 come as 31 pages of 64 and
    // one of 15.
    qsizetype total = 1;
    while (!(back = reader->before(back.last(), 64)).isEmpty())
        total += back.size();
    QCOMPARE(total, 2000);
}

// Checks the scan against the values that were inserted, without a reader between them, and then
// how the table behaves after a scan that was cut short.
void TestStorageEngines::scanVisitsEveryRecordInKeyOrderAsStored()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    // More records than a reader's page holds, a blank every seventh, one removed in the middle.
    constexpr int count = 2345;
    QList<qint64> added;
    {
        auto transaction = table->begin();
        for (int i = 0; i < count; ++i)
            added.append(table->insert({code, name}, {i % 7 == 0 ? QVariant() : QVariant(i + 0.5),
                                                      QStringLiteral("Zé d'Ávila \"%1\"").arg(i)}));
        transaction->commit();
    }
    {
        // Record 1000 has a code, as 1000 % 7 is 6, so removing it does not alter the number of
        // blanks expected below.
        auto transaction = table->begin();
        QCOMPARE(table->remove(added.at(1000)), storage::WriteOutcome::Done);
        transaction->commit();
    }
    QList<qint64> seen;
    int blanks = 0;
    table->scan({code, name}, [&](qint64 key, std::span<const storage::StoredValue> values) {
        QCOMPARE(values.size(), size_t(2));
        // The place in the list gives back the number the record was made with. The removed key
        // must therefore stay in the list until the scan is over, or every later record would be
        // compared with the wrong number. An unknown key gives -1 and fails the checks that
        // follow.
        const int i = int(added.indexOf(key));
        if (values[0].type == storage::StoredValue::Type::Null)
            ++blanks;
        else if (values[0].type != storage::StoredValue::Type::Real || values[0].real != i + 0.5)
            QFAIL(
                qPrintable(QStringLiteral("record %1: the code is not %2 as stored").arg(key).arg(i + 0.5)));
        QCOMPARE(values[1].type, storage::StoredValue::Type::Text);
        QCOMPARE(QString::fromUtf8(values[1].bytes), QStringLiteral("Zé d'Ávila \"%1\"").arg(i));
        seen.append(key);
    });
    added.removeAt(1000);
    QCOMPARE(seen, added);
    // Rounds up: the blanks are at 0, 7, and so on to 2338, which is 335, and (2345 + 6) / 7 is
    // 335 in whole numbers.
    QCOMPARE(blanks, (count + 6) / 7);
    // A visitor that throws ends the scan; the table stays usable.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             table->scan({code}, [](qint64, std::span<const storage::StoredValue>) {
                                 throw std::runtime_error("enough");
                             }));
    // A write after the broken-off scan shows that it left nothing behind to block one, and the
    // new key still comes after the last.
    QCOMPARE(addStudent(*table, 1.0, QStringLiteral("Ana")) > added.last(), true);
}

// Opens a snapshot, changes the table in several ways, and expects the snapshot to keep giving the
// old rows while a new reader gives the current ones.
void TestStorageEngines::snapshotReadsTheRowsAsTheyWereWhenItWasTaken()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    QList<qint64> taken;
    // The codes run against the keys: Aluno 1 has code 7, Aluno 7 has code 1. The order by code is
    // thus the reverse of the order of insertion.
    for (int i = 1; i <= 7; ++i)
        taken.append(addStudent(*table, double(8 - i), QStringLiteral("Aluno %1").arg(i)));
    // By code, codes 5 and up only: as a report asks for its order and filter.
    const storage::ReadSpec spec{{name}, {code}, {table->quoted(code) + QStringLiteral(" >= ?"), {5.0}}, {}};
    const std::unique_ptr<storage::RowReader> snapshot = table->snapshotReader(spec);

    // Meanwhile this program writes through the table, and another program on its own.
    {
        auto transaction = table->begin();
        // Each change would show in the result if the snapshot followed the table: a new name for
        // Aluno 1, Aluno 2 gone, and a new record with code 6.5 inside the filter. The two
        // statements after this block move Aluno 3 out of the filter and add a record with code 9.
        QCOMPARE(table->update(taken.at(0), {name}, {QStringLiteral("Mudado")}, {}, {}),
                 storage::WriteOutcome::Done);
        QCOMPARE(table->remove(taken.at(1)), storage::WriteOutcome::Done);
        table->insert({code, name}, {6.5, QStringLiteral("Novo")});
        transaction->commit();
    }
    db.exec(students,
            QStringLiteral("UPDATE \"Alunos\" SET \"CodigoAluno\" = 1 WHERE \"NomeAluno\" = 'Aluno 3'"));
    db.exec(students,
            QStringLiteral("INSERT INTO \"Alunos\" (\"CodigoAluno\", \"NomeAluno\") VALUES (9, 'Outro')"));

    const auto names = [](const QList<storage::Row> &rows) {
        QStringList result;
        for (const storage::Row &row : rows)
            result.append(row.values.value(0).toString());
        return result;
    };
    const QStringList expected{"Aluno 3", "Aluno 2", "Aluno 1"}; // codes 5, 6, 7
    // Read a row at a time, twice (a report counts its rows before it prints them).
    for (int pass = 0; pass < 2; ++pass) {
        QList<storage::Row> rows = snapshot->first(1);
        // The last round appends an empty page, which changes nothing, and the condition then ends
        // the loop.
        for (QList<storage::Row> more = rows; !more.isEmpty(); rows += more)
            more = snapshot->after(more.last(), 1);
        QCOMPARE(names(rows), expected);
    }
    QCOMPARE(names(snapshot->last(3)), (QStringList{"Aluno 1", "Aluno 2", "Aluno 3"}));
    // The table itself shows the changes.
    const std::unique_ptr<storage::RowReader> now = table->reader(spec);
    // With codes 5 and up there are now Novo at 6.5, Mudado at 7 and Outro at 9. Aluno 3 has code
    // 1 and falls outside.
    QCOMPARE(names(now->first(10)), (QStringList{"Novo", "Mudado", "Outro"}));
}

// Searches for a text anywhere in the name, starting after a given record and going round past the
// end, with case and accents ignored on both sides.
void TestStorageEngines::findNextFoldsCaseAndAccentsAndWraps()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    const qint64 aurora = addStudent(*table, 1.0, QStringLiteral("Aurora Lima"));
    const qint64 conceicao = addStudent(*table, 2.0, QStringLiteral("Conceição Ávila Brandão"));
    // A record with no name, which the searches have to pass over on their way to the later ones.
    addStudent(*table, 3.0, QString());
    const qint64 maria = addStudent(*table, 4.0, QStringLiteral("MARIA DA CONCEIÇÃO"));
    // A letter and its accent stored as two characters fold as the accented letter.
    const qint64 decomposed = addStudent(*table, 5.0, QStringLiteral("Jose\u0301 E\u0301lio"));
    const auto reader = table->reader({{name}, {}, {}, {}});
    // The find takes a field and its text, and a second field with an optional number. A result of
    // 0 means that nothing was found.
    const auto found = [&](const std::optional<storage::Row> &from, const QString &text,
                           std::optional<double> number = {}) -> qint64 {
        const std::optional<storage::Row> row = reader->findNext(from, {name, text, code, number});
        return row ? row->key : 0;
    };
    const std::optional<storage::Row> first = reader->byKey(aurora);
    QCOMPARE(found(first, QStringLiteral("conceicao avila")), conceicao);
    QCOMPARE(found(first, QStringLiteral("CONCEIÇÃO")), conceicao);
    // From conceicao the next match is maria. From maria the search passes the last record, starts
    // again at aurora and comes back to conceicao.
    QCOMPARE(found(reader->byKey(conceicao), QStringLiteral("conceição")), maria);
    QCOMPARE(found(reader->byKey(maria), QStringLiteral("conceicao")), conceicao);   // wrapped
    QCOMPARE(found(reader->byKey(conceicao), QStringLiteral("brandao")), conceicao); // itself, last
    QCOMPARE(found(first, QStringLiteral("josé élio")), decomposed);
    QCOMPARE(found(std::nullopt, QStringLiteral("lima")), aurora);
    QCOMPARE(found(first, QStringLiteral("xavier")), 0);
    // No name contains a 4, so this can only match through the number, which is the code of maria.
    QCOMPARE(found(first, QStringLiteral("4"), 4.0), maria); // by code
    QCOMPARE(found(first, QStringLiteral("%")), 0);          // no pattern characters
    // The reader's condition holds for a find too.
    const auto filtered =
        table->reader({{name}, {}, {table->quoted(code) + QStringLiteral(" > ?"), {2.0}}, {}});
    // Conceição has code 2 and fails the condition, so the first match left is maria.
    QCOMPARE(filtered->findNext(std::nullopt, {name, QStringLiteral("conceicao"), {}, {}})->key, maria);
}

// Walks tables in orders that plain text comparison does not give, one row at a time in both
// directions, so that each position has to be placed correctly in the folded or month order.
void TestStorageEngines::foldedAndMonthOrdersWalkBothWays()
{
    QFETCH_GLOBAL(QString, engine);
    EngineTestDatabase db(engine);
    TIVELMAR_REQUIRE_ENGINE(db);
    const auto table = openStudents(db);
    const QStringList made{QStringLiteral("Zeca"),  QStringLiteral("Élida"),   QStringLiteral("bento"),
                           QStringLiteral("Ávila"), QStringLiteral("Eduardo"), QStringLiteral("Aurora"),
                           QStringLiteral("aurora")};
    // The hash tells upper case from lower, so Aurora and aurora keep separate keys.
    QHash<QString, qint64> key;
    for (const QString &student : made)
        key.insert(student, addStudent(*table, 1.0, student));
    // Rows read from the end are put at the front of their list, so both lists should come out in
    // the same forward order.
    const auto walk = [](storage::RowReader &reader) {
        QList<qint64> forward;
        QList<storage::Row> rows = reader.first(1);
        while (!rows.isEmpty()) {
            forward.append(rows.first().key);
            rows = reader.after(rows.first(), 1);
        }
        QList<qint64> backward;
        rows = reader.last(1);
        while (!rows.isEmpty()) {
            backward.prepend(rows.first().key);
            rows = reader.before(rows.first(), 1);
        }
        return std::pair{forward, backward};
    };
    // The collations go with the order columns by position: here the one order column is compared
    // folded.
    storage::ReadSpec byName{{name}, {name}, {}, {storage::Collation::Folded}};
    const auto [forward, backward] = walk(*table->reader(byName));
    // Aurora and aurora are equal once folded, so something else must fix their order; otherwise a
    // walk by single rows could skip one or repeat it. Élida follows Eduardo because its accent is
    // ignored and 'l' comes after 'd'.
    const QList<qint64> alphabetical{key["Aurora"],  key["aurora"], key["Ávila"], key["bento"],
                                     key["Eduardo"], key["Élida"],  key["Zeca"]};
    QCOMPARE(forward, alphabetical);
    QCOMPARE(backward, alphabetical);
    // A record added meanwhile takes its place in the order at the next read.
    const auto sameReader = table->reader(byName);
    QCOMPARE(keys(sameReader->first(2)), (QList<qint64>{key["Aurora"], key["aurora"]}));
    const qint64 beatriz = addStudent(*table, 1.0, QStringLiteral("Beatriz"));
    // The reader was made before Beatriz was added, yet the next read must place her between Ávila
    // and bento.
    QCOMPARE(keys(sameReader->after(*sameReader->byKey(key["Ávila"]), 2)),
             (QList<qint64>{beatriz, key["bento"]}));

    // Months by their place in the year, then names; a text that is no month after December.
    const QList<std::pair<QString, QString>> entries{
        {QStringLiteral("Dezembro"), QStringLiteral("b")}, {QStringLiteral("março"), QStringLiteral("b")},
        {QStringLiteral("Férias"), QStringLiteral("a")},   {QStringLiteral("JANEIRO"), QStringLiteral("z")},
        {QStringLiteral("Marco"), QStringLiteral("a")},    {QString(), QStringLiteral("c")}};
    const auto attendance =
        EngineSession::instance().openTable(db.databaseName(), QStringLiteral("Presenca.DB"));
    QList<qint64> made2;
    for (const auto &[month, student] : entries) {
        auto transaction = attendance->begin();
        // A month left empty is stored as a blank, not as an empty text, so that it sorts with the
        // blanks at the start.
        made2.append(attendance->insert({QStringLiteral("Mes"), QStringLiteral("NomeAluno")},
                                        {month.isEmpty() ? QVariant() : month, student}));
        transaction->commit();
    }
    storage::ReadSpec byMonth{{QStringLiteral("NomeAluno")},
                              {QStringLiteral("Mes"), QStringLiteral("NomeAluno")},
                              {},
                              {storage::Collation::Month, storage::Collation::Folded}};
    const auto [months, monthsBack] = walk(*attendance->reader(byMonth));
    // The blank comes first, then JANEIRO, Marco, março, Dezembro and Férias. Marco and março
    // count as the same month, so the names a and b decide between them.
    const QList<qint64> calendar{made2[5], made2[3], made2[4], made2[1], made2[0], made2[2]};
    QCOMPARE(months, calendar);
    QCOMPARE(monthsBack, calendar);
}

// Builds a main function around QCoreApplication, so the tests run without a display. The moc file
// is included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestStorageEngines)
#include "tst_storageengines.moc"
