/*
 * Keeps a check-box list in which the items' own flags and check states are the record of who is
 * marked and who is already entered. setStudents fills it, addStudent adds or ticks one line,
 * markEntered moves lines between changeable and greyed, and checkedNames reads back the lines to
 * be written. Each of these changes ends in tell(), which stores and emits the summary. Bulk
 * changes block the list's signals and call tell() once, after the block.
 */
#include "forms/rollcalllist.h"

#include "forms/attendancechoices.h"
#include "storage/fieldkind.h"

#include <QKeyEvent>
#include <QLocale>

namespace tivelmar {

namespace {

constexpr int studentRole = Qt::UserRole;
constexpr int codeRole = Qt::UserRole + 1;

constexpr Qt::ItemFlags changeable = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
// A greyed line still takes the focus, so that the keyboard and a screen reader reach it.
constexpr Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
const QString enteredText = QStringLiteral("já registrado hoje");

QString lineText(const RollCallStudent &student)
{
    const QString code =
        student.code ? fieldtext::formatNumber(*student.code, QLocale()) : QStringLiteral("-");
    return QStringLiteral("%1   (%2)").arg(student.name, code);
}

// A student without a code gives an invalid QVariant, which equals another invalid one, so itemOf
// can match such a student too.
QVariant codeOf(const RollCallStudent &student)
{
    return student.code ? QVariant(*student.code) : QVariant();
}

// The missing enabled flag is the sole mark of a greyed line, so changing that flag elsewhere
// would change what is counted and returned as checked.
bool isFixed(const QListWidgetItem *item)
{
    return !(item->flags() & Qt::ItemIsEnabled);
}

} // namespace

RollCallList::RollCallList(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemChanged, this, [this] { tell(); });
}

QListWidgetItem *RollCallList::makeItem(const RollCallStudent &student)
{
    auto *item = new QListWidgetItem(lineText(student), this); // owned by the list
    item->setData(studentRole, student.name);
    item->setData(codeRole, codeOf(student));
    item->setData(Qt::AccessibleTextRole, student.name);
    item->setFlags(changeable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

void RollCallList::setStudents(const QList<RollCallStudent> &students)
{
    {
        const QSignalBlocker quiet(this);
        clear();
        for (const RollCallStudent &student : students)
            makeItem(student);
    }
    if (count() > 0)
        setCurrentRow(0);
    // Must stay outside the block: inside it tell() would store the new text while the signal was
    // lost, and later calls would find nothing changed.
    tell();
}

// Name and code must both match, so two students of the same name with codes 7 and 12 keep
// separate lines.
QListWidgetItem *RollCallList::itemOf(const RollCallStudent &student) const
{
    for (int row = 0; row < count(); ++row)
        if (item(row)->data(studentRole).toString() == student.name &&
            item(row)->data(codeRole) == codeOf(student))
            return item(row);
    return nullptr;
}

void RollCallList::addStudent(const RollCallStudent &student)
{
    QListWidgetItem *line = itemOf(student);
    if (!line)
        line = makeItem(student);
    if (!isFixed(line))
        line->setCheckState(Qt::Checked);
    setCurrentItem(line);
    scrollToItem(line);
    tell();
}

void RollCallList::markEntered(const QSet<QString> &names)
{
    {
        const QSignalBlocker quiet(this);
        for (int row = 0; row < count(); ++row) {
            QListWidgetItem *line = item(row);
            const bool entered = names.contains(line->data(studentRole).toString());
            // Lines already in the right state are skipped, which keeps a person's tick: a ticked
            // line not in names gives false == false. A line released from grey comes back
            // unchecked.
            if (entered == isFixed(line))
                continue;
            line->setFlags(entered ? fixed : changeable);
            line->setCheckState(entered ? Qt::Checked : Qt::Unchecked);
            // A screen reader tells the greyed line apart by its description.
            line->setData(Qt::AccessibleDescriptionRole, entered ? enteredText : QString());
        }
    }
    viewport()->update();
    tell();
}

QStringList RollCallList::checkedNames() const
{
    QStringList names;
    for (int row = 0; row < count(); ++row)
        if (!isFixed(item(row)) && item(row)->checkState() == Qt::Checked)
            names.append(item(row)->data(studentRole).toString());
    return names;
}

void RollCallList::checkAll()
{
    {
        const QSignalBlocker quiet(this);
        for (int row = 0; row < count(); ++row)
            if (!isFixed(item(row)))
                item(row)->setCheckState(Qt::Checked);
    }
    viewport()->update();
    tell();
}

void RollCallList::toggle(QListWidgetItem *line)
{
    if (!line || isFixed(line))
        return;
    line->setCheckState(line->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

QString RollCallList::summary() const
{
    int checked = 0;
    int entered = 0;
    for (int row = 0; row < count(); ++row) {
        // Greyed lines carry a check mark too, so they are tested first: with one greyed and three
        // ticked, checked is 3, not 4.
        if (isFixed(item(row)))
            ++entered;
        else if (item(row)->checkState() == Qt::Checked)
            ++checked;
    }
    using attendancechoices::counted;
    return QStringList{counted(count(), QStringLiteral("aluno"), QStringLiteral("alunos")),
                       counted(checked, QStringLiteral("marcado"), QStringLiteral("marcados")),
                       counted(entered, QStringLiteral("já registrado"), QStringLiteral("já registrados"))}
        .join(QStringLiteral(", "));
}

void RollCallList::tell()
{
    const QString text = summary();
    // The accessible description doubles as the last text told, so the several itemChanged signals
    // of one added line emit only when the counts differ.
    if (text == accessibleDescription())
        return;
    setAccessibleDescription(text);
    emit summaryChanged(text);
}

void RollCallList::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is ignored. Both keys handled here return early, so the base class does not
    // act on them as well.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Space && !modifiers) {
        toggle(currentItem());
        return;
    }
    if (event->key() == Qt::Key_A && modifiers == Qt::ControlModifier) {
        checkAll();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace tivelmar
