/*
 * Builds the lines of the exam readiness report from plain lists. work() indexes belts, newest
 * promotions and attendance entries, sorts the students by belt and name, then walks them once,
 * opening a heading and closing a total whenever the belt changes. For each student it counts
 * months and classes since the last promotion, and situation() compares them with the minimums of
 * the next belt. Belt names are compared through key(), while student names must match exactly.
 */
#include "reports/examreadiness.h"

#include "storage/textfold.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace tivelmar::examreadiness {

namespace {

// Two spellings of a belt that differ only in outer spaces or in what folding evens out count as
// the same belt.
QString key(const QString &belt)
{
    return textfold::folded(belt.trimmed());
}

QString plural(int count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? one : many));
}

// "Apto", or what is missing for the next belt.
QString situation(const Belt &next, int months, const std::optional<int> &classes)
{
    // Fractional minimums are rounded up: a belt asking 2.5 months needs 3 whole ones. Anything
    // beyond the minimum gives 0, not a negative shortage.
    const int monthsShort = std::max(0, int(std::ceil(next.minimumMonths)) - months);
    const int classesShort = classes ? std::max(0, int(std::ceil(next.minimumClasses)) - *classes) : 0;
    QStringList missing;
    if (monthsShort > 0)
        missing.append(plural(monthsShort, "mês", "meses"));
    if (classesShort > 0)
        missing.append(plural(classesShort, "aula", "aulas"));
    // Without a class count nobody can be called ready, so this comes before the test for nothing
    // missing. It also replaces any months noted above.
    if (!classes)
        return QStringLiteral("Nome repetido: aulas não contadas");
    if (missing.isEmpty())
        return QStringLiteral("Apto");
    // The singular verb is for a single item of one: "Falta 1 aula", but "Faltam 2 aulas" and
    // "Faltam 1 mês e 1 aula".
    const bool one = missing.size() == 1 && (monthsShort == 1 || classesShort == 1);
    return (one ? QStringLiteral("Falta ") : QStringLiteral("Faltam ")) + missing.join(QStringLiteral(" e "));
}

} // namespace

int wholeMonths(const QDate &since, const QDate &today)
{
    if (!since.isValid() || !today.isValid() || today < since)
        return 0;
    int months = (today.year() - since.year()) * 12 + today.month() - since.month();
    // The calendar difference is one too many when the day is not reached yet: 15 January to 14
    // March gives 2, and 15 March is past today, so 1. addMonths() stops at a short month's end,
    // so 31 January to 28 February in a common year is a full month.
    if (since.addMonths(months) > today)
        --months;
    return months;
}

Outcome work(const QList<Belt> &beltList, const QList<Student> &students, const QList<Promotion> &promotions,
             const QList<Entry> &entries, const QDate &today)
{
    QList<Belt> belts = beltList;
    std::stable_sort(belts.begin(), belts.end(),
                     [](const Belt &a, const Belt &b) { return a.order < b.order; });
    QHash<QString, int> place;
    for (int i = 0; i < belts.size(); ++i)
        place.insert(key(belts.at(i).name), i);

    // Promotions without a valid date are passed over; a student left with none here is counted
    // from the starting day.
    QHash<double, QDate> newest;
    for (const Promotion &promotion : promotions)
        if (promotion.date.isValid() &&
            (!newest.contains(promotion.code) || newest.value(promotion.code) < promotion.date))
            newest.insert(promotion.code, promotion.date);
    // Counts all students, also those without a belt, since entries name a student only by name
    // and could belong to either one.
    QHash<QString, int> sharing;
    for (const Student &student : students)
        ++sharing[student.name];
    QHash<QString, QList<QDate>> entered;
    for (const Entry &entry : entries)
        entered[entry.name].append(entry.entered);

    // Holds pointers into the caller's list, which must stay unchanged while work() runs.
    QList<const Student *> listed;
    for (const Student &student : students)
        if (!student.belt.trimmed().isEmpty())
            listed.append(&student);
    // Belts missing from the table get the place after the last one, so they sort behind the known
    // belts. The comparison below then keeps each such belt's students together by its folded
    // name.
    const auto groupOf = [&](const Student *s) { return place.value(key(s->belt), int(belts.size())); };
    std::stable_sort(listed.begin(), listed.end(), [&](const Student *a, const Student *b) {
        if (groupOf(a) != groupOf(b))
            return groupOf(a) < groupOf(b);
        if (groupOf(a) == belts.size() && key(a->belt) != key(b->belt))
            return key(a->belt) < key(b->belt);
        return textfold::folded(a->name) < textfold::folded(b->name);
    });

    Outcome outcome;
    int inGroup = 0;
    int readyInGroup = 0;
    // Resetting inGroup to 0 is also the signal for the loop to print a heading before the next
    // student.
    const auto closeGroup = [&](const QString &belt) {
        outcome.lines.append({Line::Kind::Total, QStringLiteral("Total %1: %2, %3")
                                                     .arg(belt, plural(inGroup, "aluno", "alunos"),
                                                          plural(readyInGroup, "apto", "aptos"))});
        inGroup = readyInGroup = 0;
    };
    QString group;
    QSet<QString> leftOutCounted; // names whose undated entries are counted already
    for (const Student *student : std::as_const(listed)) {
        const QString belt = student->belt.trimmed();
        if (inGroup > 0 && key(belt) != key(group))
            closeGroup(group);
        if (inGroup == 0) {
            group = belt;
            outcome.lines.append({Line::Kind::Heading, QStringLiteral("Faixa %1").arg(belt)});
        }
        Line line;
        line.student = student->name;
        line.belt = belt;
        line.since = newest.value(student->code, student->started);
        line.months = wholeMonths(line.since, today);
        int counted = 0;
        // Students who share a name see the same entries. Three undated entries under a name borne
        // by two students must add 3 to entriesLeftOut, not 6.
        const bool firstOfItsName = !leftOutCounted.contains(student->name);
        leftOutCounted.insert(student->name);
        for (const QDate &day : entered.value(student->name)) {
            if (!day.isValid())
                outcome.entriesLeftOut += firstOfItsName ? 1 : 0;
            else if (line.since.isValid() && day >= line.since)
                ++counted;
        }
        // For a shared name classes stays empty, which situation() reports instead of crediting
        // one student with another's attendance.
        if (sharing.value(student->name) == 1)
            line.classes = counted;
        const int at = groupOf(student);
        if (at >= belts.size())
            line.situation = QStringLiteral("Faixa fora da tabela de faixas");
        else if (at + 1 >= belts.size())
            line.situation = QStringLiteral("Última faixa");
        else {
            line.nextBelt = belts.at(at + 1).name;
            line.situation = situation(belts.at(at + 1), *line.months, line.classes);
        }
        // The ready count depends on the exact text situation() returns, so the two must be
        // changed together.
        if (line.situation == u"Apto") {
            ++outcome.ready;
            ++readyInGroup;
        }
        ++inGroup;
        outcome.lines.append(line);
    }
    // The loop closes a group only when the next belt begins, so the last one is closed here. With
    // no students listed there is no total.
    if (inGroup > 0)
        closeGroup(group);
    outcome.lines.append({Line::Kind::Closing, QStringLiteral("Aptos: %1").arg(outcome.ready)});
    outcome.lines.append(
        {Line::Kind::Closing, QStringLiteral("Entradas de presença sem data de registro, não contadas: %1")
                                  .arg(outcome.entriesLeftOut)});
    return outcome;
}

} // namespace tivelmar::examreadiness
