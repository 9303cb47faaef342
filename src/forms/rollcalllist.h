#pragma once

#include "data/rollcall.h"

#include <QListWidget>
#include <QSet>

namespace tivelmar {

/// The students of a roll call, one check box a line showing the name and the code. Space
/// toggles the current line, Ctrl+A checks every line. A student already entered for the class
/// that day is shown checked and greyed and cannot be changed. A screen reader reads each line as
/// a check box named by the student's name, with its state, and the list's count in its
/// description.
class RollCallList : public QListWidget {
    Q_OBJECT
public:
    explicit RollCallList(QWidget *parent = nullptr);

    /// Replaces the lines by these students, unchecked.
    void setStudents(const QList<RollCallStudent> &students);
    /// Adds a line for the student, checked (an existing line is checked instead); it becomes
    /// the current line.
    void addStudent(const RollCallStudent &student);
    /// Greys the lines of these names, checked; the others become changeable again.
    void markEntered(const QSet<QString> &names);
    /// The names of the lines checked and not greyed, in list order.
    QStringList checkedNames() const;
    void checkAll();
    /// "5 alunos, 3 marcados, 1 já registrado".
    QString summary() const;

signals:
    void summaryChanged(const QString &summary);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QListWidgetItem *makeItem(const RollCallStudent &student);
    QListWidgetItem *itemOf(const RollCallStudent &student) const;
    void toggle(QListWidgetItem *item);
    void tell();
};

} // namespace tivelmar
