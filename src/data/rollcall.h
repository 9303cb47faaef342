#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tivelmar {

class TTable;

/// One class as a roll call enters it: the texts an attendance entry copies.
struct RollCallClass {
    QString instructor;
    QString modality;
    QString weekday;
    QString month;
    QString complement;
};

/// A student as the roll call lists one.
struct RollCallStudent {
    std::optional<double> code;
    QString name;
    bool operator==(const RollCallStudent &) const = default;
};

/// A class's roll call over the attendance cursor and the student cursor (both open, the
/// attendance cursor declaring NomeAluno, NomeInstrutor, DiaSemana, Modalidade, Mes,
/// Complemento and DataRegistro). Lists are read from snapshots; registering writes through the
/// attendance table's storage in one transaction, under the insert lock the attendance window
/// takes for a new entry. A student counts as entered for a class on a day when an entry names
/// the student, the instructor, the modality, the weekday and the month, stamped that day.
/// Failures throw the cursors' errors, prefixed with their names.
class RollCall {
public:
    /// How far back an entry makes a student one of a class's own.
    static constexpr int regularDays = 60;

    RollCall(TTable &attendance, TTable &students);

    /// The modalities an instructor of that name teaches (one per record of the instructor
    /// cursor's table bearing the name, blanks and repeats left out), in the table's order.
    static QStringList modalitiesOf(TTable &instructors, const QString &instructor);

    /// The students with an entry of this instructor and modality stamped in the regularDays days
    /// up to today, in alphabetical order (letter case and accents aside); a name borne by several
    /// students gives each of them.
    QList<RollCallStudent> regulars(const QString &instructor, const QString &modality,
                                    const QDate &today) const;
    /// The names entered for the class on that day.
    QSet<QString> entered(const RollCallClass &lesson, const QDate &day) const;
    /// The first student, alphabetically, whose name begins with text (case and accents aside),
    /// or whose code it is when it is a whole number; std::nullopt when none.
    std::optional<RollCallStudent> findStudent(const QString &text) const;
    /// Writes one entry per name not yet entered for the class that day, stamped with the day, all
    /// in one transaction, and returns how many it wrote. Another desk's roll call of the same
    /// class waits for this one, so no name is written twice. Throws "Table locked by another
    /// user." while maintenance holds the table; nothing is written on any failure.
    int registerPresence(const RollCallClass &lesson, const QStringList &names, const QDate &day);

private:
    TTable &m_attendance;
    TTable &m_students;
};

} // namespace tivelmar
