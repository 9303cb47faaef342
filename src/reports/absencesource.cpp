/*
 * Works out which students have stayed away too long and hands them to a report row by row. open()
 * opens the cursors that are closed; the first call of first() or rowCount() runs read(), which
 * joins the entries to the students by name, sorts the lines and keeps them in m_rows. From then
 * on next(), atEnd() and value() work on that list alone, with m_place as the current row.
 * restore() closes just what open() opened.
 */
#include "reports/absencesource.h"

#include "data/ttable.h"
#include "reports/reporterror.h"
#include "storage/databaselocation.h"
#include "storage/fieldkind.h"
#include "storage/filecolumn.h"
#include "storage/rowpages.h"
#include "storage/storagetable.h"

#include <QHash>
#include <QLocale>
#include <QSettings>
#include <algorithm>

namespace tivelmar {

namespace {

constexpr int pageRows = 512;

// Places of the values in a finished row. columns() and the line built in read() must keep this
// same order.
enum Column { Name, Code, LastSeen, Days, Guardian, GuardianPhone1, GuardianPhone2, Phone };

// read() takes the values by their place in this list: 2 is the guardian's name and 3 to 5 are the
// phones. That is not the order of Column.
const QStringList studentColumns{QStringLiteral("NomeAluno"),        QStringLiteral("CodigoAluno"),
                                 QStringLiteral("NomeResponsavel"),  QStringLiteral("Fone1Responsavel"),
                                 QStringLiteral("Fone2Responsavel"), QStringLiteral("Fone1Aluno")};

// What the entries tell of one name: its newest stamp, and whether it has any entry.
struct Seen {
    QDate newest;
    bool any = false;
};

// A cursor that is gone, or that has no storage table, ends the run with an error naming its role.
storage::Table &storageOf(TTable *cursor, const char *role)
{
    const std::shared_ptr<storage::Table> table = cursor ? cursor->storageTable() : nullptr;
    if (!table)
        throw EReportError(QStringLiteral("The absence list has no %1 table").arg(QString::fromLatin1(role)));
    return *table;
}

// Sorting: never seen first, then the longest absent, the unstamped last; by name within each.
int groupOf(const QVariantList &row)
{
    // Days is null for the never seen as well as for the unstamped, so the text has to be tested
    // first.
    if (row.at(LastSeen).toString() == AbsenceSource::neverSeenText)
        return 0;
    return row.at(Days).isNull() ? 2 : 1;
}

} // namespace

const QString AbsenceSource::neverSeenText = QStringLiteral("nenhuma presença");
const QString AbsenceSource::unstampedText = QStringLiteral("sem data de registro");

AbsenceSource::AbsenceSource(TTable *students, TTable *attendance, int days, const QDate &today)
    : m_students(students)
    , m_attendance(attendance)
    , m_days(days)
    , m_today(today)
{}

AbsenceSource::~AbsenceSource()
{
    restore();
}

int AbsenceSource::configuredDays()
{
    // A missing setting, one that is not a number and a negative one all give the default. 0 is
    // accepted: it lists students whose newest entry is from before today.
    const std::unique_ptr<QSettings> settings = DatabaseLocation::userSettings();
    bool ok = false;
    const int days = settings->value(QStringLiteral("Relatorios/DiasAusencia")).toInt(&ok);
    return ok && days >= 0 ? days : defaultDays;
}

void AbsenceSource::open(const RowRequest &)
{
    // Each flag is set right after its own cursor has opened, so when the second table fails to
    // open, restore() still closes the first.
    for (auto [cursor, opened] : {std::pair{m_students.data(), &m_openedStudents},
                                  std::pair{m_attendance.data(), &m_openedAttendance}}) {
        if (!cursor)
            throw EReportError(QStringLiteral("The absence list's tables are gone"));
        if (!cursor->isActive()) {
            cursor->open();
            *opened = true;
        }
    }
}

QList<ReportColumn> AbsenceSource::columns() const
{
    return {{QStringLiteral("NomeAluno"), FieldKind::Text},
            {QStringLiteral("CodigoAluno"), FieldKind::Number},
            {QStringLiteral("UltimaPresenca"), FieldKind::Text},
            {QStringLiteral("Dias"), FieldKind::Number},
            {QStringLiteral("NomeResponsavel"), FieldKind::Text},
            {QStringLiteral("Fone1Responsavel"), FieldKind::Number},
            {QStringLiteral("Fone2Responsavel"), FieldKind::Number},
            {QStringLiteral("Fone1Aluno"), FieldKind::Number}};
}

void AbsenceSource::read()
{
    storage::Table &attendance = storageOf(m_attendance, "attendance");
    storage::Table &students = storageOf(m_students, "student");
    // Both snapshots first, so that the entries and the students are of one moment.
    const std::unique_ptr<storage::RowReader> entries =
        attendance.snapshotReader({{QStringLiteral("NomeAluno"), QStringLiteral("DataRegistro")}, {}, {}});
    // The folded name order asked for here is what the stable sort below relies on for the order
    // by name.
    const std::unique_ptr<storage::RowReader> people = students.snapshotReader(
        {studentColumns, {QStringLiteral("NomeAluno")}, {}, {storage::Collation::Folded}});

    QHash<QString, Seen> seen;
    storage::eachRow(
        *entries,
        [&](const storage::Row &row) {
            // The name's record is created at its first entry. any is set even when the stamp is
            // invalid, which is what tells an unstamped student from one never seen.
            Seen &name = seen[row.values.at(0).toString()];
            name.any = true;
            const QDate stamp = filecolumns::fromStorage(row.values.at(1), FieldKind::Date).toDate();
            if (stamp.isValid() && (!name.newest.isValid() || stamp > name.newest))
                name.newest = stamp;
        },
        pageRows);

    const QLocale locale;
    QList<QVariantList> rows;
    storage::eachRow(
        *people,
        [&](const storage::Row &row) {
            const QString name = row.values.at(0).toString();
            const auto number = [&](int place) {
                return filecolumns::fromStorage(row.values.at(place), FieldKind::Number);
            };
            QVariantList line{name,      number(1), QVariant(), QVariant(), row.values.at(2).toString(),
                              number(3), number(4), number(5)};
            const Seen found = seen.value(name);
            if (!found.any) {
                line[LastSeen] = neverSeenText;
            } else if (!found.newest.isValid()) {
                line[LastSeen] = unstampedText;
            } else {
                // With 21 days allowed, a newest entry 21 days old keeps the student off the list
                // and one 22 days old puts them on it. A stamp later than today gives a negative
                // count and keeps them off too.
                const qint64 away = found.newest.daysTo(m_today);
                if (away <= m_days)
                    return;
                line[LastSeen] = fieldtext::formatDate(found.newest, locale);
                line[Days] = double(away);
            }
            rows.append(line);
        },
        pageRows);
    // Only group 1 is ordered by days. Rows that compare equal, such as two students both away 40
    // days, stay in the name order they were read in.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantList &a, const QVariantList &b) {
        const int groupA = groupOf(a);
        const int groupB = groupOf(b);
        if (groupA != groupB)
            return groupA < groupB;
        return groupA == 1 && a.at(Days).toDouble() > b.at(Days).toDouble();
    });
    // Set last, so a read that throws leaves m_read false and the next first() or rowCount() tries
    // again.
    m_rows = std::move(rows);
    m_read = true;
}

void AbsenceSource::first()
{
    if (!m_read)
        read();
    m_place = 0;
}

void AbsenceSource::next()
{
    ++m_place;
}

bool AbsenceSource::atEnd() const
{
    return !m_read || m_place >= m_rows.size();
}

qint64 AbsenceSource::rowCount()
{
    if (!m_read)
        read();
    return m_rows.size();
}

QVariant AbsenceSource::value(int column) const
{
    if (atEnd() || column < 0 || column >= m_rows.at(m_place).size())
        return {};
    return m_rows.at(m_place).at(column);
}

void AbsenceSource::restore() noexcept
{
    // The pointers turn null if a table is destroyed during the run. Clearing the flags lets
    // restore() be called again, as the destructor does, without closing anything twice.
    if (m_openedStudents && m_students)
        m_students->close();
    if (m_openedAttendance && m_attendance)
        m_attendance->close();
    m_openedStudents = false;
    m_openedAttendance = false;
}

} // namespace tivelmar
