/*
 * Builds the roll call controls in code on the loaded form and keeps the student list in step with
 * the chosen class. Changes cascade: a new instructor refills the modalities, a modality refills
 * the students, and that, like a new weekday or month, marks again who is already entered.
 * lesson() reads the boxes afresh at each call, so no copy of the class can go stale. Calls to
 * RollCall run inside TApplication::guard.
 */
#include "forms/unitchamada.h"

#include "data/tfield.h"
#include "data/ttable.h"
#include "dbcontrols/tdblookupcombobox.h"
#include "forms/attendancechoices.h"
#include "forms/rollcalllist.h"
#include "toolkit/messageboxes.h"
#include "toolkit/namedcombobox.h"
#include "toolkit/tapplication.h"
#include "toolkit/tgroupbox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>

namespace tivelmar {

TFormChamada *FormChamada = nullptr;

namespace {

// The & in a caption makes Alt plus that letter focus the buddy. The labels take M, S, C, L and D
// and the register button takes R, so a new label needs another letter.
QLabel *labelFor(QWidget *parent, const QString &caption, QWidget *buddy, const QRect &place)
{
    auto *label = new QLabel(caption, parent); // owned by parent
    label->setGeometry(place);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TFormChamada::TFormChamada(QWidget *parent)
    : TForm(parent)
{}

TFormChamada::~TFormChamada() = default;

void TFormChamada::loaded()
{
    TForm::loaded();
    m_instructors = component<TTable>(QStringLiteral("TableInstrutoresChamada"));
    m_instructor = component<TDBLookupComboBox>(QStringLiteral("DBLookupComboBoxInstrutor"));
    m_rollCall = std::make_unique<RollCall>(*component<TTable>(QStringLiteral("TablePresencaChamada")),
                                            *component<TTable>(QStringLiteral("TableAlunosChamada")));
    makeControls();
    placeTabOrder();
    // Connected last, because instructorChosen fills the modality box and the list, which
    // makeControls has to create first.
    connect(m_instructor, &TDBLookupComboBox::keyValueChanged, this, &TFormChamada::instructorChosen);
}

void TFormChamada::makeControls()
{
    QWidget *area = component<QWidget>(QStringLiteral("Panel1"));
    // Named by their labels, as a screen reader says them, not by the texts they show.
    m_modality = new NamedComboBox(area);
    m_modality->setGeometry(288, 28, 296, 21);
    labelFor(area, QStringLiteral("&Modalidade"), m_modality, {288, 12, 200, 13});
    connect(m_modality, &QComboBox::currentTextChanged, this, &TFormChamada::modalityChosen);

    makeWeekdays(area)->setGeometry(16, 58, 568, 72);

    m_month = new NamedComboBox(area);
    m_month->addItems(attendancechoices::months());
    m_month->setGeometry(16, 154, 150, 21);
    // Alt+S: the M is the modality's, and an Ê is typed with a dead key, which Alt does not reach.
    labelFor(area, QStringLiteral("Mê&s"), m_month, {16, 138, 140, 13});
    // Connected after the months are added: adding to an empty combo box selects its first entry,
    // which would otherwise call classChanged while the window is still being built.
    connect(m_month, &QComboBox::currentTextChanged, this, &TFormChamada::classChanged);

    m_complement = new QLineEdit(area);
    // Typing stops at the field's own size, so the text cannot outgrow the field it is meant for.
    m_complement->setMaxLength(component<TTable>(QStringLiteral("TablePresencaChamada"))
                                   ->fieldByName(QStringLiteral("Complemento"))
                                   ->size());
    m_complement->setGeometry(176, 154, 408, 21);
    labelFor(area, QStringLiteral("&Complemento"), m_complement, {176, 138, 200, 13});

    m_list = new RollCallList(area);
    m_list->setGeometry(16, 202, 568, 252);
    m_list->setAccessibleName(QStringLiteral("Alunos"));
    labelFor(area, QStringLiteral("A&lunos (Espaço marca, Ctrl+A marca todos)"), m_list, {16, 186, 400, 13});

    m_find = new QLineEdit(area);
    m_find->setGeometry(16, 478, 300, 21);
    m_find->setAccessibleName(QStringLiteral("Adicionar aluno"));
    labelFor(area, QStringLiteral("A&dicionar aluno (nome ou código, Enter)"), m_find, {16, 462, 300, 13});
    connect(m_find, &QLineEdit::returnPressed, this, &TFormChamada::addFromFind);

    m_register = new QPushButton(QStringLiteral("Registrar presença"), area);
    m_register->setToolTip(QStringLiteral("Alt+R"));
    // From anywhere in the window, so that a class is written without leaving the list.
    auto *registerKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_R), this);
    // Goes through click(), so the key and the button share one path into registerPresence.
    connect(registerKey, &QShortcut::activated, m_register, &QPushButton::click);
    m_register->setGeometry(324, 472, 160, 30);
    connect(m_register, &QPushButton::clicked, this, &TFormChamada::registerPresence);

    m_close = new QPushButton(QStringLiteral("Sair"), area);
    m_close->setGeometry(492, 472, 92, 30);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    m_status = new QLabel(area);
    m_status->setGeometry(16, 508, 568, 18);
    // The status line is shared: each new summary replaces whatever message stood there, and the
    // other way round.
    connect(m_list, &RollCallList::summaryChanged, this, &TFormChamada::tell);
}

QWidget *TFormChamada::makeWeekdays(QWidget *parent)
{
    auto *group = new TGroupBox(parent); // read as one grouping, named by its trimmed caption
    group->setCaption(QStringLiteral("   Dias da semana   "));
    m_weekdayGroup = new QButtonGroup(group);
    const QStringList days = attendancechoices::weekdays();
    for (int i = 0; i < days.size(); ++i) {
        auto *button = new QRadioButton(days.at(i), group);
        // Filled column by column, as in the attendance window.
        button->setGeometry(8 + (i / 2) * 186, 16 + (i % 2) * 26, 180, 24);
        // The id is the index in the list, and showEvent looks up dayOfWeek() - 1, where Qt counts
        // Monday as 1. The list must therefore begin with Monday.
        m_weekdayGroup->addButton(button, i);
        m_weekdays.append(button);
    }
    // Changing the day toggles two buttons, the old one off and the new one on. Reacting only to
    // "on" reads the class once.
    connect(m_weekdayGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            classChanged();
    });
    return group;
}

void TFormChamada::placeTabOrder()
{
    QList<QWidget *> order{m_instructor, m_modality};
    order += QList<QWidget *>(m_weekdays.cbegin(), m_weekdays.cend());
    order += {m_month, m_complement, m_list, m_find, m_register, m_close};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TFormChamada::showEvent(QShowEvent *event)
{
    TForm::showEvent(event);
    if (event->spontaneous())
        return; // a window restored from the task bar keeps the class the person chose
    const QDate today = QDate::currentDate();
    {
        // The class is read once below, not at each choice made here.
        const QSignalBlocker quietDays(m_weekdayGroup);
        const QSignalBlocker quietMonth(m_month);
        // Sunday has no button: no weekday is chosen for it.
        if (QAbstractButton *day = m_weekdayGroup->button(today.dayOfWeek() - 1))
            day->setChecked(true);
        // Months count from 1 and combo entries from 0, so March (3) selects index 2; the entries
        // must stay in calendar order.
        m_month->setCurrentIndex(today.month() - 1);
    }
    classChanged();
    m_instructor->setFocus(Qt::OtherFocusReason);
}

RollCallClass TFormChamada::lesson() const
{
    // checkedButton() is null while no weekday is chosen, and the class then carries an empty day
    // text.
    const QAbstractButton *day = m_weekdayGroup->checkedButton();
    return {m_instructor->keyValue(), m_modality->currentText(), day ? day->text() : QString(),
            m_month->currentText(), m_complement->text()};
}

void TFormChamada::instructorChosen()
{
    TApplication::guard([this] {
        // Without the block, clear() and addItems() would each signal a text change and reload the
        // students for a passing state. The call below does it once, with the final modality.
        const QSignalBlocker quiet(m_modality);
        m_modality->clear();
        m_modality->addItems(RollCall::modalitiesOf(*m_instructors, m_instructor->keyValue()));
    });
    modalityChosen();
}

// setStudents drops ticks and students added by hand, and makes all lines changeable, so
// classChanged has to follow it to grey the entered ones again.
void TFormChamada::modalityChosen()
{
    TApplication::guard([this] {
        m_list->setStudents(
            m_rollCall->regulars(m_instructor->keyValue(), m_modality->currentText(), QDate::currentDate()));
    });
    classChanged();
}

void TFormChamada::classChanged()
{
    // The modality and month boxes are connected before the list exists, so a change signalled in
    // between ends here.
    if (!m_list)
        return;
    TApplication::guard([this] { m_list->markEntered(m_rollCall->entered(lesson(), QDate::currentDate())); });
}

void TFormChamada::addFromFind()
{
    TApplication::guard([this] {
        const std::optional<RollCallStudent> student = m_rollCall->findStudent(m_find->text());
        if (!student) {
            tell(QStringLiteral("Nenhum aluno encontrado para \"%1\"").arg(m_find->text()));
            // Leaves only the lambda; the typed text stays in the box to be corrected.
            return;
        }
        m_list->addStudent(*student);
        // addStudent has just ticked the line. If the student is already entered for this class,
        // this greys it, and checkedNames then leaves it out.
        m_list->markEntered(m_rollCall->entered(lesson(), QDate::currentDate()));
        m_find->clear();
    });
}

void TFormChamada::registerPresence()
{
    if (m_instructor->keyValue().isEmpty()) {
        showMessage(QStringLiteral("Escolha o instrutor da turma."));
        m_instructor->setFocus(Qt::OtherFocusReason);
        return;
    }
    TApplication::guard([this] {
        const int written =
            m_rollCall->registerPresence(lesson(), m_list->checkedNames(), QDate::currentDate());
        // Greys the lines just written, so pressing the button again does not pass them on. It
        // must come before tell(said), because the new summary it triggers would overwrite that
        // message in the status line.
        m_list->markEntered(m_rollCall->entered(lesson(), QDate::currentDate()));
        const QString said = attendancechoices::counted(written, QStringLiteral("presença registrada"),
                                                        QStringLiteral("presenças registradas"));
        tell(said);
        showMessage(said);
    });
}

void TFormChamada::tell(const QString &text)
{
    m_status->setText(text);
}

} // namespace tivelmar
