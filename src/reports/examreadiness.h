#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tivelmar {

/// Who is ready for the next belt: the lines of the report "Aptos para Exame", worked out from
/// plain records (no tables), so that the counting can be checked on its own.
namespace examreadiness {

struct Belt {
    double order = 0;
    QString name;
    double minimumMonths = 0;  ///< in the belt before, to be promoted to this one
    double minimumClasses = 0; ///< attendance entries since the promotion to the belt before
};

struct Student {
    double code = 0;
    QString name;
    QString belt;  ///< the student's belt now (FaixaAluno); blank students are not listed
    QDate started; ///< DataInicioAluno: counted from when there is no promotion
};

struct Promotion {
    double code = 0;
    QDate date;
};

struct Entry {
    QString name;  ///< the student the entry names
    QDate entered; ///< DataRegistro; invalid for an entry made before the day was kept
};

/// One printed line: a belt's heading, a student, a belt's total, or the report's closing lines.
struct Line {
    enum class Kind { Heading, Student, Total, Closing } kind = Kind::Student;
    QString group; ///< the text of a heading, total or closing line
    QString student;
    QString belt;
    QDate since;
    std::optional<int> months;
    std::optional<int> classes; ///< none when the name is shared by another student
    QString nextBelt;
    QString situation;
};

struct Outcome {
    QList<Line> lines;
    int ready = 0;
    int entriesLeftOut = 0; ///< entries naming a listed student but with no DataRegistro
};

/// Whole months from since to today (a month counts once its day of the month is reached).
int wholeMonths(const QDate &since, const QDate &today);

/// The lines: students with a belt, grouped by belt in the belts' order (belts the table does not
/// know last, by name), by name in Brazilian order inside each; a belt's heading, its students and
/// its total ("Total Amarela: 3 alunos, 1 apto"); then "Aptos: N" and the entries left out.
Outcome work(const QList<Belt> &belts, const QList<Student> &students, const QList<Promotion> &promotions,
             const QList<Entry> &entries, const QDate &today);

} // namespace examreadiness
} // namespace tivelmar
