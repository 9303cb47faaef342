/*
 * Reads and writes attendance entries straight through the storage tables behind the two cursors,
 * not through the cursors' own records. Texts and days are first brought to the form the
 * attendance fields store, so that a condition matches what an insert wrote. The reading methods
 * collect rows from snapshot readers. Registering takes the insert lock, opens a transaction,
 * reads who is already entered and inserts the others. That read uses the same class condition as
 * entered, so both agree on who counts as present.
 */
#include "data/rollcall.h"

#include "core/errors.h"
#include "data/cursorlocks.h"
#include "data/tfield.h"
#include "data/ttable.h"
#include "storage/filecolumn.h"
#include "storage/rowpages.h"
#include "storage/storagetable.h"

#include <QScopeGuard>

namespace tivelmar {

namespace {

constexpr int pageRows = 256;

const QString studentName = QStringLiteral("NomeAluno");
const QString studentCode = QStringLiteral("CodigoAluno");
const QString instructorName = QStringLiteral("NomeInstrutor");
const QString weekdayName = QStringLiteral("DiaSemana");
const QString modalityName = QStringLiteral("Modalidade");
const QString monthName = QStringLiteral("Mes");
const QString complementName = QStringLiteral("Complemento");
const QString stampName = QStringLiteral("DataRegistro");

// Engine errors read as the cursor's own, as its operations' do.
template <class F> auto onCursor(const TTable &table, F &&f) -> decltype(f())
{
    // Only EDBEngineError is caught and thrown anew, with the cursor's name before its message;
    // any other exception passes through unchanged.
    try {
        return f();
    } catch (const EDBEngineError &error) {
        throw EDBEngineError(table.objectName() + QStringLiteral(": ") + error.message());
    }
}

storage::Table &storageOf(const TTable &cursor)
{
    // This shared pointer ends on return, so the reference is good only while something else holds
    // the table: the cursor has to stay open for as long as the caller uses the result.
    const std::shared_ptr<storage::Table> table = cursor.storageTable();
    if (!table)
        cursor.raise(QStringLiteral("Cannot perform this operation on a closed dataset"));
    return *table;
}

// The condition "each column equals its value", values raw as stored.
storage::Condition equalTo(const storage::Table &table, const QStringList &columns,
                           const QVariantList &values)
{
    // Columns and values pair up by position. Columns A and B with the values x and null give "A"
    // = ? AND "B" IS NULL, with x as the one bound value.
    storage::Condition condition;
    QStringList parts;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // In SQL a comparison with NULL is never true, so a null value needs IS NULL and binds
        // nothing; binding it anyway would shift the values after it.
        if (values.at(i).isNull()) {
            parts.append(table.quoted(columns.at(i)) + QStringLiteral(" IS NULL"));
            continue;
        }
        parts.append(table.quoted(columns.at(i)) + QStringLiteral(" = ?"));
        condition.values.append(values.at(i));
    }
    condition.sql = parts.join(QStringLiteral(" AND "));
    return condition;
}

// A text as the attendance cursor's field stores it: cut to its width, blank when empty.
QVariant stored(const TTable &cursor, const QString &fieldName, const QString &text)
{
    // A size of 0 or less means no limit. With size 5, "Fernanda" becomes "Ferna". Searching for
    // the uncut text would miss the entry written for it, and a second roll call would then write
    // it again.
    const TField *field = cursor.fieldByName(fieldName);
    const QString cut = field->size() > 0 ? text.left(field->size()) : text;
    return cut.isEmpty() ? QVariant() : filecolumns::toStorage(cut, field->kind());
}

QVariant storedDay(const TTable &cursor, const QDate &day)
{
    return filecolumns::toStorage(day, cursor.fieldByName(stampName)->kind());
}

QStringList classColumns()
{
    // The order has to match classValues, since equalTo pairs them by position. The complement is
    // left out, so two classes that differ only in it count as one.
    return {instructorName, modalityName, weekdayName, monthName, stampName};
}

QVariantList classValues(const TTable &cursor, const RollCallClass &lesson, const QDate &day)
{
    // An empty text arrives here as null, so a lesson without a month matches only entries that
    // have no month.
    return {stored(cursor, instructorName, lesson.instructor), stored(cursor, modalityName, lesson.modality),
            stored(cursor, weekdayName, lesson.weekday), stored(cursor, monthName, lesson.month),
            storedDay(cursor, day)};
}

QSet<QString> namesOf(storage::RowReader &reader)
{
    // The name has to be the first column read. An entry without a name adds an empty string to
    // the set.
    QSet<QString> names;
    storage::eachRow(
        reader, [&](const storage::Row &row) { names.insert(row.values.at(0).toString()); }, pageRows);
    return names;
}

RollCallStudent studentOf(const storage::Row &row)
{
    // Relies on the column order of studentsByName: code, then name. A missing code stays nullopt
    // and is not confused with code 0.
    const QVariant code = row.values.at(0);
    return {code.isNull() ? std::nullopt : std::optional<double>(code.toDouble()),
            row.values.at(1).toString()};
}

storage::ReadSpec studentsByName(storage::Condition condition = {})
{
    // With the default condition the reader covers all students. The order by name is what makes
    // "first" mean first alphabetically in findStudent.
    return {{studentCode, studentName}, {studentName}, std::move(condition), {storage::Collation::Folded}};
}

} // namespace

// Both cursors are kept by reference and have to outlive this object.
RollCall::RollCall(TTable &attendance, TTable &students)
    : m_attendance(attendance)
    , m_students(students)
{}

QStringList RollCall::modalitiesOf(TTable &instructors, const QString &instructor)
{
    storage::Table &table = storageOf(instructors);
    return onCursor(instructors, [&] {
        const std::unique_ptr<storage::RowReader> reader =
            table.snapshotReader({{modalityName}, {}, equalTo(table, {instructorName}, {instructor})});
        QStringList modalities;
        storage::eachRow(
            *reader,
            [&](const storage::Row &row) {
                // The list keeps the order of first appearance: Judo, blank, Karate, Judo gives
                // Judo, Karate. Texts are compared exactly, so spellings that differ in letter
                // case both stay.
                const QString modality = row.values.at(0).toString();
                if (!modality.isEmpty() && !modalities.contains(modality))
                    modalities.append(modality);
            },
            pageRows);
        return modalities;
    });
}

QList<RollCallStudent> RollCall::regulars(const QString &instructor, const QString &modality,
                                          const QDate &today) const
{
    // Works in two steps: the attendance table gives the names, then the student table gives the
    // records that bear them. A name with no student record drops out in the second step.
    storage::Table &attendance = storageOf(m_attendance);
    QSet<QString> names = onCursor(m_attendance, [&] {
        storage::Condition condition = equalTo(
            attendance, {instructorName, modalityName},
            {stored(m_attendance, instructorName, instructor), stored(m_attendance, modalityName, modality)});
        // Both ends are included: for 31 March 2023 the range runs from 30 January to 31 March.
        // The two days are appended after the values of equalTo, in the order of their question
        // marks.
        condition.sql += QStringLiteral(" AND %1 >= ? AND %1 <= ?").arg(attendance.quoted(stampName));
        condition.values << storedDay(m_attendance, today.addDays(-regularDays))
                         << storedDay(m_attendance, today);
        const std::unique_ptr<storage::RowReader> reader =
            attendance.snapshotReader({{studentName}, {}, condition});
        return namesOf(*reader);
    });
    names.remove(QString());
    // Without names the condition would be an IN with an empty list, so the student table is not
    // read.
    if (names.isEmpty())
        return {};
    storage::Table &students = storageOf(m_students);
    return onCursor(m_students, [&] {
        storage::Condition condition;
        QStringList marks;
        // One question mark per name: three names give IN (?,?,?). The set's arbitrary order does
        // no harm, since the reader sorts the students.
        for (const QString &name : std::as_const(names)) {
            marks.append(QStringLiteral("?"));
            condition.values.append(name);
        }
        condition.sql = QStringLiteral("%1 IN (%2)").arg(students.quoted(studentName), marks.join(u','));
        const std::unique_ptr<storage::RowReader> reader = students.snapshotReader(studentsByName(condition));
        QList<RollCallStudent> found;
        storage::eachRow(
            *reader, [&](const storage::Row &row) { found.append(studentOf(row)); }, pageRows);
        return found;
    });
}

QSet<QString> RollCall::entered(const RollCallClass &lesson, const QDate &day) const
{
    storage::Table &attendance = storageOf(m_attendance);
    return onCursor(m_attendance, [&] {
        // Names come back as stored, so one longer than its field appears here in its cut form.
        const std::unique_ptr<storage::RowReader> reader = attendance.snapshotReader(
            {{studentName}, {}, equalTo(attendance, classColumns(), classValues(m_attendance, lesson, day))});
        return namesOf(*reader);
    });
}

std::optional<RollCallStudent> RollCall::findStudent(const QString &text) const
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    storage::Table &students = storageOf(m_students);
    return onCursor(m_students, [&]() -> std::optional<RollCallStudent> {
        bool isCode = false;
        const qlonglong code = typed.toLongLong(&isCode);
        // A code match wins over a name. A number that is nobody's code falls through to the
        // search by name, so "12" can still find a name that begins with 12.
        if (isCode) {
            const std::unique_ptr<storage::RowReader> reader =
                students.snapshotReader(studentsByName(equalTo(students, {studentCode}, {double(code)})));
            if (const QList<storage::Row> rows = reader->first(1); !rows.isEmpty())
                return studentOf(rows.front());
        }
        const std::unique_ptr<storage::RowReader> reader = students.snapshotReader(studentsByName());
        const std::optional<storage::Row> row = reader->firstWithPrefix(studentName, typed);
        return row ? std::optional(studentOf(*row)) : std::nullopt;
    });
}

int RollCall::registerPresence(const RollCallClass &lesson, const QStringList &names, const QDate &day)
{
    storage::Table &attendance = storageOf(m_attendance);
    // As the window's cursor does before a write: a file still being checked is waited for, and
    // one found damaged (or a table that may only be read) refuses.
    onCursor(m_attendance, [&] { attendance.awaitCheck(); });
    if (attendance.isReadOnly()) {
        const QString reason = attendance.readOnlyReason();
        m_attendance.raise(reason.isEmpty()
                               ? QStringLiteral("Cannot modify a read-only dataset")
                               : QStringLiteral("Cannot modify a read-only dataset: %1").arg(reason));
    }
    // The values given to insert below follow this order, which differs from that of classColumns;
    // change both together.
    const QStringList columns{studentName, instructorName, weekdayName, modalityName,
                              monthName,   complementName, stampName};
    return onCursor(m_attendance, [&] {
        // The lock the attendance window holds while a new entry is pending: maintenance that
        // holds the whole table keeps this out, as it keeps the window's inserts out.
        CursorLocks locks;
        if (!locks.lockInsert(attendance))
            throw EDBEngineError(QStringLiteral("Table locked by another user."));
        // Declared before the transaction, so it runs after the transaction is gone: the insert
        // lock is held until the writes are committed or dropped, also when something throws.
        const auto unlock = qScopeGuard([&] { locks.unlock(); });
        const std::unique_ptr<storage::Transaction> transaction = attendance.begin();
        // Has to come before the read below: if two desks both read first, each would find a name
        // missing and each would insert it.
        attendance.serializeWrites(QStringLiteral("rollcall"));
        // Read inside the transaction, after any other desk's roll call has committed.
        const std::unique_ptr<storage::RowReader> reader = attendance.reader(
            {{studentName}, {}, equalTo(attendance, classColumns(), classValues(m_attendance, lesson, day))});
        QSet<QString> done = namesOf(*reader);
        int written = 0;
        for (const QString &name : names) {
            // Converted before the lookup because done holds stored forms. Two long names that are
            // cut to the same text therefore count as one.
            const QVariant nameValue = stored(m_attendance, studentName, name);
            const QString key = nameValue.toString();
            if (key.isEmpty() || done.contains(key))
                continue;
            attendance.insert(columns, {nameValue, stored(m_attendance, instructorName, lesson.instructor),
                                        stored(m_attendance, weekdayName, lesson.weekday),
                                        stored(m_attendance, modalityName, lesson.modality),
                                        stored(m_attendance, monthName, lesson.month),
                                        stored(m_attendance, complementName, lesson.complement),
                                        storedDay(m_attendance, day)});
            // Catches repeats within names too: for Ana, blank, Bia, Ana with Bia already entered,
            // one entry is written and 1 is returned.
            done.insert(key);
            ++written;
        }
        // An exception from an insert skips this commit, so the entries inserted before it are not
        // kept either.
        if (written > 0)
            transaction->commit();
        return written;
    });
}

} // namespace tivelmar
